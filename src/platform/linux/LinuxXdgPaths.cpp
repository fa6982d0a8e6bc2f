#include "platform/XdgPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace lumarel {

namespace {

QString homeFromEnv(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallback;
}

} // namespace

QString XdgPaths::dataHome()
{
    return homeFromEnv("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString XdgPaths::configHome()
{
    return homeFromEnv("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QStringList XdgPaths::dataDirs()
{
    // Qt reads XDG_DATA_DIRS by the rules (relative entries dropped, paths cleaned) and puts the data
    // home first. A value without one usable entry leaves Qt with none; ours falls back to the default.
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!dirs.isEmpty())
        dirs.removeFirst();
    if (dirs.isEmpty())
        return {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return dirs;
}

QStringList XdgPaths::configDirs()
{
    QStringList dirs;
    for (const QString& path :
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(path))
            dirs.append(QDir::cleanPath(path));
    return dirs.isEmpty() ? QStringList {QStringLiteral("/etc/xdg")} : dirs;
}

} // namespace lumarel
