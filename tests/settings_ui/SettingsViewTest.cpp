/*
 * Drives the settings view the way its users do: clicks, keys, drops, menu entries, posted
 * notifications and a screen reader's actions. A typical test builds the view over a few
 * Mini-Docks, acts on it, and then checks the view's selection and list as well as the stored
 * settings, since the two must agree. Alerts are answered by button index, either queued before
 * the question or given later while it is open. Where an effect may arrive on a later turn of the
 * event loop, the test waits for it instead of checking at once.
 */
#include "settings_ui/SettingsViewFixture.h"

#include "docks/DragState.h"
#include "settings_ui/AccessibilityOverrideSheet.h"
#include "settings_ui/MiniDockEditorRequestBinding.h"
#include "settings_ui/MiniDockListModel.h"
#include "settings_ui/MiniDockSearchResultsView.h"
#include "settings_ui/MiniDockSelectionConnector.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lumarel;

namespace {

// Adds a standard set of four Mini-Docks and two helpers for the context menu. Both helpers build
// a new menu on each call, so they see the entries as the current state gives them.
class SettingsViewTest : public SettingsViewFixture
{
protected:
    // The stored order matters to many tests: Alpha, Dock 10, Dock 2, Beta is neither alphabetical
    // nor active first, so each sorting visibly changes it. Dock 10 is the one active entry, and
    // it shares the right edge with Beta, which lets a test activate Beta and watch Dock 10 give
    // way.
    void makeFourDocks()
    {
        makeView(settingsOf({dock(QStringLiteral("Alpha"), ScreenEdge::left),
            dock(QStringLiteral("Dock 10"), ScreenEdge::right, true),
            dock(QStringLiteral("Dock 2"), ScreenEdge::left),
            dock(QStringLiteral("Beta"), ScreenEdge::right)}));
    }

    // Separators are skipped in both lists, so the same index means the same entry in the texts
    // and in the enabled flags. Flags are appended to what the list already holds, so a caller
    // that reuses it has to clear it first.
    QStringList menuEntries(const QUuid& id, QList<bool>* enabled = nullptr)
    {
        std::unique_ptr<QMenu> menu(m_view->miniDockContextMenu(id, nullptr));
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts.append(action->text());
            if (enabled)
                enabled->append(action->isEnabled());
        }
        return texts;
    }

    // Runs the first entry whose text matches exactly, and returns at once so that the menu is not
    // walked any further after the action has done its work. A text that is not in the menu fails
    // the test.
    void trigger(const QUuid& id, const QString& text)
    {
        std::unique_ptr<QMenu> menu(m_view->miniDockContextMenu(id, nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(SettingsViewTest, FirstStoredMiniDockIsSelectedAndNamedInTheEditorColumn)
{
    // No editor factory is set here, so the editor column shows its placeholder, and the name in
    // it proves which Mini-Dock the column is about.
    makeFourDocks();
    EXPECT_EQ(m_view->selectedDockID(), stored(QStringLiteral("Alpha")).id);
    EXPECT_EQ(m_view->editorPlaceholder()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(m_view->countLabel()->text(), QStringLiteral("Mini-Docks: 4"));
}

TEST_F(SettingsViewTest, TheEditorColumnBuildsAFreshEditorPerSelectedMiniDock)
{
    QList<DockEditorContext> built;
    // Set before makeFourDocks, because the view receives the factory with its services. Each call
    // keeps a copy of the context, so the test can look at it after the factory has returned.
    m_editorFactory = [&built](const DockEditorContext& context, QWidget* parent) -> QWidget* {
        built.append(context);
        auto* editor = new QWidget(parent);
        // A stand-in reporting the frames the real editor reports.
        context.onDockItemListFrameChange(QRectF(560, 150, 480, 300));
        return editor;
    };
    makeFourDocks();
    // The first editor comes from the initial selection, without any call by the test.
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built[0].dock.id, m_view->selectedDockID());
    // The frames an editor reports are measured in the view's own coordinates, so the view itself
    // is passed as the coordinate space.
    EXPECT_EQ(built[0].coordinateSpace, m_view.get());
    EXPECT_TRUE(m_view->editorPlaceholder()->isHidden());
    // A QPointer turns null when its widget is deleted, which is how the test later sees that the
    // old editor is really gone.
    QPointer<QWidget> first = m_view->dockEditor();
    // The request reaches the editor through the binding it was given.
    m_view->setMiniDockEditorRequest(MiniDockEditorRequest::make(MiniDockEditorDestination::contentsEditor));
    // The context was copied before the request was made, yet it shows the new value: the binding
    // reads the view's current request and is no snapshot.
    EXPECT_EQ(built[0].miniDockEditorRequest->value(), m_view->miniDockEditorRequest());
    // Another selection: a new editor; the same one again: kept.
    const QUuid other = stored(QStringLiteral("Beta")).id;
    // Two calls with the same id may build one editor between them. A rebuild on the second call
    // would throw away what the user had begun in the first.
    m_view->setSelectedDockID(other);
    m_view->setSelectedDockID(other);
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built[1].dock.id, other);
    EXPECT_NE(m_view->dockEditor(), first.data());
    // The old editor may be deleted on a later turn of the event loop, so pending events run
    // before the check.
    drainEvents();
    EXPECT_TRUE(first.isNull());
    // The frame the factory reported through its callback has reached the view, and the connector
    // has been given the new selection as well.
    EXPECT_EQ(m_view->dockItemListFrame(), QRectF(560, 150, 480, 300));
    EXPECT_EQ(m_view->selectionConnector()->input().selectedDockID, other);
}

TEST_F(SettingsViewTest, SortTogglesAreExclusivePersistAndRenewTheScrollRequest)
{
    makeFourDocks();
    // Each change of sorting must give a new scroll request id. The test therefore notes the id
    // before every click and expects another one afterwards.
    QUuid request = m_view->miniDockSortScrollRequest();
    m_view->alphabeticalToggle()->click();
    EXPECT_TRUE(m_view->sortDocksAlphabetically());
    EXPECT_EQ(m_defaults.boolValue(SettingsView::sortAlphabeticallyKey), true);
    // Numbers inside names compare by value: 2 comes before 10. A plain comparison of characters
    // would put "Dock 10" first, because "1" sorts before "2".
    EXPECT_EQ(listedNames(), (QStringList {"Alpha", "Beta", "Dock 2", "Dock 10"}));
    EXPECT_NE(m_view->miniDockSortScrollRequest(), request);

    request = m_view->miniDockSortScrollRequest();
    // Clicking the second toggle while the first is on must switch the first off in three places:
    // the view's state, its check box and the stored preference.
    m_view->activeFirstToggle()->click();
    EXPECT_TRUE(m_view->sortActiveDocksFirst());
    EXPECT_FALSE(m_view->sortDocksAlphabetically());
    EXPECT_FALSE(m_view->alphabeticalToggle()->isChecked());
    EXPECT_EQ(m_defaults.boolValue(SettingsView::sortAlphabeticallyKey), false);
    // Dock 10 is the one active Mini-Dock, so it moves from the second stored place to the top.
    EXPECT_EQ(listedNames().first(), QStringLiteral("Dock 10"));
    EXPECT_NE(m_view->miniDockSortScrollRequest(), request);

    // Turning one off does not turn the other on; the list returns to the stored order.
    request = m_view->miniDockSortScrollRequest();
    m_view->activeFirstToggle()->click();
    EXPECT_FALSE(m_view->sortActiveDocksFirst());
    EXPECT_FALSE(m_view->sortDocksAlphabetically());
    EXPECT_EQ(listedNames(), storedNames());
    EXPECT_NE(m_view->miniDockSortScrollRequest(), request);
}

TEST_F(SettingsViewTest, AlphabeticalPreferenceIsReadAtCreation)
{
    // The preference has to be there before the view is built, since this test is about the value
    // read at creation.
    m_defaults.setBool(SettingsView::sortAlphabeticallyKey, true);
    makeFourDocks();
    EXPECT_TRUE(m_view->sortDocksAlphabetically());
    EXPECT_FALSE(m_view->sortActiveDocksFirst());
    EXPECT_EQ(listedNames().first(), QStringLiteral("Alpha"));
}

TEST_F(SettingsViewTest, DraggingRowsReordersTheStoredListOnlyWhileUnsorted)
{
    makeFourDocks();
    auto* model = m_view->miniDockListModel();
    // Drag "Alpha" (row 0) to just before "Beta" (row 3).
    std::unique_ptr<QMimeData> rows(model->mimeData({model->index(0)}));
    // Row 3 means "insert before the row that is now third from zero", counted while the dragged
    // row is still in the list. Taking Alpha out leaves Dock 10, Dock 2, Beta, and Alpha then
    // lands in front of Beta.
    EXPECT_TRUE(model->canDropMimeData(rows.get(), Qt::MoveAction, 3, 0, {}));
    model->dropMimeData(rows.get(), Qt::MoveAction, 3, 0, {});
    // The move may reach the store on a later turn, so the test waits for the order to change
    // before it compares the names.
    ASSERT_TRUE(waitUntil([&] { return storedNames().first() != QStringLiteral("Alpha"); }));
    EXPECT_EQ(storedNames(), (QStringList {"Dock 10", "Dock 2", "Alpha", "Beta"}));
    EXPECT_EQ(listedNames(), storedNames());

    // The target is again counted before the removal, so 4 is the end of a list of four: Dock 10
    // goes from the first place to the last.
    m_view->moveDocks({0}, 4);
    EXPECT_EQ(storedNames(), (QStringList {"Dock 2", "Alpha", "Beta", "Dock 10"}));

    // While the list is sorted, its rows no longer match the stored positions: row 0 shows Alpha,
    // but stored position 0 is Dock 2. Moving by row would then shift the wrong entry, so
    // dragging, dropping and a direct moveDocks call are each refused.
    m_view->setSortDocksAlphabetically(true);
    EXPECT_FALSE(model->flags(model->index(0)) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> sortedRows(model->mimeData({model->index(0)}));
    EXPECT_FALSE(model->canDropMimeData(sortedRows.get(), Qt::MoveAction, 3, 0, {}));
    m_view->moveDocks({0}, 4);
    EXPECT_EQ(storedNames(), (QStringList {"Dock 2", "Alpha", "Beta", "Dock 10"}));
}

TEST_F(SettingsViewTest, DoubleClickTogglesTheRowsMiniDock)
{
    makeFourDocks();
    // The view is shown so that the list is laid out and row 3 has a real rectangle to aim the
    // double click at.
    m_view->show();
    QListView* list = m_view->miniDockList();
    const QRect beta = list->visualRect(m_view->miniDockListModel()->index(3));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, beta.center());
    EXPECT_TRUE(stored(QStringLiteral("Beta")).isEnabled);
    // One Mini-Dock per edge: Beta took the right edge from "Dock 10".
    EXPECT_FALSE(stored(QStringLiteral("Dock 10")).isEnabled);
    // The double click also leaves its row selected, so the editor column follows the Mini-Dock
    // that was just switched.
    EXPECT_EQ(m_view->selectedDockID(), stored(QStringLiteral("Beta")).id);
}

TEST_F(SettingsViewTest, AddDuplicateAndDeleteSelectAndAskBeforeDeleting)
{
    makeFourDocks();
    // The ids from before the addition let the test prove that the selection is the new Mini-Dock
    // and not one that was there already.
    QSet<QUuid> before;
    for (const LumarelConfig& d : m_store->settings().docks)
        before.insert(d.id);
    m_view->setLastTransferStatus(QStringLiteral("Settings exported"));
    m_view->addMiniDock();
    ASSERT_EQ(m_store->settings().docks.size(), 5);
    ASSERT_TRUE(m_view->selectedDockID().has_value());
    const QUuid added = *m_view->selectedDockID();
    EXPECT_FALSE(before.contains(added));
    // A transfer message speaks of an earlier action, so adding a Mini-Dock clears it.
    EXPECT_FALSE(m_view->lastTransferStatus().has_value());

    m_view->duplicateSelected();
    ASSERT_EQ(m_store->settings().docks.size(), 6);
    // The copy has an id of its own and takes over the selection from the Mini-Dock it was made
    // from.
    EXPECT_NE(m_view->selectedDockID(), added);

    const QUuid copy = *m_view->selectedDockID();
    // Answers are positions in the alert's button list: 0 is "Delete" and 1 is "Cancel". They are
    // queued before the call because the question is answered during it.
    m_alerts.answerNext(1); // "Cancel"
    m_view->deleteSelected();
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    const Alert& alert = m_alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Delete selected Mini-Dock?"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("The selected Mini-Dock will be deleted."));
    EXPECT_EQ(alert.buttons, (QStringList {"Delete", "Cancel"}));
    // After "Cancel" both the number of Mini-Docks and the selection are as they were.
    EXPECT_EQ(m_store->settings().docks.size(), 6);
    EXPECT_EQ(m_view->selectedDockID(), copy);

    m_alerts.answerNext(0);
    m_view->deleteSelected();
    EXPECT_EQ(m_store->settings().docks.size(), 5);
    // The deleted Mini-Dock was the selected one, so the selection falls back to the first stored
    // entry.
    EXPECT_EQ(m_view->selectedDockID(), m_store->settings().docks.first().id);
}

// The settings window's questions open without an event loop of their own, so the program (and its
// scripting server) goes on while one is open; only the answer, when it comes, does the work.
TEST_F(SettingsViewTest, QuestionsDoTheirWorkOnlyOnceAnsweredWithoutHoldingTheProgram)
{
    // One row per question. The functions look up the view and the Mini-Dock's id when they are
    // called, because the table is filled before makeFourDocks has created either.
    struct Case
    {
        const char* name;
        QString question;
        std::function<void()> ask;
        // Whether the stored settings show the work done.
        std::function<bool(const AppSettings&)> done;
    };
    const auto names = [](const AppSettings& settings) {
        QStringList list;
        for (const LumarelConfig& dock : settings.docks)
            list.append(dock.name);
        return list;
    };
    const QList<Case> cases {
        {"delete", QStringLiteral("Delete selected Mini-Dock?"), [this] { m_view->deleteSelected(); },
            [&](const AppSettings& settings) { return !names(settings).contains(QStringLiteral("Alpha")); }},
        {"factory defaults", QStringLiteral("Apply factory defaults to Alpha?"),
            [this] {
                trigger(stored(QStringLiteral("Alpha")).id,
                    QStringLiteral("Apply Factory Defaults to This Mini-Dock"));
            },
            [](const AppSettings& settings) {
                // The four Mini-Docks start without items, so items in Alpha are the sign that the
                // factory defaults were applied.
                for (const LumarelConfig& dock : settings.docks)
                    if (dock.name == QLatin1String("Alpha"))
                        return !dock.items.isEmpty();
                return false;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFourDocks();
        // From here on an alert stays open until answerOpen is called, which lets the test look at
        // the state between question and answer.
        m_alerts.keepOpen();
        // Guards the test itself: if the work already looked done, the checks after the answer
        // would prove nothing.
        ASSERT_FALSE(c.done(m_store->settings()));

        c.ask();
        ASSERT_EQ(m_alerts.openAlerts(), 1);
        // The fake keeps the alerts of the earlier cases too, so the question just asked is the
        // last one in its list.
        EXPECT_EQ(m_alerts.alerts().last().messageText, c.question);
        EXPECT_EQ(m_alerts.modalRuns(), 0) << "no event loop of its own";
        EXPECT_FALSE(c.done(m_store->settings())) << "nothing happens before the answer";
        m_alerts.answerOpen(1); // "Cancel"
        EXPECT_FALSE(c.done(m_store->settings()));

        // Asked a second time after "Cancel", which also shows that a cancelled question does not
        // block the next one.
        c.ask();
        m_alerts.answerOpen(0);
        EXPECT_TRUE(c.done(m_store->settings()));
        EXPECT_EQ(m_alerts.openAlerts(), 0);
    }
}

// What the question was about may change while it is open (a scripting call, another window): the answer
// acts on what is there then.
TEST_F(SettingsViewTest, AMiniDockGoneWhileItsQuestionIsOpenIsLeftAlone)
{
    makeFourDocks();
    m_alerts.keepOpen();
    const QUuid alpha = stored(QStringLiteral("Alpha")).id;
    // Both questions concern Alpha: the first names it by id, the second takes the selected
    // Mini-Dock, which is Alpha from the start.
    trigger(alpha, QStringLiteral("Apply Factory Defaults to This Mini-Dock"));
    m_view->deleteSelected();
    ASSERT_EQ(m_alerts.openAlerts(), 2);
    // Deletes straight through the store, as a script could, while the view still has two
    // questions open about this id.
    m_store->deleteMiniDock(alpha);
    ASSERT_EQ(m_store->settings().docks.size(), 3);

    // Both questions get their confirming button. If the deletion acted on whatever is selected by
    // then, a second Mini-Dock would go and the count would drop from 3 to 2.
    m_alerts.answerOpen(0);
    m_alerts.answerOpen(0);
    EXPECT_EQ(m_store->settings().docks.size(), 3) << "no other Mini-Dock is deleted or changed in its place";
    for (const LumarelConfig& dock : m_store->settings().docks)
        EXPECT_TRUE(dock.items.isEmpty()) << dock.name.toStdString();
    // The selection must not keep the deleted id, so it ends on the first Mini-Dock that is left.
    ASSERT_TRUE(m_view->selectedDockID().has_value());
    EXPECT_EQ(m_view->selectedDockID(), m_store->settings().docks.first().id);
}

TEST_F(SettingsViewTest, DeletingTheOnlyMiniDockLeavesNothingSelected)
{
    makeView(settingsOf({dock(QStringLiteral("Only"), ScreenEdge::left)}));
    // No answer is queued, and the fake's own answer lets the deletion go ahead.
    m_view->deleteSelected();
    EXPECT_TRUE(m_store->settings().docks.isEmpty());
    EXPECT_FALSE(m_view->selectedDockID().has_value());
    // With nothing selected the placeholder turns into a prompt, and the two buttons that need a
    // selected Mini-Dock are switched off.
    EXPECT_EQ(m_view->editorPlaceholder()->text(), QStringLiteral("Select a Mini-Dock"));
    EXPECT_FALSE(m_view->duplicateButton()->isEnabled());
    EXPECT_FALSE(m_view->deleteButton()->isEnabled());
    EXPECT_EQ(m_view->countLabel()->text(), QStringLiteral("Mini-Docks: 0"));
}

TEST_F(SettingsViewTest, ContextMenuEntriesFollowTheMiniDocksState)
{
    makeFourDocks();
    QList<bool> enabled;
    const QStringList first = menuEntries(stored(QStringLiteral("Alpha")).id, &enabled);
    EXPECT_EQ(first,
        (QStringList {"Activate This Mini-Dock", "Use This Mini-Dock as Default", "Use as Palette Mini-Dock",
            "Use for Shift Items", "Move to Top", "Move to Bottom",
            "Apply Factory Defaults to This Mini-Dock", "Apply My Defaults to This Mini-Dock"}));
    // The flags follow the order of the texts above. Index 4, "Move to Top", is off because Alpha
    // is already first, and index 7, "Apply My Defaults", is off because no Mini-Dock has been
    // made the default yet.
    EXPECT_EQ(enabled, (QList<bool> {true, true, true, true, false, true, true, false}));

    enabled.clear();
    const QUuid last = stored(QStringLiteral("Beta")).id;
    menuEntries(last, &enabled);
    // Beta is the last entry, so the pair is reversed: it can go to the top but not to the bottom.
    EXPECT_TRUE(enabled[4]);
    EXPECT_FALSE(enabled[5]);

    trigger(last, QStringLiteral("Use This Mini-Dock as Default"));
    EXPECT_TRUE(m_store->isUserDefaultMiniDock(last));
    // menuEntries appends, so without this the indexes below would still read the flags of the
    // previous menu.
    enabled.clear();
    // The entry at index 1 now offers the way back, and index 7 is enabled because there is a
    // default to apply.
    EXPECT_EQ(menuEntries(last, &enabled)[1], QStringLiteral("Stop Using This Mini-Dock as Default"));
    EXPECT_TRUE(enabled[7]);
    // Dock 10 is active from the start, so its first entry offers to deactivate it.
    EXPECT_EQ(menuEntries(stored(QStringLiteral("Dock 10")).id).first(),
        QStringLiteral("Deactivate This Mini-Dock"));
}

TEST_F(SettingsViewTest, MoveToTopTurnsSortingOffAndSelectsTheMiniDock)
{
    makeFourDocks();
    // Sorting is on first, because a move within the stored order would not be visible in a sorted
    // list. The command therefore has to turn sorting off.
    m_view->setSortDocksAlphabetically(true);
    const QUuid beta = stored(QStringLiteral("Beta")).id;
    trigger(beta, QStringLiteral("Move to Top"));
    EXPECT_FALSE(m_view->sortDocksAlphabetically());
    EXPECT_FALSE(m_view->sortActiveDocksFirst());
    // Beta is put in front of the stored order Alpha, Dock 10, Dock 2. The others keep that order
    // and do not take over the alphabetical one that was on screen.
    EXPECT_EQ(storedNames(), (QStringList {"Beta", "Alpha", "Dock 10", "Dock 2"}));
    EXPECT_EQ(m_view->selectedDockID(), beta);
    trigger(beta, QStringLiteral("Move to Bottom"));
    EXPECT_EQ(storedNames().last(), QStringLiteral("Beta"));
}

TEST_F(SettingsViewTest, ApplyDefaultsAsksWithTheCurrentNameAndCancelChangesNothing)
{
    LumarelConfig target = dock(QStringLiteral("Target"), ScreenEdge::left);
    // The one item is a marker: as long as its title is "mine", nothing has replaced the contents.
    target.items = {item(QStringLiteral("mine"))};
    makeView(settingsOf({target}));
    // Button 1 is "Cancel", so the first round may ask but must not change anything.
    m_alerts.answerNext(1);
    trigger(target.id, QStringLiteral("Apply Factory Defaults to This Mini-Dock"));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().messageText, QStringLiteral("Apply factory defaults to Target?"));
    EXPECT_EQ(m_alerts.alerts().first().buttons, (QStringList {"Apply Factory Defaults", "Cancel"}));
    // The size is asserted before the first item is read, since first() on an empty list is not
    // allowed.
    ASSERT_EQ(stored(QStringLiteral("Target")).items.size(), 1);
    EXPECT_EQ(stored(QStringLiteral("Target")).items.first().title, QStringLiteral("mine"));

    // The second round has no queued answer and goes through, so the marker item has to give way
    // to the default contents.
    trigger(target.id, QStringLiteral("Apply Factory Defaults to This Mini-Dock"));
    EXPECT_NE(stored(QStringLiteral("Target")).items.first().title, QStringLiteral("mine"));
}

TEST_F(SettingsViewTest, SelectionRequestsNeedAUuidValueOfAnExistingMiniDock)
{
    makeFourDocks();
    const QUuid beta = stored(QStringLiteral("Beta")).id;
    const QUuid alpha = stored(QStringLiteral("Alpha")).id;
    NotificationCenter& center = m_notifications;
    const QString name = SettingsNotifications::selectMiniDockInSettings;

    // The id is sent as text, not as a QUuid value. It names an existing Mini-Dock, and the
    // request is still ignored.
    center.post(name, {{QStringLiteral("dockID"), beta.toString(QUuid::WithoutBraces)}});
    EXPECT_EQ(m_view->selectedDockID(), alpha);
    // The type is right here, but no Mini-Dock has this fresh id, so the selection stays on Alpha.
    center.post(name,
        {{QStringLiteral("dockID"), QVariant::fromValue(QUuid::createUuid())},
            {QStringLiteral("editorDestination"), QStringLiteral("controlPanel")}});
    EXPECT_EQ(m_view->selectedDockID(), alpha);

    // The two parts of a request are judged apart: the id is good and selects Beta, while the
    // destination is dropped because its spelling has to match exactly and "ContentsEditor" begins
    // with a capital.
    center.post(name,
        {{QStringLiteral("dockID"), QVariant::fromValue(beta)},
            {QStringLiteral("editorDestination"), QStringLiteral("ContentsEditor")}});
    EXPECT_EQ(m_view->selectedDockID(), beta);
    // An editor request arrives on a later turn, so the events have to run before its absence
    // means anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_view->miniDockEditorRequest().has_value());

    center.post(name,
        {{QStringLiteral("dockID"), QVariant::fromValue(alpha)},
            {QStringLiteral("editorDestination"), QStringLiteral("contentsEditor")}});
    // The selection changes during the post itself, ahead of the editor request that belongs to
    // it.
    EXPECT_EQ(m_view->selectedDockID(), alpha);
    // The request arrives on a later turn.
    EXPECT_FALSE(m_view->miniDockEditorRequest().has_value());
    ASSERT_TRUE(waitUntil([&] { return m_view->miniDockEditorRequest().has_value(); }));
    EXPECT_EQ(m_view->miniDockEditorRequest()->destination, MiniDockEditorDestination::contentsEditor);
}

TEST_F(SettingsViewTest, SelectionIsRepairedAfterAScriptedChange)
{
    makeFourDocks();
    const QUuid beta = stored(QStringLiteral("Beta")).id;
    m_view->setSelectedDockID(beta);
    // The store is changed behind the view's back, so the view still holds an id that no longer
    // exists until the notification makes it look again.
    m_store->deleteMiniDock(beta);
    m_store->saveNow(); // posts the scripted-change notification
    EXPECT_EQ(m_view->selectedDockID(), stored(QStringLiteral("Alpha")).id);
}

TEST_F(SettingsViewTest, ColumnNotificationsShowAndHideTheStatusColumn)
{
    makeFourDocks();
    EXPECT_TRUE(m_view->statusColumn()->isHidden());
    // The same switch has three visible parts that must stay together: the flag, the column itself
    // and the button, whose text names what a click would do next.
    m_notifications.post(SettingsNotifications::showDiagnosticsColumn);
    EXPECT_TRUE(m_view->showDiagnosticsColumn());
    EXPECT_FALSE(m_view->statusColumn()->isHidden());
    EXPECT_EQ(m_view->statusColumnToggleButton()->text(), QStringLiteral("Hide Lumarel Status"));
    m_notifications.post(SettingsNotifications::hideDiagnosticsColumn);
    EXPECT_TRUE(m_view->statusColumn()->isHidden());
    EXPECT_EQ(m_view->statusColumnToggleButton()->text(), QStringLiteral("Show Lumarel Status"));
}

TEST_F(SettingsViewTest, SearchPaneListsHitsSelectsOnClickAndRevealsOnDoubleClick)
{
    LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
    work.items = {item(QStringLiteral("Mail")), item(QStringLiteral("Maps")),
        item(QStringLiteral("Notes"), DockItemKind::file, QStringLiteral("/tmp/notes.txt"))};
    LumarelConfig home = dock(QStringLiteral("Home"), ScreenEdge::right);
    home.items = {item(QStringLiteral("Mailbox"))};
    // Home is stored before Work, and the hits follow the stored order of the Mini-Docks.
    makeView(settingsOf({home, work}));
    MiniDockSearchResultsView* pane = m_view->searchResults();
    EXPECT_TRUE(pane->isHidden());

    // Leading spaces are ignored and case does not matter, so "  ma" finds Mailbox in Home and
    // Mail and Maps in Work. Notes does not contain it, which gives three items in two Mini-Docks.
    m_view->searchField()->setText(QStringLiteral("  ma"));
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->header(), QStringLiteral("3 Mini-Dock items found in 2 Mini-Docks"));
    ASSERT_EQ(pane->model().rowCount(), 3);
    EXPECT_EQ(pane->model().index(0).data().toString(), QStringLiteral("Mailbox"));
    EXPECT_EQ(pane->model().index(1).data(MiniDockSearchResultsModel::SecondLineRole).toString(),
        QStringLiteral("Work   •   URL"));
    // The list below still shows every Mini-Dock.
    EXPECT_EQ(listedNames().size(), 2);

    // The status is set so that the click has something to clear, as choosing another Mini-Dock
    // makes an old message out of date.
    m_view->setLastTransferStatus(QStringLiteral("Imported"));
    pane->clickRow(1);
    EXPECT_EQ(m_view->selectedDockID(), work.id);
    EXPECT_FALSE(m_view->lastTransferStatus().has_value());
    // A single click selects without showing the Mini-Dock on screen.
    EXPECT_TRUE(m_reveals.isEmpty());

    pane->doubleClickRow(0);
    // Row 0 belongs to Home, yet Work stays selected: a double click reveals the hit's Mini-Dock
    // and leaves the selection alone.
    EXPECT_EQ(m_view->selectedDockID(), work.id);
    ASSERT_TRUE(waitUntil([&] { return !m_reveals.isEmpty(); }));
    EXPECT_EQ(m_reveals.first().first, home.id);
    EXPECT_EQ(m_reveals.first().second, 3.0);
    EXPECT_TRUE(pane->model().index(0).data(MiniDockSearchResultsModel::SelectedRole).toBool());

    // A text without hits keeps the pane open with a count of zero, while an empty text closes it.
    m_view->searchField()->setText(QStringLiteral("nothing matches"));
    EXPECT_EQ(pane->header(), QStringLiteral("0 Mini-Dock items found in 0 Mini-Docks"));
    m_view->setSearchText(QString());
    EXPECT_TRUE(pane->isHidden());
}

// A double click on a hit shows its Mini-Dock and nothing else: its last release does not start the wait for
// a single click, which would select the Mini-Dock afterwards.
TEST_F(SettingsViewTest, ADoubleClickOnASearchHitNeverAlsoSelectsItsMiniDock)
{
    LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
    work.items = {item(QStringLiteral("Mail"))};
    LumarelConfig home = dock(QStringLiteral("Home"), ScreenEdge::right);
    makeView(settingsOf({home, work}));
    m_view->show();
    // Home is stored first and so is selected. The hit lies in Work, which means a wrongly added
    // selection would show as a change.
    const QUuid selectedBefore = *m_view->selectedDockID();
    ASSERT_NE(selectedBefore, work.id);
    MiniDockSearchResultsView* pane = m_view->searchResults();
    m_view->searchField()->setText(QStringLiteral("mail"));
    ASSERT_EQ(pane->model().rowCount(), 1);

    QWidget* viewport = pane->list()->viewport();
    // Moved 40 pixels left of the row's middle to stay clear of the row's own button, which has a
    // different effect. The assertion below catches a layout in which that is not enough.
    const QPoint point = pane->list()->visualRect(pane->model().index(0)).center() - QPoint(40, 0);
    ASSERT_FALSE(pane->showButtonRect(0).contains(point));
    // Sends one event directly to the list's viewport, so the test decides the exact sequence. The
    // last argument gives the buttons held after the event, hence none for a release.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // As the window system delivers a double click.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);

    ASSERT_TRUE(waitUntil([&] { return !m_reveals.isEmpty(); }));
    EXPECT_EQ(m_reveals.first().first, work.id);
    // Checking the selection alone could pass too early, because a waiting single click would
    // change it only later. No click may be pending at all.
    EXPECT_FALSE(pane->isSingleClickPending());
    EXPECT_EQ(m_view->selectedDockID(), selectedBefore);
}

// The rows a screen reader reads carry the selection a sighted user sees.
TEST_F(SettingsViewTest, PaintedRowsTellAScreenReaderWhichRowIsSelected)
{
    LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
    work.items = {item(QStringLiteral("Mail")), item(QStringLiteral("Maps"))};
    makeView(settingsOf({dock(QStringLiteral("Home"), ScreenEdge::right), work}));
    m_view->show();
    // Collects the selected rows as the accessibility interface reports them, and checks on the
    // way that each row says it can be selected. A view without such an interface gives an empty
    // list.
    const auto selectedRows = [](QWidget* view) {
        QList<int> rows;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        for (int i = 0; list && i < list->childCount(); ++i) {
            EXPECT_TRUE(list->child(i)->state().selectable);
            if (list->child(i)->state().selected)
                rows.append(i);
        }
        return rows;
    };
    // Triggers a row's press action as a screen reader does. The assertion needs a function that
    // returns nothing, and when it fails it ends this helper and not the whole test.
    const auto press = [](QWidget* view, int row) {
        QAccessibleInterface* rowInterface = QAccessible::queryAccessibleInterface(view)->child(row);
        ASSERT_TRUE(rowInterface && rowInterface->actionInterface());
        rowInterface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };

    QListView* list = m_view->miniDockList();
    // Home is stored first, so row 0 is reported as selected before anything is pressed.
    EXPECT_EQ(selectedRows(list), QList<int> {0});
    press(list, 1);
    EXPECT_EQ(m_view->selectedDockID(), work.id);
    EXPECT_EQ(selectedRows(list), QList<int> {1});

    m_view->searchField()->setText(QStringLiteral("ma"));
    QListView* hits = m_view->searchResults()->list();
    // The list of hits has a selection of its own. It starts empty even though Work is already
    // selected in the list of Mini-Docks.
    EXPECT_EQ(selectedRows(hits), QList<int> {});
    press(hits, 1);
    EXPECT_EQ(selectedRows(hits), QList<int> {1});
}

TEST_F(SettingsViewTest, OverrideSheetWritesEachToggleAndSavesAtOnce)
{
    makeFourDocks();
    m_view->setShowingAccessibilityOverride(true);
    AccessibilityOverrideSheet* sheet = m_view->accessibilityOverrideSheet();
    ASSERT_NE(sheet, nullptr);
    using F = AccessibilityOverrideSheet::Field;
    // No override is stored yet, so the main toggle is off. The others already show the values
    // they would start with, but cannot be changed.
    EXPECT_FALSE(sheet->toggle(F::isEnabled)->isChecked());
    EXPECT_TRUE(sheet->toggle(F::speaksOnHover)->isChecked());
    EXPECT_FALSE(sheet->toggle(F::speaksOnHover)->isEnabled());

    // Noted so that the test can tell one notification for the click from none or several.
    const int postedBefore = m_posted;
    sheet->toggle(F::isEnabled)->click();
    ASSERT_TRUE(m_store->settings().accessibilityOverride.has_value());
    // Turning the override on stores all four values as true, the same state the disabled toggles
    // showed before.
    AccessibilityOverrideSettings expected {true, true, true, true};
    EXPECT_EQ(*m_store->settings().accessibilityOverride, expected);
    EXPECT_EQ(m_posted, postedBefore + 1);
    // The change is already saved when the click returns and does not wait for a delayed save.
    EXPECT_FALSE(m_store->hasPendingSave());
    EXPECT_TRUE(sheet->toggle(F::usesAccessibilityLabels)->isEnabled());

    // Only the clicked field changes in the stored value; the comparison with the whole struct
    // would reveal any other.
    sheet->toggle(F::usesAccessibilityLabels)->click();
    expected.usesAccessibilityLabels = false;
    EXPECT_EQ(*m_store->settings().accessibilityOverride, expected);
    EXPECT_FALSE(sheet->toggle(F::usesAccessibilityLabels)->isChecked());
}

// What a screen reader does: the control's own accessible action, which toggles without a click.
void doAccessibleAction(QWidget* widget, const QString& action)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // The checks come before the action so that a control without it fails here, and the message
    // lists the names it does offer.
    ASSERT_TRUE(accessible && accessible->actionInterface());
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action))
        << accessible->actionInterface()->actionNames().join(',').toStdString();
    accessible->actionInterface()->doAction(action);
}

TEST_F(SettingsViewTest, ScreenReaderTogglesStoreTheSortAndTheOverride)
{
    makeFourDocks();
    // A toggle action changes the button without emitting its clicked signal. Code that listened
    // to clicks alone would leave the sorting and the stored preference unchanged.
    doAccessibleAction(m_view->alphabeticalToggle(), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_view->sortDocksAlphabetically());
    EXPECT_EQ(m_defaults.boolValue(SettingsView::sortAlphabeticallyKey), true);
    EXPECT_EQ(listedNames(), (QStringList {"Alpha", "Beta", "Dock 2", "Dock 10"}));
    doAccessibleAction(m_view->activeFirstToggle(), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_view->sortActiveDocksFirst());
    EXPECT_FALSE(m_view->alphabeticalToggle()->isChecked());
    EXPECT_EQ(m_defaults.boolValue(SettingsView::sortAlphabeticallyKey), false);

    m_view->setShowingAccessibilityOverride(true);
    AccessibilityOverrideSheet* sheet = m_view->accessibilityOverrideSheet();
    ASSERT_NE(sheet, nullptr);
    using F = AccessibilityOverrideSheet::Field;
    // The main toggle goes first, because the fields below it stay disabled until the override is
    // on.
    doAccessibleAction(sheet->toggle(F::isEnabled), QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(m_store->settings().accessibilityOverride.has_value());
    EXPECT_TRUE(m_store->settings().accessibilityOverride->isEnabled);
    EXPECT_FALSE(m_store->hasPendingSave());
    doAccessibleAction(sheet->toggle(F::speaksOnHover), QAccessibleActionInterface::toggleAction());
    // speaksOnHover is the fourth value, so it alone has turned false.
    EXPECT_EQ(*m_store->settings().accessibilityOverride,
        (AccessibilityOverrideSettings {true, true, true, false}));
    EXPECT_FALSE(sheet->toggle(F::speaksOnHover)->isChecked());
}

// Qt's own row action ("Toggle") only flipped the view's selection, so a screen reader could not choose a
// Mini-Dock to edit.
TEST_F(SettingsViewTest, ScreenReaderChoosesAMiniDockWithTheRowsPressAction)
{
    makeFourDocks();
    m_view->show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_view->miniDockList());
    ASSERT_TRUE(list);
    // Asserted first because the test goes on to read the child at index 2.
    ASSERT_EQ(list->childCount(), 4);
    QAccessibleInterface* row = list->child(2);
    ASSERT_TRUE(row && row->actionInterface());
    const QString press = QAccessibleActionInterface::pressAction();
    // Press is the one action the row offers, so a screen reader cannot pick another that changes
    // the look of the list but not the selected Mini-Dock.
    EXPECT_EQ(row->actionInterface()->actionNames(), QStringList {press});
    // Only the beginning is compared, which leaves room for further details after the name.
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Dock 2")))
        << row->text(QAccessible::Name).toStdString();
    row->actionInterface()->doAction(press);
    // The list is unsorted, so row 2 on screen is also position 2 in the store.
    EXPECT_EQ(m_view->selectedDockID(), m_store->settings().docks.at(2).id);
}

TEST_F(SettingsViewTest, SearchHitsAreChosenThroughTheScreenReaderAndTheKeyboard)
{
    LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
    work.items = {item(QStringLiteral("Mail")), item(QStringLiteral("Maps"))};
    LumarelConfig home = dock(QStringLiteral("Home"), ScreenEdge::right);
    home.items = {item(QStringLiteral("Mailbox"))};
    makeView(settingsOf({home, work}));
    m_view->show();
    m_view->searchField()->setText(QStringLiteral("ma"));
    MiniDockSearchResultsView* pane = m_view->searchResults();
    // The rows are Mailbox from Home, then Mail and Maps from Work. The indexes used below rely on
    // this order.
    ASSERT_EQ(pane->model().rowCount(), 3);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane->list());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* maps = list->child(2);
    // The spoken name joins both painted lines of the row, the title and the line with its
    // Mini-Dock and kind.
    EXPECT_EQ(maps->text(QAccessible::Name), QStringLiteral("Maps, Work   •   URL"));
    const QString press = QAccessibleActionInterface::pressAction();
    ASSERT_EQ(maps->actionInterface()->actionNames(), QStringList {press});
    maps->actionInterface()->doAction(press);
    // Pressing a row equals a single click: it selects the hit's Mini-Dock and reveals nothing.
    EXPECT_EQ(m_view->selectedDockID(), work.id);
    EXPECT_TRUE(m_reveals.isEmpty());

    // The row's "Show Mini-Dock" button selects and reveals the hit's Mini-Dock.
    QAccessibleInterface* mailbox = list->child(0);
    ASSERT_EQ(mailbox->childCount(), 1);
    QAccessibleInterface* show = mailbox->child(0);
    EXPECT_EQ(show->text(QAccessible::Name), QStringLiteral("Show Mini-Dock"));
    EXPECT_EQ(show->role(), QAccessible::Button);
    // The button's rectangle has to lie inside its row, because both are reported in the same
    // screen coordinates and a screen reader may use them to find the button.
    EXPECT_TRUE(mailbox->rect().contains(show->rect()));
    show->actionInterface()->doAction(press);
    EXPECT_EQ(m_view->selectedDockID(), home.id);
    ASSERT_TRUE(waitUntil([&] { return m_reveals.size() == 1; }));
    EXPECT_EQ(m_reveals.first().first, home.id);

    // The keyboard: Down selects the next hit, Return shows its Mini-Dock.
    pane->list()->setFocus();
    // The button press above left row 0 as the current hit, so Down goes to row 1, which is Mail
    // in Work.
    QTest::keyClick(pane->list(), Qt::Key_Down);
    EXPECT_EQ(pane->selectedResultID(), pane->model().results().at(1).id);
    EXPECT_EQ(m_view->selectedDockID(), work.id);
    QTest::keyClick(pane->list(), Qt::Key_Return);
    // Waits for a second reveal and then reads the last entry, since the first one still stands
    // from the button press.
    ASSERT_TRUE(waitUntil([&] { return m_reveals.size() == 2; }));
    EXPECT_EQ(m_reveals.last().first, work.id);
}

TEST_F(SettingsViewTest, OverrideSheetClosesOnlyThroughDone)
{
    makeFourDocks();
    m_view->show();
    m_view->setShowingAccessibilityOverride(true);
    AccessibilityOverrideSheet* sheet = m_view->accessibilityOverrideSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // Escape closes an ordinary dialog, so the sheet has to swallow it. Both the widget and the
    // view's flag are checked, as they could drift apart.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(m_view->showingAccessibilityOverride());
    // Return is the keyboard's way to finish the sheet, and the view's flag may follow on a later
    // turn.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !m_view->showingAccessibilityOverride(); }));
}

TEST_F(SettingsViewTest, BecomingActiveRefreshesTheLoginItemStatus)
{
    makeFourDocks();
    m_launchAtLogin.set(true, LoginItem::Status::requiresApproval);
    const int before = m_launchAtLogin.refreshCount();
    // The two statuses differ, so the last check can tell a refreshed value from the one set
    // first.
    m_launchAtLogin.setLiveStatus(LoginItem::Status::enabled);
    // The application's signal is emitted by hand, because a test cannot rely on the window system
    // to change the state. Going inactive must not cause a refresh.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(m_launchAtLogin.refreshCount(), before);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(m_launchAtLogin.refreshCount(), before + 1);
    EXPECT_EQ(m_launchAtLogin.status(), LoginItem::Status::enabled);
}

TEST_F(SettingsViewTest, ConnectorFollowsTheListWhenTheSearchPanePushesItDown)
{
    LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
    work.items = {item(QStringLiteral("Mail"))};
    makeView(settingsOf({work, dock(QStringLiteral("Home"), ScreenEdge::right)}));
    m_view->show();
    // The list's top left corner in the view's coordinates, the same space the connector's frames
    // use.
    const auto listTop = [&] { return QPointF(m_view->miniDockList()->mapTo(m_view.get(), QPoint(0, 0))); };
    // Waits until the first layout has settled and the row's frame is known. Without the second
    // condition, value() below would return an empty rectangle and a wrong starting point.
    ASSERT_TRUE(waitUntil([&] {
        return m_view->selectionConnector()->input().miniDockListFrame.topLeft() == listTop()
            && m_view->miniDockRowFrames().contains(work.id);
    }));
    const QPointF before = listTop();
    const double rowBefore = m_view->miniDockRowFrames().value(work.id).top();

    m_view->searchField()->setText(QStringLiteral("mail"));
    ASSERT_TRUE(waitUntil([&] { return listTop() != before; }));
    // The distance the search pane moved the list down. If the list went from 100 to 260, it is
    // 160, and a row whose top was at 110 must now report 270.
    const double pushed = listTop().y() - before.y();
    // The list and its rows have to move together, or the connector would start beside the
    // selected row. The sum of doubles is compared with a tolerance.
    EXPECT_TRUE(waitUntil([&] {
        return m_view->selectionConnector()->input().miniDockListFrame.topLeft() == listTop()
            && qFuzzyCompare(m_view->miniDockRowFrames().value(work.id).top(), rowBefore + pushed);
    }));
}

TEST_F(SettingsViewTest, RowDropCopiesARunningDragOfOursAndIgnoresAStaleRecord)
{
    LumarelConfig source = dock(QStringLiteral("Source"), ScreenEdge::left);
    source.items = {item(QStringLiteral("Mail"))};
    LumarelConfig target = dock(QStringLiteral("Target"), ScreenEdge::right);
    makeView(settingsOf({source, target}));
    // The drop is recognised by this id, which has to appear both in the drag record and in the
    // dropped data.
    const QUuid itemID = source.items.first().id;

    // A drop that carries another id than the recorded drag: the record is stale, nothing moves.
    beginInternalItemDrag(m_drag.record, itemID, source.id, {});
    std::unique_ptr<QMimeData> foreign = makeInternalItemDragMimeData({QUuid::createUuid()});
    EXPECT_FALSE(m_view->handleMiniDockRowDrop(foreign.get(), target.id));
    EXPECT_TRUE(stored(QStringLiteral("Target")).items.isEmpty());

    // The refused drop left the record in place, so the drag can still be finished with its own
    // data and no new start.
    std::unique_ptr<QMimeData> ours = makeInternalItemDragMimeData({itemID});
    EXPECT_TRUE(m_view->handleMiniDockRowDrop(ours.get(), target.id));
    ASSERT_EQ(stored(QStringLiteral("Target")).items.size(), 1);
    EXPECT_NE(stored(QStringLiteral("Target")).items.first().id, itemID); // a copy with a fresh id
    // The source keeps its item, so a drop on a row copies and does not move.
    EXPECT_EQ(stored(QStringLiteral("Source")).items.size(), 1);
    // The drop cleared the record: the same data again takes nothing.
    EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
    EXPECT_FALSE(m_view->handleMiniDockRowDrop(ours.get(), target.id));
    EXPECT_EQ(stored(QStringLiteral("Target")).items.size(), 1);
}

TEST_F(SettingsViewTest, RowDropOfFilesAddsThemToTheRowsMiniDock)
{
    LumarelConfig target = dock(QStringLiteral("Target"), ScreenEdge::right);
    makeView(settingsOf({target}));
    QMimeData files;
    // One local folder and one web address. Just one item results, so not every dropped URL turns
    // into one, and the drop still counts as handled.
    files.setUrls({QUrl::fromLocalFile(m_dir.path()), QUrl(QStringLiteral("https://example.org/"))});
    EXPECT_TRUE(m_view->handleMiniDockRowDrop(&files, target.id));
    ASSERT_EQ(stored(QStringLiteral("Target")).items.size(), 1);
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Plain text holds nothing to add, so the drop is refused.
    EXPECT_FALSE(m_view->handleMiniDockRowDrop(&text, target.id));
}

// Choosing another Mini-Dock's hit while a new name is being typed in the editor (a screen reader's press
// leaves the focus there): the name is kept, the other Mini-Dock is selected and its editor built once.
TEST_F(SettingsViewTest, ChoosingAHitWhileANameIsTypedKeepsTheNameAndBuildsOneEditor)
{
    LumarelConfig alpha = dock(QStringLiteral("Alpha"), ScreenEdge::left);
    alpha.items = {item(QStringLiteral("Mail"))};
    LumarelConfig beta = dock(QStringLiteral("Beta"), ScreenEdge::right);
    beta.items = {item(QStringLiteral("Mail"))};
    QLineEdit* nameField = nullptr;
    QStringList built;
    // The editor's name field as the Mini-Dock editor has it: the name is stored when editing ends.
    m_editorFactory
        = [this, &nameField, &built](const DockEditorContext& context, QWidget* parent) -> QWidget* {
        auto* editor = new QWidget(parent);
        auto* field = new QLineEdit(context.dock.name, editor);
        (new QVBoxLayout(editor))->addWidget(field);
        // The id is copied for the connection below, which runs when editing ends, after the
        // factory has returned.
        const QUuid id = context.dock.id;
        // The editor is the context object, so the connection ends together with it.
        QObject::connect(field, &QLineEdit::editingFinished, editor,
            [this, field, id] { m_store->renameMiniDock(id, field->text()); });
        // Points to the field of the editor built last, which is Alpha's until the hit is chosen.
        nameField = field;
        built.append(context.dock.name);
        return editor;
    };
    makeView(settingsOf({alpha, beta}));
    m_view->show();
    m_view->activateWindow();
    // Keyboard focus needs an active window. Without it the field would not get the focus the test
    // depends on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    ASSERT_EQ(m_view->selectedDockID(), alpha.id);
    m_view->setSearchText(QStringLiteral("Mail"));
    MiniDockSearchResultsView* results = m_view->searchResults();
    ASSERT_EQ(results->model().results().size(), 2);
    // Both hits have the title "Mail", so the row is found by its Mini-Dock's id.
    const int rowOfBeta = results->model().results().at(0).dockID == beta.id ? 0 : 1;
    ASSERT_EQ(results->model().results().at(rowOfBeta).dockID, beta.id);
    nameField->setFocus();
    ASSERT_TRUE(waitUntil([&] { return nameField->hasFocus(); }));
    // The typed text is added after "Alpha" and is not stored yet, since the name is written only
    // when editing ends.
    QTest::keyClicks(nameField, QStringLiteral(" Renamed"));
    // Forgets the editor built for Alpha at the start, so the list shows just what the press
    // causes.
    built.clear();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(results->list());
    ASSERT_TRUE(list);
    QAccessibleInterface* row = list->child(rowOfBeta);
    ASSERT_TRUE(row && row->actionInterface());
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    EXPECT_EQ(m_view->selectedDockID(), beta.id);
    // Storing the name changes the settings in the middle of the change of selection. The new name
    // must go to Alpha, and Beta must keep its own.
    EXPECT_EQ(storedNames(), (QStringList {QStringLiteral("Alpha Renamed"), QStringLiteral("Beta")}));
    // One entry means that the store's change did not build an editor for Alpha again, nor a
    // second one for Beta.
    EXPECT_EQ(built, QStringList {QStringLiteral("Beta")});
    ASSERT_TRUE(m_view->dockEditor());
    // The field shows Beta's name, so the text typed for Alpha has not been carried over into the
    // new editor.
    EXPECT_EQ(m_view->dockEditor()->findChild<QLineEdit*>()->text(), QStringLiteral("Beta"));
}

} // namespace
