#include "launcher/LauncherFixture.h"
#include "launcher/ShellScriptHelpers.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

namespace lumarel {

namespace {

using Phase = ShellScriptRunSession::State::Phase;
using Entry = AutomationHistoryService::HistoryEntry;

class ShellRunTest : public LauncherFixture
{
protected:
    DockItem shellItem(const std::optional<QString>& source, const QString& target = {})
    {
        DockItem item = makeItem(DockItemKind::shellScript, QStringLiteral("Tidy"), target);
        item.scriptSource = source;
        return item;
    }

    // Clicks the item and waits for its run task to start a run or to record why none started.
    void click(const DockItem& item)
    {
        const qsizetype runs = shell.configurations.size();
        const qsizetype recorded = shellHistory().size();
        launcher.open(item);
        EXPECT_TRUE(waitUntil(
            [&] { return shell.configurations.size() > runs || shellHistory().size() > recorded; }));
    }

    QList<Entry> shellHistory() const { return history(AutomationHistoryService::shellScriptHistoryKey); }
};

TEST_F(ShellRunTest, ItemWithoutAScriptIsRecordedAndNothingRuns)
{
    click(shellItem(std::nullopt, QStringLiteral(" \n ")));
    click(shellItem(
        QStringLiteral(""), QStringLiteral("echo from target"))); // a present script wins, even blank
    EXPECT_TRUE(shell.configurations.isEmpty());
    EXPECT_TRUE(alerts.alerts().isEmpty());
    const QList<Entry> entries = shellHistory();
    ASSERT_EQ(entries.size(), 2);
    for (const Entry& entry : entries) {
        EXPECT_EQ(entry.itemName, QStringLiteral("Tidy"));
        EXPECT_EQ(entry.success, false);
        EXPECT_EQ(entry.message, QStringLiteral("This shell script dock item does not have a script body."));
        EXPECT_FALSE(entry.command.has_value());
        EXPECT_FALSE(entry.path.has_value());
        EXPECT_EQ(entry.date, clock.now());
    }
}

TEST_F(ShellRunTest, RunsTheTargetWhenThereIsNoScriptAndBuildsTheConfiguration)
{
    DockItem item = shellItem(std::nullopt, QStringLiteral("\n  # tidy up\n  ls -la \n"));
    item.shellScriptInterpreter = ShellScriptInterpreter::python3;
    item.shellScriptWorkingDirectory = QStringLiteral(" /tmp/work ");
    item.shellScriptEnvironment = QStringLiteral("A=1\n = skipped\nB = two=2\nnoequals\nA=3");
    item.shellScriptRunsInTerminal = true;
    item.shellScriptInputMode = ShellScriptInputMode::fixedValues;
    item.shellScriptFixedArguments = QStringLiteral(" one  two ");
    click(item);

    ASSERT_EQ(shell.configurations.size(), 1);
    const ShellScriptRunConfiguration& configuration = shell.configurations.first();
    EXPECT_EQ(configuration.title, QStringLiteral("Tidy"));
    EXPECT_EQ(configuration.source, QStringLiteral("# tidy up\n  ls -la"));
    EXPECT_EQ(configuration.interpreter, ShellScriptInterpreter::python3);
    EXPECT_EQ(configuration.arguments, (QStringList {QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(configuration.workingDirectory, QStringLiteral(" /tmp/work "));
    EXPECT_EQ(configuration.environment,
        (QMap<QString, QString> {
            {QStringLiteral("A"), QStringLiteral("3")}, {QStringLiteral("B"), QStringLiteral(" two=2")}}));
    EXPECT_TRUE(configuration.runInTerminal);
    EXPECT_EQ(shell.shown.size(), 1);
    EXPECT_EQ(defaults.defaults().stringListValue(QStringLiteral("Lumarel.ShellScriptRecentCommands")),
        QStringList {QStringLiteral("ls -la")});

    // Absent options mean bash, no arguments, no folder, no environment, not in a terminal.
    click(shellItem(QStringLiteral("date")));
    ASSERT_EQ(shell.configurations.size(), 2);
    const ShellScriptRunConfiguration& plain = shell.configurations.last();
    EXPECT_EQ(plain.interpreter, ShellScriptInterpreter::bash);
    EXPECT_TRUE(plain.arguments.isEmpty());
    EXPECT_FALSE(plain.workingDirectory.has_value());
    EXPECT_TRUE(plain.environment.isEmpty());
    EXPECT_FALSE(plain.runInTerminal);
}

struct ConfirmationCase
{
    const char* name;
    const char* script;
    bool requiresConfirmation;
    std::optional<QString> informativeText; // nothing: no question asked
};

void PrintTo(const ConfirmationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfirmationTest : public ShellRunTest, public ::testing::WithParamInterface<ConfirmationCase>
{ };

TEST_P(ConfirmationTest, AsksWhenRequiredOrRisky)
{
    const ConfirmationCase& c = GetParam();
    DockItem item = shellItem(QString::fromUtf8(c.script));
    item.shellScriptRequiresConfirmation = c.requiresConfirmation;
    click(item);
    ASSERT_EQ(shell.configurations.size(), 1); // the default answer is "Run"
    if (!c.informativeText) {
        EXPECT_TRUE(alerts.alerts().isEmpty());
        return;
    }
    ASSERT_EQ(alerts.alerts().size(), 1);
    const Alert& alert = alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Run “Tidy”?"));
    EXPECT_EQ(alert.informativeText, *c.informativeText);
    EXPECT_EQ(alert.buttons, (QStringList {QStringLiteral("Run"), QStringLiteral("Cancel")}));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConfirmationTest,
    ::testing::Values(ConfirmationCase {"Harmless", "ls -la", false, std::nullopt},
        ConfirmationCase {
            "RiskOnlyInComments", "# sudo rm -rf /\n  # chmod 777 x\necho hi", false, std::nullopt},
        ConfirmationCase {"RequiredWithoutRisk", "ls", true,
            QStringLiteral("This shell script may modify files or system state.")},
        ConfirmationCase {"Risky", "sudo reboot\nrm -rf /tmp/cache", false,
            QStringLiteral("Lumarel found commands that may modify files or system state:\n\n"
                           "• Uses rm, which can permanently delete files.\n"
                           "• Uses sudo or administrator privileges.")},
        ConfirmationCase {"RequiredAndRisky", "echo x > out.txt", true,
            QStringLiteral("Lumarel found commands that may modify files or system state:\n\n"
                           "• Uses output redirection that can overwrite files.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellRunTest, DecliningRecordsTheScriptAndAsksNothingMore)
{
    for (const int answer : {1, -1}) {
        DockItem item = shellItem(QStringLiteral("  killall Dock\n"));
        item.shellScriptInputMode = ShellScriptInputMode::prompt;
        alerts.answerNext(answer);
        click(item);
    }
    EXPECT_TRUE(shell.configurations.isEmpty());
    EXPECT_TRUE(prompts.prompts.isEmpty());
    const QList<Entry> entries = shellHistory();
    ASSERT_EQ(entries.size(), 2);
    for (const Entry& entry : entries) {
        EXPECT_EQ(entry.command, QStringLiteral("killall Dock"));
        EXPECT_EQ(entry.message, QStringLiteral("Run cancelled before execution."));
        EXPECT_EQ(entry.success, false);
    }
}

struct InputCase
{
    const char* name;
    std::optional<ShellScriptInputMode> mode;
    std::optional<QString> fixedArguments;
    std::optional<QString> clipboardText; // nothing: the clipboard holds no text
    std::optional<QString> promptAnswer; // nothing: the prompt is cancelled
    QStringList expected;
    bool prompts = false;
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputModeTest : public ShellRunTest, public ::testing::WithParamInterface<InputCase>
{ };

TEST_P(InputModeTest, GathersTheArguments)
{
    const InputCase& c = GetParam();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (c.clipboardText)
        clipboard->setText(*c.clipboardText);
    else
        clipboard->setMimeData(new QMimeData);
    prompts.answer = c.promptAnswer;
    ItemLauncherServices services = launcherServices();
    services.finderSelection = [] {
        return QStringList {QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/c")};
    };
    launcher = ItemLauncher(services);

    DockItem item = shellItem(QStringLiteral("echo \"$@\""));
    item.shellScriptInputMode = c.mode;
    item.shellScriptFixedArguments = c.fixedArguments;
    click(item);
    ASSERT_EQ(shell.configurations.size(), 1);
    EXPECT_EQ(shell.configurations.first().arguments, c.expected);
    ASSERT_EQ(prompts.prompts.size(), c.prompts ? 1 : 0);
    if (c.prompts) {
        EXPECT_EQ(prompts.prompts.first().messageText, QStringLiteral("Shell Script Arguments"));
        EXPECT_EQ(
            prompts.prompts.first().informativeText, QStringLiteral("Enter arguments separated by spaces."));
        EXPECT_EQ(prompts.lastFieldSize, QSize(420, 24));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, InputModeTest,
    ::testing::Values(InputCase {"Absent", std::nullopt, QStringLiteral("x"), QStringLiteral("y"), {}, {}},
        InputCase {"None", ShellScriptInputMode::none, QStringLiteral("x"), QStringLiteral("y"), {}, {}},
        InputCase {"FixedSplitsAtWhitespace", ShellScriptInputMode::fixedValues, QStringLiteral(" a b\tc  "),
            std::nullopt, {}, {"a", "b", "c"}},
        InputCase {"FixedDoesNotUnquote", ShellScriptInputMode::fixedValues, QStringLiteral("\"a b\""),
            std::nullopt, {}, {"\"a", "b\""}},
        InputCase {"FixedAbsent", ShellScriptInputMode::fixedValues, std::nullopt, std::nullopt, {}, {}},
        InputCase {"ClipboardIsOneArgument", ShellScriptInputMode::clipboardText, std::nullopt,
            QStringLiteral(" a b c\n"), {}, {" a b c\n"}},
        InputCase {
            "ClipboardWithoutText", ShellScriptInputMode::clipboardText, std::nullopt, std::nullopt, {}, {}},
        InputCase {"PromptAnswered", ShellScriptInputMode::prompt, std::nullopt, std::nullopt,
            QStringLiteral(" x  y "), {"x", "y"}, true},
        InputCase {"PromptCancelledStillRuns", ShellScriptInputMode::prompt, std::nullopt, std::nullopt,
            std::nullopt, {}, true},
        InputCase {"FileManagerSelection", ShellScriptInputMode::finderSelection, std::nullopt, std::nullopt,
            {}, {"/home/u/a b.txt", "/home/u/c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments prompt does not hold the program: the script runs once the prompt is answered, with what
// was typed then.
TEST_F(ShellRunTest, ArgumentsPromptRunsTheScriptOnlyOnceAnswered)
{
    prompts.answers.keepOpen();
    DockItem item = shellItem(QStringLiteral("echo \"$@\""));
    item.shellScriptInputMode = ShellScriptInputMode::prompt;
    launcher.open(item);
    ASSERT_TRUE(waitUntil([&] { return prompts.answers.openCount() == 1; }));
    EXPECT_TRUE(shell.configurations.isEmpty());
    EXPECT_TRUE(shellHistory().isEmpty());

    prompts.answers.answerOpen(QStringLiteral("one two"));
    ASSERT_EQ(shell.configurations.size(), 1);
    EXPECT_EQ(
        shell.configurations.first().arguments, (QStringList {QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(shell.shown.size(), 1);
}

TEST_F(ShellRunTest, FileManagerSelectionIsEmptyWithoutAProvider)
{
    EXPECT_TRUE(launcher.finderSelectionPaths().isEmpty());
}

TEST_F(ShellRunTest, RunnerThatCannotStartIsRecordedQuietly)
{
    shell.refusal = QStringLiteral("Shell script source is empty.");
    click(shellItem(QStringLiteral(" make ")));
    EXPECT_TRUE(shell.shown.isEmpty());
    EXPECT_TRUE(alerts.alerts().isEmpty());
    const QList<Entry> entries = shellHistory();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().command, QStringLiteral("make"));
    EXPECT_EQ(entries.first().message, QStringLiteral("Shell script source is empty."));
    EXPECT_EQ(entries.first().success, false);
}

struct CompletionCase
{
    const char* name;
    QString output;
    ShellScriptRunSession::State state;
    bool success;
    QString message;
};

void PrintTo(const CompletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompletionTest : public ShellRunTest, public ::testing::WithParamInterface<CompletionCase>
{ };

TEST_P(CompletionTest, RecordsTheFinishedRun)
{
    const CompletionCase& c = GetParam();
    DockItem item = shellItem(QStringLiteral("./build.sh"));
    item.shellScriptWorkingDirectory = QStringLiteral("/src/app");
    click(item);
    clock.advance(5);
    shell.finish(0, c.output, c.state);
    const QList<Entry> entries = shellHistory();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().success, c.success);
    EXPECT_EQ(entries.first().message, c.message);
    EXPECT_EQ(entries.first().command, QStringLiteral("bash "));
    EXPECT_EQ(entries.first().path, QStringLiteral("/src/app"));
    EXPECT_EQ(entries.first().itemName, QStringLiteral("Tidy"));
    EXPECT_EQ(entries.first().date, clock.now());
    EXPECT_FALSE(entries.first().output.has_value());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CompletionTest,
    ::testing::Values(CompletionCase {"FailedSilently", "", {Phase::failed, 3}, false, "Failed (exit 3)"},
        CompletionCase {"FailedWithOutput", "\n oops \n", {Phase::failed, 1}, false, "oops"},
        CompletionCase {"SucceededWithOutput", " built \n", {Phase::succeeded, 0}, true, "built"},
        CompletionCase {"SucceededSilently", "  ", {Phase::succeeded, 0}, true, "Succeeded (exit 0)"},
        CompletionCase {"SucceededButNonZero", "", {Phase::succeeded, 2}, false, "Succeeded (exit 2)"},
        CompletionCase {"Cancelled", "", {Phase::cancelled, 0}, false, "Cancelled"},
        CompletionCase {"StillRunning", "", {Phase::running, 0}, false, "Running"}),
    [](const auto& info) { return std::string(info.param.name); });

// A shell item printing 3 MB of control bytes, run 7 times, grew defaults.json to 131 MB; the next start
// found it too large to read and began with no preferences at all.
TEST_F(ShellRunTest, MegabytesOfOutputRunThirtyTimesKeepThePreferencesSmallAndReadableWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    UserDefaults onDisk(path);
    onDisk.setString(QStringLiteral("Lumarel.Kept"), QStringLiteral("mine"));
    ItemLauncherServices withFile = launcherServices();
    withFile.userDefaults = &onDisk;
    ItemLauncher fileLauncher(withFile);
    // Each control byte costs six in JSON.
    const QString output
        = QStringLiteral("begin ") + QString(3 * 1024 * 1024, QChar(1)) + QStringLiteral("end");
    for (int run = 0; run < 30; ++run) {
        const qsizetype started = shell.configurations.size();
        fileLauncher.open(shellItem(QStringLiteral("./chatty.sh")));
        ASSERT_TRUE(waitUntil([&] { return shell.configurations.size() > started; })) << run;
        clock.advance(1);
        shell.finish(started, output, {Phase::succeeded, 0});
    }
    EXPECT_LT(QFileInfo(path).size(), 1024 * 1024);

    UserDefaults reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("Lumarel.Kept")), QStringLiteral("mine"));
    const QList<Entry> entries
        = AutomationHistoryService::loadHistory(reread, AutomationHistoryService::shellScriptHistoryKey);
    ASSERT_EQ(entries.size(), AutomationHistoryService::maximumEntryCount);
    for (const Entry& entry : entries) {
        ASSERT_TRUE(entry.message);
        EXPECT_TRUE(entry.message->startsWith(QStringLiteral("begin ") + QChar(1)));
        EXPECT_LT(entry.message->size(), output.size());
        EXPECT_EQ(entry.success, true);
    }
}

TEST_F(ShellRunTest, RecordedCommandNamesTheInterpreterAndArguments)
{
    DockItem item = shellItem(QStringLiteral("print(1)"));
    item.shellScriptInterpreter = ShellScriptInterpreter::ruby;
    item.shellScriptInputMode = ShellScriptInputMode::fixedValues;
    item.shellScriptFixedArguments = QStringLiteral("-v  x");
    click(item);
    shell.finish(0, QStringLiteral("1"), {Phase::succeeded, 0});
    EXPECT_EQ(shellHistory().first().command, QStringLiteral("Ruby -v x"));
    EXPECT_FALSE(shellHistory().first().path.has_value());
}

TEST_F(ShellRunTest, ClipboardInputIsRecordedByItsLengthOnly)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("hunter2 s3cret"));
    DockItem item = shellItem(QStringLiteral("login \"$1\""));
    item.shellScriptInputMode = ShellScriptInputMode::clipboardText;
    click(item);
    ASSERT_EQ(shell.configurations.first().arguments, QStringList {QStringLiteral("hunter2 s3cret")});
    shell.finish(0, QString(), {Phase::succeeded, 0});
    const Entry entry = shellHistory().first();
    EXPECT_EQ(entry.command, QStringLiteral("bash [clipboard text, 14 characters]"));
    EXPECT_FALSE(QString::fromUtf8(
        defaults.defaults().dataValue(AutomationHistoryService::shellScriptHistoryKey).value_or(QByteArray()))
                     .contains(QStringLiteral("hunter2")));
}

TEST_F(ShellRunTest, EveryClickStartsItsOwnRunAndWindow)
{
    const DockItem item = shellItem(QStringLiteral("sleep 1"));
    launcher.open(item);
    launcher.open(item);
    ASSERT_TRUE(waitUntil([&] { return shell.shown.size() == 2; }));
    EXPECT_EQ(shell.configurations.size(), 2);
    EXPECT_EQ(shell.shown.size(), 2);
    EXPECT_NE(shell.shown.at(0), shell.shown.at(1));
}

TEST(ShellRiskWarningsTest, OneWarningPerRuleInRuleOrder)
{
    const QString rm = QStringLiteral("Uses rm, which can permanently delete files.");
    const QString sudo = QStringLiteral("Uses sudo or administrator privileges.");
    const QString permissions = QStringLiteral("Changes file permissions or ownership.");
    const QString defaultsWrite = QStringLiteral("Writes macOS defaults or system settings.");
    const QString kill = QStringLiteral("Can terminate running processes.");
    const QString rsync = QStringLiteral("Uses rsync with delete enabled.");
    const QString redirect = QStringLiteral("Uses output redirection that can overwrite files.");
    const struct
    {
        const char* script;
        QStringList warnings;
    } cases[] = {
        {"ls -la", {}},
        {"rm -rf ~/tmp", {rm}},
        {"cd x && RM old.txt", {rm}},
        {"/bin/rm x", {rm}},
        {"echo perform; git format-patch", {}},
        {"SUDO ls\nrm x", {rm, sudo}},
        {"chown me x", {permissions}},
        {"chmod +x run.sh", {permissions}},
        {"defaults   write com.example key 1", {defaultsWrite}},
        {"defaults read com.example", {}},
        {"killall Finder", {kill}},
        {"kill -9 123", {kill}},
        {"rsync -a src/ dst/", {}},
        {"rsync -a --delete src/ dst/", {rsync}},
        {"echo hi > out.txt", {redirect}},
        {"echo hi >> log.txt", {}},
        {"make 2>&1 | tee log", {}},
        {"  # sudo rm -rf /\n# echo > x", {}},
        {"sudo rm x > y; chmod 1 z; kill 1; defaults write a b c; rsync --delete a b",
            {rm, sudo, permissions, defaultsWrite, kill, rsync, redirect}},
    };
    // The rules belong to the runner interface; any runner applies them.
    const FakeShellScriptRunner runner;
    for (const auto& c : cases)
        EXPECT_EQ(runner.riskWarnings(QString::fromUtf8(c.script)), c.warnings) << c.script;
}

TEST(ShellHelpersTest, TextHelpers)
{
    EXPECT_EQ(splitShellArguments(QStringLiteral("")), QStringList());
    EXPECT_EQ(splitShellArguments(QStringLiteral(" a\n b\t\tc ")),
        (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(splitShellArguments(QStringLiteral("'a b' c\\ d")),
        (QStringList {
            QStringLiteral("'a"), QStringLiteral("b'"), QStringLiteral("c\\"), QStringLiteral("d")}));

    const struct
    {
        const char* script;
        const char* first;
    } lines[] = {
        {"", ""},
        {"#!/bin/bash\n\n  # comment\n  echo hi  \nls", "echo hi"},
        {"\n\n", ""},
        {"# only\n#comments", ""},
    };
    for (const auto& c : lines)
        EXPECT_EQ(firstShellCommandLine(QString::fromLatin1(c.script)), QString::fromLatin1(c.first))
            << c.script;

    EXPECT_EQ(parseEnvironmentText(QStringLiteral(" PATH = /bin:/usr/bin \n=x\nEMPTY=\nX=1=2")),
        (QMap<QString, QString> {{QStringLiteral("PATH"), QStringLiteral(" /bin:/usr/bin")},
            {QStringLiteral("EMPTY"), QString()}, {QStringLiteral("X"), QStringLiteral("1=2")}}));
}

TEST(ShellHelpersTest, RecentCommandsKeepTheNewestTenWithoutDuplicates)
{
    UserDefaults defaults {QString()};
    const QString key = QStringLiteral("Lumarel.ShellScriptRecentCommands");
    recordRecentShellCommand(defaults, QStringLiteral("   "));
    EXPECT_FALSE(defaults.contains(key));
    for (int i = 0; i < 12; ++i)
        recordRecentShellCommand(defaults, QStringLiteral(" cmd %1 ").arg(i));
    recordRecentShellCommand(defaults, QStringLiteral("cmd 5"));
    const QStringList recent = defaults.stringListValue(key).value_or(QStringList());
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), QStringLiteral("cmd 5"));
    EXPECT_EQ(recent.at(1), QStringLiteral("cmd 11"));
    EXPECT_EQ(recent.count(QStringLiteral("cmd 5")), 1);
    EXPECT_FALSE(recent.contains(QStringLiteral("cmd 1")));
}

} // namespace

} // namespace lumarel
