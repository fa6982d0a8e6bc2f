/*
 * Turns a Dock Item into an entry of a folder on disk: a symbolic link for items that name a file,
 * else a small file holding the URL, script or text. The item's kind is checked first, then a file
 * name is made from the title, a free path is sought and the entry is written there. Errors come
 * back as text in the result, not as exceptions; code 1 marks an item that has no file form, and
 * system or write errors carry 0.
 */
#include "editor/DockItemFolderWriter.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel {

namespace {

// Whether anything lies at the path, without following a symbolic link: a dangling link is taken.
bool pathIsTaken(const QString& path)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) == 0)
        return true;
    // Anything but "no such file" (a folder we may not search, say) counts as taken: never overwrite.
    return errno != ENOENT;
}

QString noFileFormText()
{
    return QObject::tr("This item cannot be added to a folder.");
}

// Asked both by `hasFileForm` and when writing, so the kinds whose target is checked are the same
// ones that become links.
bool writesLink(DockItemKind kind)
{
    switch (kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
    case DockItemKind::automatorWorkflow:
    case DockItemKind::media:
        return true;
    default:
        return false;
    }
}

// The extension of the target's last component; none for a hidden file without one (".profile").
QString pathExtension(const QString& target)
{
    // `cleanPath` drops a trailing slash, without which the last component would be empty:
    // "/Applications/Foo.app/" gives "app". Only the last suffix counts, so "a.tar.gz" gives "gz".
    const QFileInfo info(QDir::cleanPath(target));
    if (info.completeBaseName().isEmpty() && info.fileName().startsWith(QLatin1Char('.')))
        return {};
    return info.suffix();
}

// `path` stays empty unless a file was left behind in spite of the failure.
DockItemFolderWriter::Result failure(QString text, int code = 0, QString path = {})
{
    return {std::move(path), std::move(text), code};
}

} // namespace

// A slash would split the name into folders, and a colon is what Finder shows as a slash.
// Replacing comes before trimming, so a line break at the end turns into a dash and is kept: "a/b:
// c" plus a line break becomes "a-b- c-". A title of nothing but spaces becomes "Item".
QString DockItemFolderWriter::sanitizeFileName(const QString& title)
{
    QString joined;
    joined.reserve(title.size());
    for (const QChar c : title) {
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c.category() == QChar::Other_Control;
        joined.append(separator ? QLatin1Char('-') : c);
    }
    const QString trimmed = joined.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Item") : trimmed;
}

QString DockItemFolderWriter::uniqueFileURLInFolder(
    const QString& folderPath, QString stem, QString extension)
{
    if (stem.isEmpty())
        stem = QStringLiteral("Item");
    extension = extension.trimmed();
    const QDir folder(folderPath);
    auto candidateFor = [&](const QString& base) {
        return folder.filePath(extension.isEmpty() ? base : base + QLatin1Char('.') + extension);
    };
    QString candidate = candidateFor(stem);
    // Numbering starts at 2, as the plain name counts as the first: "Report.pdf", "Report 2.pdf",
    // "Report 3.pdf". The number goes before the extension, so the file type is kept.
    for (int number = 2; pathIsTaken(candidate); ++number)
        candidate = candidateFor(stem + QLatin1Char(' ') + QString::number(number));
    return candidate;
}

QByteArray DockItemFolderWriter::weblocContents(const QString& url)
{
    QString escaped = url;
    // The ampersand must be replaced first. Done last, it would also hit the ones the other two
    // replacements bring in, and "<" would end up as "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
        QStringLiteral("<plist version=\"1.0\">"),
        QStringLiteral("<dict>"),
        QStringLiteral("    <key>URL</key>"),
        QStringLiteral("    <string>") + escaped + QStringLiteral("</string>"),
        QStringLiteral("</dict>"),
        QStringLiteral("</plist>"),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}

Result<void> DockItemFolderWriter::hasFileForm(const DockItem& item)
{
    // These kinds are written out as file contents, so even an empty script or text has a file
    // form. The kinds after them become links and need a target.
    switch (item.kind) {
    case DockItemKind::url:
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
    case DockItemKind::clipping:
        return {};
    default:
        break;
    }
    if (!writesLink(item.kind))
        return fail(noFileFormText());
    // A link with an empty destination would point at the working folder, and a folder of Dock Items
    // (no target) would lose its children: such items have no file form.
    if (item.target.trimmed().isEmpty())
        return fail(item.kind == DockItemKind::folder
                ? QObject::tr("This folder keeps its items in Lumarel and is no folder on disk, so it "
                              "cannot be added to a folder.")
                : QObject::tr("This item names no file, so it cannot be added to a folder."));
    return {};
}

DockItemFolderWriter::Result DockItemFolderWriter::materializeItemInFolder(
    const DockItem& item, const QString& folderPath)
{
    // Must come first: the switch further down treats each kind it does not name as a clipping, so
    // an unsupported item would be written as a text file. `Result` alone would mean the class's
    // own type here, hence the namespace.
    if (const lumarel::Result<void> form = hasFileForm(item); !form)
        return failure(form.error(), 1);

    const QString stem = sanitizeFileName(item.title);
    if (writesLink(item.kind)) {
        const QString linkPath = uniqueFileURLInFolder(folderPath, stem, pathExtension(item.target));
        // The target is stored in the link as text and not looked up, so a link to a missing file
        // is created too. If something has appeared at `linkPath` since the check, `symlink` fails
        // instead of replacing it.
        const QString destination = QDir::cleanPath(item.target);
        if (::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(linkPath).constData())
            != 0)
            return failure(QString::fromLocal8Bit(::strerror(errno)));
        return {linkPath, {}, 0};
    }

    QString extension;
    QString content;
    // Picks extension and text. A URL leaves `content` empty because its bytes are built by
    // `weblocContents` below; a script without source gives an empty file.
    switch (item.kind) {
    case DockItemKind::url:
        extension = QStringLiteral("webloc");
        break;
    case DockItemKind::appleScript:
        extension = QStringLiteral("applescript");
        content = item.scriptSource.value_or(QString());
        break;
    case DockItemKind::shellScript:
        extension = QStringLiteral("command");
        content = item.scriptSource.value_or(QString());
        break;
    default: // clipping
        extension = QStringLiteral("txt");
        content = item.target;
        break;
    }
    const QString path = uniqueFileURLInFolder(folderPath, stem, extension);
    const QByteArray bytes = item.kind == DockItemKind::url ? weblocContents(item.target) : content.toUtf8();
    if (const lumarel::Result<void> written = writeRegularFile(path, bytes); !written)
        return failure(written.error());
    // macOS runs a ".command" file from Finder only if it is executable. The permissions amount to
    // 0755: everyone may read and run it, only the owner may write.
    if (item.kind == DockItemKind::shellScript) {
        const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther;
        if (!QFile::setPermissions(path, executable))
            return failure(QObject::tr("The file was written but could not be made executable."), 0, path);
    }
    return {path, {}, 0};
}

} // namespace lumarel
