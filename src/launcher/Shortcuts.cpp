#include "launcher/Shortcuts.h"

#include "launcher/AppleScriptRunner.h"
#include "launcher/CustomIconFolder.h"
#include "platform/ProcessWait.h"
#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/ToolPaths.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Shortcuts", text);
}

QString decodedOrEmpty(const QByteArray& bytes)
{
    return strictUtf8(bytes).value_or(QString());
}

QString userShortcutID(const QString& folderPart, const QString& name, int index)
{
    return folderPart + QChar(u'\0') + name + QChar(u'\0') + QString::number(index);
}

} // namespace

ShortcutsTool::ShortcutsTool(QString toolPath)
    : m_toolPath(std::move(toolPath))
{ }

QString ShortcutsTool::toolPath() const
{
    return m_toolPath.isEmpty() ? ToolPaths::pathFor(toolName) : m_toolPath;
}

namespace {

// How a finished run of the tool ended.
RunOutcome runOutcome(QProcess& process, const QString& name)
{
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return RunOutcome::success({});
    QString description = decodedOrEmpty(process.readAllStandardError()).trimmed();
    if (description.isEmpty())
        description = tr("The shortcut “%1” could not be run.").arg(name);
    return RunOutcome::failure(description);
}

void prepareRun(QProcess& process, const QString& program, const QString& name)
{
    process.setProgram(program);
    process.setArguments({QStringLiteral("run"), name});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
}

} // namespace

QCoro::Task<RunOutcome> ShortcutsTool::runShortcut(QString name) const
{
    // Waits on the event loop; the error output is read as it comes, so the tool never stalls.
    QProcess process;
    prepareRun(process, toolPath(), name);
    process.start();
    while (process.state() != QProcess::NotRunning)
        co_await processStateChange(&process);
    if (process.error() == QProcess::FailedToStart)
        co_return RunOutcome::failure(process.errorString());
    co_return runOutcome(process, name);
}

RunOutcome ShortcutsTool::runShortcutProcess(const QString& name) const
{
    QProcess process;
    prepareRun(process, toolPath(), name);
    process.start();
    if (!process.waitForStarted(-1))
        return RunOutcome::failure(process.errorString());
    // Reads the error pipe while waiting, so a long error text cannot stall the tool.
    process.waitForFinished(-1);
    return runOutcome(process, name);
}

std::optional<QStringList> ShortcutsTool::runShortcutsCommand(const QStringList& arguments) const
{
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        SystemLog::log(QStringLiteral("Lumarel shortcuts command failed: ") + process.errorString());
        return std::nullopt;
    }
    QByteArray output;
    QByteArray errors;
    // Both pipes drained while the tool runs.
    while (!process.waitForFinished(100)) {
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning)
            break;
    }
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        SystemLog::log(QStringLiteral("Lumarel shortcuts command failed: ") + decodedOrEmpty(errors));
        return std::nullopt;
    }
    QStringList lines;
    const QStringList pieces = decodedOrEmpty(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QList<UserShortcut> ShortcutsTool::listUserShortcuts() const
{
    QList<UserShortcut> result;
    const QStringList folders
        = runShortcutsCommand({QStringLiteral("list"), QStringLiteral("--folders")}).value_or(QStringList());
    if (const auto outside = runShortcutsCommand(
            {QStringLiteral("list"), QStringLiteral("--folder-name"), QStringLiteral("none")})) {
        for (int i = 0; i < outside->size(); ++i)
            result.append({userShortcutID(QStringLiteral("none"), outside->at(i), i), outside->at(i),
                std::nullopt, -1, i});
    }
    for (int f = 0; f < folders.size(); ++f) {
        const QString& folder = folders[f];
        const auto names
            = runShortcutsCommand({QStringLiteral("list"), QStringLiteral("--folder-name"), folder});
        if (!names)
            continue;
        for (int i = 0; i < names->size(); ++i)
            result.append({userShortcutID(folder, names->at(i), i), names->at(i), folder, f, i});
    }
    if (!result.isEmpty())
        return result;
    const auto all = runShortcutsCommand({QStringLiteral("list")});
    if (!all)
        return {};
    for (int i = 0; i < all->size(); ++i)
        result.append(
            {userShortcutID(QStringLiteral("none"), all->at(i), i), all->at(i), std::nullopt, 0, i});
    return result;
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
