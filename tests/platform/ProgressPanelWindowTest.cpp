#include "platform/ProgressPanelWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

QWidget* shownPanel(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == title)
            return widget;
    return nullptr;
}

TEST(ProgressPanelWindowTest, ShowsItsContentAndEscapeCancels)
{
    const auto window = ProgressPanelWindow::create(
        QStringLiteral("Script Progress"), QStringLiteral("AppleScript progress"));
    int cancels = 0;
    window->setContent(
        {QStringLiteral("Copying"), 0.25, QStringLiteral("1 of 4")}, [&cancels] { ++cancels; });
    window->orderFront();
    QWidget* panel = shownPanel(QStringLiteral("Script Progress"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(panel->size(), QSize(ProgressPanelWindow::width, ProgressPanelWindow::height));

    // The content is one group named for a screen reader.
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_EQ(texts, (QStringList {QStringLiteral("Copying"), QStringLiteral("1 of 4")}));
    const QProgressBar* bar = panel->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(double(bar->value()) / bar->maximum(), 0.25);
    QPushButton* cancel = panel->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(cancel->parentWidget()->accessibleName(), QStringLiteral("AppleScript progress"));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(cancel->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("AppleScript progress"));

    cancel->click();
    EXPECT_EQ(cancels, 1);
    // Escape while the user works in the panel.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);

    // The window manager's close is Cancel as well; the panel stays until its owner hides it.
    EXPECT_FALSE(panel->close());
    EXPECT_EQ(cancels, 3);
    EXPECT_TRUE(window->isShown());

    // A moving bar for unknown progress.
    window->setContent({QString(), std::nullopt, QStringLiteral("Working\u2026")}, {});
    EXPECT_EQ(bar->maximum(), 0);

    window->orderOut();
    EXPECT_FALSE(window->isShown());
}

TEST(ProgressPanelWindowTest, AChildWindowKeepsAboveItsHost)
{
    const auto window
        = ProgressPanelWindow::create(QStringLiteral("Child Progress"), QStringLiteral("progress"));
    QWidget host;
    host.winId();
    window->setParentWindow(host.windowHandle());
    QWidget* panel = shownPanel(QStringLiteral("Child Progress"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->windowHandle(), nullptr);
    EXPECT_EQ(panel->windowHandle()->transientParent(), host.windowHandle());
    EXPECT_EQ(window->parentWindow(), host.windowHandle());

    window->setParentWindow(nullptr);
    EXPECT_EQ(panel->windowHandle()->transientParent(), nullptr);

    window->setFloating(true);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->setFloating(false);
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The program's own panel carries its icon in a row under the content, in a taller window.
TEST(ProgressPanelWindowTest, TheProgramsPanelShowsItsIconUnderTheContent)
{
    const auto window = ProgressPanelWindow::create(QStringLiteral("Backup — Progress…"),
        QStringLiteral("AppleScript progress"), ProgressPanelWindow::Footer::programIcon);
    window->setWindowTitle(QStringLiteral("Sync — Progress…"));
    window->setContent({QStringLiteral("Copying"), 0.5, QStringLiteral("2 of 4")}, {});
    window->orderFront();
    QWidget* panel = window->widget();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Sync — Progress…"));
    EXPECT_EQ(panel->size(), QSize(ProgressPanelWindow::width, ProgressPanelWindow::heightWithIcon));
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    const auto icon = std::find_if(labels.begin(), labels.end(),
        [](const QLabel* label) { return label->accessibleName() == QStringLiteral("Lumarel"); });
    ASSERT_NE(icon, labels.end());
    EXPECT_GT((*icon)->y(), panel->findChild<QPushButton*>()->y());
    window->orderOut();
}

} // namespace
} // namespace lumarel
