#pragma once

#include "editor/DockEditorCommandContext.h"
#include "model/DockItem.h"
#include "model/ItemEdit.h"
#include "platform/FileDialogPresenter.h"
#include "platform/ShownDialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumarel {

// What every command of an editor row's menu does to its item, with the dialogs some of them ask first.
// Each acts on the edited Mini-Dock through the store or opens one of the editor's sheets.
class DockEditorItemCommands : public QObject
{
    Q_OBJECT
public:
    using NamedLink = lumarel::NamedLink;

    // Everything outside the editor; empty entries get the program's own, but the item sheets, which
    // the program must hand over.
    struct Services
    {
        std::function<void(const DockItem&)> openItem; // runs the item as a click in a panel does
        std::function<void(const DockItem&)> editInAutomator;
        std::function<void(const DockItem&)> beginInlineRename;
        // Required: the item sheets.
        std::function<void(const DockItem&)> editAppleScriptItem;
        std::function<void(const DockItem&)> editShellScriptItem;
        std::function<void(const DockItem&)> editGrepSearchItem;
        std::function<void(const DockItem&)> editMediaItem;
        // The save panel export; `sourceReplaced` is called when the clip has taken the place of its file.
        std::function<void(const DockItem&, std::function<void()> sourceReplaced)> exportMediaItem;
        std::function<QCoro::Task<std::optional<DockItem>>(DockItem)> reloadAppleScriptItem;
        // The dialogs, shown without waiting: `answered` gets what was typed, nothing when cancelled.
        std::function<void(
            const DockItem&, QWidget* parent, std::function<void(std::optional<NamedLink>)> answered)>
            promptEditURL;
        std::function<void(
            const DockItem&, QWidget* parent, std::function<void(std::optional<QString>)> answered)>
            promptClippingText;
        std::function<void(const QString&)> copyToClipboard;
    };

    DockEditorItemCommands(DockEditorCommandContext context, Services services, QObject* parent = nullptr);

    void openEditorItem(const DockItem& item);
    void beginInlineRename(const DockItem& item);
    void copyClippingToClipboard(const DockItem& item);
    void editAppleScriptItem(const DockItem& item);
    // The item read again from its script file, stored when it comes back.
    QCoro::Task<> reloadAppleScriptItem(DockItem item);
    void editShellScriptItem(const DockItem& item);
    void editGrepSearchItem(const DockItem& item);
    void editItemInAutomator(const DockItem& item);
    void toggleAutoFolderMode(const DockItem& item);
    void toggleBBEditProjectFolderMode(const DockItem& item);
    void revealItemInFinder(const DockItem& item);
    void refreshItemIcon(const DockItem& item);
    void editMediaItem(const DockItem& item);
    void exportMediaItem(const DockItem& item);
    void insertSeparatorNextToItem(const DockItem& item, bool below);
    void removeEditorItem(const DockItem& item);

    // ---- Dialogs
    // Ask without waiting; the answer is stored if the item is still in the Mini-Dock.
    void editURLItem(const DockItem& item);
    void editClippingItem(const DockItem& item);
    void refreshItemBookmark(const DockItem& item);
    void chooseCustomIcon(const DockItem& item);
    void setItemCustomIcon(const std::optional<QString>& value, const QUuid& itemID);

    // ---- Writing the item into a folder on disk
    void addItemCopyToExistingFolder(const DockItem& item);
    void createFolderWithItem(const DockItem& item);

private:
    // The answers of the dialogs.
    void storeEditedURL(const DockItem& item, const NamedLink& typed);
    void storeClippingText(const DockItem& item, const QString& text);
    // The top-level item with the id in the stored copy, else in the working copy.
    std::optional<DockItem> currentTopLevelItem(const QUuid& id, LumarelConfig* dock = nullptr) const;
    // The top-level item with the id in the store's copy, while the editor still edits `dockID`.
    std::optional<DockItem> storedItem(const QUuid& dockID, const QUuid& itemID) const;
    // Shows the panel for the item; `chosen` gets the first path chosen and the item as it is stored then,
    // unless nothing was chosen or the item (or its Mini-Dock) is gone meanwhile.
    void chooseForItem(const FileDialogPresenter::OpenPanel& panel, const DockItem& item,
        std::function<void(const DockItem& current, const QString& path)> chosen);
    // An edit of the item in the edited Mini-Dock, to fill in and send.
    ItemEdit itemEdit(ItemEdit::Kind kind, const DockItem& item) const;
    // To the store's applier, as every item edit goes.
    bool send(const ItemEdit& edit);
    // The edit a prompt was answered with, sent and then read back into the working copy; when the item
    // or its Mini-Dock went while the prompt was open, the user is told instead.
    void storeAnswer(const ItemEdit& edit, GoneTarget gone);

    DockEditorCommandContext m_context;
    Services m_services;
    ShownDialogs m_dialogs;
};

} // namespace lumarel
