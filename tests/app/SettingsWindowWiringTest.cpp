/*
 * Drives the settings window over fakes and checks that the Mini-Dock editor is joined to the
 * program's shell runner, search windows, store, media services and drag state. The usual path is
 * to write a settings file, start a LumarelApp from it, select a dock in the window, and call the
 * command wiring that hangs under that dock's editor. The outcome is then read from the opened
 * sheet, the store or a fake. The media test builds the adapter by hand instead, so that it can
 * supply its own player and file dialogs. Sheets, layout and deletion go through the event loop,
 * so those outcomes are awaited rather than read at once.
 */
#include "app/LumarelApp.h"
#include "app/SettingsWindowAdapter.h"

#include "app/AppFakes.h"
#include "app/LaunchAtLoginService.h"
#include "applescript/AppleScriptDebugService.h"
#include "applescript/AppleScriptRunnerService.h"
#include "applescript/ScriptEditorCopies.h"
#include "docks/DragState.h"
#include "docks/FakeDockItemNamePresenter.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockContentWidget.h"
#include "dockview/FakeApplicationCatalog.h"
#include "dockview/ItemDragSource.h"
#include "editor/DockEditorCommandWiring.h"
#include "editor/DockEditorView.h"
#include "editor/EditorDropInfo.h"
#include "editor/EditorItemListView.h"
#include "editor/MediaEditorView.h"
#include "launcher/AppleScriptFileReloadService.h"
#include "launcher/DockItemActions.h"
#include "launcher/ItemActivityState.h"
#include "launcher/LauncherService.h"
#include "media/MediaItemServices.h"
#include "platform/NotificationCenter.h"
#include "search/ui/GrepSearchEditorView.h"
#include "search/ui/SearchServices.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/SettingsWindowController.h"
#include "shell/ShellScriptEditorView.h"
#include "shell/ShellScripts.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeDesktop.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeInstanceBus.h"
#include "support/FakeLoginItem.h"
#include "support/FakeWorkspace.h"
#include "support/MediaTestSupport.h"
#include "support/OpenDialogs.h"
#include "support/SilentPlayer.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// The settings window as the program builds it: LumarelApp's own factory, with the shell and search
// subsystems handed in as main() hands them in.
class SettingsWindowWiringTest : public StoreFixture
{
protected:
    // ASSERT_EQ compiles only in a function returning void, so the finished window is left in
    // m_window rather than returned.
    void startApp(const AppSettings& settings)
    {
        // The file has to be there before start(), because the app's store is made from it;
        // openEditor later selects docks by the IDs written here.
        writeSettingsFile(settings);
        LumarelApp::Services services;
        // These factories capture the fixture and are called by the app, so what they reach must
        // live as long as m_app does.
        services.makeInstanceBus = [this] { return std::make_unique<FakeInstanceBus>(&m_log); };
        services.makeSettingsStore = [this] { return makeStore(); };
        services.installDesktopIntegration = [] {};
        // The inert environment is taken as it is except for URL handling, which becomes a no-op
        // so that nothing acts on a URL during a test.
        services.makeEnvironment = [this](InstanceBus* bus) {
            AppDelegate::Environment environment = m_environment.make(bus, m_alerts);
            environment.handleURL = [](const QString&) {};
            return environment;
        };
        // The launcher's runner and the sheet's runner further down come from the same m_shell.
        // The search services below are likewise shared, which lets a test look at m_search for
        // what a sheet started.
        services.shellRunner = [this] { return &m_shell.launcherRunner(); };
        services.searchRunner = [this] { return &m_search; };
        services.editorSheets.shellScriptEditor.runner = &m_shell.runner();
        services.editorSheets.shellScriptEditor.windows = &m_shell.windows();
        services.editorSheets.shellScriptEditor.alerts = &m_alerts;
        services.editorSheets.searchRunner = &m_search.runner();
        services.editorSheets.searchResultWindows = &m_search.resultWindows();
        m_app = std::make_unique<LumarelApp>(std::move(services));
        // Any value in the optional stops the setup here, before a window is made from an app that
        // did not start.
        ASSERT_EQ(m_app->start({QStringLiteral("lumarel")}), std::nullopt);
        m_window = m_app->makeSettingsWindow(*m_app->settingsStore(), m_docks);
    }

    // The editor of `dockID` in the settings window, with the commands the program installs.
    DockEditorCommandWiring* openEditor(SettingsWindowAdapter& window, const QUuid& dockID)
    {
        // Order matters: the window is made before its view is asked for, and the dock is selected
        // before the editor is read, since the view shows the editor of the selected dock.
        window.controller().makeWindow();
        SettingsView* view = window.controller().view();
        view->setSelectedDockID(dockID);
        auto* editor = qobject_cast<DockEditorView*>(view->dockEditor());
        // The wiring is found as a child object of the editor. Null means that the view shows no
        // DockEditorView or that no commands were installed on it, so callers assert on the result
        // before using it.
        return editor ? editor->findChild<DockEditorCommandWiring*>() : nullptr;
    }

    // Searches the whole top-level window that holds `under`, not just its own children, so the
    // settings view or the editor will do as a starting point.
    template <typename Sheet> Sheet* openSheet(QWidget* under)
    {
        Sheet* sheet = nullptr;
        waitUntil([&] {
            const QList<Sheet*> sheets = under->window()->findChildren<Sheet*>();
            // A closed sheet can stay a child until it is deleted, so several may be found; the
            // last one is taken to prefer the newer.
            sheet = sheets.isEmpty() ? nullptr : sheets.constLast();
            return sheet != nullptr;
        });
        // The result of waitUntil is dropped: when the wait runs out the pointer is still null,
        // and the caller's assertion reports it.
        return sheet;
    }

    // The window goes before the app whose store it was built on, and both go before the base
    // fixture cleans up. Left to the destructors, they would be destroyed only after
    // StoreFixture::TearDown had run.
    void TearDown() override
    {
        m_window.reset();
        m_app.reset();
        StoreFixture::TearDown();
    }

    // Declaration order is part of the setup. Members are destroyed in reverse, so the fakes and
    // services here outlast m_app and m_window, which reach them by pointer, reference or captured
    // `this`.
    QStringList m_log;
    FakeAlertPresenter m_alerts;
    InertAppEnvironment m_environment {m_defaults};
    // Stands above m_docks, which is given its address.
    QStringList m_dockLog;
    FakeDockManager m_docks {&m_dockLog};
    // Shared by m_shell and m_search, and therefore declared before both.
    FakeWorkspace m_workspace;
    ShellScripts m_shell {ShellScriptRunnerServices {&m_workspace, {}, {}, ShellOutputBuffer::defaultLimit}};
    SearchServices m_search {m_workspace};
    std::unique_ptr<LumarelApp> m_app;
    std::unique_ptr<SettingsWindowAdapter> m_window;
};

// The item has no path and carries its script as text. The check reads the sheet's own message,
// not the output of echo, and does so without waiting, so runTest must have set that message by
// the time it returns.
TEST_F(SettingsWindowWiringTest, RunTestInTheShellScriptEditorRunsTheScript)
{
    DockItem script = makeItem(DockItemKind::shellScript, QStringLiteral("Hello"), QString());
    script.scriptSource = QStringLiteral("echo hello");
    const LumarelConfig dock = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {script});
    startApp(settingsOf({dock}));
    DockEditorCommandWiring* wiring = openEditor(*m_window, dock.id);
    ASSERT_TRUE(wiring);
    wiring->itemCommands().editShellScriptItem(script);
    ShellScriptEditorView* sheet = openSheet<ShellScriptEditorView>(m_window->controller().view());
    ASSERT_TRUE(sheet);
    sheet->runTest();
    EXPECT_EQ(sheet->runResultText(), QStringLiteral("Running in output window."));
}

// The row menu's "Edit in Automator" finds the workflow as the panels' item menus do: one that is nowhere
// to be found says so.
TEST_F(SettingsWindowWiringTest, EditInAutomatorFindsTheWorkflowAsThePanelsDo)
{
    // The folder is new and nothing is written into it, so the workflow's path leads nowhere.
    QTemporaryDir folder;
    const QString gone = folder.filePath(QStringLiteral("Gone.workflow"));
    DockItem workflow = makeItem(DockItemKind::automatorWorkflow, QStringLiteral("Gone"), gone);
    const LumarelConfig dock = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {workflow});
    startApp(settingsOf({dock}));
    DockEditorCommandWiring* wiring = openEditor(*m_window, dock.id);
    ASSERT_TRUE(wiring);
    wiring->itemCommands().editItemInAutomator(workflow);
    QDialog* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The alert is looked for among the real dialogs on screen, not in m_alerts. Matching on
        // the text keeps another message box from being taken for it.
        for (QDialog* dialog : visibleDialogs())
            if (auto* box = qobject_cast<QMessageBox*>(dialog);
                box && box->text() == QStringLiteral("Workflow Not Found"))
                alert = dialog;
        return alert != nullptr;
    }));
    // Closes the box, which would otherwise still be a visible dialog when the window is torn
    // down.
    alert->reject();
}

// Two docks are needed: the search is started from the editor of the first, and selecting the
// second is what makes the view replace that editor.
TEST_F(SettingsWindowWiringTest, SearchesFromTheEditorOutliveIt)
{
    QTemporaryDir folder;
    DockItem search = makeItem(DockItemKind::grepSearch, QStringLiteral("Find"), folder.path());
    search.grepSearchQuery = QStringLiteral("needle");
    search.grepSearchRootPath = folder.path();
    const LumarelConfig work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {search});
    const LumarelConfig home = makeMiniDock(QStringLiteral("Home"), ScreenEdge::right);
    startApp(settingsOf({work, home}));
    DockEditorCommandWiring* wiring = openEditor(*m_window, work.id);
    ASSERT_TRUE(wiring);
    wiring->itemCommands().editGrepSearchItem(search);
    GrepSearchEditorView* sheet = openSheet<GrepSearchEditorView>(m_window->controller().view());
    ASSERT_TRUE(sheet);
    sheet->runTest();
    // Establishes that the run opened a window at all; without it the same count at the end would
    // not show that the window had survived.
    ASSERT_EQ(m_search.resultWindows().windowCount(), 1);

    // Another Mini-Dock's editor replaces this one; the search's window stays.
    sheet->close();
    // QPointer turns null when the widget is destroyed, so the wait below ends only once the old
    // editor is really gone, not merely swapped out of the view. A raw pointer could not tell.
    QPointer<QWidget> oldEditor = m_window->controller().view()->dockEditor();
    m_window->controller().view()->setSelectedDockID(home.id);
    ASSERT_TRUE(waitUntil([&] { return !oldEditor; }));
    EXPECT_EQ(m_search.resultWindows().windowCount(), 1);
}

// Covers two saves in one list: editing the script at the top must leave the list where it is,
// while a new script is added at the end and must be scrolled to.
TEST_F(SettingsWindowWiringTest, NewShellScriptsScrollTheListAndEditsDropTheBookmark)
{
    DockItem script = makeItem(DockItemKind::shellScript, QStringLiteral("Old"), QString());
    script.scriptSource = QStringLiteral("echo old");
    // Set so that finding no bookmark after the save shows that the save removed it.
    script.bookmarkDataBase64 = QStringLiteral("Ym9va21hcms=");
    QList<DockItem> items {script};
    // Forty rows below the script overfill the list. The script stays first, so scroll position 0
    // is where it can be seen.
    for (int i = 0; i < 40; ++i)
        items.append(makeItem(DockItemKind::separator, QStringLiteral("Separator %1").arg(i), QString()));
    const LumarelConfig dock = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, items);
    startApp(settingsOf({dock}));
    DockEditorCommandWiring* wiring = openEditor(*m_window, dock.id);
    ASSERT_TRUE(wiring);
    m_window->controller().showWindow();
    auto* editor = qobject_cast<DockEditorView*>(m_window->controller().view()->dockEditor());
    QScrollBar* bar = editor->itemList()->verticalScrollBar();
    // The scroll range exists only after the shown window has been laid out. With a maximum of 0,
    // both position checks below would hold without any scrolling, since 0 is then the top and the
    // end.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // Saves as a user would, through the widgets: the field is found by its accessible name and
    // the button by its caption. If either is renamed, nothing is saved and the store checks fail.
    const auto save = [&](ShellScriptEditorView* sheet, const QString& source) {
        for (QPlainTextEdit* field : sheet->findChildren<QPlainTextEdit*>())
            if (field->accessibleName() == QLatin1String("Script"))
                field->setPlainText(source);
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Save"))
                button->click();
    };

    wiring->itemCommands().editShellScriptItem(script);
    ShellScriptEditorView* sheet = openSheet<ShellScriptEditorView>(editor);
    ASSERT_TRUE(sheet);
    save(sheet, QStringLiteral("echo edited"));
    // The edit must change the item in place, so it is still read as the first item of the first
    // dock.
    const DockItem edited = m_app->settingsStore()->settings().docks.first().items.first();
    EXPECT_EQ(edited.scriptSource, QStringLiteral("echo edited"));
    EXPECT_FALSE(edited.bookmarkDataBase64.has_value());
    EXPECT_EQ(bar->value(), 0);

    wiring->addCommands().startNewShellScript();
    // The sheet from the edit may still be found while it awaits deletion. Requiring a visible
    // sheet that has the new item's default name rules it out, as that one was opened for "Old".
    ASSERT_TRUE(waitUntil([&] {
        sheet = openSheet<ShellScriptEditorView>(editor);
        return sheet && sheet->isVisible() && sheet->fields().itemName == QLatin1String("Shell Script");
    }));
    save(sheet, QStringLiteral("echo new"));
    // `items` is still the list the app started with: one script and 40 separators make 41, so 42
    // are expected.
    ASSERT_EQ(m_app->settingsStore()->settings().docks.first().items.size(), items.size() + 1);
    // The maximum is read afresh at each try because it can grow when the added row is laid out.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
}

// The editor's media sheet plays through the program's player, and its exports are the program's: they
// outlive the editor, which another Mini-Dock's may replace while one runs.
TEST_F(SettingsWindowWiringTest, EditMediaPreviewsAndExportsThroughTheProgramsMedia)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tone.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes are no playable sound; the test counts plays on a SilentPlayer and needs none.
    file.write("RIFF");
    file.close();
    const DockItem clip = media_test::mediaItem(path);
    const LumarelConfig dock = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {clip});
    // No LumarelApp here: the store is made directly, again after the file is written.
    writeSettingsFile(settingsOf({dock}));
    std::unique_ptr<SettingsStore> store = makeStore();

    // Each player made by the factory below gets this counter's address, so it is declared before
    // the services that make them.
    int plays = 0;
    FakeFileDialogs dialogs;
    MediaItemServices media({&m_workspace, &m_alerts, &dialogs,
        [&plays]() -> std::unique_ptr<MediaPlayer> { return std::make_unique<SilentPlayer>(&plays); }});
    FakeDesktop desktop;
    AppleScriptDebugService history(desktop.userDefaults, desktop.clock);
    // The adapter requires a reload service; this one answers that there is no reloaded item.
    struct NoReload final : AppleScriptFileReloadService
    {
        QCoro::Task<std::optional<DockItem>> reloadItem(DockItem) override { co_return std::nullopt; }
    } reload;
    LaunchAtLoginService launchAtLogin(std::make_unique<FakeLoginItem>(), desktop.userDefaults);
    FakeDockItemNamePresenter namePresenter;
    NotificationCenter notifications;
    DragState drag;
    DockItemActions itemActions {desktop.workspace};
    // The editor's sheets as the program hands them over; none of them runs here.
    EditorSheetServices sheets;
    sheets.shellScriptEditor.runner = &m_shell.runner();
    sheets.shellScriptEditor.windows = &m_shell.windows();
    sheets.searchRunner = &m_search.runner();
    sheets.searchResultWindows = &m_search.resultWindows();
    AppleScriptRunnerService appleScript(desktop.clock, AppleScriptRunnerService::Places {folder.path()},
        AppleScriptRunnerService::hostConfiguration(QString(), std::nullopt, {}));
    QTemporaryDir copiesFolder;
    ScriptEditorCopies copies(desktop.applications, copiesFolder.path());
    // Declared after everything it is given, so it is destroyed first, while the services it was
    // built with still exist.
    SettingsWindowAdapter window(*store, m_docks,
        SettingsWindowAdapter::Services {desktop.services(), history, std::make_shared<LauncherService>(),
            media, reload, launchAtLogin, namePresenter, sheets, &appleScript, copies, notifications, drag,
            itemActions});
    DockEditorCommandWiring* wiring = openEditor(window, dock.id);
    ASSERT_TRUE(wiring);
    wiring->itemCommands().editMediaItem(clip);
    MediaEditorView* sheet = openSheet<MediaEditorView>(window.controller().view());
    ASSERT_TRUE(sheet);
    sheet->preview();
    // A count above zero shows that the sheet's preview got its player from the factory given to
    // `media`.
    EXPECT_TRUE(waitUntil([&] { return plays > 0; }));
    sheet->reject();

    // The export is ordered after the sheet has been dismissed, and must still reach the dialogs
    // handed to the media services. The size is asserted before the panel at index 0 is read.
    wiring->itemCommands().exportMediaItem(clip);
    ASSERT_EQ(dialogs.savePanels.size(), 1);
    EXPECT_EQ(dialogs.savePanels[0].title, QStringLiteral("Export Media File"));
}

// A panel's content over fakes, dropping what it is given at its end slot.
struct TestPanel
{
    // The drop callback captures `this`, so a panel must stay at the address where it was built.
    TestPanel(const LumarelConfig& dock, DragState& drag)
    {
        DockItemView::Services views;
        views.applicationState = &applicationState;
        views.activity = &activity;
        views.speech = &speech;
        views.pointer = &desktop.pointer;
        views.applications = &desktop.applications;
        views.applicationCatalog = &catalog;
        views.clock = &desktop.clock;
        DockContentView root;
        root.config = dock;
        root.currentDockID = dock.id;
        root.onDropProviders
            = [this](const QList<ItemProviderPtr>&, const std::optional<QUuid>&, bool internal) {
                  internalDrops.append(internal);
                  return true;
              };
        content = std::make_unique<DockContentWidget>(root, nullptr, views, drag);
        // dropAtEnd aims by the rectangles of the content's layout, so the content is given a size
        // and shown first.
        content->resize(600, 260);
        content->show();
    }

    // A drag entering the end slot and dropped there.
    void dropAtEnd(const QMimeData& data, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QPointF end;
        // The end slot is the one with no item after it, hence no beforeItemID.
        for (const DockContentLayout::Slot& slot : content->contentLayout().slots)
            if (!slot.beforeItemID)
                end = slot.rect.center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(end.toPoint(), actions, &data, Qt::LeftButton, modifiers);
        // Qt sends a target the enter event before the drop, and the same order is kept here.
        // sendEvent delivers directly, so internalDrops can be read as soon as dropAtEnd returns.
        QApplication::sendEvent(content.get(), &enter);
        QDropEvent drop(end, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(content.get(), &drop);
    }

    // The fakes stand above `content`, which holds pointers to them and is thus destroyed before
    // them.
    FakeDesktop desktop;
    ApplicationStateService applicationState {desktop.runningApplications};
    ItemActivityState activity;
    AccessibilitySpeechService speech {desktop.speech};
    FakeApplicationCatalog catalog;
    std::unique_ptr<DockContentWidget> content;
    // One entry for each drop the content passes on: true if it took the data for a drag of the
    // program's own.
    QList<bool> internalDrops;
};

// Drags go from a panel to another panel, to the editor and back: each sees the drag the others
// started and ended, because the program hands all of them its one drag state.
TEST_F(SettingsWindowWiringTest, PanelsAndTheEditorSeeOneDrag)
{
    const DockItem x = makeItem(DockItemKind::file, QStringLiteral("X"), QStringLiteral("/tmp/x"));
    const DockItem p = makeItem(DockItemKind::file, QStringLiteral("P"), QStringLiteral("/tmp/p"));
    const LumarelConfig work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {x});
    const LumarelConfig other = makeMiniDock(QStringLiteral("Other"), ScreenEdge::bottom, {p});
    const LumarelConfig third = makeMiniDock(QStringLiteral("Third"), ScreenEdge::right,
        {makeItem(DockItemKind::separator, QStringLiteral("-"), {})});
    startApp(settingsOf({work, other, third}));
    // The app's own drag state goes to both panels, so they share it with the editor; separate
    // states would make the drops below look foreign.
    DragState& drag = m_app->dragState();
    ASSERT_TRUE(openEditor(*m_window, work.id));
    auto* editor = qobject_cast<DockEditorView*>(m_window->controller().view()->dockEditor());
    ASSERT_TRUE(editor);
    TestPanel otherPanel(other, drag);
    TestPanel thirdPanel(third, drag);

    // A row dragged out of the editor is a drag of Dock Items to both panels; Option at a drop reaches
    // the record that the editor reads.
    const std::unique_ptr<QMimeData> fromEditor = editor->beginEditorRowDrag(x.id);
    otherPanel.dropAtEnd(*fromEditor);
    // The same data is dropped a second time: a drop on a panel does not end the editor's drag, so
    // this one counts as internal too.
    thirdPanel.dropAtEnd(*fromEditor, Qt::AltModifier);
    EXPECT_EQ(otherPanel.internalDrops, QList<bool> {true});
    EXPECT_EQ(thirdPanel.internalDrops, QList<bool> {true});
    EXPECT_TRUE(drag.record.optionHeldAtDrop);
    // Once the editor's drag has ended, the same data is no drag of ours to a panel.
    editor->endEditorRowDrag(x.id);
    thirdPanel.dropAtEnd(*fromEditor);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(thirdPanel.internalDrops, (QList<bool> {true, false}));

    // An item dragged out of a panel lands in the editor as a copy, and that drop ends the drag for
    // the panels too.
    const std::unique_ptr<QMimeData> fromPanel
        = ItemDragSource::makeItemDragData(drag.record, p, other, other.id, {});
    // Building the data above started the drag in the shared record, which is how the editor knows
    // it; accepting the drop here ends it.
    EXPECT_TRUE(editor->handleEditorDrop(*fromPanel, EditorDropInfo::of(*fromPanel, true, false)));
    const QList<DockItem> workItems = m_app->settingsStore()->settings().docks.at(0).items;
    // The dock began with X alone, so two items mean that P was appended. Its new ID and the other
    // dock's unchanged count of 1 show a copy, not a move.
    ASSERT_EQ(workItems.size(), 2);
    EXPECT_EQ(workItems.last().title, QStringLiteral("P"));
    EXPECT_NE(workItems.last().id, p.id);
    EXPECT_EQ(m_app->settingsStore()->settings().docks.at(1).items.size(), 1);
    otherPanel.dropAtEnd(*fromPanel);
    EXPECT_EQ(otherPanel.internalDrops, (QList<bool> {true, false}));
}

} // namespace

} // namespace lumarel
