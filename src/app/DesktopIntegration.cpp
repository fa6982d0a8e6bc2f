#include "app/DesktopIntegration.h"

#include "platform/DesktopEntryFile.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace lumarel {

namespace {

QByteArray resource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One argument as the bus daemon's service files parse it (shell rules): single-quoted unless plain.
QString quoteServiceArgument(const QString& argument)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

DesktopIntegration::DesktopIntegration(QString executablePath, QString dataHome, ToolRunner runTool)
    : m_executablePath(std::move(executablePath))
    , m_dataHome(dataHome.isEmpty() ? defaultDataHome() : std::move(dataHome))
    , m_runTool(std::move(runTool))
{
    if (!m_runTool)
        m_runTool = [](const QString& program, const QStringList& arguments) {
            const QString found = QStandardPaths::findExecutable(program);
            if (!found.isEmpty())
                QProcess::startDetached(found, arguments);
        };
}

QString DesktopIntegration::defaultDataHome()
{
    return XdgPaths::dataHome();
}

QString DesktopIntegration::desktopEntryPath() const
{
    return m_dataHome + QStringLiteral("/applications/com.orlendt.lumarel.desktop");
}

QString DesktopIntegration::mimePackagePath() const
{
    return m_dataHome + QStringLiteral("/mime/packages/com.orlendt.lumarel.xml");
}

QString DesktopIntegration::iconPath() const
{
    return m_dataHome + QStringLiteral("/icons/hicolor/scalable/apps/com.orlendt.lumarel.svg");
}

QString DesktopIntegration::busServicePath() const
{
    return m_dataHome + QStringLiteral("/dbus-1/services/com.orlendt.lumarel.service");
}

QString DesktopIntegration::busServiceText() const
{
    return QStringLiteral("[D-BUS Service]\nName=com.orlendt.lumarel\nExec=")
        + quoteServiceArgument(m_executablePath) + QLatin1Char('\n');
}

QString DesktopIntegration::desktopEntryText() const
{
    QString text = QString::fromUtf8(resource(QStringLiteral(":/com.orlendt.lumarel.desktop")));
    return text.replace(QStringLiteral("@EXEC@"), DesktopEntryFile::quoteExecArgument(m_executablePath));
}

bool DesktopIntegration::writeIfChanged(const QString& path, const QByteArray& content)
{
    if (content.isEmpty())
        return false;
    const RegularFileRead existing = readRegularFile(path, content.size() + 1);
    if (existing && existing.data == content)
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        SystemLog::log(QStringLiteral("Lumarel could not create the folder of %1").arg(path));
        return false;
    }
    if (const Result<void> written = writeRegularFile(path, content); !written) {
        SystemLog::log(QStringLiteral("Lumarel could not write %1: %2").arg(path, written.error()));
        return false;
    }
    return true;
}

QStringList DesktopIntegration::install()
{
    QStringList written;
    if (writeIfChanged(desktopEntryPath(), desktopEntryText().toUtf8())) {
        written.append(desktopEntryPath());
        m_runTool(QStringLiteral("update-desktop-database"),
            {QStringLiteral("-q"), QFileInfo(desktopEntryPath()).absolutePath()});
    }
    if (writeIfChanged(mimePackagePath(), resource(QStringLiteral(":/com.orlendt.lumarel.xml")))) {
        written.append(mimePackagePath());
        m_runTool(QStringLiteral("update-mime-database"), {m_dataHome + QStringLiteral("/mime")});
    }
    if (writeIfChanged(iconPath(), resource(QStringLiteral(":/icons/lumarel.svg"))))
        written.append(iconPath());
    if (writeIfChanged(busServicePath(), busServiceText().toUtf8()))
        written.append(busServicePath());
    return written;
}

} // namespace lumarel
