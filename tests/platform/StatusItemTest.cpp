#include "platform/StatusItem.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QMenu* trayMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget);
            menu && menu->accessibleName() == QLatin1String("Lumarel"))
            return menu;
    return nullptr;
}

} // namespace

// The controller puts the entries back in their stored order when the menu closes: the entry chosen must
// be reported before that, as it was shown, though the menu itself hides before it triggers the entry.
TEST(StatusItemTest, TheEntryChosenIsReportedBeforeTheMenuCloses)
{
    const std::unique_ptr<StatusItem> item = StatusItem::createSystemStatusItem();
    item->setMenu(
        {{false, QStringLiteral("First"), {}, false}, {false, QStringLiteral("Second"), {}, false}});
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    QStringList events;
    QObject::connect(item.get(), &StatusItem::menuWillOpen, [&] { events.append(QStringLiteral("open")); });
    QObject::connect(item.get(), &StatusItem::menuDidClose, [&] { events.append(QStringLiteral("close")); });
    QObject::connect(item.get(), &StatusItem::entryTriggered,
        [&](int index) { events.append(QStringLiteral("entry %1").arg(index)); });

    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* second = menu->actions().at(1);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(second).center());
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("close")); }));
    EXPECT_EQ(
        events, (QStringList {QStringLiteral("open"), QStringLiteral("entry 1"), QStringLiteral("close")}));

    // Closed without a choice: the close alone.
    events.clear();
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    menu->hide();
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("close")); }));
    EXPECT_EQ(events, (QStringList {QStringLiteral("open"), QStringLiteral("close")}));
}

} // namespace lumarel
