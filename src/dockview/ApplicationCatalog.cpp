/*
 * Finds and describes applications by reading desktop entry files. Questions about a file or an
 * address are both reduced to a list of type names plus the default handler for the main one, and
 * meet in applicationsForMimeTypes(), which walks the application folders. The order of those
 * folders matters, because the first entry met with a given id wins. Name, icon and browser
 * questions skip that walk and read the one entry they are given.
 */
#include "dockview/ApplicationCatalog.h"

#include "platform/DefaultApplications.h"
#include "platform/DesktopEntryFile.h"
#include "platform/DiskPath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace lumarel {

namespace {

// The desktop-file id: the path below the applications folder with "/" made "-".
QString desktopFileID(const QString& folder, const QString& path)
{
    // Below the applications folder, "tools/viewer.desktop" becomes "tools-viewer.desktop".
    return QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QStringList splitList(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The default handler and the scanned entries both pass through here, so that one file is spelled
// one way and the duplicate check can compare plain strings. Symbolic links are not resolved.
QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList DesktopApplicationCatalog::applicationsForMimeTypes(
    const QStringList& mimeTypes, const std::optional<QString>& preferred)
{
    QStringList result;
    // The preferred application goes in without a check that its entry lists one of the types.
    if (preferred)
        result.append(cleanPath(*preferred));
    const QSet<QString> wanted(mimeTypes.cbegin(), mimeTypes.cend());
    QSet<QString> seenIDs;
    for (const QString& folder : DefaultApplications::applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = cleanPath(it.next());
            // An entry in the user's folder hides the one of the same id further down.
            const QString id = desktopFileID(folder, path);
            if (seenIDs.contains(id))
                continue;
            // The id is recorded before the entry is read, so a Hidden or unreadable entry also
            // masks entries with the same id in later folders. Moving this below the checks would
            // bring those back.
            seenIDs.insert(id);
            const auto entry = DesktopEntryFile::readGroup(path);
            if (!entry || DesktopEntryFile::isTrue(entry->value(QStringLiteral("Hidden"))))
                continue;
            bool matches = false;
            for (const QString& type : splitList(entry->value(QStringLiteral("MimeType"))))
                if (wanted.contains(type.trimmed()))
                    matches = true;
            // The default handler may already stand first in the result; without this test the
            // scan would list it a second time.
            if (matches && !result.contains(path))
                result.append(path);
        }
    }
    return result;
}

QStringList DesktopApplicationCatalog::applicationsForFile(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile())
        return {};
    QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(fileURL.toLocalFile());
    if (!type.isValid())
        return {};
    // Aliases and ancestors widen the match: a Python script also finds editors that declare just
    // text/plain. The default handler is looked up for the exact type name alone.
    QStringList names {type.name()};
    names += type.aliases();
    names += type.allAncestors();
    return applicationsForMimeTypes(names, DefaultApplications::findDefaultHandler(type.name()));
}

QStringList DesktopApplicationCatalog::applicationsForURL(const QUrl& url)
{
    if (url.scheme().isEmpty())
        return {};
    const QString type = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    return applicationsForMimeTypes({type}, DefaultApplications::findDefaultHandler(type));
}

std::optional<QString> DesktopApplicationCatalog::defaultBrowserApplication()
{
    return DefaultApplications::defaultBrowserApplicationURL();
}

bool DesktopApplicationCatalog::declaresWebBrowser(const QString& applicationPath)
{
    const auto entry = DesktopEntryFile::readGroup(applicationPath);
    // List elements are compared whole and with case, so a longer category that merely contains
    // the word does not count.
    return entry
        && splitList(entry->value(QStringLiteral("Categories"))).contains(QStringLiteral("WebBrowser"));
}

QString DesktopApplicationCatalog::displayName(const QString& applicationPath)
{
    const QFileInfo info(applicationPath);
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        // An unreadable entry and one with a blank Name both fall through to the file name.
        if (const auto entry = DesktopEntryFile::readGroup(applicationPath)) {
            const QString name = entry->value(QStringLiteral("Name")).trimmed();
            if (!name.isEmpty())
                return name;
        }
        return info.completeBaseName();
    }
    QString name = info.fileName();
    // The four characters removed are the length of ".app".
    if (name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QIcon DesktopApplicationCatalog::icon(const QString& applicationPath)
{
    const auto entry = DesktopEntryFile::readGroup(applicationPath);
    const QString icon = entry ? entry->value(QStringLiteral("Icon")).trimmed() : QString();
    if (icon.isEmpty())
        return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    // An absolute path is loaded as an image file; other values are taken as theme icon names.
    if (isAbsoluteDiskPath(icon))
        return QIcon(icon);
    // The second argument is the icon used when the theme lacks the named one.
    return QIcon::fromTheme(icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

} // namespace lumarel
