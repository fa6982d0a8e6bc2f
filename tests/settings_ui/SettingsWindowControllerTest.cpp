/*
 * Drives the settings window through its controller and checks the size rules, the status column
 * and what survives a close. Each test takes a new controller from makeController(), then reads
 * results back from the window and the view it exposes. No window exists until showWindow() is
 * called, so tests that inspect one call that first.
 */
#include "settings_ui/SettingsWindowController.h"
#include "settings_ui/SettingsViewFixture.h"

#include <QPushButton>

using namespace lumarel;

namespace {

class SettingsWindowControllerTest : public SettingsViewFixture
{
protected:
    // The store gets its one left-edge dock first, and the controller is built afterwards from
    // viewServices().
    std::unique_ptr<SettingsWindowController> makeController()
    {
        m_store = storeWith(settingsOf({dock(QStringLiteral("One"), ScreenEdge::left)}));
        return std::make_unique<SettingsWindowController>(viewServices());
    }
};

TEST_F(SettingsWindowControllerTest, WindowOpensAtTheNarrowWidthAndOnlyItsHeightChanges)
{
    auto controller = makeController();
    EXPECT_EQ(controller->window(), nullptr);
    controller->showWindow();
    QWidget* window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumarel Settings"));
    EXPECT_EQ(window->size(), QSize(1041, 657));
    EXPECT_EQ(window->minimumSize(), QSize(1041, 520));
    EXPECT_EQ(window->maximumWidth(), 1041);

    // The width is cut to the 1041 maximum, while 800 lies above the 520 minimum and is kept.
    window->resize(1300, 800);
    EXPECT_EQ(window->size(), QSize(1041, 800));
    // Showing a window that is already open puts the height back from 800 to 657.
    controller->showWindow();
    EXPECT_EQ(window->height(), 657);
}

TEST_F(SettingsWindowControllerTest, StatusToggleWidensTheWindowAndShowsTheColumn)
{
    auto controller = makeController();
    controller->showWindow();
    QWidget* window = controller->window();
    // 700 differs from the opening height, so the checks below prove that the toggle adds 381 to
    // the width and leaves the height alone.
    window->resize(1041, 700);
    controller->view()->statusColumnToggleButton()->click();
    EXPECT_TRUE(controller->isShowingStatusColumn());
    EXPECT_TRUE(controller->view()->showDiagnosticsColumn());
    EXPECT_EQ(window->size(), QSize(1422, 700));
    EXPECT_EQ(window->minimumSize(), QSize(1422, 520));
    EXPECT_EQ(controller->view()->statusColumnToggleButton()->text(), QStringLiteral("Hide Lumarel Status"));
    controller->view()->statusColumnToggleButton()->click();
    EXPECT_EQ(window->size(), QSize(1041, 700));
}

TEST_F(SettingsWindowControllerTest, ClosingHidesKeepsTheViewAndWritesABackup)
{
    auto controller = makeController();
    controller->showWindow();
    SettingsView* view = controller->view();
    view->setSearchText(QStringLiteral("kept"));
    controller->window()->close();
    EXPECT_FALSE(controller->window()->isVisible());
    controller->showWindow();
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(view->searchText(), QStringLiteral("kept"));
    EXPECT_TRUE(QDir(backupsFolder()).entryList({QStringLiteral("*.lumarel")}, QDir::Files).size() >= 1);
}

TEST_F(SettingsWindowControllerTest, WidthChosenBeforeTheWindowExistsIsUsedWhenItIsBuilt)
{
    auto controller = makeController();
    // The controller has to remember this choice by itself; if it were lost, the window would open
    // 1041 wide.
    controller->setStatusColumnVisible(true);
    controller->showWindow();
    EXPECT_EQ(controller->window()->width(), 1422);
}

} // namespace
