#include "search/GrepSearchEntry.h"

#include <QFile>

#include <algorithm>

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

bool GrepSearchEntry::hasExtension(std::initializer_list<QLatin1String> extensions) const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QStringView ext = QStringView(name).sliced(dot + 1);
    const bool ascii = std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        // Lower case beyond ASCII can change a name's length; the rare case goes the long way.
        const QString lower = pathExtension();
        return std::any_of(extensions.begin(), extensions.end(),
            [&](QLatin1String candidate) { return lower == candidate; });
    }
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; };
    return std::any_of(extensions.begin(), extensions.end(), [&](QLatin1String candidate) {
        if (candidate.size() != ext.size())
            return false;
        for (qsizetype i = 0; i < ext.size(); ++i) {
            if (lower(ext[i].unicode()) != char16_t(uchar(candidate[i].toLatin1())))
                return false;
        }
        return true;
    });
}

} // namespace lumarel
