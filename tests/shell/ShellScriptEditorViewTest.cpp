#include "shell/ShellScriptEditorView.h"

#include "launcher/AutomationHistoryService.h"
#include "shell/ShellIconOptions.h"
#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/ScopedUserDefaults.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? u("---") : action->text());
    return texts;
}

class ShellEditorTest : public ::testing::Test
{
protected:
    std::unique_ptr<ShellScriptEditorView> makeEditor(
        const std::function<void(ShellScriptEditorFields&)>& prepare = {})
    {
        fields = std::make_shared<ShellScriptEditorFields>();
        if (prepare)
            prepare(*fields);
        ShellScriptEditorServices services;
        services.runner = &runner;
        services.windows = &windows;
        services.alerts = &alerts;
        services.userDefaults = &defaults.defaults();
        services.clock = &clock;
        services.chooseFolder
            = [this](QWidget*, const QString&, std::function<void(std::optional<QString>)> chosen) {
                  if (holdChoice)
                      heldChoice = std::move(chosen);
                  else
                      chosen(chosenFolder);
              };
        return std::make_unique<ShellScriptEditorView>(fields, services, [this] { ++saves; });
    }

    QList<AutomationHistoryService::HistoryEntry> history() const
    {
        return AutomationHistoryService::loadHistory(
            defaults.defaults(), AutomationHistoryService::shellScriptHistoryKey);
    }

    ScopedUserDefaults defaults;
    FakeAlertPresenter alerts;
    FakeClock clock;
    FakeWorkspace workspace;
    ShellScriptRunnerService runner {{&workspace}};
    ShellScriptRunWindowController windows;
    std::shared_ptr<ShellScriptEditorFields> fields;
    std::optional<QString> chosenFolder;
    // The chooser stays open until the test answers through `heldChoice`.
    bool holdChoice = false;
    std::function<void(std::optional<QString>)> heldChoice;
    int saves = 0;
};

TEST_F(ShellEditorTest, IconChoiceAndInterpreterDefaults)
{
    auto editor = makeEditor([](ShellScriptEditorFields& f) { f.iconName = u("hammer"); });
    EXPECT_EQ(editor->iconMenuValue(), u("hammer"));
    EXPECT_FALSE(editor->isCustomIconFieldVisible());

    editor = makeEditor([&](ShellScriptEditorFields& f) { f.iconName = u("star"); });
    EXPECT_EQ(editor->iconMenuValue(), customShellIconTag);
    EXPECT_TRUE(editor->isCustomIconFieldVisible());
    editor->chooseIcon(u("network"));
    EXPECT_EQ(fields->iconName, u("network"));
    EXPECT_FALSE(editor->isCustomIconFieldVisible());
    editor->chooseIcon(customShellIconTag);
    EXPECT_EQ(fields->iconName, u("network"));
    EXPECT_TRUE(editor->isCustomIconFieldVisible());

    const struct
    {
        const char* icon;
        const char* after;
    } changes[]
        = {{"terminal", "curlybraces"}, {"hammer", "hammer"}, {"", ""}, {"diamond.fill", "curlybraces"}};
    for (const auto& c : changes) {
        editor = makeEditor([&](ShellScriptEditorFields& f) { f.iconName = u(c.icon); });
        editor->setInterpreter(ShellScriptInterpreter::python3);
        EXPECT_EQ(fields->iconName, u(c.after)) << c.icon;
        EXPECT_EQ(editor->insertMenuTitle(), u("Insert Python 3 Command"));
    }
    editor = makeEditor([&](ShellScriptEditorFields& f) { f.iconName = u("terminal"); });
    editor->setInterpreter(ShellScriptInterpreter::ruby);
    EXPECT_EQ(fields->iconName, u("diamond.fill"));
    EXPECT_FALSE(editor->usesCustomIcon());
    // Picking the interpreter it already has is no change: another interpreter's default icon stays.
    editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.interpreter = ShellScriptInterpreter::bash;
        f.iconName = u("diamond.fill");
    });
    editor->setInterpreter(ShellScriptInterpreter::bash);
    EXPECT_EQ(fields->iconName, u("diamond.fill"));
}

TEST_F(ShellEditorTest, InsertingCommandsAppendsAtTheEnd)
{
    const struct
    {
        const char* script;
        const char* after;
    } cases[] = {
        {"", "pwd"},
        {"  \n\n ", "pwd"},
        {"ls", "ls\npwd"},
        {"ls\n", "ls\npwd"},
    };
    for (const auto& c : cases) {
        auto editor = makeEditor([&](ShellScriptEditorFields& f) { f.scriptSource = u(c.script); });
        editor->insertShellCommand(u("pwd"));
        EXPECT_EQ(fields->scriptSource, u(c.after)) << c.script;
    }
    EXPECT_EQ(
        defaults.defaults().stringListValue(u("Lumarel.ShellScriptRecentCommands")), QStringList {u("pwd")});
}

TEST_F(ShellEditorTest, InsertMenuOffersRecentCommandsThenTheInterpretersCatalogue)
{
    auto editor = makeEditor();
    QMenu* menu = editor->buildInsertMenu();
    EXPECT_EQ(actionTexts(menu).first(), u("File and Directory Navigation"));

    editor->insertShellCommand(u("ls"));
    editor->setInterpreter(ShellScriptInterpreter::ruby);
    menu = editor->buildInsertMenu();
    EXPECT_EQ(actionTexts(menu),
        (QStringList {u("Recent Commands"), u("---"), u("Files and Paths"), u("System and Process"),
            u("Data and Networking")}));
    QMenu* files = menu->actions().at(2)->menu();
    ASSERT_TRUE(files);
    EXPECT_EQ(actionTexts(files).first(), u("Dir.pwd: Returns the current working directory."));
    files->actions().first()->trigger();
    EXPECT_EQ(fields->scriptSource, u("ls\nDir.pwd"));
}

TEST_F(ShellEditorTest, TemplatesFillTheWholeForm)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.itemName = u("Mine");
        f.scriptSource = u("echo mine");
        f.iconName = u("terminal");
    });
    editor->setInputMode(ShellScriptInputMode::fixedValues);
    EXPECT_TRUE(editor->isArgumentsFieldVisible());
    const ShellScriptTemplate& report = builtInShellScriptTemplateCategories().at(5).templates.at(0);
    ASSERT_EQ(report.title, u("Python System Report"));
    editor->applyShellScriptTemplate(report);
    EXPECT_EQ(fields->itemName, u("Python System Report"));
    EXPECT_EQ(fields->scriptSource, report.source);
    EXPECT_EQ(fields->interpreter, ShellScriptInterpreter::python3);
    EXPECT_EQ(fields->iconName, u("curlybraces"));
    EXPECT_EQ(fields->inputMode, ShellScriptInputMode::none);
    EXPECT_FALSE(editor->isArgumentsFieldVisible());
    EXPECT_FALSE(editor->usesCustomIcon());

    // An icon the menu does not list opens the name field.
    editor->applyShellScriptTemplate(builtInShellScriptTemplateCategories().at(0).templates.at(0));
    EXPECT_EQ(fields->iconName, u("list.bullet.rectangle"));
    EXPECT_TRUE(editor->isCustomIconFieldVisible());
}

TEST_F(ShellEditorTest, ArgumentsFieldKeepsItsTextWhileHidden)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.inputMode = ShellScriptInputMode::fixedValues;
        f.fixedArguments = u("a b");
    });
    EXPECT_TRUE(editor->isArgumentsFieldVisible());
    editor->setInputMode(ShellScriptInputMode::prompt);
    EXPECT_FALSE(editor->isArgumentsFieldVisible());
    editor->setInputMode(ShellScriptInputMode::fixedValues);
    EXPECT_EQ(fields->fixedArguments, u("a b"));
}

TEST_F(ShellEditorTest, ChoosingAFolder)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) { f.workingDirectory = u("/keep"); });
    editor->chooseWorkingDirectory();
    EXPECT_EQ(fields->workingDirectory, u("/keep"));
    chosenFolder = u("/tmp");
    editor->chooseWorkingDirectory();
    EXPECT_EQ(fields->workingDirectory, u("/tmp"));
}

// The folder chooser holds nothing up: the field changes once it is answered, and an answer arriving after
// the sheet is gone changes nothing.
TEST_F(ShellEditorTest, TheFolderIsTakenOnlyOnceChosenAndOnlyWhileTheSheetIsOpen)
{
    holdChoice = true;
    auto editor = makeEditor([&](ShellScriptEditorFields& f) { f.workingDirectory = u("/keep"); });
    editor->chooseWorkingDirectory();
    ASSERT_TRUE(heldChoice);
    EXPECT_EQ(fields->workingDirectory, u("/keep"));
    std::exchange(heldChoice, {})(u("/tmp"));
    EXPECT_EQ(fields->workingDirectory, u("/tmp"));

    editor->chooseWorkingDirectory();
    ASSERT_TRUE(heldChoice);
    editor.reset();
    std::exchange(heldChoice, {})(u("/srv"));
    EXPECT_EQ(fields->workingDirectory, u("/tmp"));
}

TEST_F(ShellEditorTest, RiskyScriptsShowTheWarningsBlockWhateverTheToggle)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.scriptSource = u("rm -rf build");
        f.requiresConfirmation = false;
    });
    EXPECT_EQ(editor->shownWarnings(), QStringList {u("Uses rm, which can permanently delete files.")});
    editor = makeEditor([&](ShellScriptEditorFields& f) { f.scriptSource = u("ls"); });
    EXPECT_TRUE(editor->shownWarnings().isEmpty());
}

TEST_F(ShellEditorTest, DecliningARiskyTestRunsNothing)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) { f.scriptSource = u("sudo ls"); });
    alerts.answerNext(1);
    editor->runTest();
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, u("Run Shell Script Test?"));
    EXPECT_EQ(alerts.alerts().first().informativeText,
        u("Lumarel found commands that may modify files or system state:\n\n• Uses sudo or administrator "
          "privileges."));
    EXPECT_EQ(alerts.alerts().first().buttons, (QStringList {u("Run"), u("Cancel")}));
    EXPECT_EQ(editor->runResultText(), u("Run cancelled before execution."));
    EXPECT_EQ(windows.windowCount(), 0);
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(ShellEditorTest, TestRunShowsItsWindowAndRecordsTheHistory)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.scriptSource = u("echo \"$1-$2-$GREETING\"");
        f.inputMode = ShellScriptInputMode::fixedValues;
        f.fixedArguments = u("a  b");
        f.environmentText = u("GREETING=hi");
        f.requiresConfirmation = true;
    });
    editor->runTest();
    EXPECT_TRUE(alerts.alerts().isEmpty());
    EXPECT_EQ(editor->runResultText(), u("Running in output window."));
    ASSERT_EQ(windows.windowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !history().isEmpty(); }, 10000));
    const auto entry = history().first();
    EXPECT_EQ(entry.itemName, u("Shell Script Test"));
    EXPECT_EQ(entry.message, u("a-b-hi\n"));
    EXPECT_EQ(entry.success, true);
    EXPECT_EQ(entry.command, u("echo \"$1-$2-$GREETING\""));
    EXPECT_FALSE(entry.path.has_value());
    EXPECT_EQ(defaults.defaults().stringListValue(u("Lumarel.ShellScriptRecentCommands")),
        QStringList {u("echo \"$1-$2-$GREETING\"")});
}

TEST_F(ShellEditorTest, TestRunReadsTitleAndScriptWhenItEnds)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) {
        f.itemName = u("  ");
        f.scriptSource = u("sleep 0.3; printf '\\n\\n'");
        f.inputMode = ShellScriptInputMode::prompt;
    });
    editor->runTest();
    // The sheet closes and the title changes while the script runs.
    editor.reset();
    fields->itemName = u("Renamed");
    ASSERT_TRUE(waitUntil([&] { return !history().isEmpty(); }, 10000));
    EXPECT_EQ(history().first().itemName, u("Renamed"));
    EXPECT_EQ(history().first().message, u("Succeeded (exit 0)"));
}

TEST_F(ShellEditorTest, TestRunThatCannotStartSaysWhy)
{
    auto editor = makeEditor([&](ShellScriptEditorFields& f) { f.scriptSource = u("   "); });
    editor->runTest();
    EXPECT_EQ(editor->runResultText(), u("Shell script source is empty."));
    EXPECT_EQ(windows.windowCount(), 0);
    EXPECT_TRUE(history().isEmpty());
}

} // namespace

} // namespace lumarel
