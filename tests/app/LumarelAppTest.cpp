#include "app/LumarelApp.h"

#include "app/AppFakes.h"
#include "store/StoreFixture.h"
#include "support/EventLoop.h"
#include "support/FakeInstanceBus.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Kind = LumarelApp::LaunchRequest::Kind;

TEST(LumarelAppArgumentsTest, WhatAStartCarries)
{
    QTemporaryDir dir;
    const QString cwd = dir.path();
    QFile existing(dir.filePath(QStringLiteral("odd:name.lumarel")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    const struct
    {
        QStringList arguments;
        LumarelApp::LaunchRequest request;
    } cases[] = {
        {{}, {Kind::plain, {}}},
        {{QStringLiteral("lumarel://show-mini-docks")},
            {Kind::url, QStringLiteral("lumarel://show-mini-docks")}},
        {{QStringLiteral("LUMAREL://toggle-mini-dock?id=1")},
            {Kind::url, QStringLiteral("LUMAREL://toggle-mini-dock?id=1")}},
        {{QStringLiteral("file:///home/me/My%20Docks.lumarel")},
            {Kind::file, QStringLiteral("/home/me/My Docks.lumarel")}},
        {{QStringLiteral("Exports/../a.lumarel")}, {Kind::file, cwd + QStringLiteral("/a.lumarel")}},
        {{QStringLiteral("/abs/b.lumarel")}, {Kind::file, QStringLiteral("/abs/b.lumarel")}},
        {{QStringLiteral("odd:name.lumarel")}, {Kind::file, cwd + QStringLiteral("/odd:name.lumarel")}},
        {{QStringLiteral("--verbose")}, {Kind::plain, {}}},
        {{QStringLiteral("https://example.org/")}, {Kind::plain, {}}},
        {{QStringLiteral("--x"), QStringLiteral("lumarel://show-settings")},
            {Kind::url, QStringLiteral("lumarel://show-settings")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumarelApp::classifyArguments(c.arguments, cwd), c.request)
            << c.arguments.join(' ').toStdString();
}

class LumarelAppStartTest : public StoreFixture
{
protected:
    LumarelApp::Services services()
    {
        LumarelApp::Services services;
        services.makeInstanceBus = [this] {
            auto bus = std::make_unique<FakeInstanceBus>(&m_log);
            m_bus = bus.get();
            m_configureBus(*bus);
            return bus;
        };
        services.makeSettingsStore = [this] {
            m_log.append(QStringLiteral("makeSettingsStore"));
            return makeStore();
        };
        services.installDesktopIntegration
            = [this] { m_log.append(QStringLiteral("installDesktopIntegration")); };
        services.makeEnvironment = [this](InstanceBus* bus) {
            AppDelegate::Environment environment;
            environment.instanceBus = bus;
            environment.handleURL
                = [this](const QString& url) { m_log.append(QStringLiteral("url ") + url); };
            environment.alerts = nullptr;
            return environment;
        };
        return services;
    }

    QStringList m_log;
    FakeInstanceBus* m_bus = nullptr;
    std::function<void(FakeInstanceBus&)> m_configureBus = [](FakeInstanceBus&) {};
};

TEST_F(LumarelAppStartTest, PlainStartLoadsOnlyAfterTheRunningCopyHasGone)
{
    // The running copy's quit writes a change it had not saved yet.
    m_configureBus = [this](FakeInstanceBus& bus) {
        bus.otherRunning = true;
        bus.onOtherQuit = [this] {
            AppSettings saved = settingsOf({dock(QStringLiteral("Saved at quit"), ScreenEdge::right, true)});
            writeSettingsFile(saved);
        };
    };
    LumarelApp app(services());
    EXPECT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
    EXPECT_EQ(m_log,
        (QStringList {QStringLiteral("terminateOtherInstance %1").arg(LumarelApp::otherInstanceQuitTimeoutMs),
            QStringLiteral("registerInstance"), QStringLiteral("installDesktopIntegration"),
            QStringLiteral("makeSettingsStore")}));
    ASSERT_NE(app.settingsStore(), nullptr);
    EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, QStringLiteral("Saved at quit"));
    EXPECT_EQ(SettingsStore::shared(), app.settingsStore());

    // The launch sequence runs on the first turn of the event loop.
    EXPECT_EQ(AppDelegate::current(), nullptr);
    drainEvents();
    EXPECT_EQ(AppDelegate::current(), app.delegate());
}

TEST_F(LumarelAppStartTest, RequestsGoToTheRunningCopy)
{
    const struct
    {
        QString argument;
        bool answers;
        int exitCode;
        QString call;
    } cases[] = {
        {QStringLiteral("lumarel://show-mini-docks"), true, 0,
            QStringLiteral("forwardURL lumarel://show-mini-docks")},
        {QStringLiteral("/tmp/x.lumarel"), true, 0, QStringLiteral("forwardFile /tmp/x.lumarel")},
        {QStringLiteral("lumarel://hide-mini-docks"), false, 1,
            QStringLiteral("forwardURL lumarel://hide-mini-docks")},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_configureBus = [&c](FakeInstanceBus& bus) {
            bus.otherRunning = true;
            bus.otherAnswers = c.answers;
        };
        LumarelApp app(services());
        EXPECT_EQ(app.start({QStringLiteral("lumarel"), c.argument}), c.exitCode) << c.argument.toStdString();
        EXPECT_EQ(m_log, QStringList {c.call});
        EXPECT_EQ(app.settingsStore(), nullptr);
        EXPECT_FALSE(m_bus->isRegistered());
    }
}

TEST_F(LumarelAppStartTest, AURLWithNoCopyRunningStartsOneThatHandlesIt)
{
    LumarelApp app(services());
    EXPECT_EQ(
        app.start({QStringLiteral("lumarel"), QStringLiteral("lumarel://show-settings")}), std::nullopt);
    drainEvents();
    EXPECT_TRUE(m_bus->isRegistered());
    EXPECT_EQ(m_log.last(), QStringLiteral("url lumarel://show-settings"));
}

TEST_F(LumarelAppStartTest, QuitReleasesTheNameAfterTheQuitBackup)
{
    LumarelApp app(services());
    ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
    drainEvents();
    app.delegate()->applicationWillTerminate();
    EXPECT_FALSE(m_bus->isRegistered());
    EXPECT_EQ(backupNames().size(), 1);
}

} // namespace

} // namespace lumarel
