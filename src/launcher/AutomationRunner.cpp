/*
 * Turns a file path into a running script, workflow, program or open request, chosen first by
 * extension and then by the executable bit. runAutomationEntry picks the route; AppleScript and
 * shell sources are read as UTF-8 and handed to their runners, while work that needs a process of
 * its own goes through runAutomationProcess. Asynchronous routes carry copies of the failure
 * handler and the alert pointer instead of this object, so a result can still be reported after
 * the runner is gone. The services are not owned here and must outlive the runs they serve.
 */
#include "launcher/AutomationRunner.h"

#include "launcher/AppleScriptRunner.h"
#include "launcher/ItemLauncher.h"
#include "launcher/ShellScriptRunner.h"
#include "platform/AlertPresenter.h"
#include "platform/Applications.h"
#include "platform/RequiredService.h"
#include "platform/TextDecoding.h"
#include "platform/ToolPaths.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace lumarel {

namespace {

// The free functions here have no class to supply a translation context, so it is fixed to one
// name.
QString tr(const char* text)
{
    return QCoreApplication::translate("AutomationRunner", text);
}

// The titles are functions rather than constants so that they are translated on use, not at
// program start, when no translator is installed yet.
QString appleScriptFailed()
{
    return tr("AppleScript Failed");
}

QString shellScriptFailed()
{
    return tr("Shell Script Failed");
}

QString workflowFailed()
{
    return tr("Workflow Failed");
}

QString automationFailed()
{
    return tr("Automation Failed");
}

// The file as UTF-8 text, or why it cannot be read as such.
Result<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            tr("The file “%1” could not be opened: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    std::optional<QString> text = strictUtf8(file.readAll());
    if (!text)
        return fail(tr("The file “%1” could not be read because it is not UTF-8 text.")
                        .arg(QFileInfo(path).fileName()));
    return std::move(*text);
}

// Compares with the file name of each interpreter's program, so the caller passes "zsh" and not a
// full path. No match is an ordinary answer: shellCommandFor then has the named program started
// directly.
std::optional<ShellScriptInterpreter> knownInterpreter(const QString& name)
{
    for (const ShellScriptInterpreter interpreter :
        {ShellScriptInterpreter::bash, ShellScriptInterpreter::zsh, ShellScriptInterpreter::sh,
            ShellScriptInterpreter::python3, ShellScriptInterpreter::ruby})
        if (name == QFileInfo(programPath(interpreter)).fileName())
            return interpreter;
    return std::nullopt;
}

QString shellFailureDescription(const ShellScriptRunSession& session)
{
    const ShellScriptRunSession::State state = session.state();
    // Cancelling is tested first so that the partial output of a stopped run is not shown as its
    // error. After that the output wins, and the exit code is used only when the output is blank.
    if (state.phase == ShellScriptRunSession::State::Phase::cancelled)
        return tr("Shell script was cancelled.");
    const QString output = session.output().trimmed();
    if (!output.isEmpty())
        return output;
    return tr("Shell script failed with exit code %1.").arg(state.exitStatus);
}

// The source and the name are taken by value because the coroutine can outlive the caller's locals
// once it suspends at co_await. The runner is held by reference and must live until the run ends.
QCoro::Task<> runAppleScriptSourceTask(AppleScriptRunner& runner, QString source, QString displayName,
    std::function<void(const QString&, const QString&)> fail)
{
    // Through the helper with its progress panel and time limit; the output is not shown.
    const RunOutcome outcome = co_await runner.runIsolated(source, displayName);
    if (!outcome.succeeded())
        fail(appleScriptFailed(), outcome.errorDescription);
}

} // namespace

AutomationRunner::AutomationRunner(Services services)
    : m_showFailureAlert(std::move(services.showFailureAlert))
    , m_appleScript(requireService(services.appleScript, "The Auto Folder runner", "AppleScript runner"))
    , m_shell(requireService(services.shell, "The Auto Folder runner", "shell runner"))
    , m_applications(requireService(services.applications, "The Auto Folder runner", "applications"))
    , m_workspace(requireService(services.workspace, "The Auto Folder runner", "workspace"))
    , m_alerts(requireService(services.alerts, "The Auto Folder runner", "alert"))
{ }

void AutomationRunner::fail(const QString& title, const QString& message) const
{
    // A given handler is called at once, within the caller's own turn; only the default alert
    // waits for the event loop.
    if (m_showFailureAlert) {
        m_showFailureAlert(title, message);
        return;
    }
    // Shown after the run's own work has returned, like every item failure.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [alerts = m_alerts, title, message] { ItemLauncher::presentFailureAlert(*alerts, title, message); });
}

void AutomationRunner::runAutomationEntry(const QString& path) const
{
    const QFileInfo info(path);
    // Only the part after the last dot counts, in lower case: "Build.SH" gives "sh". The
    // extensions are tested before the executable bit, so an executable .sh file still goes
    // through runShellFile.
    const QString extension = info.suffix().toLower();
    if (extension == QLatin1String("applescript")) {
        runAppleScriptFile(path);
    } else if (extension == QLatin1String("scpt") || extension == QLatin1String("scptd")) {
        // These go to the tool by path, since their content need not be plain text that readText
        // would accept.
        runAutomationProcess(ToolPaths::pathFor(ToolPaths::osascript), {path}, appleScriptFailed());
    } else if (extension == QLatin1String("sh") || extension == QLatin1String("zsh")
        || extension == QLatin1String("bash") || extension == QLatin1String("command")) {
        runShellFile(path);
    } else if (extension == QLatin1String("workflow")) {
        runAutomationProcess(ToolPaths::pathFor(ItemLauncher::automatorToolName), {path}, workflowFailed());
    } else if (extension == QLatin1String("app") || extension == QLatin1String("desktop")) {
        // A program that cannot be started shows nothing, as a file that cannot be opened.
        m_applications->openApplication(path);
    } else if (info.isFile() && info.isExecutable()) {
        // Needs a regular file: a folder's permissions usually mark it executable too, and it must
        // fall through to the workspace instead.
        runAutomationProcess(path, {}, automationFailed(), info.absolutePath());
    } else {
        m_workspace->openURL(QUrl::fromLocalFile(path));
    }
}

void AutomationRunner::runAppleScriptFile(const QString& path) const
{
    const Result<QString> source = readText(path);
    if (!source) {
        fail(appleScriptFailed(), source.error());
        return;
    }
    // The handler is settled here, with a default built from the alert pointer, because the task
    // can finish after this method has returned.
    auto failure = m_showFailureAlert;
    if (!failure)
        failure = [alerts = m_alerts](const QString& title, const QString& message) {
            ItemLauncher::presentFailureAlert(*alerts, title, message);
        };
    runAppleScriptSourceTask(*m_appleScript, *source, QFileInfo(path).completeBaseName(), failure);
}

// Decides from the first line, then from the extension. The result has either an interpreter or a
// program, never both, and runShellFile tests the interpreter to tell which.
AutomationRunner::ShellCommand AutomationRunner::shellCommandFor(const QString& path, const QString& source)
{
    ShellCommand command;
    const QString firstLine = source.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (firstLine.startsWith(QLatin1String("#!"))) {
        QStringList words
            = firstLine.mid(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // A bare "#!" names nothing, so the extension decides as it does for a file without that
        // line.
        if (!words.isEmpty()) {
            QString program = words.takeFirst();
            QString name = QFileInfo(program).fileName();
            // "#!/usr/bin/env zsh": the interpreter is the first word after env.
            if (name == QLatin1String("env") && !words.isEmpty()
                && !words.first().startsWith(QLatin1Char('-')))
                name = words.first();
            const std::optional<ShellScriptInterpreter> known = knownInterpreter(name);
            // After env, one remaining word is the interpreter itself and not an argument to it,
            // so it does not rule out the shell runner.
            const bool plainEnv = QFileInfo(program).fileName() == QLatin1String("env") && words.size() == 1;
            // A known interpreter is used only when no arguments follow, since runShellFile would
            // not pass them to the shell runner. "#!/bin/bash -e" leaves "-e", so it becomes
            // program "/bin/bash" with arguments {"-e"}.
            if (known && (words.isEmpty() || plainEnv)) {
                command.interpreter = known;
                return command;
            }
            // "#!/usr/bin/env perl" ends here with program "/usr/bin/env" and arguments {"perl"}:
            // env stays the program and looks the word up itself.
            command.program = program;
            command.arguments = words;
            return command;
        }
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("sh"))
        command.interpreter = ShellScriptInterpreter::sh;
    else if (extension == QLatin1String("zsh"))
        command.interpreter = ShellScriptInterpreter::zsh;
    else
        command.interpreter = ShellScriptInterpreter::bash;
    return command;
}

void AutomationRunner::runShellFile(const QString& path) const
{
    const Result<QString> source = readText(path);
    if (!source) {
        fail(shellScriptFailed(), source.error());
        return;
    }
    const ShellCommand command = shellCommandFor(path, *source);
    if (!command.interpreter) {
        // The path goes last, as the system does for a "#!" line: "#!/bin/bash -e" starts
        // "/bin/bash -e <path>". The shell runner below gets the text already read instead.
        runAutomationProcess(command.program, command.arguments + QStringList {path}, shellScriptFailed());
        return;
    }
    ShellScriptRunConfiguration configuration;
    configuration.title = QStringLiteral("Shell Script");
    configuration.source = *source;
    configuration.interpreter = *command.interpreter;
    auto failure = m_showFailureAlert;
    const ShellScriptRunner::Start start = m_shell->run(
        configuration, [failure, alerts = m_alerts](std::shared_ptr<ShellScriptRunSession> session) {
            const ShellScriptRunSession::State state = session->state();
            // Both must hold, so a cancelled run is reported as well.
            if (state.phase == ShellScriptRunSession::State::Phase::succeeded && state.exitStatus == 0)
                return;
            const QString message = shellFailureDescription(*session);
            if (failure)
                failure(shellScriptFailed(), message);
            else
                ItemLauncher::presentFailureAlert(*alerts, shellScriptFailed(), message);
        });
    if (!start)
        fail(shellScriptFailed(), start.error().message);
}

void AutomationRunner::runAutomationProcess(const QString& program, const QStringList& arguments,
    const QString& failureTitle, const QString& workingDirectory) const
{
    // Owned by the application, so the process survives this runner. The handlers below free it
    // with deleteLater, because it must not be deleted while its own signal is being delivered.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process->setWorkingDirectory(workingDirectory);
    // A program that reads its input gets end of file at once instead of waiting on the launcher's
    // own input.
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard output stays the program's own; the error output is read as it comes, so it cannot stall.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    auto failure = m_showFailureAlert;
    auto report = [failure, failureTitle, alerts = m_alerts](const QString& message) {
        if (failure)
            failure(failureTitle, message);
        else
            ItemLauncher::presentFailureAlert(*alerts, failureTitle, message);
    };
    // Only a failed start is handled here, as finished does not follow it. A crash raises both
    // signals, so acting on it here too would report it twice.
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            report(process->errorString());
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, report, program](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            // After a crash the exit code means nothing, so the status has to be tested as well.
            if (status == QProcess::NormalExit && exitCode == 0)
                return;
            const std::optional<QString> text = strictUtf8(process->readAllStandardError());
            report(text ? text->trimmed() : QFileInfo(program).fileName() + QStringLiteral(" failed."));
        });
    // Started after the connections are made, so that an early failure is not missed.
    process->start();
}

} // namespace lumarel
