#include "editor/AddShortcutsToDockSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

UserShortcut shortcut(const QString& name, std::optional<QString> folder, int folderOrder, int order)
{
    return {name + QStringLiteral("-id"), name, std::move(folder), folderOrder, order};
}

QStringList names(const QList<UserShortcut>& shortcuts)
{
    QStringList result;
    for (const UserShortcut& s : shortcuts)
        result.append(s.name);
    return result;
}

QPushButton* buttonTitled(QWidget* sheet, const QString& title)
{
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

QString groupsText(const QList<AddShortcutsToDockSheet::Group>& groups)
{
    QStringList parts;
    for (const auto& group : groups)
        parts.append(group.name.value_or(QStringLiteral("-")) + QLatin1Char('[')
            + names(group.shortcuts).join(QLatin1Char(',')) + QLatin1Char(']'));
    return parts.join(QLatin1Char(' '));
}

class AddShortcutsToDockSheetTest : public ::testing::Test
{
protected:
    // Listed out of order on purpose: the sheet sorts by folder order, then shortcut order.
    QList<UserShortcut> m_list = {
        shortcut(QStringLiteral("Q1 Numbers"), QStringLiteral("Sales Reports"), 1, 0),
        shortcut(QStringLiteral("Morning"), std::nullopt, -1, 1),
        shortcut(QStringLiteral("Quarterly Sales"), QStringLiteral("Work"), 0, 1),
        shortcut(QStringLiteral("Timer"), std::nullopt, -1, 0),
        shortcut(QStringLiteral("Standup"), QStringLiteral("Work"), 0, 0),
        shortcut(QStringLiteral("Q2 Numbers"), QStringLiteral("Sales Reports"), 1, 1),
        shortcut(QStringLiteral("Q3 Numbers"), QStringLiteral("Sales Reports"), 1, 2),
    };
    int m_cancels = 0;
    QList<ShortcutImportSelection> m_added;

    std::unique_ptr<AddShortcutsToDockSheet> sheet(QList<UserShortcut> list)
    {
        return std::make_unique<AddShortcutsToDockSheet>(
            std::move(list), [this] { ++m_cancels; },
            [this](const ShortcutImportSelection& selection) { m_added.append(selection); });
    }
};

TEST_F(AddShortcutsToDockSheetTest, GroupsFollowTheSortOrderAndSearchesNarrowThem)
{
    auto picker = sheet(m_list);
    EXPECT_EQ(groupsText(picker->groupedShortcuts()),
        QStringLiteral("-[Timer,Morning] Work[Standup,Quarterly Sales] Sales Reports[Q1 Numbers,Q2 "
                       "Numbers,Q3 Numbers]"));
    picker->setSearchText(QStringLiteral(" \n "));
    EXPECT_EQ(picker->filteredShortcuts().size(), 7);
    // A name match, and every shortcut of a folder whose name matches.
    picker->setSearchText(QStringLiteral("SALES"));
    EXPECT_EQ(groupsText(picker->groupedShortcuts()),
        QStringLiteral("Work[Quarterly Sales] Sales Reports[Q1 Numbers,Q2 Numbers,Q3 Numbers]"));
    picker->setSearchText(QStringLiteral("No Folder"));
    EXPECT_TRUE(picker->groupedShortcuts().isEmpty());
    EXPECT_FALSE(picker->canAdd());
    EXPECT_EQ(picker->selectionCountText(), QStringLiteral("0 selected"));

    // The tree shows one header per group with its count, "No Folder" for shortcuts outside folders.
    picker->setSearchText(QString());
    QTreeWidget* tree = picker->list();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("No Folder"));
    EXPECT_EQ(tree->topLevelItem(2)->text(1), QStringLiteral("0/3"));
    EXPECT_EQ(tree->topLevelItem(2)->child(1)->text(0), QStringLiteral("Q2 Numbers"));
}

TEST_F(AddShortcutsToDockSheetTest, FolderTogglesActOnTheShownShortcutsOnly)
{
    auto picker = sheet(m_list);
    picker->setSearchText(QStringLiteral("Q1"));
    picker->setSelected(QStringLiteral("Q3 Numbers-id"), true); // hidden by the search, later
    picker->setSearchText(QStringLiteral("Numbers"));
    picker->setSearchText(QStringLiteral("Q1 N"));
    auto group = picker->groupedShortcuts().constFirst();
    EXPECT_EQ(picker->selectedCount(group), 0);
    picker->toggleFolderSelection(group);
    EXPECT_EQ(picker->selectedCount(group), 1);
    picker->toggleFolderSelection(group);
    EXPECT_EQ(picker->selectedCount(group), 0);
    EXPECT_TRUE(picker->selectedShortcutIDs().contains(QStringLiteral("Q3 Numbers-id")));

    // Partly selected: the first click selects all shown.
    picker->setSearchText(QStringLiteral("Numbers"));
    group = picker->groupedShortcuts().constFirst();
    EXPECT_EQ(picker->selectedCount(group), 1);
    picker->toggleFolderSelection(group);
    EXPECT_EQ(picker->selectedCount(group), 3);
}

TEST_F(AddShortcutsToDockSheetTest, SelectAllClearAndAddWorkAcrossSearches)
{
    auto picker = sheet(m_list);
    picker->setSelected(QStringLiteral("Timer-id"), true);
    picker->setSearchText(QStringLiteral("work"));
    picker->selectAllShown();
    EXPECT_EQ(picker->selectionCountText(), QStringLiteral("3 selected"));
    picker->setPreservesFolders(true);
    picker->addSelected();
    ASSERT_EQ(m_added.size(), 1);
    // Sort order, hidden selections included.
    EXPECT_EQ(names(m_added[0].shortcuts),
        (QStringList {
            QStringLiteral("Timer"), QStringLiteral("Standup"), QStringLiteral("Quarterly Sales")}));
    EXPECT_TRUE(m_added[0].preservesFolders);

    picker->clearSelection();
    EXPECT_TRUE(picker->selectedShortcutIDs().isEmpty());
    EXPECT_FALSE(picker->canAdd());

    // A new listing that no longer holds a selected shortcut: still counted, added as nothing.
    picker->setSelected(QStringLiteral("Timer-id"), true);
    picker->setShortcuts({shortcut(QStringLiteral("Other"), std::nullopt, -1, 0)});
    EXPECT_TRUE(picker->canAdd());
    picker->addSelected();
    EXPECT_TRUE(m_added[1].shortcuts.isEmpty());
}

TEST_F(AddShortcutsToDockSheetTest, ClickingRowsAndButtons)
{
    auto picker = sheet(m_list);
    picker->show();
    QTreeWidget* tree = picker->list();
    QTreeWidgetItem* timer = tree->topLevelItem(0)->child(0);
    timer->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree->topLevelItem(0)->text(1) == QLatin1String("1/2"); }, 60000));
    EXPECT_TRUE(picker->selectedShortcutIDs().contains(QStringLiteral("Timer-id")));

    QPushButton* add = buttonTitled(picker.get(), QStringLiteral("Add Selected"));
    QPushButton* cancel = buttonTitled(picker.get(), QStringLiteral("Cancel"));
    ASSERT_TRUE(add && cancel);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(m_added.size(), 1);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(m_cancels, 1);
    // The sheet never closes itself.
    EXPECT_TRUE(picker->isVisible());
}

// "Add Selected" is the default button: Return presses it wherever the focus is, also on a button just
// clicked.
TEST_F(AddShortcutsToDockSheetTest, ReturnAddsAfterAnotherButtonWasClicked)
{
    auto picker = sheet(m_list);
    picker->show();
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    QPushButton* selectAll = buttonTitled(picker.get(), QStringLiteral("Select All Shown"));
    QPushButton* clear = buttonTitled(picker.get(), QStringLiteral("Clear Selection"));
    QPushButton* add = buttonTitled(picker.get(), QStringLiteral("Add Selected"));
    ASSERT_TRUE(selectAll && clear && add);
    QTest::mouseClick(selectAll, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), selectAll);
    QTest::keyClick(selectAll, Qt::Key_Return);
    ASSERT_EQ(m_added.size(), 1);
    EXPECT_EQ(m_added[0].shortcuts.size(), m_list.size());

    QTest::mouseClick(clear, Qt::LeftButton);
    picker->list()->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 60000));
    ASSERT_EQ(QApplication::focusWidget(), clear);
    QTest::keyClick(clear, Qt::Key_Return);
    ASSERT_EQ(m_added.size(), 2);
    EXPECT_EQ(names(m_added[1].shortcuts), QStringList {QStringLiteral("Timer")});
}

} // namespace
