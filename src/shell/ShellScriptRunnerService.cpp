/*
 * Turns a script configuration into a session, either by starting an interpreter process or by
 * writing a draft file and opening it in a terminal. The source is checked first, then one of the
 * two paths is taken; both return a session, or an error when a step fails before there is one to
 * hand out. The service keeps weak references to started processes only, and its destructor uses
 * them to end the runs still going. A simpler entry point reduces a run to its final text, and the
 * risk scan reads a source without running it.
 */
#include "shell/ShellScriptRunnerService.h"

#include "platform/DataPaths.h"
#include "platform/RequiredService.h"
#include "platform/ToolPaths.h"
#include "platform/Workspace.h"
#include "shell/ShellScriptInterpreters.h"
#include "shell/ShellScriptTerminalDraft.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

namespace lumarel {

namespace {

// A free function, as the service is not a QObject with a tr of its own. The context must match
// the one in the QT_TRANSLATE_NOOP entries below, or the rule messages would not be found in the
// translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("ShellScriptRunnerService", text);
}

// Lines split at every newline character, trimmed.
QStringList trimmedLines(const QString& text)
{
    // A "\r\n" line end counts as two breaks and leaves an empty line between them, which
    // riskWarnings drops.
    static const QRegularExpression newline(
        QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QStringList lines = text.split(newline);
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

// The message stays untranslated here; riskWarnings translates it at each call, so the static list
// does not fix a language.
struct RiskRule
{
    QRegularExpression pattern;
    const char* message;
};

// Built once, on first use; the order of the list is the order of the warnings. The \b marks keep
// a pattern to whole words: "rm -r x" matches the first rule, "alarm" does not. The redirection
// rule matches "a > f" but not "a >> f", where each > has another one beside it.
const QList<RiskRule>& riskRules()
{
    const auto rule = [](const char* pattern, const char* message) {
        return RiskRule {
            QRegularExpression(QString::fromLatin1(pattern),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption),
            message};
    };
    static const QList<RiskRule> rules = {
        rule(R"(\brm\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Uses rm, which can permanently delete files.")),
        rule(R"(\bsudo\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Uses sudo or administrator privileges.")),
        rule(R"(\b(chmod|chown)\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Changes file permissions or ownership.")),
        rule(R"(\bdefaults\s+write\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Writes macOS defaults or system settings.")),
        rule(R"(\b(kill|killall)\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Can terminate running processes.")),
        rule(R"(\brsync\b[^\n]*--delete\b)",
            QT_TRANSLATE_NOOP("ShellScriptRunnerService", "Uses rsync with delete enabled.")),
        rule(R"((^|[^>])>([^>|]|$))",
            QT_TRANSLATE_NOOP(
                "ShellScriptRunnerService", "Uses output redirection that can overwrite files.")),
    };
    return rules;
}

} // namespace

ShellScriptRunnerService::ShellScriptRunnerService(ShellScriptRunnerServices services)
    : m_services(std::move(services))
{
    requireService(m_services.workspace, "The shell script runner", "workspace");
}

ShellScriptRunnerService::~ShellScriptRunnerService()
{
    // All groups at once, so that quitting takes one grace period however many runs are going.
    QList<std::shared_ptr<ShellScriptLiveSession>> held;
    // The bare pointers stay valid because held owns the same sessions until terminateForQuit has
    // returned.
    QList<ShellScriptLiveSession*> sessions;
    for (const std::weak_ptr<ShellScriptLiveSession>& weak : std::as_const(m_sessions)) {
        if (std::shared_ptr<ShellScriptLiveSession> session = weak.lock()) {
            // The pointer is read before the move below, which leaves session empty.
            sessions.append(session.get());
            held.append(std::move(session));
        }
    }
    ShellScriptLiveSession::terminateForQuit(sessions);
}

QString ShellScriptRunnerService::executableFor(ShellScriptInterpreter interpreter) const
{
    return m_services.executableFor ? m_services.executableFor(interpreter)
                                    : interpreterExecutable(interpreter);
}

ShellScriptRunnerService::Result ShellScriptRunnerService::run(
    const ShellScriptRunConfiguration& configuration, Completion completion)
{
    // Only the test uses the trimmed text; the source itself is passed on unchanged.
    if (configuration.source.trimmed().isEmpty())
        return ShellScriptRunnerError::emptyScript();
    if (configuration.runInTerminal)
        return runInTerminal(configuration, std::move(completion));

    const QString executable = executableFor(configuration.interpreter);
    const QString name = interpreterDisplayName(configuration.interpreter);
    // The path is tested as it stands, without a search through PATH. Checking before a session
    // exists lets a missing interpreter come back as an error instead of a failed run.
    if (!QFileInfo(executable).isExecutable()) {
        return ShellScriptRunnerError::executionFailed(
            tr("%1 is not installed: %2 was not found.").arg(name, executable));
    }
    // An empty directory is allowed: the process then inherits the program's own current
    // directory.
    const QString workingDirectory = effectiveWorkingDirectory(configuration);
    if (!workingDirectory.isEmpty() && !QFileInfo(workingDirectory).isDir()) {
        return ShellScriptRunnerError::executionFailed(
            tr("The working directory “%1” does not exist.").arg(workingDirectory));
    }

    auto session = std::make_shared<ShellScriptLiveSession>(configuration.title,
        describeShellCommand(configuration), m_services.outputLimit, m_services.terminationGrace);
    // Set before the process starts, so that even a script that ends at once finds its completion
    // in place.
    session->setCompletion(std::move(completion));

    auto* process = new QProcess;
    process->setProgram(executable);
    process->setArguments(shellProcessArguments(configuration));
    // The script inherits the program's environment, and the configuration is laid over it: an
    // entry with an inherited name replaces that value, the others are added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = configuration.environment.cbegin(); it != configuration.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process->setWorkingDirectory(workingDirectory);
    // Both streams through one pipe keep their order; a script that reads its input sees an end
    // instead of waiting forever.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that cancelling and quitting end what the script started too.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    session->attachProcess(process, session);
    process->start();
    // Blocks the calling thread until the process has started or failed to, for ten seconds at
    // most. The reason is read before abandonProcess, while the process is still ours to ask.
    if (!process->waitForStarted(10000)) {
        const QString reason = process->errorString();
        session->abandonProcess();
        return ShellScriptRunnerError::executionFailed(tr("Could not start %1: %2").arg(name, reason));
    }
    // Expired entries are dropped at each new run, so the list does not grow with every script
    // ever started.
    m_sessions.removeIf([](const std::weak_ptr<ShellScriptLiveSession>& weak) { return weak.expired(); });
    m_sessions.append(session);
    return session;
}

ShellScriptRunnerService::Result ShellScriptRunnerService::runInTerminal(
    const ShellScriptRunConfiguration& configuration, Completion completion)
{
    // The names are written into a shell command: one that a shell cannot take could run commands.
    if (const std::optional<QString> invalid = firstInvalidEnvironmentName(configuration.environment)) {
        return ShellScriptRunnerError::executionFailed(
            tr("The environment variable name “%1” is not valid: names may hold only letters, digits "
               "and underscores and must not begin with a digit.")
                .arg(*invalid));
    }

    // The folder from the services wins; the private temporary folder is used only when that one
    // is empty.
    const QString folder
        = m_services.draftFolder.isEmpty() ? DataPaths::privateTemp() : m_services.draftFolder;
    if (folder.isEmpty())
        return ShellScriptRunnerError::fileError(
            tr("No private temporary folder is available for the Terminal draft."));
    // A fresh UUID in each name keeps a new draft from replacing an earlier one that may still be
    // open in an editor.
    const QString path = QDir(folder).filePath(QStringLiteral("Lumarel-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.')
        + draftFileExtension(configuration.interpreter));

    // QSaveFile writes to a temporary file and puts it at the path only on commit, so a failed
    // write leaves no half-written draft there. The commit is attempted only if opening and
    // writing both worked.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written)
        written = file.write(terminalScriptShebang(configuration).toUtf8()) >= 0;
    if (!written || !file.commit()) {
        return ShellScriptRunnerError::fileError(
            tr("The Terminal draft “%1” could not be written: %2").arg(path, file.errorString()));
    }
    // Only the owner may read, write or execute the draft (mode 0700), as the source may hold
    // private data.
    if (!QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return ShellScriptRunnerError::fileError(
            tr("The permissions of the Terminal draft “%1” could not be set.").arg(path));
    }

    // This session never gets a process: its output is the report composed below, and it is
    // finished before it is returned. It is therefore not added to m_sessions either, as there is
    // nothing to end on quitting.
    auto session = std::make_shared<ShellScriptLiveSession>(configuration.title,
        QStringLiteral("Terminal: ") + describeShellCommand(configuration), m_services.outputLimit);
    session->setCompletion(std::move(completion));

    const QString terminal = ToolPaths::systemToolPath(ToolPaths::terminalEmulator);
    // The whole text is passed to bash as one argument after -c, so the quoting done by
    // terminalCommandText has to suit exactly one round of shell parsing.
    const QString command = terminalCommandText(
        configuration, path, executableFor(configuration.interpreter), QDir::homePath());
    // A detached terminal outlives the program, and only its start is reported. Success with
    // status 0 therefore means that the terminal was opened, not that the script has run.
    const bool terminalStarted = !terminal.isEmpty()
        && QProcess::startDetached(
            terminal, {QStringLiteral("-e"), QStringLiteral("/bin/bash"), QStringLiteral("-c"), command});

    using State = ShellScriptRunSession::State;
    if (terminalStarted) {
        session->appendOutput(tr("Opened Terminal draft:\n") + path + QLatin1Char('\n'));
        session->finish(State {State::Phase::succeeded, 0}, session);
        return session;
    }
    // No terminal opened: say so, and offer the draft in its default application instead.
    const bool opened = m_services.workspace->openURL(QUrl::fromLocalFile(path));
    // Without a path for the terminal, the message gives the name that was looked for. The session
    // ends as failed even if the default application opens the draft.
    QString report = tr("No terminal could be opened (%1).\n")
                         .arg(terminal.isEmpty() ? ToolPaths::terminalEmulator : terminal);
    report += opened ? tr("Opened the draft with its default application instead:\n")
                     : tr("The draft was written to:\n");
    session->appendOutput(report + path + QLatin1Char('\n'));
    // 127: the shell's "command not found".
    session->finish(State {State::Phase::failed, 127}, session);
    return session;
}

// On success done receives the output untrimmed. On failure it receives the trimmed output, or the
// exit code if nothing was printed: a silent "exit 3" gives "Shell script failed with exit code
// 3."
void ShellScriptRunnerService::runShellScript(const QString& source, std::function<void(RunOutcome)> done)
{
    ShellScriptRunConfiguration configuration;
    configuration.title = tr("Shell Script");
    configuration.source = source;
    configuration.interpreter = ShellScriptInterpreter::bash;
    // Shared because two places may need the callback: the completion, and the error path below
    // when nothing started. The completion is not called in that second case, so the two do not
    // both report.
    auto finished = std::make_shared<std::function<void(RunOutcome)>>(std::move(done));
    const Result result
        = run(configuration, [finished](const std::shared_ptr<ShellScriptLiveSession>& session) {
              const ShellScriptRunSession::State state = session->state();
              switch (state.phase) {
              case ShellScriptRunSession::State::Phase::succeeded:
                  (*finished)(RunOutcome::success(session->output()));
                  return;
              case ShellScriptRunSession::State::Phase::failed: {
                  const QString output = session->output().trimmed();
                  (*finished)(RunOutcome::failure(output.isEmpty()
                          ? tr("Shell script failed with exit code %1.").arg(state.exitStatus)
                          : output));
                  return;
              }
              case ShellScriptRunSession::State::Phase::cancelled:
              case ShellScriptRunSession::State::Phase::running:
                  (*finished)(RunOutcome::failure(tr("Shell script was cancelled.")));
                  return;
              }
          });
    if (!result)
        (*finished)(RunOutcome::failure(result.error().message));
}

QStringList ShellScriptRunnerService::riskWarnings(const QString& source)
{
    // Lines are already trimmed, so an indented comment is dropped too. A # later in a line does
    // not drop it: "ls # rm x" still gives the rm warning.
    QStringList kept;
    for (const QString& line : trimmedLines(source)) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            kept.append(line);
    }
    // Joined with line feeds again, so that the rsync rule, which stops at a line feed, finds
    // --delete only on the same line as rsync.
    const QString text = kept.join(QLatin1Char('\n'));
    QStringList warnings;
    for (const RiskRule& rule : riskRules()) {
        const QString message = tr(rule.message);
        if (rule.pattern.match(text).hasMatch() && !warnings.contains(message))
            warnings.append(message);
    }
    return warnings;
}

} // namespace lumarel
