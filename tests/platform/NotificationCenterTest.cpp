#include "platform/NotificationCenter.h"
#include "support/EventLoop.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace lumarel;

TEST(NotificationCenterTest, ObserversGetOnlyTheirNameWithTheUserInfo)
{
    QObject context;
    QList<QVariantMap> settingsChanged;
    int openWindow = 0;
    NotificationCenter::shared().observe(QStringLiteral("LumarelSettingsDidChangeFromAppleScript"), &context,
        [&](const QVariantMap& info) { settingsChanged.append(info); });
    NotificationCenter::shared().observe(
        QStringLiteral("OpenSettingsWindow"), &context, [&](const QVariantMap&) { ++openWindow; });

    NotificationCenter::shared().post(QStringLiteral("LumarelSettingsDidChangeFromAppleScript"),
        {{QStringLiteral("dockID"), QStringLiteral("A1")}});
    NotificationCenter::shared().post(QStringLiteral("SomethingElse"));
    NotificationCenter::shared().post(QStringLiteral("lumarelsettingsdidchangefromapplescript"));

    // Delivered synchronously, before post returns.
    ASSERT_EQ(settingsChanged.size(), 1);
    EXPECT_EQ(settingsChanged.first().value(QStringLiteral("dockID")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(openWindow, 0);
}

TEST(NotificationCenterTest, ObservingStopsWhenTheContextGoesAwayOrIsDisconnected)
{
    auto context = std::make_unique<QObject>();
    QObject other;
    int byContext = 0;
    int byConnection = 0;
    NotificationCenter::shared().observe(
        QStringLiteral("N"), context.get(), [&](const QVariantMap&) { ++byContext; });
    const auto connection = NotificationCenter::shared().observe(
        QStringLiteral("N"), &other, [&](const QVariantMap&) { ++byConnection; });

    NotificationCenter::shared().post(QStringLiteral("N"));
    context.reset();
    QObject::disconnect(connection);
    NotificationCenter::shared().post(QStringLiteral("N"));

    EXPECT_EQ(byContext, 1);
    EXPECT_EQ(byConnection, 1);
}

TEST(NotificationCenterTest, PostFromAWorkerThreadReachesTheObserverOnItsOwnThread)
{
    QObject context;
    QThread* handledOn = nullptr;
    QVariantMap received;
    NotificationCenter::shared().observe(QStringLiteral("WorkDone"), &context, [&](const QVariantMap& info) {
        handledOn = QThread::currentThread();
        received = info;
    });

    QThread* worker = QThread::create([] {
        NotificationCenter::shared().post(QStringLiteral("WorkDone"), {{QStringLiteral("count"), 3}});
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;

    ASSERT_TRUE(waitUntil([&] { return handledOn != nullptr; }, 10000));
    EXPECT_EQ(handledOn, context.thread());
    EXPECT_EQ(received.value(QStringLiteral("count")).toInt(), 3);
}
