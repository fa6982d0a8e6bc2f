/*
 * Builds the list of installed applications by walking folders for .desktop files, subfolders
 * included. list() passes the system's standard application folders to listIn(), which does the
 * work for whatever folders it is given. Folder order matters: the first file found with an id
 * decides for that id, and the result is sorted by name only at the end.
 */
#include "platform/InstalledApplications.h"

#include "platform/DesktopEntryFile.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QStandardPaths>

namespace lumarel {

QList<InstalledApplication> InstalledApplications::list()
{
    return listIn(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

QList<InstalledApplication> InstalledApplications::listIn(const QStringList& applicationFolders)
{
    QList<InstalledApplication> applications;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The desktop-file id: the path below the folder with '/' turned into '-'.
            QString id = root.relativeFilePath(path);
            // sizeof counts the terminating null, so 9 - 1 = 8 characters go: "kde/viewer.desktop"
            // becomes "kde/viewer", then "kde-viewer".
            id.chop(int(sizeof(".desktop")) - 1);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // An id found earlier hides the same id in later folders, shown or not.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<QMap<QString, QString>> entry = DesktopEntryFile::readGroup(path);
            if (!entry || entry->value(QStringLiteral("Type")) != QLatin1String("Application")
                || DesktopEntryFile::isTrue(entry->value(QStringLiteral("NoDisplay")))
                || DesktopEntryFile::isTrue(entry->value(QStringLiteral("Hidden"))))
                continue;
            const QString name = entry->value(QStringLiteral("Name")).trimmed();
            if (name.isEmpty())
                continue;
            applications.append({id, QDir::cleanPath(path), name, entry->value(QStringLiteral("Icon"))});
        }
    }
    // Names are compared by the user's locale; entries with equal names keep the order in which
    // they were found.
    std::stable_sort(applications.begin(), applications.end(),
        [](const InstalledApplication& a, const InstalledApplication& b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
    return applications;
}

} // namespace lumarel
