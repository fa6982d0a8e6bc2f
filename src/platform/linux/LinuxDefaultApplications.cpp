#include "platform/DefaultApplications.h"

#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace lumarel {

namespace {
using Group = QHash<QString, QString>;
using IniFile = QHash<QString, Group>;

// A minimal reader of the freedesktop key files (desktop entries, mimeapps.list, mimeinfo.cache).
// Later duplicates of a key do not replace the first one.
IniFile readIniFile(const QString& path)
{
    IniFile groups;
    // mimeinfo.cache of a large system runs to a few hundred KiB.
    RegularFileRead read = readRegularFile(path, 16 * 1024 * 1024);
    if (!read)
        return groups;
    QBuffer file(&read.data);
    file.open(QIODevice::ReadOnly);
    QString current;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            inGroup = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        Group& group = groups[current];
        const QString key = line.left(equals).trimmed();
        if (!group.contains(key))
            group.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList idList(const IniFile& file, const QString& group, const QString& mimeType)
{
    QStringList ids;
    const auto it = file.constFind(group);
    if (it == file.constEnd())
        return ids;
    for (const QString& id : it->value(mimeType).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            ids.append(trimmed);
    }
    return ids;
}

// Only absolute entries count; relative ones are invalid and ignored.
QStringList pathListFromEnv(const char* name, const QStringList& fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList paths;
    for (const QString& path : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(path))
            paths.append(QDir::cleanPath(path));
    return paths.isEmpty() ? fallback : paths;
}

QString pathFromEnv(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

QString configHome()
{
    return pathFromEnv("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}
QStringList configDirs()
{
    return pathListFromEnv("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}
QString dataHome()
{
    return pathFromEnv("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}
QStringList dataDirs()
{
    return pathListFromEnv(
        "XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList applicationFoldersInOrder()
{
    QStringList folders {dataHome() + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs())
        folders.append(dir + QStringLiteral("/applications"));
    folders.removeDuplicates();
    return folders;
}

QStringList currentDesktops()
{
    QStringList desktops;
    for (const QString& name :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!name.contains(QLatin1Char('/')))
            desktops.append(name.toLower());
    return desktops;
}

// The mimeapps.list files in the order in which they are consulted.
QStringList mimeappsLists()
{
    QStringList folders {configHome()};
    folders += configDirs();
    folders.append(dataHome() + QStringLiteral("/applications"));
    for (const QString& dir : dataDirs())
        folders.append(dir + QStringLiteral("/applications"));
    folders.removeDuplicates();

    const QStringList desktops = currentDesktops();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

// An id from a list file never leaves the applications folders.
bool isPlausibleId(const QString& id)
{
    return id.endsWith(QLatin1String(".desktop")) && !id.startsWith(QLatin1Char('.'))
        && !id.startsWith(QLatin1Char('-')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(u'\0'));
}

// The file for `rest` under `folder`, where each '-' of the id may stand for a subfolder.
QString findIdBelow(const QString& folder, const QString& rest)
{
    const QString direct = folder + QLatin1Char('/') + rest;
    if (QFileInfo(direct).isFile())
        return direct;
    for (qsizetype dash = rest.indexOf(QLatin1Char('-')); dash > 0;
         dash = rest.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString prefix = rest.left(dash);
        const QString subfolder = folder + QLatin1Char('/') + prefix;
        if (prefix == QLatin1String("..") || !QFileInfo(subfolder).isDir())
            continue;
        const QString found = findIdBelow(subfolder, rest.mid(dash + 1));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool isHidden(const QString& desktopFile)
{
    const IniFile entry = readIniFile(desktopFile);
    return entry.value(QStringLiteral("Desktop Entry"))
               .value(QStringLiteral("Hidden"))
               .compare(QLatin1String("true"))
        == 0;
}
} // namespace

std::optional<QString> DefaultApplications::desktopFileForId(const QString& id)
{
    if (!isPlausibleId(id))
        return std::nullopt;
    for (const QString& folder : applicationFoldersInOrder()) {
        const QString path = findIdBelow(folder, id);
        if (path.isEmpty())
            continue;
        // The first file with an id shadows the later ones, also when it hides the application.
        if (isHidden(path))
            return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::optional<QString> DefaultApplications::findDefaultHandler(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;

    const QStringList lists = mimeappsLists();
    QList<IniFile> files;
    files.reserve(lists.size());
    for (const QString& path : lists)
        files.append(readIniFile(path));

    for (const IniFile& file : files)
        for (const QString& id : idList(file, QStringLiteral("Default Applications"), mimeType))
            if (const auto path = desktopFileForId(id))
                return path;

    // A removal in one file hides the association in that file's and all less important sources.
    QSet<QString> removed;
    for (const IniFile& file : files) {
        for (const QString& id : idList(file, QStringLiteral("Removed Associations"), mimeType))
            removed.insert(id);
        for (const QString& id : idList(file, QStringLiteral("Added Associations"), mimeType)) {
            if (removed.contains(id))
                continue;
            if (const auto path = desktopFileForId(id))
                return path;
        }
    }

    for (const QString& folder : applicationFoldersInOrder()) {
        const IniFile cache = readIniFile(folder + QStringLiteral("/mimeinfo.cache"));
        for (const QString& id : idList(cache, QStringLiteral("MIME Cache"), mimeType)) {
            if (removed.contains(id))
                continue;
            if (const auto path = desktopFileForId(id))
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> DefaultApplications::defaultHandlerForURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return findDefaultHandler(QStringLiteral("x-scheme-handler/") + url.scheme().toLower());
}

std::optional<QString> DefaultApplications::defaultBrowserApplicationURL()
{
    return defaultHandlerForURL(QUrl(QStringLiteral("https://www.example.com/")));
}

std::optional<QString> DefaultApplications::defaultMailApplicationURL()
{
    return defaultHandlerForURL(QUrl(QStringLiteral("mailto:someone@example.com")));
}

QStringList DefaultApplications::applicationFolders()
{
    return applicationFoldersInOrder();
}

} // namespace lumarel
