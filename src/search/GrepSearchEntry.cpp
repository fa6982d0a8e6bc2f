#include "search/GrepSearchEntry.h"

#include <QFile>

#include <sys/stat.h>

namespace lumarel {

GrepSearchEntry GrepSearchEntry::fromPath(const QString& path)
{
    GrepSearchEntry entry;
    entry.path = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    entry.name = slash < 0 ? path : path.mid(slash + 1);
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        entry.isRegularFile = S_ISREG(info.st_mode);
        entry.isDirectory = S_ISDIR(info.st_mode);
    }
    return entry;
}

QString GrepSearchEntry::pathExtension() const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

} // namespace lumarel
