#include "DockEditorViewFixture.h"
#include "EditorFixture.h"

#include "editor/DockEditorAddItemsRow.h"
#include "editor/DockEditorCommandWiring.h"
#include "support/FakeWorkspace.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace lumarel;

namespace {

class DockEditorCommandWiringTest : public DockEditorViewFixture
{
protected:
    FakeFileDialogs m_dialogs;
    FakeWorkspace m_workspace;
};

TEST_F(DockEditorCommandWiringTest, TheEditorGetsTheAddRowAndTheRowMenu)
{
    DockItem first = makeItem(QStringLiteral("First"), DockItemKind::url, QStringLiteral("https://a.org/"));
    DockItem second = makeItem(QStringLiteral("Second"), DockItemKind::url, QStringLiteral("https://b.org/"));
    const LumarelConfig work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {first, second});
    makeStoreWith(settingsWith({work}));
    DockEditorView& view = makeEditor(work.id);
    DockEditorCommandServices services;
    services.fileDialogs = &m_dialogs;
    services.workspace = &m_workspace;
    services.shellScriptEditor.alerts = &m_alerts;
    services.shellScriptEditor.userDefaults = &m_defaults;
    services.shellScriptEditor.clock = &m_clock;
    DockEditorCommandWiring* wiring = DockEditorCommandWiring::install(view, services);
    ASSERT_TRUE(wiring);

    const QList<DockEditorAddItemsRow*> rows = view.findChildren<DockEditorAddItemsRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows[0]->isVisibleTo(&view); }, 2000));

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
    remove->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedTitles(work.id) == QStringList {QStringLiteral("Second")}; }, 2000));

    // An add from the row lands at the end and the editor's copy follows.
    wiring->addCommands().addFinderIconItem();
    EXPECT_EQ(storedTitles(work.id), (QStringList {QStringLiteral("Second"), QStringLiteral("Finder")}));
    EXPECT_TRUE(view.scrollToBottomAfterNextItemAdd() || view.editableDock().items.size() == 2);
}

} // namespace
