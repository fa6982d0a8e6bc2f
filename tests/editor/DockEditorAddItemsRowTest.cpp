/*
 * Builds the row of add buttons over real DockEditorAddCommands whose services are stubs, then
 * drives its menus in two ways: by triggering QActions directly and by pressing through Qt's
 * accessibility interfaces. Either way the chosen entry goes through the commands to a stub, and
 * the outcome shows up in the fixture's items or its recorded alerts. Entries run on a later turn
 * of the event loop, so the outcome is waited for instead of read straight after the press.
 */
#include "EditorFixture.h"

#include "editor/DockEditorAddCommands.h"
#include "editor/DockEditorAddItemsRow.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace lumarel;

namespace {

class DockEditorAddItemsRowTest : public EditorFixture
{ };

// Flattens a menu into text so that one list comparison covers labels, order and separators. A
// separator becomes a dash, which keeps its position: the URL menu gives "Add URL…", "—" and then
// the two browser entries.
QStringList entryTitles(QToolButton* button)
{
    QStringList titles;
    for (QAction* action : DockEditorAddItemsRow::menuOf(button)->actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

TEST_F(DockEditorAddItemsRowTest, MenusHoldEveryEntryInOrderAndRunThem)
{
    DockEditorAddCommands::Services services;
    services.startNewAppleScript = services.startNewShellScript = services.startNewSearch = [] {};
    // Hands back an empty first field and an error text, so an entry that asks for an applet takes
    // its failure path without compiling anything.
    services.createApplet = [](QString, QString) -> QCoro::Task<DockEditorAddCommands::AppletBuild> {
        co_return DockEditorAddCommands::AppletBuild {{}, QStringLiteral("not in this test")};
    };
    services.promptURL = [](QWidget*, auto answered) {
        answered(DockEditorAddCommands::NamedLink {QStringLiteral("Docs"), QStringLiteral("https://x.org/")});
    };
    DockEditorAddCommands commands(context(), services);
    DockEditorAddItemsRow row(commands);

    EXPECT_EQ(row.finderItemsButton()->text(), QStringLiteral("Add Finder Items"));
    EXPECT_EQ(row.finderItemsButton()->accessibleName(), QStringLiteral("Add Finder Items"));
    EXPECT_EQ(entryTitles(row.finderItemsButton()),
        (QStringList {QStringLiteral("Add Application…"), QStringLiteral("Add File…"),
            QStringLiteral("Add Audio or Video…"), QStringLiteral("Add Apple Music Link…"),
            QStringLiteral("Add Folder…"), QStringLiteral("Add Folder as BBEdit Project…"),
            QStringLiteral("Add Folder as Lumarel Auto Folder…"), QStringLiteral("—"),
            QStringLiteral("Add Items Selected in Finder…"), QStringLiteral("Add Multiple Items…"),
            QStringLiteral("—"), QStringLiteral("Add Finder Icon")}));
    EXPECT_EQ(entryTitles(row.urlButton()),
        (QStringList {QStringLiteral("Add URL…"), QStringLiteral("—"),
            QStringLiteral("Add Current Safari Tabs"), QStringLiteral("Add Current Google Chrome Tabs")}));
    EXPECT_EQ(entryTitles(row.automationButton()),
        (QStringList {QStringLiteral("Add AppleScript…"), QStringLiteral("Add Shell Script…"),
            QStringLiteral("Add Lumarel Search…"), QStringLiteral("Add Shortcut…"),
            QStringLiteral("Add Automator Workflow…")}));
    EXPECT_EQ(row.helpButton()->accessibleName(), QStringLiteral("Help for Add Items"));

    // An entry runs after its menu has closed.
    DockEditorAddItemsRow::menuOf(row.urlButton())->actions().first()->trigger();
    // The stub prompt answers at once, so a count still at 1, the item the fixture starts with,
    // shows that trigger() only queued the entry. Once it has run the count is 2.
    EXPECT_EQ(items().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().size() == 2; }, 60000));
    EXPECT_EQ(items().constLast().title, QStringLiteral("Docs"));

    // The separator is an action too and takes index 1, so index 3 is the Chrome entry.
    // createApplet fails here, and the alert speaks of the importer instead of passing on the
    // stub's own text.
    DockEditorAddItemsRow::menuOf(row.urlButton())->actions().at(3)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_alerts.alerts().isEmpty(); }, 60000));
    EXPECT_EQ(m_alerts.alerts().constLast().informativeText,
        QStringLiteral("Lumarel could not prepare the Google Chrome tab importer."));
}

TEST_F(DockEditorAddItemsRowTest, AScreenReaderOpensEachMenuAndRunsAnEntry)
{
    DockEditorAddCommands::Services services;
    services.startNewAppleScript = services.startNewShellScript = services.startNewSearch = [] {};
    services.createApplet = [](QString, QString) -> QCoro::Task<DockEditorAddCommands::AppletBuild> {
        co_return DockEditorAddCommands::AppletBuild {{}, QStringLiteral("not in this test")};
    };
    services.promptURL = [](QWidget*, auto answered) {
        answered(DockEditorAddCommands::NamedLink {QStringLiteral("Docs"), QStringLiteral("https://x.org/")});
    };
    DockEditorAddCommands commands(context(), services);
    DockEditorAddItemsRow row(commands);
    row.show();
    const QString press = QAccessibleActionInterface::pressAction();
    // The URL button comes last because its menu is left open for the entry press that follows the
    // loop.
    for (QToolButton* button : {row.finderItemsButton(), row.automationButton(), row.urlButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(press));
        accessible->actionInterface()->doAction(press);
        QMenu* menu = DockEditorAddItemsRow::menuOf(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 60000));
        if (button != row.urlButton())
            menu->close();
    }

    // "Add URL…" pressed through the open menu's entry closes the menu and adds the link.
    QMenu* menu = DockEditorAddItemsRow::menuOf(row.urlButton());
    // child(0) of the menu's interface is its first action, the same entry the other test reaches
    // with actions().first().
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(menu)->child(0);
    ASSERT_TRUE(entry && entry->actionInterface());
    EXPECT_EQ(entry->text(QAccessible::Name), QStringLiteral("Add URL…"));
    entry->actionInterface()->doAction(press);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().size() == 2; }, 60000));
    EXPECT_EQ(items().constLast().title, QStringLiteral("Docs"));
}

} // namespace
