#pragma once

#include <QString>

namespace lumarel {

// Whether the text is an absolute path on the disk. Qt's resource system answers paths that begin with ":"
// (QFile, QFileInfo, QDir, QIcon), and QDir counts them as absolute: a path that came from outside (a script,
// an imported item, a drop, a bus peer) is a path on the disk only.
inline bool isAbsoluteDiskPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace lumarel
