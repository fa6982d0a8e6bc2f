#include "settings_ui/MiniDockSharing.h"

#include "platform/Workspace.h"
#include "settings_ui/MiniDockPreviewImage.h"
#include "settings_ui/SharedMiniDock.h"
#include "store/AtomicFile.h"
#include "store/DockTransferPackage.h"
#include "store/ExportFileNames.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MiniDockSharing", text);
}

StoreError shareError(int code, const QString& message)
{
    return StoreError {{MiniDockSharing::errorDomain, code, message}, {}, {}};
}

} // namespace

MiniDockSharing::MiniDockSharing(SettingsStore* store, Workspace& workspace)
    : m_store(store)
    , m_workspace(workspace)
{ }

StoreResult<MiniDockSharing::Result> MiniDockSharing::shareMiniDock(
    const QUuid& dockID, const QString& parentFolder, const std::optional<QString>& name, bool reveal)
{
    if (!m_store)
        return shareError(3000, tr("Mini dock could not be shared because SettingsStore is unavailable."));
    std::optional<LumarelConfig> found;
    for (const LumarelConfig& dock : m_store->settings().docks) {
        if (dock.id == dockID) {
            found = dock;
            break;
        }
    }
    if (!found)
        return shareError(3001, tr("Mini dock could not be found."));

    const QString& parent = parentFolder;
    const QString folderName = ExportFileNames::sanitizedMiniDockFolderName(name.value_or(found->name));
    const QString slug = ExportFileNames::miniDockFileSlug(folderName);
    const QString folder = ExportFileNames::uniqueChildPath(parent, folderName);
    if (!QDir().mkpath(folder))
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The folder “%1” couldn't be created.").arg(QDir::toNativeSeparators(folder)));

    const SharedMiniDock shared = SharedMiniDock::make(*found);
    DockTransferPackage package;
    package.docks.append(shared.dock);
    const StoreResult<QByteArray> data = package.encode();
    if (!data)
        return data.error();
    const QDir directory(folder);
    const StoreResult<void> written
        = AtomicFile::write(directory.filePath(slug + QStringLiteral(".lumarel")), data.value(), false);
    if (!written)
        return written.error();
    const std::pair<ScreenEdge, QString> pictures[]
        = {{ScreenEdge::left, QStringLiteral("-left.png")}, {ScreenEdge::right, QStringLiteral("-right.png")},
            {ScreenEdge::bottom, QStringLiteral("-bottom.png")}};
    for (const auto& [edge, suffix] : pictures) {
        const StoreResult<void> picture
            = writeMiniDockPreviewImage(shared.dock, edge, directory.filePath(slug + suffix));
        if (!picture)
            return picture.error();
    }
    if (reveal)
        m_workspace.activateFileViewerSelectingURLs({QUrl::fromLocalFile(folder)});
    return Result {folder, shared.removedPrivateData};
}

StoreResult<MiniDockSharing::Result> MiniDockSharing::shareAllMiniDocks(const QString& parentFolder)
{
    if (!m_store)
        return shareError(3010, tr("Mini docks could not be shared because SettingsStore is unavailable."));
    Result all {parentFolder, false};
    const QList<LumarelConfig> docks = m_store->settings().docks;
    for (const LumarelConfig& dock : docks) {
        const StoreResult<Result> one = shareMiniDock(dock.id, parentFolder, std::nullopt, false);
        if (!one)
            return one.error();
        all.removedPrivateData = all.removedPrivateData || one.value().removedPrivateData;
    }
    m_workspace.activateFileViewerSelectingURLs({QUrl::fromLocalFile(parentFolder)});
    return all;
}

} // namespace lumarel
