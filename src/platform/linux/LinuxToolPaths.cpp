/*
 * Finds the paths of helper tools, private modules and system tools by name. The three lookups
 * start alike, in chosenPath(): an override set for tests wins, then an absolute path from the
 * tool's environment variable. Only then does each use its own default: beside the executable, in
 * the private module folder, or on PATH. Except in the PATH search, no check is made that the file
 * exists.
 */
#include "platform/ToolPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <optional>

namespace lumarel {

namespace {

// Held for as long as overrides() is in use, iterators into it included.
QMutex& overridesMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> paths;
    return paths;
}

} // namespace

// "lumarel-video.2" loses its prefix and gives LUMAREL_TOOL_VIDEO_2. Different names can share a
// variable, such as "a-b" and "a.b".
QString ToolPaths::environmentVariableFor(const QString& toolName)
{
    QString name = toolName;
    if (name.startsWith(QLatin1String("lumarel-")))
        name.remove(0, 8);
    QString variable = QStringLiteral("LUMAREL_TOOL_");
    for (const QChar c : name)
        variable.append(c.isLetterOrNumber() ? c.toUpper() : QLatin1Char('_'));
    return variable;
}

namespace {

// The test's override or the environment's absolute path for `toolName`, if any.
std::optional<QString> chosenPath(const QString& toolName)
{
    {
        QMutexLocker locker(&overridesMutex());
        const auto it = overrides().constFind(toolName);
        if (it != overrides().constEnd())
            return *it;
    }
    const QString fromEnvironment
        = qEnvironmentVariable(ToolPaths::environmentVariableFor(toolName).toLatin1().constData());
    // A relative path would depend on the working directory of the moment.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return std::nullopt;
}

QString executableFolder()
{
    // Without an application object the kernel still names the running executable.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QString ToolPaths::pathFor(const QString& toolName)
{
    if (std::optional<QString> chosen = chosenPath(toolName))
        return *chosen;
    return QDir(executableFolder()).filePath(toolName);
}

QString ToolPaths::modulePath(const QString& moduleName)
{
    if (std::optional<QString> chosen = chosenPath(moduleName))
        return *chosen;
    // cleanPath folds a ".." in the module folder by its text alone, without following links.
    return QDir::cleanPath(executableFolder() + QLatin1Char('/') + QStringLiteral(LUMAREL_PRIVATE_MODULE_DIR)
        + QLatin1Char('/') + moduleName);
}

QString ToolPaths::systemToolPath(const QString& toolName)
{
    if (std::optional<QString> chosen = chosenPath(toolName))
        return *chosen;
    // Empty when no such executable is found.
    return QStandardPaths::findExecutable(toolName);
}

void ToolPaths::setPathForTesting(const QString& toolName, const QString& path)
{
    QMutexLocker locker(&overridesMutex());
    // An empty path lifts the override, so the environment and the default count again.
    if (path.isEmpty())
        overrides().remove(toolName);
    else
        overrides().insert(toolName, path);
}

} // namespace lumarel
