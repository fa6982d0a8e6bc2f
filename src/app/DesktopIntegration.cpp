/*
 * Writes the program's desktop entry, MIME package, icon and bus service below the data home,
 * building each file's content from embedded resources or the executable's path. For each file the
 * install first looks for a counterpart in the system data folders: without one the home copy is
 * written if it differs, with one the home copy is at most removed. A change to the desktop entry
 * or the MIME package then starts the matching cache tool.
 */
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
    // A resource that cannot be opened yields empty bytes, which `writeIfChanged` takes as nothing
    // to write, so an existing file is not emptied.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One argument as the bus daemon's service files parse it (shell rules): single-quoted unless plain.
QString quoteServiceArgument(const QString& argument)
{
    // The pattern needs at least one character, so an empty argument is quoted too and stays an
    // argument.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted = argument;
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

DesktopIntegration::DesktopIntegration(
    QString executablePath, QString dataHome, ToolRunner runTool, std::optional<QStringList> systemDataDirs)
    : m_executablePath(std::move(executablePath))
    , m_dataHome(dataHome.isEmpty() ? defaultDataHome() : std::move(dataHome))
    , m_runTool(std::move(runTool))
    , m_systemDataDirs(systemDataDirs ? std::move(*systemDataDirs) : XdgPaths::dataDirs())
{
    // Were the data home left in this list, the program's own copy would pass for the system's
    // file and would no longer be updated.
    m_systemDataDirs.removeAll(QDir::cleanPath(m_dataHome));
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
    // Desktop entries have their own quoting rules for Exec, hence a different helper from the one
    // used for the bus service. A missing resource leaves the text empty.
    QString text = QString::fromUtf8(resource(QStringLiteral(":/com.orlendt.lumarel.desktop")));
    return text.replace(QStringLiteral("@EXEC@"), DesktopEntryFile::quoteExecArgument(m_executablePath));
}

bool DesktopIntegration::writeIfChanged(const QString& path, const QByteArray& content)
{
    if (content.isEmpty())
        return false;
    // The limit is one byte above the wanted size, so a longer file cannot be cut down to a
    // matching length: for 100 bytes of content it is 101.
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

QString DesktopIntegration::systemFileFor(const QString& path) const
{
    // The same relative path is tried in each system folder, and the first hit in list order wins.
    // For example, mime/packages/x.xml below the data home is looked for as
    // /usr/share/mime/packages/x.xml.
    const QString relative = QDir(m_dataHome).relativeFilePath(path);
    for (const QString& folder : m_systemDataDirs) {
        const QString candidate = QDir(folder).filePath(relative);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

bool DesktopIntegration::startsAProgram(const QString& path, const QString& group)
{
    if (group.isEmpty() || !QFileInfo::exists(path))
        return false;
    const auto keys = DesktopEntryFile::readGroup(path, group);
    // A missing group or an empty Exec gives an empty program name, which counts as not startable.
    // The first argument is tested as a file path, without a PATH search here.
    const QString program
        = keys ? DesktopEntryFile::execArguments(keys->value(QStringLiteral("Exec"))).value(0) : QString();
    return !program.isEmpty() && QFileInfo(program).isExecutable();
}

QString DesktopIntegration::installedDesktopEntryPath() const
{
    const QString home = desktopEntryPath();
    const QString system = systemFileFor(home);
    // The home entry is named if no system file exists or if it still starts a program, since it
    // shadows the system's. This agrees with `installFile`, which removes the home entry only when
    // neither holds.
    return system.isEmpty() || startsAProgram(home, QStringLiteral("Desktop Entry")) ? home : system;
}

bool DesktopIntegration::installFile(const QString& path, const QByteArray& content, const QString& group)
{
    if (systemFileFor(path).isEmpty())
        return writeIfChanged(path, content);
    // The system's file holds; ours in the home shadows it, and is taken away once the program it starts
    // has gone (run once from a build tree that was deleted since).
    if (group.isEmpty() || !QFileInfo::exists(path) || startsAProgram(path, group))
        return false;
    if (!QFile::remove(path)) {
        SystemLog::log(QStringLiteral("Lumarel could not remove %1").arg(path));
        return false;
    }
    return true;
}

QStringList DesktopIntegration::install()
{
    QStringList written;
    // A removal also returns true, so the cache is refreshed and the path reported in that case as
    // well. The tool must run after the file change, or it would index the old state.
    if (installFile(desktopEntryPath(), desktopEntryText().toUtf8(), QStringLiteral("Desktop Entry"))) {
        written.append(desktopEntryPath());
        m_runTool(QStringLiteral("update-desktop-database"),
            {QStringLiteral("-q"), QFileInfo(desktopEntryPath()).absolutePath()});
    }
    if (installFile(mimePackagePath(), resource(QStringLiteral(":/com.orlendt.lumarel.xml")), {})) {
        written.append(mimePackagePath());
        m_runTool(QStringLiteral("update-mime-database"), {m_dataHome + QStringLiteral("/mime")});
    }
    if (installFile(iconPath(), resource(QStringLiteral(":/icons/lumarel.svg")), {}))
        written.append(iconPath());
    if (installFile(busServicePath(), busServiceText().toUtf8(), QStringLiteral("D-BUS Service")))
        written.append(busServicePath());
    return written;
}

} // namespace lumarel
