/*
 * Installs DockEditorCommandWiring on a real editor view and follows commands through menus and
 * sheets to the stored dock. The AppleScript, shell and search runners are the program's own,
 * while dialogs and workspace are fakes. A test fills the store, makes the editor from the id of a
 * stored dock, installs the wiring and only then issues commands. A plain add or save can be read
 * back from the store at once; closing sheets, building applets and showing windows take further
 * turns of the event loop and are waited for.
 */
#include "DockEditorViewFixture.h"
#include "EditorFixture.h"

#include "applescript/AppleScriptRunnerService.h"
#include "editor/ControlPanelSheet.h"
#include "editor/DockEditorAddItemsRow.h"
#include "editor/DockEditorCommandWiring.h"
#include "search/ui/GrepSearchEditorView.h"
#include "search/ui/SearchServices.h"
#include "shell/ShellScriptEditorView.h"
#include "shell/ShellScripts.h"
#include "support/EventLoop.h"
#include "support/FakeWorkspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace lumarel;

namespace {

class DockEditorCommandWiringTest : public DockEditorViewFixture
{
protected:
    // Every service the editor requires: the program's AppleScript, shell and search runners behind its
    // sheets.
    DockEditorCommandServices commandServices()
    {
        // Made on the first call and kept, so services handed out later share one runner. Its
        // temporary directory is created beforehand under m_scripts, and applets go to "Script
        // Applets" beside it, so what a test builds disappears with the QTemporaryDir.
        if (!m_runner) {
            QDir().mkpath(m_scripts.filePath(QStringLiteral("tmp")));
            m_runner = std::make_unique<AppleScriptRunnerService>(m_clock,
                AppleScriptRunnerService::Places {m_scripts.filePath(QStringLiteral("tmp")),
                    QStringLiteral(LUMAREL_OSASCRIPT), QStringLiteral(LUMAREL_OSACOMPILE),
                    QStringLiteral(LUMAREL_OSADECOMPILE),
                    m_scripts.filePath(QStringLiteral("Script Applets"))},
                AppleScriptRunnerService::hostConfiguration(
                    QStringLiteral(LUMAREL_VOSQUIN), std::nullopt, {}));
        }
        DockEditorCommandServices services;
        services.fileDialogs = &m_dialogs;
        services.workspace = &m_workspace;
        services.shellScriptEditor.runner = &m_shell.runner();
        services.shellScriptEditor.windows = &m_shell.windows();
        services.shellScriptEditor.alerts = &m_alerts;
        services.shellScriptEditor.userDefaults = &m_defaults;
        services.shellScriptEditor.clock = &m_clock;
        services.searchRunner = &m_search.runner();
        services.searchResultWindows = &m_search.resultWindows();
        services.appleScriptEditor.runner = m_runner.get();
        // This call and the next few would reach outside the test, so they are cut short here:
        // this one returns a default Result without opening the URL.
        services.appleScriptEditor.openScriptEditorURL = [](const QUrl&) { return Result<void, Error>(); };
        services.openItem = [](const DockItem&) {};
        services.editInAutomator = [](const DockItem&) {};
        services.exportMediaItem
            = [this](const DockItem& item, std::function<void()>) { m_exportedMedia.append(item.title); };
        // The item is taken by value so that the coroutine frame owns it; a reference could dangle
        // if the body ever suspended. Returning nullopt offers no replacement item.
        services.reloadAppleScriptItem
            = [](DockItem) -> QCoro::Task<std::optional<DockItem>> { co_return std::nullopt; };
        return services;
    }

    DockEditorCommandWiring* installWithAppleScript(DockEditorView& view)
    {
        return DockEditorCommandWiring::install(view, commandServices());
    }

    // Waits up to five seconds for an AppleScript sheet, searching from the window so that a sheet
    // outside the view's own children is found too. It takes the first one, so it suits tests
    // where just one can exist. EXPECT is used because ASSERT cannot leave a function that returns
    // a value; on timeout the test is marked failed and the pointer may be null, which is why
    // callers assert on it.
    AppleScriptEditorView* openSheet(DockEditorView& view) const
    {
        AppleScriptEditorView* sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto sheets = view.window()->findChildren<AppleScriptEditorView*>();
                sheet = sheets.isEmpty() ? nullptr : sheets.constFirst();
                return sheet && sheet->isVisible();
            },
            5000));
        return sheet;
    }

    // Finds a button by its exact label and gives null when none matches. Callers click the result
    // directly, so the title passed has to be the label just as the sheet shows it.
    static QPushButton* button(QWidget* sheet, const QString& title)
    {
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    }

    QStringList m_exportedMedia; // titles of the media items exported
    FakeFileDialogs m_dialogs;
    FakeWorkspace m_workspace;
    QTemporaryDir m_scripts;
    std::unique_ptr<AppleScriptRunnerService> m_runner;
    // m_shell and m_search are both built from m_workspace, so it has to stay declared above them:
    // members are constructed in declaration order and destroyed in reverse. By the same rule
    // m_runner goes before the m_scripts directory it works in.
    ShellScripts m_shell {ShellScriptRunnerServices {&m_workspace, {}, {}, ShellOutputBuffer::defaultLimit}};
    SearchServices m_search {m_workspace};
};

TEST_F(DockEditorCommandWiringTest, TheEditorGetsTheAddRowAndTheRowMenu)
{
    DockItem first = makeItem(QStringLiteral("First"), DockItemKind::url, QStringLiteral("https://a.org/"));
    DockItem second = makeItem(QStringLiteral("Second"), DockItemKind::url, QStringLiteral("https://b.org/"));
    const LumarelConfig work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {first, second});
    makeStoreWith(settingsWith({work}));
    DockEditorView& view = makeEditor(work.id);
    DockEditorCommandWiring* wiring = DockEditorCommandWiring::install(view, commandServices());
    ASSERT_TRUE(wiring);

    const QList<DockEditorAddItemsRow*> rows = view.findChildren<DockEditorAddItemsRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows[0]->isVisibleTo(&view); }, 60000));

    // The row's menu of the first item: "Remove" removes it from the store.
    Q_EMIT view.rowMenuRequested(first.id, view.mapToGlobal(QPoint(10, 10)));
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMenu* candidate : view.findChildren<QMenu*>())
                if (candidate->accessibleName() == QLatin1String("Item Actions") && candidate->isVisible())
                    menu = candidate;
            return menu != nullptr;
        },
        2000));
    QAction* remove = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("Remove"))
            remove = action;
    ASSERT_TRUE(remove);
    // trigger() runs the action without closing the menu as a mouse click would, so the menu is
    // closed by hand.
    remove->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedTitles(work.id) == QStringList {QStringLiteral("Second")}; }, 60000));

    // An add from the row lands at the end and the editor's copy follows.
    wiring->addCommands().addFinderIconItem();
    // Read without waiting, because the command writes to the store before it returns. "First" is
    // gone by now, so the Finder item follows "Second".
    EXPECT_EQ(storedTitles(work.id), (QStringList {QStringLiteral("Second"), QStringLiteral("Finder")}));
    // Either sign will do: the view may still be waiting to scroll for the new item, or its
    // working copy may already hold both items.
    EXPECT_TRUE(view.scrollToBottomAfterNextItemAdd() || view.editableDock().items.size() == 2);
}

TEST_F(DockEditorCommandWiringTest, AddAppleScriptOpensTheSheetAndSaveAppendsTheItem)
{
    const LumarelConfig work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {});
    makeStoreWith(settingsWith({work}));
    DockEditorView& view = makeEditor(work.id);
    DockEditorCommandWiring* wiring = installWithAppleScript(view);

    wiring->addCommands().startNewAppleScript();
    AppleScriptEditorView* sheet = openSheet(view);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(view.isShowingAppleScriptEditor());
    EXPECT_FALSE(view.appleScriptEditor().editingAppleScriptItem);
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), QStringLiteral("AppleScript"));
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>()->toPlainText(),
        QStringLiteral("display dialog \"Hello from Lumarel\" buttons {\"OK\"} default button \"OK\""));
    // The spaces and newline around the source are there to be trimmed: "  return 42\n" is stored
    // as "return 42".
    sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("  return 42\n"));
    button(sheet, QStringLiteral("Save"))->click();

    // The item is stored by the time click() returns, while the view's flag for the sheet may
    // clear later and is waited for at the end.
    ASSERT_EQ(storedDock(work.id).items.size(), 1);
    const DockItem& added = storedDock(work.id).items[0];
    EXPECT_EQ(added.kind, DockItemKind::appleScript);
    EXPECT_EQ(added.title, QStringLiteral("AppleScript"));
    EXPECT_EQ(added.scriptSource, QStringLiteral("return 42"));
    EXPECT_EQ(added.appleScriptRunnerMode, AppleScriptRunnerMode::automatic);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isShowingAppleScriptEditor(); }, 60000));
}

TEST_F(DockEditorCommandWiringTest, EditAppleScriptSavedAsAnAppletTurnsTheItemIntoTheApplet)
{
    DockItem script = makeItem(QStringLiteral("Greeter"), DockItemKind::appleScript);
    script.scriptSource = QStringLiteral("return \"hi\"");
    // The icon has to survive the conversion, and the second item shows that the script keeps its
    // place in the list.
    script.customIconDataBase64 = QStringLiteral("iVBORw0KGgo=");
    DockItem other = makeItem(QStringLiteral("Other"), DockItemKind::url, QStringLiteral("https://a.org/"));
    const LumarelConfig work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {script, other});
    makeStoreWith(settingsWith({work}));
    DockEditorView& view = makeEditor(work.id);
    DockEditorCommandWiring* wiring = installWithAppleScript(view);

    wiring->itemCommands().editAppleScriptItem(script);
    AppleScriptEditorView* sheet = openSheet(view);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), QStringLiteral("Greeter"));
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("return \"hi\""));
    EXPECT_FALSE(sheet->findChild<QCheckBox*>()->isChecked());
    sheet->findChild<QCheckBox*>()->setChecked(true);
    button(sheet, QStringLiteral("Save"))->click();

    // The applet is built off the main thread; then the same item, in the same place, points at it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedDock(work.id).items[0].kind == DockItemKind::application; }, 60000))
        << m_alerts.alerts().size();
    const DockItem& converted = storedDock(work.id).items[0];
    EXPECT_EQ(converted.id, script.id);
    EXPECT_EQ(converted.target, m_scripts.filePath(QStringLiteral("Script Applets/Greeter.app")));
    EXPECT_TRUE(QFileInfo(converted.target + QStringLiteral("/Contents/MacOS/Greeter")).isExecutable());
    EXPECT_FALSE(converted.scriptSource);
    EXPECT_FALSE(converted.appleScriptRunnerMode);
    EXPECT_TRUE(converted.bookmarkDataBase64);
    EXPECT_EQ(converted.customIconDataBase64, script.customIconDataBase64);
    EXPECT_EQ(storedTitles(work.id), (QStringList {QStringLiteral("Greeter"), QStringLiteral("Other")}));

    // A script that does not compile only says so.
    DockItem broken = makeItem(QStringLiteral("Broken"), DockItemKind::appleScript);
    broken.scriptSource = QStringLiteral("return (");
    m_store->appendItem(work.id, broken);
    wiring->itemCommands().editAppleScriptItem(broken);
    // openSheet() would not do here, as the first sheet under the window may still be the one for
    // "Greeter". The item name picks out the right one, and the pointer is cleared first so that
    // the old sheet cannot end the wait.
    sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (AppleScriptEditorView* s : view.window()->findChildren<AppleScriptEditorView*>())
                if (s->isVisible() && s->fields().itemName == QLatin1String("Broken"))
                    sheet = s;
            return sheet != nullptr;
        },
        5000));
    sheet->findChild<QCheckBox*>()->setChecked(true);
    button(sheet, QStringLiteral("Save"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_alerts.alerts().isEmpty(); }, 60000));
    EXPECT_EQ(m_alerts.alerts().constLast().messageText, QStringLiteral("Could Not Create Applet"));
    // Index 2 is the appended item, after "Greeter" and "Other". A failed build leaves its kind
    // and source as they were.
    EXPECT_EQ(storedDock(work.id).items[2].kind, DockItemKind::appleScript);
    EXPECT_EQ(storedDock(work.id).items[2].scriptSource, QStringLiteral("return ("));
}

} // namespace

// A sheet belongs to the editor it was opened from. When another Mini-Dock's editor takes its place in the
// window, which stays, the sheets go unanswered and the Control Panel's editing preview ends.
TEST_F(DockEditorCommandWiringTest, TheEditorsSheetsGoWithItWhileTheWindowStays)
{
    const LumarelConfig work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {});
    makeStoreWith(settingsWith({work}));
    QWidget window;
    window.resize(900, 700);
    DockEditorView& view = makeEditor(work.id, false);
    // The view is parented before the window is shown, because Qt does not by itself show a child
    // added to a window already visible. m_editor still decides when the view is destroyed.
    view.setParent(&window);
    window.show();
    DockEditorCommandWiring* wiring = installWithAppleScript(view);

    wiring->addCommands().startNewAppleScript();
    ASSERT_TRUE(openSheet(view));
    wiring->addCommands().startNewShellScript();
    wiring->addCommands().startNewSearch();
    view.openControlPanel();
    // Looks through the application's top-level widgets, not the view's children, so it still
    // works once the view has been destroyed. Hidden widgets are skipped, and the names are sorted
    // because Qt promises no order for that list.
    const auto openSheets = [] {
        QStringList open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (qobject_cast<AppleScriptEditorView*>(widget))
                open.append(QStringLiteral("AppleScript"));
            else if (qobject_cast<ShellScriptEditorView*>(widget))
                open.append(QStringLiteral("shell script"));
            else if (qobject_cast<GrepSearchEditorView*>(widget))
                open.append(QStringLiteral("search"));
            else if (qobject_cast<ControlPanelSheet*>(widget))
                open.append(QStringLiteral("Control Panel"));
        }
        open.sort();
        return open;
    };
    ASSERT_TRUE(waitUntil([&] { return openSheets().size() == 4; })) << openSheets().join(u',').toStdString();
    ASSERT_FALSE(m_editingDocks.isEmpty());
    // The last report names this dock with true while the Control Panel is open. After the editor
    // has gone, it must be no dock with false.
    EXPECT_EQ(m_editingDocks.last(), std::make_pair(std::optional<QUuid>(work.id), true));

    m_editor.reset();
    drainEvents();
    EXPECT_EQ(openSheets(), QStringList {});
    EXPECT_TRUE(window.isVisible());
    ASSERT_FALSE(m_editingDocks.isEmpty());
    EXPECT_EQ(m_editingDocks.last(), std::make_pair(std::optional<QUuid>(), false));
}
