#include "launcher/Shortcuts.h"

#include "launcher/AppleScriptRunner.h"
#include "launcher/CustomIconFolder.h"
#include "platform/ProcessWait.h"

#include <QImage>
#include <QProcess>

namespace lumarel {

ShortcutsTool::ShortcutsTool(QString toolPath)
    : m_commandLine(std::move(toolPath))
{ }

QCoro::Task<RunOutcome> ShortcutsTool::runShortcut(QString name) const
{
    // Waits on the event loop; the error output is read as it comes, so the tool never stalls.
    QProcess process;
    process.setProgram(m_commandLine.toolPath());
    process.setArguments({QStringLiteral("run"), name});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    while (process.state() != QProcess::NotRunning)
        co_await processStateChange(&process);
    if (process.error() == QProcess::FailedToStart)
        co_return RunOutcome::failure(process.errorString());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return RunOutcome::success({});
    co_return RunOutcome::failure(
        ShortcutsCommandLine::failureDescription(process.readAllStandardError(), name));
}

RunOutcome ShortcutsTool::runShortcutProcess(const QString& name) const
{
    const ShortcutsCommandLine::Run run = m_commandLine.run(name);
    return run.succeeded ? RunOutcome::success({}) : RunOutcome::failure(run.failureDescription);
}

std::optional<QStringList> ShortcutsTool::runShortcutsCommand(const QStringList& arguments) const
{
    return m_commandLine.listing(arguments);
}

QList<UserShortcut> ShortcutsTool::listUserShortcuts() const
{
    return m_commandLine.listUserShortcuts();
}

QCoro::Task<std::optional<QString>> ShortcutsTool::fetchShortcutIconPNGBase64(
    AppleScriptRunner& runner, UserShortcut shortcut)
{
    const RunOutcome outcome = co_await runner.runWithOsascript(iconScriptSource(shortcut.name));
    if (!outcome.succeeded())
        co_return std::nullopt;
    const QImage image = QImage::fromData(QByteArray::fromBase64(outcome.output->trimmed().toLatin1()));
    if (image.isNull())
        co_return std::nullopt;
    co_return CustomIconFolder::encodeIconImageAsPNGBase64(image);
}

QString ShortcutsTool::appleScriptStringLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString ShortcutsTool::iconScriptSource(const QString& name)
{
    return QStringList {
        QStringLiteral("tell application \"Shortcuts\""),
        QStringLiteral("    set matchingShortcuts to (shortcuts whose name is ")
            + appleScriptStringLiteral(name) + QStringLiteral(")"),
        QStringLiteral("    if (count of matchingShortcuts) is 0 then return missing value"),
        QStringLiteral("    return icon of item 1 of matchingShortcuts"),
        QStringLiteral("end tell"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace lumarel
