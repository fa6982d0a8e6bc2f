#pragma once

#include "store/StoreResult.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

class SettingsStore;
class Workspace;

// Share folders of Mini-Docks: per Mini-Dock a folder holding its transfer file and its preview
// pictures at the left, right and bottom edge, for the user to send on. Shared Mini-Docks leave
// bookmarks and environment values behind. Errors are in the domain "Lumarel.Share".
class MiniDockSharing
{
public:
    static inline const QString errorDomain = QStringLiteral("Lumarel.Share");

    struct Result
    {
        QString folderPath;
        // Bookmarks or environment values were left out of a shared Mini-Dock.
        bool removedPrivateData = false;
    };

    MiniDockSharing(SettingsStore* store, Workspace& workspace);

    // Shares the Mini-Dock into a new folder inside `parentFolder`, named after `name` (else the
    // Mini-Dock's name), made unique beside its siblings; with `reveal` the file manager shows it.
    StoreResult<Result> shareMiniDock(
        const QUuid& dockID, const QString& parentFolder, const std::optional<QString>& name, bool reveal);
    // Shares every Mini-Dock into `parentFolder`, then shows the folder.
    StoreResult<Result> shareAllMiniDocks(const QString& parentFolder);

private:
    QPointer<SettingsStore> m_store;
    Workspace& m_workspace;
};

} // namespace lumarel
