#pragma once

#include "dockview/DropDelegate.h"
#include "model/DockItem.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>

namespace lumarel {

class ApplicationCatalog;
class Applications;

class DockExternalDropState;
struct DragState;

// A Boolean that lives in an item view and that a drop target reads and writes.
struct BoolBinding
{
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// The drop target of one item's icon, as in a desktop dock: files dropped on an application item are
// opened with that application; files and Dock Items dropped on a folder item go into the folder.
// Every other kind refuses drops. Compatibility changes reach the item view on a later turn of the
// event loop, never inside the call that caused them.
class AppIconFileDropDelegate final : public DropDelegate
{
public:
    // `context` guards the deferred compatibility changes: none arrives after it is gone. `applications`
    // opens the dropped files, with an application `catalog` says opens them; both required.
    AppIconFileDropDelegate(DragState& drag, DockItem item, QUuid currentDockID,
        BoolBinding isCompatibleFileDragTargeted, std::function<void(bool)> onCompatibilityChanged,
        std::function<bool(const QUuid&)> onDropIntoFolder, DockExternalDropState* externalDropState,
        QObject* context, Applications* applications, ApplicationCatalog* catalog);

    // Dock Items, files and plain text, in that order.
    static QStringList iconDropTypeIdentifiers();

    bool validateDrop(const DropInfo& info) override;
    void dropEntered(const DropInfo& info) override;
    DropProposal dropUpdated(const DropInfo& info) override;
    void dropExited(const DropInfo& info) override;
    bool performDrop(const DropInfo& info) override;

    // ---- Building blocks.
    void setFileDragCompatibility(bool compatible);
    // The file URLs the providers carry, in the order their loads finished; the completion runs on a
    // later turn of the event loop (at once when there are no providers).
    static void loadDroppedFileURLs(const QList<ItemProviderPtr>& providers, QObject* context,
        std::function<void(const QList<QUrl>& urls)> completion);
    // The application of this item is listed for the file, or is a script editor and the file a script.
    bool canApplicationOpenFile(const QUrl& fileURL) const;
    // Opens the files that the application can open; false when there are none or nothing started.
    bool openDroppedFilesWithApplication(const QList<QUrl>& urls);
    static bool isScriptEditorApplication(const QString& applicationPath);
    static bool isAppleScriptDocument(const QUrl& fileURL);

private:
    bool isInternalDrag(const DropInfo& info) const;
    bool isSameItem() const;
    static bool isFileDrag(const DropInfo& info);
    bool isApplication() const { return m_item.kind == DockItemKind::application; }
    bool isFolder() const { return m_item.kind == DockItemKind::folder; }
    void checkDroppedFilesCompatibility(const QList<QUrl>& urls);

    DragState& m_drag;
    DockItem m_item;
    QUuid m_currentDockID;
    BoolBinding m_isCompatibleFileDragTargeted;
    std::function<void(bool)> m_onCompatibilityChanged;
    std::function<bool(const QUuid&)> m_onDropIntoFolder;
    DockExternalDropState* m_externalDropState = nullptr;
    QPointer<QObject> m_context;
    Applications* m_applications;
    ApplicationCatalog* m_catalog;
};

} // namespace lumarel
