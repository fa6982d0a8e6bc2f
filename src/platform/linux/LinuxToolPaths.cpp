#include "platform/ToolPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace lumarel {

namespace {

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

QString ToolPaths::pathFor(const QString& toolName)
{
    {
        QMutexLocker locker(&overridesMutex());
        const auto it = overrides().constFind(toolName);
        if (it != overrides().constEnd())
            return *it;
    }
    const QString fromEnvironment
        = qEnvironmentVariable(environmentVariableFor(toolName).toLatin1().constData());
    // A relative path would depend on the working directory of the moment.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    // Without an application object the kernel still names the running executable.
    const QString folder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(folder).filePath(toolName);
}

QString ToolPaths::systemToolPath(const QString& toolName)
{
    {
        QMutexLocker locker(&overridesMutex());
        const auto it = overrides().constFind(toolName);
        if (it != overrides().constEnd())
            return *it;
    }
    const QString fromEnvironment
        = qEnvironmentVariable(environmentVariableFor(toolName).toLatin1().constData());
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::findExecutable(toolName);
}

void ToolPaths::setPathForTesting(const QString& toolName, const QString& path)
{
    QMutexLocker locker(&overridesMutex());
    if (path.isEmpty())
        overrides().remove(toolName);
    else
        overrides().insert(toolName, path);
}

} // namespace lumarel
