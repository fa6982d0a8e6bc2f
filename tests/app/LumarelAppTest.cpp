#include "app/LumarelApp.h"

#include "app/AppFakes.h"
#include "store/StoreFixture.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeInstanceBus.h"
#include "support/LogCapture.h"
#include "support/MediaTestSupport.h"

#include "media/MediaExportService.h"
#include "search/ui/SearchServices.h"
#include "shell/ShellScripts.h"
#include "store/StartAttempts.h"
#include "support/FakeWorkspace.h"

#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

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
        {{QStringLiteral("--"), QStringLiteral("-dash.lumarel")},
            {Kind::file, cwd + QStringLiteral("/-dash.lumarel")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumarelApp::parseCommandLine(QStringList {QStringLiteral("lumarel")} + c.arguments, cwd),
            c.request)
            << c.arguments.join(' ').toStdString();
}

TEST(LumarelAppArgumentsTest, OptionsArePrintedOrRefused)
{
    const struct
    {
        QStringList arguments;
        Kind kind;
        QString contains;
    } cases[] = {
        {{QStringLiteral("--help")}, Kind::help, QStringLiteral("url-or-file")},
        {{QStringLiteral("-h")}, Kind::help, QStringLiteral("--version")},
        {{QStringLiteral("--version")}, Kind::version, QCoreApplication::applicationVersion()},
        {{QStringLiteral("-v"), QStringLiteral("lumarel://show-settings")}, Kind::version, {}},
        {{QStringLiteral("--verbose")}, Kind::invalid, QStringLiteral("verbose")},
        {{QStringLiteral("--x"), QStringLiteral("lumarel://show-settings")}, Kind::invalid,
            QStringLiteral("x")},
        // A URL that is not ours used to start the program as a plain start, replacing the running copy.
        {{QStringLiteral("https://example.org/")}, Kind::refused, QStringLiteral("https://example.org/")},
        {{QStringLiteral("mailto:someone@example.org")}, Kind::refused, QStringLiteral("mailto:")},
    };
    for (const auto& c : cases) {
        const LumarelApp::LaunchRequest request = LumarelApp::parseCommandLine(
            QStringList {QStringLiteral("lumarel")} + c.arguments, QDir::tempPath());
        EXPECT_EQ(request.kind, c.kind) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(request.value.contains(c.contains)) << request.value.toStdString();
    }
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
            AppDelegate::Environment environment = m_environment.make(bus, m_alerts);
            environment.handleURL
                = [this](const QString& url) { m_log.append(QStringLiteral("url ") + url); };
            return environment;
        };
        services.shellRunner = [this] { return &m_shell.launcherRunner(); };
        services.searchRunner = [this] { return &m_search; };
        services.editorSheets.shellScriptEditor.runner = &m_shell.runner();
        services.editorSheets.shellScriptEditor.windows = &m_shell.windows();
        services.editorSheets.searchRunner = &m_search.runner();
        services.editorSheets.searchResultWindows = &m_search.resultWindows();
        return services;
    }

    QStringList m_log;
    FakeAlertPresenter m_alerts;
    InertAppEnvironment m_environment {m_defaults};
    FakeWorkspace m_workspace;
    ShellScripts m_shell {ShellScriptRunnerServices {&m_workspace, {}, {}, ShellOutputBuffer::defaultLimit}};
    SearchServices m_search {m_workspace};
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
            QStringLiteral("registerInstance"), QStringLiteral("makeSettingsStore")}));
    ASSERT_NE(app.settingsStore(), nullptr);
    EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, QStringLiteral("Saved at quit"));

    // The launch sequence runs on the first turn of the event loop; the desktop's files are written after
    // it, once the tray icon is up.
    EXPECT_EQ(AppDelegate::current(), nullptr);
    drainEvents();
    EXPECT_EQ(AppDelegate::current(), app.delegate());
    EXPECT_EQ(m_log.mid(3), QStringList {QStringLiteral("installDesktopIntegration")});
}

// A termination signal while the start waits for the running copy to go: this copy ends then, before it
// takes the lock or reads the settings, and says nothing of the running copy's quit.
TEST_F(LumarelAppStartTest, AQuitWhileWaitingForTheRunningCopyEndsTheStart)
{
    LumarelApp* starting = nullptr;
    m_configureBus = [&starting](FakeInstanceBus& bus) {
        bus.otherRunning = true;
        bus.onOtherQuit = [&starting] { starting->quitProgram(); };
    };
    LogCapture log;
    LumarelApp app(services());
    starting = &app;
    EXPECT_EQ(app.start({QStringLiteral("lumarel")}), std::optional<int>(0));
    EXPECT_EQ(m_log,
        QStringList {
            QStringLiteral("terminateOtherInstance %1").arg(LumarelApp::otherInstanceQuitTimeoutMs)});
    EXPECT_EQ(app.settingsStore(), nullptr);
    EXPECT_EQ(app.delegate(), nullptr);
    EXPECT_FALSE(log.contains(QStringLiteral("did not quit in time")));
}

// `lumarel --version` used to make the running copy quit and start a new one.
TEST_F(LumarelAppStartTest, HelpVersionAndWrongOptionsEndWithoutTouchingTheRunningCopy)
{
    m_configureBus = [](FakeInstanceBus& bus) { bus.otherRunning = true; };
    const struct
    {
        QString option;
        int exitCode;
    } cases[] = {
        {QStringLiteral("--version"), 0},
        {QStringLiteral("--help"), 0},
        {QStringLiteral("--bogus"), 2},
        {QStringLiteral("https://example.org/"), 2},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_bus = nullptr;
        LumarelApp app(services());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.start({QStringLiteral("lumarel"), c.option}), c.exitCode) << c.option.toStdString();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.empty(), c.exitCode != 0);
        EXPECT_EQ(err.empty(), c.exitCode == 0);
        EXPECT_TRUE(m_log.isEmpty()) << m_log.join(", ").toStdString();
        EXPECT_EQ(m_bus, nullptr) << "the session bus was not even asked";
        EXPECT_EQ(app.settingsStore(), nullptr);
    }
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

// A settings file that made every start crash was read again at every start, so the program never ran
// again; two starts killed from outside set a healthy one aside.
TEST_F(LumarelAppStartTest, OnlyTwoRunsThatCrashedSetTheSettingsFileAside)
{
    auto good = storeWith(settingsOf({dock(QStringLiteral("Good"), ScreenEdge::left, true)}));
    ASSERT_TRUE(good->createProtectedBackup(QStringLiteral("Manual")).ok());
    good.reset();
    const auto setAside = [&] {
        return QDir(dataFolder()).entryList({QStringLiteral("settings.failed-start-*.json")}, QDir::Files);
    };
    LumarelApp::Services withMarker = services();
    withMarker.dataFolder = dataFolder();
    const struct
    {
        const char* end;
        bool crashRecorded; // what the crash handler leaves behind
        QString third; // the first Mini-Dock of the third start
    } cases[] = {
        {"killed or ended before it ran", false, QStringLiteral("Mine")},
        {"crashed", true, QStringLiteral("Good")},
    };
    for (const auto& c : cases) {
        for (const QString& name : setAside())
            QFile::remove(QDir(dataFolder()).filePath(name));
        writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
        for (int start = 0; start < 2; ++start) {
            LumarelApp app(withMarker);
            ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
            EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, QStringLiteral("Mine")) << c.end;
            if (c.crashRecorded) {
                QFile record(QDir(dataFolder()).filePath(StartAttempts::crashFileName));
                ASSERT_TRUE(record.open(QIODevice::WriteOnly));
                record.write("11\n");
            }
        }
        {
            LumarelApp app(withMarker);
            ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
            EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, c.third) << c.end;
            EXPECT_EQ(setAside().size(), c.crashRecorded ? 1 : 0) << c.end;
        }
        // A run without a crash: the next start reads the settings file as usual.
        LumarelApp app(withMarker);
        ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
        EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, c.third) << c.end;
        EXPECT_EQ(setAside().size(), c.crashRecorded ? 1 : 0) << c.end;
    }
}

// The program makes the clips of trimmed media items as soon as it has read its settings, and again when
// they change, so that a drag out of a panel finds the clip ready instead of offering nothing.
// Two copies ran at once after a running copy did not quit in time, both writing the same settings file.
TEST_F(LumarelAppStartTest, AStartThatCannotHaveTheLockEndsWithoutReadingTheSettings)
{
    writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    QDir().mkpath(dataFolder());
    // The running copy holds the lock and ignores the quit request.
    QLockFile running(QDir(dataFolder()).filePath(QStringLiteral("lumarel.lock")));
    ASSERT_TRUE(running.tryLock(0));
    m_configureBus = [](FakeInstanceBus& bus) {
        bus.otherRunning = true;
        bus.otherQuits = false;
    };
    LumarelApp::Services locked = services();
    locked.dataFolder = dataFolder();
    locked.instanceLockWaitMs = 0;
    LogCapture log;
    {
        LumarelApp app(locked);
        EXPECT_EQ(app.start({QStringLiteral("lumarel")}), 1);
        EXPECT_EQ(m_log, QStringList {QStringLiteral("terminateOtherInstance 0")})
            << "neither the name, the desktop files nor the store";
        EXPECT_EQ(app.settingsStore(), nullptr);
        EXPECT_EQ(app.delegate(), nullptr);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("did not quit when asked")))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder()).filePath(StartAttempts::markerFileName)))
        << "a start that ends here is no failed start";

    // Once the running copy has gone, a start takes the lock; so does one after a copy that was killed.
    running.unlock();
    for (const bool killed : {false, true}) {
        if (killed) {
            QProcess ended;
            ended.start(QStringLiteral("true"));
            ASSERT_TRUE(ended.waitForStarted());
            const qint64 pid = ended.processId();
            ASSERT_TRUE(ended.waitForFinished());
            QFile stale(QDir(dataFolder()).filePath(QStringLiteral("lumarel.lock")));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n');
        }
        m_log.clear();
        m_configureBus = [](FakeInstanceBus&) {};
        LumarelApp app(locked);
        EXPECT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt) << killed;
        ASSERT_NE(app.settingsStore(), nullptr);
        EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, QStringLiteral("Mine"));
    }
}

TEST_F(LumarelAppStartTest, TrimmedMediaItemsGetTheirClipsFromTheStartAndOnEveryChange)
{
    if (!media_test::hasFFmpeg())
        GTEST_SKIP() << "ffmpeg is needed to make the test media (scripts/setup.sh installs it)";
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const QString tone = media.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(media_test::makeTone(tone, 3));
    const auto trimmed = [&](const QString& title) {
        DockItem item = media_test::mediaItem(tone, MediaContentKind::audio, title);
        item.mediaEndTime = 1.0;
        return item;
    };
    const QString first = QStringLiteral("Wiring Intro %1").arg(QCoreApplication::applicationPid());
    const QString second = QStringLiteral("Wiring Outro %1").arg(QCoreApplication::applicationPid());
    const auto clipMade = [](const QString& title) {
        QDirIterator it(MediaExportService::temporaryExportFolder(), {title + QStringLiteral(" Clip.m4a")},
            QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    };
    LumarelConfig panel = dock(QStringLiteral("Media"), ScreenEdge::left, true);
    panel.items = {trimmed(first)};
    writeSettingsFile(settingsOf({panel}));

    {
        LumarelApp app(services());
        ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return clipMade(first); }, 60000)) << "no clip after the start";

        const QUuid id = app.settingsStore()->settings().docks.value(0).id;
        ASSERT_TRUE(app.settingsStore()->insertItem(trimmed(second), id, 1));
        EXPECT_TRUE(waitUntil([&] { return clipMade(second); }, 60000)) << "no clip after the change";
    }
    for (const QString& title : {first, second}) {
        QDirIterator it(MediaExportService::temporaryExportFolder(), {title + QStringLiteral(" Clip.m4a")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QDir(QFileInfo(it.next()).absolutePath()).removeRecursively();
    }
}

TEST_F(LumarelAppStartTest, StartsThatEndWithoutACrashKeepTheSettingsFile)
{
    writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    LumarelApp::Services withMarker = services();
    withMarker.dataFolder = dataFolder();
    for (int start = 0; start < 4; ++start) {
        LumarelApp app(withMarker);
        ASSERT_EQ(app.start({QStringLiteral("lumarel")}), std::nullopt);
        EXPECT_EQ(app.settingsStore()->settings().docks.value(0).name, QStringLiteral("Mine")) << start;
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
