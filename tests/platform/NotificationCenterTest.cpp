#include "platform/NotificationCenter.h"
#include "support/EventLoop.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace lumarel;

TEST(NotificationCenterTest, ObserversGetOnlyTheirNameWithTheUserInfo)
{
    NotificationCenter center;
    QObject context;
    QList<QVariantMap> settingsChanged;
    int openWindow = 0;
    center.observe(QStringLiteral("LumarelSettingsDidChangeFromAppleScript"), &context,
        [&](const QVariantMap& info) { settingsChanged.append(info); });
    center.observe(QStringLiteral("OpenSettingsWindow"), &context, [&](const QVariantMap&) { ++openWindow; });

    center.post(QStringLiteral("LumarelSettingsDidChangeFromAppleScript"),
        {{QStringLiteral("dockID"), QStringLiteral("A1")}});
    center.post(QStringLiteral("SomethingElse"));
    center.post(QStringLiteral("lumarelsettingsdidchangefromapplescript"));

    // Delivered synchronously, before post returns.
    ASSERT_EQ(settingsChanged.size(), 1);
    EXPECT_EQ(settingsChanged.first().value(QStringLiteral("dockID")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(openWindow, 0);
}

TEST(NotificationCenterTest, ObservingStopsWhenTheContextGoesAwayOrIsDisconnected)
{
    NotificationCenter center;
    auto context = std::make_unique<QObject>();
    QObject other;
    int byContext = 0;
    int byConnection = 0;
    center.observe(QStringLiteral("N"), context.get(), [&](const QVariantMap&) { ++byContext; });
    const auto connection
        = center.observe(QStringLiteral("N"), &other, [&](const QVariantMap&) { ++byConnection; });

    center.post(QStringLiteral("N"));
    context.reset();
    QObject::disconnect(connection);
    center.post(QStringLiteral("N"));

    EXPECT_EQ(byContext, 1);
    EXPECT_EQ(byConnection, 1);
}

TEST(NotificationCenterTest, PostFromAWorkerThreadReachesTheObserverOnItsOwnThread)
{
    NotificationCenter center;
    QObject context;
    QThread* handledOn = nullptr;
    QVariantMap received;
    center.observe(QStringLiteral("WorkDone"), &context, [&](const QVariantMap& info) {
        handledOn = QThread::currentThread();
        received = info;
    });

    QThread* worker = QThread::create([&center] {
        center.post(QStringLiteral("WorkDone"), {{QStringLiteral("count"), 3}});
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;

    ASSERT_TRUE(waitUntil([&] { return handledOn != nullptr; }, 10000));
    EXPECT_EQ(handledOn, context.thread());
    EXPECT_EQ(received.value(QStringLiteral("count")).toInt(), 3);
}
