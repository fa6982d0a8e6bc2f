#pragma once

#include "editor/AddShortcutsToDockSheet.h"
#include "editor/DockEditorCommandContext.h"
#include "launcher/Shortcuts.h"
#include "model/DockItem.h"
#include "platform/FileDialogPresenter.h"
#include "platform/ShownDialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarel {

// The browsers whose front-window tabs "Add URL" offers to import.
enum class TabImportBrowser
{
    safari,
    googleChrome,
};

struct BrowserTabImportItem
{
    QString title;
    QString urlString;
};

// Every way of adding a Dock Item from the editor's "Add Items" row, and what the editor does with the
// results of the sub-editor sheets that make new items. Every new item goes to the end of the edited
// Mini-Dock's top-level items through the store.
class DockEditorAddCommands : public QObject
{
    Q_OBJECT
public:
    using NamedLink = lumarel::NamedLink;
    // What the file manager has selected, or why it could not be read (the full text shown).
    struct FinderSelectionReading
    {
        QList<QUrl> urls;
        std::optional<QString> error;
    };
    struct BrowserTabReading
    {
        QList<BrowserTabImportItem> tabs;
        std::optional<QString> error;
        // The browser whose tabs were read when another one stood in for the one asked for.
        QString browserName;
    };
    struct AppletBuild
    {
        QString path; // the applet, when built
        QString error; // why not
    };

    // Everything that lies outside the editor; empty entries get the program's own.
    struct Services
    {
        // The link dialogs, shown without waiting: `answered` gets the typed link, nothing when cancelled.
        std::function<void(QWidget* parent, std::function<void(std::optional<NamedLink>)> answered)>
            promptURL;
        std::function<void(QWidget* parent, std::function<void(std::optional<NamedLink>)> answered)>
            promptAppleMusicLink;
        std::function<FinderSelectionReading()> readFinderSelectionURLs;
        std::function<BrowserTabReading(TabImportBrowser)> readBrowserTabs;
        // Runs on a worker thread.
        std::function<QList<UserShortcut>()> listUserShortcuts;
        std::function<QCoro::Task<std::optional<QString>>(UserShortcut)> fetchShortcutIconPNGBase64;
        // Required: builds the applet of a script, and the sheets that make new script and search items.
        std::function<QCoro::Task<AppletBuild>(QString source, QString name)> createApplet;
        std::function<void()> startNewAppleScript;
        std::function<void()> startNewShellScript;
        std::function<void()> startNewSearch;
    };

    DockEditorAddCommands(DockEditorCommandContext context, Services services, QObject* parent = nullptr);

    // ---- "Add Finder Items"
    void addApplicationItem();
    void addFileItem();
    void addMediaItem();
    void addAppleMusicItem();
    void addFolderItem();
    void addBBEditProjectFolderItem();
    void addAutoFolderItem();
    void addFinderSelectionItems();
    void addMultipleItems();
    void addFinderIconItem();

    // ---- "Add URL"
    void addURLItem();
    void addBrowserTabItems(TabImportBrowser browser);

    // ---- "Add Automation"
    void startNewAppleScript();
    void startNewShellScript();
    void startNewSearch();
    // Opens the picker at once with the last listing and fills it in when a new listing arrives.
    void showAddShortcutsSheet();
    void addAutomatorWorkflowItem();

    // ---- Results of the sub-editors
    // The picker's choice as items, after the existing ones, stored at once. Each shortcut's icon is
    // asked for before anything is stored.
    QCoro::Task<> importShortcutsAsItems(ShortcutImportSelection selection);
    // Stores the AppleScript editor's result: a new item, the edited item (`editingItem`), or an applet.
    void saveAppleScriptItem(const QString& name, const QString& source, bool asApplet,
        const std::optional<DockItem>& editingItem);
    // Builds the applet and then stores it: as a new application item, or in place of the item with
    // `editingItemID`, read again when the applet is ready (skipped with a message when it is gone).
    QCoro::Task<> saveAppleScriptAsApplet(QString source, QString name, std::optional<QUuid> editingItemID);
    // The media editor's result.
    void saveMediaItem(const DockItem& item);

    QList<UserShortcut> availableShortcuts() const { return m_availableShortcuts; }
    AddShortcutsToDockSheet* shortcutsSheet() const { return m_shortcutsSheet; }

    // ---- Shared rules
    // shortcuts://run-shortcut?name=… with every reserved character of the name escaped.
    static std::optional<QUrl> shortcutRunURL(const QString& name);
    static MediaContentKind mediaContentKindForFile(const QString& path);
    static QString browserDisplayName(TabImportBrowser browser);
    static bool isSupportedTabScheme(const QString& scheme);
    // "Finder Items Added", "Tabs Added": the count, and a way to the new items in the Contents editor.
    void showItemsAddedAlert(const QString& title, const QString& message, const QSet<QUuid>& addedItemIDs);

Q_SIGNALS:
    // The listing of the user's Shortcuts arrived (and `availableShortcuts` holds it).
    void shortcutsListed();

private:
    void appendNewItem(const DockItem& item);
    // To the Mini-Dock with that id, looked up again by the store (nothing when it has gone).
    void appendNewItem(const QUuid& miniDockID, const DockItem& item);
    // The answers of the link dialogs.
    void appendAppleMusicItem(const QUuid& miniDockID, const NamedLink& typed);
    void appendURLItem(const QUuid& miniDockID, const NamedLink& typed);
    // The bookmark of `path`, or nothing after the "Could not create bookmark" alert.
    std::optional<QString> requiredBookmark(const QString& path);
    static Alert bookmarkFailureAlert(const QString& message, bool allowPathOnly);
    // Shows the panel; `chosen` gets what was chosen once it closes, unless nothing was or the editor no
    // longer edits the Mini-Dock it was shown for.
    void choose(const FileDialogPresenter::OpenPanel& panel, std::function<void(const QStringList&)> chosen);
    void chooseOne(const FileDialogPresenter::OpenPanel& panel, std::function<void(const QString&)> chosen);
    void addFolder(const QString& title, std::optional<DockItemFolderDisplayMode> mode);
    // An application item for the bundle or desktop entry at `path`, with its bookmark.
    void appendApplicationItem(const QString& path);
    QCoro::Task<> runAppletSave(QString source, QString name, std::optional<QUuid> editingItemID);

    DockEditorCommandContext m_context;
    Services m_services;
    ShownDialogs m_dialogs;
    QList<UserShortcut> m_availableShortcuts;
    QPointer<AddShortcutsToDockSheet> m_shortcutsSheet;
};

} // namespace lumarel
