#include "platform/ProgramActivation.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QWidget* shown(QWidget* window)
{
    window->show();
    EXPECT_TRUE(waitUntil([&] { return window->isVisible() && window->windowHandle(); }));
    return window;
}

bool becomesActive(QWidget* window)
{
    return waitUntil([&] { return QApplication::activeWindow() == window; });
}

} // namespace

TEST(ProgramActivationTest, AQuestionEndsInFrontWithTheFocus)
{
    QWidget window;
    QDialog question;
    question.setModal(true);
    shown(&window);
    shown(&question);
    window.activateWindow();
    ASSERT_TRUE(becomesActive(&window));

    activateProgram();
    EXPECT_TRUE(becomesActive(&question));
}

TEST(ProgramActivationTest, PanelsAndToolWindowsAreLeftAsTheyAre)
{
    QWidget window;
    QWidget tool(nullptr, Qt::Tool);
    shown(&window);
    shown(&tool);
    window.activateWindow();
    ASSERT_TRUE(becomesActive(&window));

    // Without a question no window is given the focus, least of all the tool window.
    activateProgram();
    drainEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

} // namespace lumarel
