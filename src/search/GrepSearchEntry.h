#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <initializer_list>

namespace lumarel {

// One entry of a search folder's listing, with the two facts the filters read. A symbolic link is
// neither a regular file nor a directory (links are not followed), nor is anything that cannot be read.
struct GrepSearchEntry
{
    QString path; // absolute
    QString name; // last path component
    bool isRegularFile = false;
    bool isDirectory = false;

    // Reads the entry's type from the file system without following a link.
    static GrepSearchEntry fromPath(const QString& path);
    // The name's extension in lower case: after the last ".", none for a leading dot only.
    QString pathExtension() const;
    // Whether pathExtension() is one of `extensions` (lower-case ASCII), without making it.
    bool hasExtension(std::initializer_list<QLatin1String> extensions) const;
};

} // namespace lumarel
