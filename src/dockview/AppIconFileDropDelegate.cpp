/*
 * Decides what a drag over one item's icon may do and carries out the drop. For an application
 * item, entering starts loading the dragged URLs and checks them against the catalog; the answer
 * arrives later through the compatibility binding, which dropUpdated then reads. A folder item
 * answers at once: Dock Items go to the folder callback, while other content goes through the
 * shared external drop state, targeted during the drag and delivered at the drop. Completions work
 * on copies of the delegate, so results travel through the binding and callbacks, not through
 * members.
 */
#include "dockview/AppIconFileDropDelegate.h"

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "dockview/ApplicationBundle.h"
#include "dockview/ApplicationCatalog.h"
#include "platform/Applications.h"
#include "platform/RequiredService.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace lumarel {

namespace {

// One drop's loads: the URLs so far and how many loads are still out.
struct FileURLCollection
{
    // Holds URLs of every scheme; finishOne drops those that aren't local files.
    QList<QUrl> urls;
    int remaining = 0;
    std::function<void(const QList<QUrl>&)> done;
};

std::optional<QUrl> urlFromLoadedValue(const QVariant& value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::QUrl:
        return value.toUrl();
    case QMetaType::QByteArray:
        text = QString::fromUtf8(value.toByteArray());
        break;
    case QMetaType::QString:
        text = value.toString();
        break;
    default:
        return std::nullopt;
    }
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// Takes one load off the count, and the last one reports. With two providers that answer at once
// the count goes 1, 2, 1, 2, 1, and only the closing call in collectFileURLs brings it to 0.
// Neither the count nor the list is locked, so the loads must answer on one thread.
void finishOne(const std::shared_ptr<FileURLCollection>& collection)
{
    if (--collection->remaining > 0)
        return;
    QList<QUrl> fileURLs;
    for (const QUrl& url : std::as_const(collection->urls))
        if (url.isLocalFile())
            fileURLs.append(url);
    collection->done(fileURLs);
}

// Loads the file URL of every provider that has one; `done` runs once, after the last load.
void collectFileURLs(const QList<ItemProviderPtr>& providers, std::function<void(const QList<QUrl>&)> done)
{
    auto collection = std::make_shared<FileURLCollection>();
    collection->done = std::move(done);
    collection->remaining = 1; // held until every load has been started
    for (const ItemProviderPtr& provider : providers) {
        if (!provider || !provider->hasItemConformingTo(DropTypes::fileURL))
            continue;
        ++collection->remaining;
        provider->loadItem(DropTypes::fileURL, [collection](const LoadedItem& item) {
            // A value that is no URL is skipped, but its load is still counted off, or the
            // completion would never run.
            if (const std::optional<QUrl> url = urlFromLoadedValue(item.value))
                collection->urls.append(*url);
            finishOne(collection);
        });
    }
    // Gives up the held count. When no provider has a file URL, this runs the completion at once
    // with an empty list.
    finishOne(collection);
}

// Makes paths comparable as text: "/usr/share/../bin/edit" becomes "/usr/bin/edit". Symbolic links
// aren't resolved, and an empty path stays empty so that callers can test for it.
QString standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// The drag state and the external drop state aren't owned, so both must outlive this delegate and
// the copies held by its completions. Without a context the application object takes its place, so
// deferred calls still have something to run on.
AppIconFileDropDelegate::AppIconFileDropDelegate(DragState& drag, DockItem item, QUuid currentDockID,
    BoolBinding isCompatibleFileDragTargeted, std::function<void(bool)> onCompatibilityChanged,
    std::function<bool(const QUuid&)> onDropIntoFolder, DockExternalDropState* externalDropState,
    QObject* context, Applications* applications, ApplicationCatalog* catalog)
    : m_drag(drag)
    , m_item(std::move(item))
    , m_currentDockID(currentDockID)
    , m_isCompatibleFileDragTargeted(std::move(isCompatibleFileDragTargeted))
    , m_onCompatibilityChanged(std::move(onCompatibilityChanged))
    , m_onDropIntoFolder(std::move(onDropIntoFolder))
    , m_externalDropState(externalDropState)
    , m_context(context ? context : QCoreApplication::instance())
    , m_applications(requireService(applications, "An item's drop target", "applications"))
    , m_catalog(requireService(catalog, "An item's drop target", "application catalog"))
{ }

QStringList AppIconFileDropDelegate::iconDropTypeIdentifiers()
{
    return {internalDragTypeIdentifier, DropTypes::fileURL, DropTypes::plainText};
}

bool AppIconFileDropDelegate::isInternalDrag(const DropInfo& info) const
{
    return isInternalItemDragActive(m_drag, info.hasItemsConforming({internalDragTypeIdentifier}));
}

// Means something only for an internal drag, so callers pair it with isInternalDrag: the record
// may still name an item from an earlier drag.
bool AppIconFileDropDelegate::isSameItem() const
{
    return m_drag.record.draggedItemID == m_item.id;
}

bool AppIconFileDropDelegate::isFileDrag(const DropInfo& info)
{
    return info.hasItemsConforming({DropTypes::fileURL});
}

void AppIconFileDropDelegate::setFileDragCompatibility(bool compatible)
{
    if (!m_context)
        return;
    // Copied because the delegate may be gone by the time the timer fires. If the context is
    // destroyed first, Qt drops the call.
    const BoolBinding binding = m_isCompatibleFileDragTargeted;
    const std::function<void(bool)> changed = m_onCompatibilityChanged;
    QTimer::singleShot(0, m_context.data(), [binding, changed, compatible] {
        if (binding.set)
            binding.set(compatible);
        if (changed)
            changed(compatible);
    });
}

void AppIconFileDropDelegate::loadDroppedFileURLs(const QList<ItemProviderPtr>& providers, QObject* context,
    std::function<void(const QList<QUrl>& urls)> completion)
{
    if (providers.isEmpty()) {
        completion({});
        return;
    }
    const QPointer<QObject> guard(context ? context : QCoreApplication::instance());
    collectFileURLs(providers, [guard, completion = std::move(completion)](const QList<QUrl>& urls) {
        // The context can disappear while loads are still out; the timer then covers the time
        // until the next turn.
        if (!guard)
            return;
        QTimer::singleShot(0, guard.data(), [completion, urls] { completion(urls); });
    });
}

bool AppIconFileDropDelegate::isScriptEditorApplication(const QString& applicationPath)
{
    if (const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(applicationPath)) {
        const QString identifier = bundle->bundleIdentifier.value_or(QString()).toLower();
        if (identifier.contains(QLatin1String("scripteditor"))
            || identifier.contains(QLatin1String("scriptdebugger")))
            return true;
    }
    // Reached when no bundle opens or its identifier doesn't match. The file name then decides:
    // "Script Editor.app" gives "script editor".
    const QString name = QFileInfo(applicationPath).completeBaseName().toLower();
    return name.contains(QLatin1String("script editor")) || name.contains(QLatin1String("script debugger"));
}

// Goes by the extension in any letter case, so "Tool.SCPT" counts. An "app" counts only with a
// compiled main script inside, which keeps ordinary application bundles out.
bool AppIconFileDropDelegate::isAppleScriptDocument(const QUrl& fileURL)
{
    const QString path = fileURL.toLocalFile();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("scpt") || extension == QLatin1String("scptd")
        || extension == QLatin1String("applescript"))
        return true;
    // A script applet.
    return extension == QLatin1String("app")
        && QFileInfo::exists(path + QStringLiteral("/Contents/Resources/Scripts/main.scpt"));
}

bool AppIconFileDropDelegate::canApplicationOpenFile(const QUrl& fileURL) const
{
    const QString applicationPath = standardizedPath(m_item.target);
    if (applicationPath.isEmpty())
        return false;
    // Built-in content names macOS applications; the desktop's equivalent stands in for them.
    const std::optional<QString> equivalent = Applications::resolveWellKnownApplication(m_item.target);
    // The item matches under either path: its own target or the desktop's equivalent. An empty
    // equivalent is never compared, as it could match an empty candidate.
    const QString equivalentPath = equivalent ? standardizedPath(*equivalent) : QString();
    const QStringList candidates = m_catalog->applicationsForFile(fileURL);
    for (const QString& candidate : candidates) {
        const QString path = standardizedPath(candidate);
        if (path == applicationPath || (!equivalentPath.isEmpty() && path == equivalentPath))
            return true;
    }
    // Script editors take script files even when the catalog doesn't list them. This runs last
    // because it may have to open bundles.
    const bool scriptEditor = isScriptEditorApplication(applicationPath)
        || (!equivalentPath.isEmpty() && isScriptEditorApplication(equivalentPath));
    return scriptEditor && isAppleScriptDocument(fileURL);
}

void AppIconFileDropDelegate::checkDroppedFilesCompatibility(const QList<QUrl>& urls)
{
    // One file that can be opened is enough. A drag of a text file and a film over a text editor
    // shows as compatible, and the drop then opens just the text file.
    for (const QUrl& url : urls) {
        if (canApplicationOpenFile(url)) {
            setFileDragCompatibility(true);
            return;
        }
    }
    setFileDragCompatibility(false);
}

bool AppIconFileDropDelegate::openDroppedFilesWithApplication(const QList<QUrl>& urls)
{
    // Each file is checked again at the drop, because the hover check only told whether at least
    // one fits.
    QList<QUrl> openable;
    for (const QUrl& url : urls)
        if (canApplicationOpenFile(url))
            openable.append(url);
    if (openable.isEmpty()) {
        setFileDragCompatibility(false);
        return false;
    }
    const Result<void> result = m_applications->openURLs(openable, m_item.target);
    if (!result.ok())
        SystemLog::log(QStringLiteral("Lumarel could not open dropped files: ") + result.error());
    // The highlight goes away whether or not the application started.
    setFileDragCompatibility(false);
    return result.ok();
}

bool AppIconFileDropDelegate::validateDrop(const DropInfo& info)
{
    // Whether the application opens the files isn't known until they are loaded, so any file drag
    // is let in here and dropUpdated refuses the unsuitable ones.
    if (isApplication())
        return isFileDrag(info);
    if (isFolder()) {
        // A folder can't be put into itself.
        if (isInternalDrag(info) && isSameItem())
            return false;
        return info.hasItemsConforming(iconDropTypeIdentifiers());
    }
    return false;
}

void AppIconFileDropDelegate::dropEntered(const DropInfo& info)
{
    if (isApplication()) {
        // Copies for the completion: the delegate itself is rebuilt for every event.
        auto self = std::make_shared<AppIconFileDropDelegate>(*this);
        loadDroppedFileURLs(
            info.itemProviders(iconDropTypeIdentifiers()), m_context.data(), [self](const QList<QUrl>& urls) {
                if (urls.isEmpty())
                    self->setFileDragCompatibility(false);
                else
                    self->checkDroppedFilesCompatibility(urls);
            });
        return;
    }
    if (isFolder()) {
        if (!isInternalDrag(info)) {
            // Content from outside must not be taken for a Dock Item that an earlier internal drag
            // left in the record.
            clearInternalItemDrag(m_drag.record);
            if (isFileDrag(info) && m_externalDropState)
                m_externalDropState->targetFolder(m_item.id);
            setFileDragCompatibility(true);
        } else {
            setFileDragCompatibility(!isSameItem());
        }
        return;
    }
    setFileDragCompatibility(false);
}

DropProposal AppIconFileDropDelegate::dropUpdated(const DropInfo& info)
{
    if (!isFolder()) {
        // dropEntered's check answers on a later turn, so updates are refused until then. Kinds
        // other than application and folder were set to false on entry and stay refused.
        const bool compatible = m_isCompatibleFileDragTargeted.get && m_isCompatibleFileDragTargeted.get();
        if (!compatible)
            return DropProposal::forbidden;
        setFileDragCompatibility(true);
        // Copy, never move: an X11 source deletes the files of a drop it was told was a move.
        return DropProposal::copy;
    }
    if (!isInternalDrag(info)) {
        setFileDragCompatibility(true);
        // Repeated on each update, so the folder is targeted again if the shared state was reset
        // since the drag entered.
        if (isFileDrag(info) && m_externalDropState)
            m_externalDropState->targetFolder(m_item.id);
        return DropProposal::copy;
    }
    if (isSameItem()) {
        setFileDragCompatibility(false);
        return DropProposal::forbidden;
    }
    setFileDragCompatibility(true);
    // The same key test is stored in the drag record by performDrop, so the proposal shown and the
    // drop agree as long as the modifiers don't change.
    return isOptionHeldAtDrop(info.modifiers) ? DropProposal::move : DropProposal::copy;
}

void AppIconFileDropDelegate::dropExited(const DropInfo& info)
{
    // Forget the folder, so that a release elsewhere does not drop into it. The shared state has no
    // way to drop only the folder; starting the drag afresh at the next target is the same to the user.
    if (isFolder() && !isInternalDrag(info) && m_externalDropState
        && m_externalDropState->targetedFolderItemID() == m_item.id)
        m_externalDropState->reset();
    setFileDragCompatibility(false);
}

bool AppIconFileDropDelegate::performDrop(const DropInfo& info)
{
    if (isApplication()) {
        // Our providers hold the drag's data, so their loads finish before this returns and the drop
        // is reported as taken only when a file was accepted. Providers that answer later: the drop is
        // taken, and whatever can be opened is opened then.
        struct Pending
        {
            bool returned = false;
            std::optional<QList<QUrl>> urls;
        };
        // Shared with the completion, which may run inside collectFileURLs or long after this
        // method has returned.
        auto pending = std::make_shared<Pending>();
        auto self = std::make_shared<AppIconFileDropDelegate>(*this);
        const QPointer<QObject> guard = m_context;
        collectFileURLs(
            info.itemProviders(iconDropTypeIdentifiers()), [pending, self, guard](const QList<QUrl>& urls) {
                // An early answer is only stored, so that performDrop can open the files itself
                // and return the real result.
                if (!pending->returned) {
                    pending->urls = urls;
                    return;
                }
                if (guard)
                    QTimer::singleShot(
                        0, guard.data(), [self, urls] { self->openDroppedFilesWithApplication(urls); });
            });
        // From here on a late answer opens the files itself. Setting this before the stored URLs
        // are read means the files are opened in one of the two places, never in both.
        pending->returned = true;
        if (pending->urls)
            return openDroppedFilesWithApplication(*pending->urls);
        return true;
    }
    if (isFolder()) {
        bool result = false;
        if (isInternalDrag(info) && !isSameItem()) {
            // Stored before the callback runs, so the key state is already in the record when the
            // folder takes the item.
            m_drag.record.optionHeldAtDrop = isOptionHeldAtDrop(info.modifiers);
            result = m_onDropIntoFolder && m_onDropIntoFolder(m_item.id);
        } else {
            clearInternalItemDrag(m_drag.record);
            // With no shared state, nothing can be delivered and the drop is reported as not
            // taken.
            result = m_externalDropState && m_externalDropState->deliverDropIntoFolder(m_item.id);
        }
        setFileDragCompatibility(false);
        return result;
    }
    setFileDragCompatibility(false);
    return false;
}

} // namespace lumarel
