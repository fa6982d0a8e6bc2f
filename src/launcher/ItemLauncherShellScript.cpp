#include "launcher/ItemLauncher.h"

#include "launcher/AutomationHistoryService.h"
#include "launcher/ShellScriptHelpers.h"
#include "launcher/ShellScriptRunSession.h"
#include "launcher/ShellScriptRunner.h"
#include "launcher/TextPromptPresenter.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ItemLauncher", text);
}

} // namespace

void ItemLauncher::recordShellHistory(const DockItem& item, const std::optional<QString>& path,
    const std::optional<QString>& command, bool success, const QString& message) const
{
    AutomationHistoryService::HistoryEntry entry;
    entry.date = m_services.clock->now();
    entry.itemName = item.title;
    entry.path = path;
    entry.command = command;
    entry.success = success;
    entry.message = message;
    AutomationHistoryService::recordEntry(
        *m_services.userDefaults, entry, AutomationHistoryService::shellScriptHistoryKey);
}

void ItemLauncher::runShellScriptItem(const DockItem& item)
{
    // A present script, even a blank one, wins over the target.
    const QString text = item.scriptSource.value_or(item.target).trimmed();
    if (text.isEmpty()) {
        recordShellHistory(item, std::nullopt, std::nullopt, false,
            QStringLiteral("This shell script dock item does not have a script body."));
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(),
        [launcher = *this, item, text] { runShellScriptTask(launcher, item, text); });
}

void ItemLauncher::runShellScriptTask(ItemLauncher launcher, DockItem item, QString text)
{
    const QStringList warnings = launcher.m_services.shell->riskWarnings(text);
    if (!item.shellScriptRequiresConfirmation.value_or(false) && warnings.isEmpty()) {
        startShellScript(launcher, item, text);
        return;
    }
    // Asked without waiting: the program (and its scripting server) goes on while the question is open.
    launcher.m_services.alerts->present(
        shellScriptRunQuestion(item, warnings), [launcher, item, text](int answer) {
            if (answer == 0) {
                startShellScript(launcher, item, text);
                return;
            }
            launcher.recordShellHistory(
                item, std::nullopt, text, false, QStringLiteral("Run cancelled before execution."));
        });
}

void ItemLauncher::startShellScript(ItemLauncher launcher, DockItem item, QString text)
{
    if (item.shellScriptInputMode == ShellScriptInputMode::prompt) {
        // Asked without waiting, like the run question; a cancelled prompt still runs, without arguments.
        launcher.m_services.prompts->present(shellScriptArgumentsPrompt(), QSize(420, 24),
            [launcher, item, text](const std::optional<QString>& typed) {
                launchShellScript(launcher, item, text, typed ? splitShellArguments(*typed) : QStringList());
            });
        return;
    }
    launchShellScript(launcher, item, text, launcher.shellScriptArguments(item));
}

void ItemLauncher::launchShellScript(
    ItemLauncher launcher, DockItem item, QString text, QStringList arguments)
{
    ShellScriptRunner& runner = *launcher.m_services.shell;
    recordRecentShellCommand(*launcher.m_services.userDefaults, firstShellCommandLine(text));

    ShellScriptRunConfiguration configuration;
    configuration.title = item.title;
    configuration.source = text;
    configuration.interpreter = item.shellScriptInterpreter.value_or(ShellScriptInterpreter::bash);
    configuration.arguments = arguments;
    configuration.workingDirectory = item.shellScriptWorkingDirectory;
    configuration.environment = parseEnvironmentText(item.shellScriptEnvironment.value_or(QString()));
    configuration.runInTerminal = item.shellScriptRunsInTerminal.value_or(false);

    const ShellScriptRunner::Start start = runner.run(configuration,
        [launcher, item, configuration, arguments](const std::shared_ptr<ShellScriptRunSession>& session) {
            if (session)
                ItemLauncher(launcher).recordShellScriptRunCompletion(
                    *session, item, configuration, arguments);
        });
    if (!start) {
        launcher.recordShellHistory(item, std::nullopt, text, false, start.error().message);
        return;
    }
    runner.showRunWindow(*start);
}

Alert ItemLauncher::shellScriptRunQuestion(const DockItem& item, const QStringList& warnings)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Run “%1”?").arg(item.title);
    if (warnings.isEmpty()) {
        alert.informativeText = tr("This shell script may modify files or system state.");
    } else {
        QStringList bullets;
        for (const QString& warning : warnings)
            bullets.append(QStringLiteral("• ") + warning);
        alert.informativeText = tr("Lumarel found commands that may modify files or system state:\n\n")
            + bullets.join(QLatin1Char('\n'));
    }
    alert.buttons = {tr("Run"), tr("Cancel")};
    return alert;
}

QStringList ItemLauncher::shellScriptArguments(const DockItem& item)
{
    switch (item.shellScriptInputMode.value_or(ShellScriptInputMode::none)) {
    case ShellScriptInputMode::none:
        return {};
    case ShellScriptInputMode::prompt:
        // Typed into the prompt that startShellScript shows.
        return {};
    case ShellScriptInputMode::finderSelection:
        return finderSelectionPaths();
    case ShellScriptInputMode::clipboardText: {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data || !data->hasText())
            return {};
        return {data->text()};
    }
    case ShellScriptInputMode::fixedValues:
        return splitShellArguments(item.shellScriptFixedArguments.value_or(QString()));
    }
    return {};
}

Alert ItemLauncher::shellScriptArgumentsPrompt()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Shell Script Arguments");
    alert.informativeText = tr("Enter arguments separated by spaces.");
    alert.buttons = {tr("Run"), tr("Cancel")};
    return alert;
}

QStringList ItemLauncher::finderSelectionPaths()
{
    // No desktop file manager tells its selection to other programs: without a provider there is none.
    return m_services.finderSelection ? m_services.finderSelection() : QStringList();
}

void ItemLauncher::recordShellScriptRunCompletion(const ShellScriptRunSession& session, const DockItem& item,
    const ShellScriptRunConfiguration& configuration, const QStringList& arguments)
{
    const QString output = session.output().trimmed();
    // The clipboard may hold a password: the history keeps only how long it was.
    QString argumentText = arguments.join(QLatin1Char(' '));
    if (item.shellScriptInputMode == ShellScriptInputMode::clipboardText && !arguments.isEmpty())
        argumentText = QStringLiteral("[clipboard text, %1 characters]").arg(arguments.first().size());
    const QString command = label(configuration.interpreter) + QLatin1Char(' ') + argumentText;
    const ShellScriptRunSession::State state = session.state();
    const bool success
        = state.phase == ShellScriptRunSession::State::Phase::succeeded && state.exitStatus == 0;
    recordShellHistory(item, configuration.workingDirectory, command, success,
        output.isEmpty() ? session.statusText() : output);
}

} // namespace lumarel
