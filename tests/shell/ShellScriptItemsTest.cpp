/*
 * Shell script items are taken through their whole life here: from editor fields through the
 * settings store to a dock item, and from a dock item through the launcher to a real process, its
 * output window and the history. The fixture gives each test a temporary store with a single empty
 * dock, while ShellScripts brings the real runner and windows. LauncherOverShell surrounds that
 * runner with fakes and hands out pointers to its own members, so it has to outlive the launcher's
 * use of them. Runs finish asynchronously, so the tests spin the event loop until a window or the
 * history shows the result.
 */
#include "shell/ShellScriptItemEditor.h"
#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellScripts.h"

#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AppleScriptRunner.h"
#include "launcher/AutomationHistoryService.h"
#include "launcher/GrepSearchRunner.h"
#include "launcher/ItemLauncher.h"
#include "launcher/ItemServices.h"
#include "launcher/ScriptExecutionStateService.h"
#include "launcher/TextPromptPresenter.h"
#include "model/LumarelConfig.h"
#include "platform/Clock.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeDesktop.h"
#include "support/ScopedUserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// What the item launcher requires besides the shell runner: the fake desktop and runners that shell
// items never reach.
struct LauncherOverShell
{
    // Answers at once with no value instead of dropping the callback, so code waiting for a prompt
    // is never left hanging.
    struct NoPrompts final : TextPromptPresenter
    {
        void present(const Alert&, QSize, std::function<void(std::optional<QString>)> answered) override
        {
            answered(std::nullopt);
        }
    };
    // Each call completes with a failure, so a shell item sent here by mistake could not pass for
    // a successful run.
    struct UnusedAppleScript final : AppleScriptRunner
    {
        QCoro::Task<RunOutcome> runIsolated(QString, QString) override { co_return RunOutcome::failure({}); }
        QCoro::Task<RunOutcome> runWithOsascript(QString) override { co_return RunOutcome::failure({}); }
        QCoro::Task<RunOutcome> runScriptFileWithOsascript(QUrl) override
        {
            co_return RunOutcome::failure({});
        }
    };
    struct UnusedSearch final : GrepSearchRunner
    {
        Start start(const GrepSearchConfiguration&) override { return fail(Error {}); }
        void showResultWindow(const std::shared_ptr<GrepSearchSession>&) override { }
    };

    // Keeps a reference to the runner, so the ShellScripts it comes from must outlive this object.
    explicit LauncherOverShell(ShellScriptRunner& shell)
        : shell(shell)
    { }

    // Must stay declared before items and historySuppression: members are built in declaration
    // order, and those two are built from parts of the desktop.
    FakeDesktop desktop;
    NoPrompts prompts;
    ItemServices items {desktop.workspace, desktop.userDefaults, ShortcutsTool()};
    UnusedAppleScript appleScript;
    AppleScriptCommandHistory commandHistory;
    AppleScriptHistorySuppression historySuppression {desktop.clock, desktop.userDefaults};
    ShellScriptRunner& shell;
    UnusedSearch search;
    ScriptExecutionStateService scriptState;

    // Fills the struct with addresses of this object's members, so the result is valid for as long
    // as this object lives. The tests replace userDefaults afterwards, so that the history lands
    // in the defaults they read.
    ItemLauncherServices services()
    {
        ItemLauncherServices out;
        out.clock = &desktop.clock;
        out.userDefaults = &desktop.userDefaults;
        out.workspace = &desktop.workspace;
        out.applications = &desktop.applications;
        out.alerts = &desktop.alerts;
        out.prompts = &prompts;
        out.items = &items;
        out.appleScript = &appleScript;
        out.commandHistory = &commandHistory;
        out.historySuppression = &historySuppression;
        out.scriptState = &scriptState;
        out.shell = &shell;
        out.search = &search;
        // A callable that does nothing; an empty std::function would throw when called.
        out.openSettings = [] {};
        return out;
    }
};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

class ShellItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a store
        // without a folder.
        ASSERT_TRUE(data.isValid());
        store = std::make_unique<SettingsStore>(
            SettingsStore::Options {data.path(), &defaults.defaults(), &clock, QString()});
        // Edits a copy and hands it back whole, because changes to the copy alone would not reach
        // the store. Clearing the docks first makes the dock added below the first one, which
        // items() relies on.
        AppSettings settings = store->settings();
        settings.docks.clear();
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = u("Scripts");
        settings.docks.append(dock);
        store->setSettings(settings);
        dockID = dock.id;
    }

    // Reads the store afresh on each call, so a save shows up in the next call. first() needs a
    // non-empty list, which SetUp provides.
    QList<DockItem> items() const { return store->settings().docks.first().items; }

    // Every service the sheet requires; no folder is chosen.
    ShellScriptEditorServices editorServices(ShellScripts& shell)
    {
        ShellScriptEditorServices services;
        services.runner = &shell.runner();
        services.windows = &shell.windows();
        services.alerts = &alerts;
        services.userDefaults = &defaults.defaults();
        services.clock = &clock;
        services.chooseFolder
            = [](QWidget*, const QString&, std::function<void(std::optional<QString>)> chosen) {
                  chosen(std::nullopt);
              };
        return services;
    }

    // The order matters at destruction: store comes after defaults, clock and data, which it was
    // given in SetUp, so it goes before them.
    ScopedUserDefaults defaults;
    FakeAlertPresenter alerts;
    FakeClock clock;
    FakeWorkspace workspace;
    QTemporaryDir data;
    std::unique_ptr<SettingsStore> store;
    QUuid dockID;
};

// Goes through a refused save, a creating save and an editing save with one editor and one dock.
// Whether a save creates or edits is decided by the last argument: std::nullopt or the existing
// item.
TEST_F(ShellItemsTest, SavingCreatesThenEditsInPlace)
{
    ShellScripts shell {{&workspace}};
    ShellScriptItemEditor editor(*store, editorServices(shell));

    ShellScriptEditorFields fields = ShellScriptItemEditor::fieldsFor(std::nullopt);
    EXPECT_EQ(fields.iconName, u("terminal"));
    EXPECT_EQ(fields.itemName, u("Shell Script"));
    EXPECT_EQ(fields.scriptSource, u("echo \"Hello from Lumarel\""));
    // Source made of blanks and line breaks counts as missing: the save returns false, raises one
    // alert and leaves the dock empty.
    fields.scriptSource = u("  \n ");
    EXPECT_FALSE(editor.saveShellScriptItem(fields, dockID, std::nullopt));
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, u("Missing Shell Script"));
    EXPECT_EQ(alerts.alerts().first().informativeText, u("Enter shell script source before saving."));
    EXPECT_TRUE(items().isEmpty());

    // Each field has its own rule for blanks. A blank name falls back to "Shell Script" and a
    // blank icon to "diamond.fill", which is not the "terminal" a new form starts with. Source and
    // description are trimmed, so "\n echo hi \n" is stored as "echo hi". Fixed arguments keep
    // their outer spaces.
    fields.itemName = u("  ");
    fields.scriptSource = u("\n echo hi \n");
    fields.scriptDescription = u(" says hi ");
    fields.iconName = u(" ");
    fields.interpreter = ShellScriptInterpreter::ruby;
    fields.fixedArguments = u(" a b ");
    ASSERT_TRUE(editor.saveShellScriptItem(fields, dockID, std::nullopt));
    ASSERT_EQ(items().size(), 1);
    // Has to be a copy: items() returns a temporary list, and the item is needed again below as
    // the one being edited.
    const DockItem created = items().first();
    EXPECT_FALSE(created.id.isNull());
    EXPECT_EQ(created.title, u("Shell Script"));
    EXPECT_EQ(created.kind, DockItemKind::shellScript);
    EXPECT_EQ(created.target, QString());
    EXPECT_EQ(created.scriptSource, u("echo hi"));
    EXPECT_EQ(created.scriptDescription, u("says hi"));
    EXPECT_EQ(created.shellScriptIconName, u("diamond.fill"));
    EXPECT_EQ(created.shellScriptFixedArguments, u(" a b "));

    ShellScriptEditorFields edited = ShellScriptItemEditor::fieldsFor(created);
    EXPECT_EQ(edited.itemName, u("Shell Script"));
    EXPECT_EQ(edited.interpreter, ShellScriptInterpreter::ruby);
    edited.itemName = u("Greeter");
    // With the existing item passed in, the save replaces it: the count stays at one and the id is
    // unchanged while the title becomes "Greeter".
    ASSERT_TRUE(editor.saveShellScriptItem(edited, dockID, created));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items().first().id, created.id);
    EXPECT_EQ(items().first().title, u("Greeter"));
}

TEST_F(ShellItemsTest, ThePresentedSheetSavesThroughTheStore)
{
    ShellScripts shell {{&workspace}};
    ShellScriptItemEditor editor(*store, editorServices(shell));
    QWidget parent;
    // The sheet may delete itself when it closes. QPointer turns null in that case, which is why
    // the check after saving accepts a null pointer as well as a hidden sheet.
    QPointer<ShellScriptEditorView> sheet = editor.present(&parent, dockID, std::nullopt);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->insertShellCommand(u("echo saved"));
    // Tries the script before anything is saved. The output goes to a window of its own, so the
    // sheet stays open and can still be saved.
    sheet->runTest();
    EXPECT_EQ(sheet->runResultText(), u("Running in output window."));
    EXPECT_EQ(shell.windows().windowCount(), 1);
    // Save is the sheet's last button.
    const auto buttons = sheet->findChildren<QPushButton*>();
    // Clicking Save may destroy the sheet and its buttons, leaving dangling pointers in this list.
    // As Save comes last, the loop reads no button after the click.
    for (QPushButton* button : buttons) {
        if (button->text() == u("Save"))
            button->click();
    }
    EXPECT_TRUE(waitUntil([&] { return items().size() == 1; }));
    EXPECT_TRUE(!sheet || sheet->isHidden());
    ASSERT_EQ(items().size(), 1);
    // The command went in after the sample a new script starts with.
    EXPECT_EQ(items().first().scriptSource, u("echo \"Hello from Lumarel\"\necho saved"));
}

TEST_F(ShellItemsTest, AClickedItemRunsAndShowsItsOutputLive)
{
    ShellScripts shell {{&workspace}};
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = DockItemKind::shellScript;
    item.title = u("Live");
    // The script goes on only when the test says so, so that the window is seen while it runs.
    QTemporaryDir gate;
    // Prints its argument, then polls every 20 ms for the gate file, whose path it gets through
    // the GATE environment variable set below.
    item.scriptSource = u("echo \"one $1\"; while [ ! -e \"$GATE\" ]; do sleep 0.02; done; echo two");
    item.shellScriptEnvironment = u("GATE=") + gate.filePath(u("open"));
    item.shellScriptInputMode = ShellScriptInputMode::fixedValues;
    item.shellScriptFixedArguments = u("arg");
    LauncherOverShell fakes(shell.launcherRunner());
    ItemLauncherServices services = fakes.services();
    // The test reads the history from the fixture's defaults, so the launcher must write there and
    // not to the fake desktop's.
    services.userDefaults = &defaults.defaults();
    ItemLauncher launcher(services);
    launcher.open(item);
    ASSERT_TRUE(waitUntil([&] { return shell.windows().windowCount() == 1; }, 10000));
    ShellScriptRunWindow* window = nullptr;
    // Other top-level widgets can exist in the same application, so both the type and the
    // visibility pick out the window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<ShellScriptRunWindow*>(widget);
            candidate && candidate->isVisible())
            window = candidate;
    }
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u("Live"));
    // The first line has to appear while the script still waits at the gate, which shows that
    // output is not held back until the end.
    ASSERT_TRUE(waitUntil([&] { return window->shownOutput() == u("one arg\n"); }, 10000));
    EXPECT_EQ(window->statusText(), u("Running"));
    // Opening for writing creates the empty file, which ends the script's loop. The temporary
    // QFile closes at the end of the statement.
    QFile(gate.filePath(u("open"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return window->statusText() == u("Succeeded (exit 0)"); }, 10000));
    EXPECT_EQ(window->shownOutput(), u("one arg\ntwo\n"));
    const auto history = AutomationHistoryService::loadHistory(
        defaults.defaults(), AutomationHistoryService::shellScriptHistoryKey);
    // One run makes one entry, whose message lacks the final line break that the window shows.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().success, true);
    EXPECT_EQ(history.first().message, u("one arg\ntwo"));
    window->close();
}

TEST_F(ShellItemsTest, InputModesDecideTheArguments)
{
    ShellScripts shell {{&workspace}};
    // The expected text is the argument count, a colon, then each argument followed by a bar.
    // Fixed values are split at blanks and quotes have no effect, so " a  'b c' " gives a, 'b and
    // c', hence "3:a|'b|c'|". Mode none passes nothing, although both other sources are filled.
    const struct
    {
        ShellScriptInputMode mode;
        const char* fixed;
        const char* clipboard;
        const char* printed;
    } cases[] = {
        {ShellScriptInputMode::none, "a b", "x y", "0:"},
        {ShellScriptInputMode::fixedValues, " a  'b c' ", "", "3:a|'b|c'|"},
        // The whole clipboard is one argument, spaces and line breaks included.
        {ShellScriptInputMode::clipboardText, "a b", "x y\nz", "1:x y\nz|"},
    };
    for (const auto& c : cases) {
        QApplication::clipboard()->setText(u(c.clipboard));
        DockItem item;
        item.id = QUuid::createUuid();
        item.kind = DockItemKind::shellScript;
        item.title = u("Modes");
        item.scriptSource = u("printf '%s:' \"$#\"; for a in \"$@\"; do printf '%s|' \"$a\"; done");
        item.shellScriptInputMode = c.mode;
        item.shellScriptFixedArguments = u(c.fixed);
        // The cases share one history, so the wait below looks for growth beyond this count.
        // Waiting for a non-empty history would pass at once from the second case on.
        const qsizetype before = AutomationHistoryService::loadHistory(
            defaults.defaults(), AutomationHistoryService::shellScriptHistoryKey)
                                     .size();
        LauncherOverShell fakes(shell.launcherRunner());
        ItemLauncherServices services = fakes.services();
        services.userDefaults = &defaults.defaults();
        // The launcher is a temporary that is gone after this statement, yet the run must still
        // finish and record its result.
        ItemLauncher(services).open(item);
        ASSERT_TRUE(waitUntil(
            [&] {
                return AutomationHistoryService::loadHistory(
                           defaults.defaults(), AutomationHistoryService::shellScriptHistoryKey)
                           .size()
                    > before;
            },
            10000));
        // The newest entry comes first, so this reads the run just made and not the one from the
        // case before.
        EXPECT_EQ(AutomationHistoryService::loadHistory(
                      defaults.defaults(), AutomationHistoryService::shellScriptHistoryKey)
                      .first()
                      .message,
            u(c.printed));
    }
    // Closes windows the runs left behind, so a later test that searches the top-level widgets
    // does not find them.
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->close();
}

} // namespace

} // namespace lumarel
