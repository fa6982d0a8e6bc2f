#include "settings_ui/TransferFileNames.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace lumarel {

namespace {

QString replaceForbidden(const QString& name, const QString& fallback)
{
    static const QString forbidden = QStringLiteral("/:\\?%*|\"<>");
    QString result = name;
    for (QChar& character : result) {
        if (forbidden.contains(character))
            character = QLatin1Char(' ');
    }
    result = result.trimmed();
    return result.isEmpty() ? fallback : result;
}

} // namespace

QString sanitizedMiniDockFileName(const QString& name)
{
    return replaceForbidden(name, QStringLiteral("Lumarel Mini-Dock"));
}

QString sanitizedMiniDockFolderName(const QString& name)
{
    return replaceForbidden(name, QStringLiteral("Lumarel Mini-Dock"));
}

QString miniDockFileSlug(const QString& text)
{
    const QString lower = text.toLower();
    QString slug;
    bool inRun = false;
    for (const QChar character : lower) {
        if (character.isLetterOrNumber() || character == QLatin1Char('-') || character == QLatin1Char('_')) {
            slug.append(character);
            inRun = false;
        } else if (!inRun) {
            slug.append(QLatin1Char('-'));
            inRun = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = slug.size();
    while (start < end && slug.at(start) == QLatin1Char('-'))
        ++start;
    while (end > start && slug.at(end - 1) == QLatin1Char('-'))
        --end;
    slug = slug.mid(start, end - start);
    return slug.isEmpty() ? QStringLiteral("lumarel-mini-dock") : slug;
}

bool pathIsOccupied(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString uniqueExportFilePath(const QString& folder, const QString& fileName)
{
    const QDir directory(folder);
    QString candidate = directory.filePath(fileName);
    if (!pathIsOccupied(candidate))
        return candidate;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int number = 2;; ++number) {
        candidate = directory.filePath(base + QLatin1Char(' ') + QString::number(number) + extension);
        if (!pathIsOccupied(candidate))
            return candidate;
    }
}

QString uniqueChildPath(const QString& folder, const QString& name)
{
    const QDir directory(folder);
    QString candidate = directory.filePath(name);
    for (int number = 1; pathIsOccupied(candidate); ++number)
        candidate = directory.filePath(name + QLatin1Char('-') + QString::number(number));
    return candidate;
}

} // namespace lumarel
