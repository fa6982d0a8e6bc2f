#include "app/AppDelegate.h"

#include "app/AppFakes.h"
#include "app/LaunchAtLoginService.h"
#include "dockview/ApplicationStateService.h"
#include "platform/SystemDockPreferences.h"
#include "store/DockTransferPackage.h"
#include "store/StoreFixture.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeInstanceBus.h"
#include "support/FakeLoginItem.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeStatusItem.h"
#include "support/FakeUpdater.h"
#include "support/ScopedFileAccessChecks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumarel {

namespace {

// A dock orientation set by the test, whose every read is logged. With `reportsChanges` it tells its
// watcher when the test calls `changed`, as a desktop that sends events does.
class LoggingDockPreferences final : public SystemDockPreferences
{
public:
    explicit LoggingDockPreferences(QStringList* log)
        : m_log(log)
    { }
    void synchronize() override { m_log->append(QStringLiteral("detectSystemDockEdge")); }
    QVariant orientation() const override { return value; }
    bool watchChanges(std::function<void()> listener) override
    {
        changed = reportsChanges ? std::move(listener) : nullptr;
        return reportsChanges;
    }
    QVariant value;
    bool reportsChanges = false;
    std::function<void()> changed;

private:
    QStringList* m_log;
};

class AppDelegateTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        auto loginItem = std::make_unique<FakeLoginItem>(LoginItem::Status::notRegistered, &m_log);
        m_loginItem = loginItem.get();
        m_launchAtLogin = std::make_unique<LaunchAtLoginService>(std::move(loginItem), m_defaults);
        m_state = std::make_unique<ApplicationStateService>(m_running);
        m_log.clear();
    }

    void TearDown() override
    {
        m_delegate.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    AppDelegate::Environment environment()
    {
        AppDelegate::Environment environment;
        environment.instanceBus = &m_bus;
        environment.launchAtLogin = m_launchAtLogin.get();
        environment.applicationState = m_state.get();
        environment.systemDockPreferences = &m_dockPreferences;
        environment.alerts = &m_alerts;
        environment.commandHistory = &m_history;
        environment.makeStatusItem = [this] {
            m_log.append(QStringLiteral("makeStatusItem"));
            auto item = std::make_unique<FakeStatusItem>();
            m_statusItem = item.get();
            return item;
        };
        environment.makeUpdater = [this](UpdaterUserDriverDelegate* delegate) {
            m_log.append(QStringLiteral("makeUpdater"));
            auto updater = std::make_unique<FakeUpdater>(delegate);
            m_updater = updater.get();
            return updater;
        };
        environment.makeDockManager = [this](SettingsStore&) {
            m_log.append(QStringLiteral("makeDockManager"));
            auto manager = std::make_unique<FakeDockManager>(&m_log);
            m_dockManager = manager.get();
            return manager;
        };
        environment.makeSettingsWindow = [this](SettingsStore&, DockManagerHandle&) {
            m_log.append(QStringLiteral("makeSettingsWindow"));
            auto window = std::make_unique<FakeSettingsWindow>(&m_log);
            m_window = window.get();
            return window;
        };
        environment.activateApplication = [this] { m_log.append(QStringLiteral("activate")); };
        environment.setAccessoryActivationPolicy = [this] {
            m_log.append(
                QStringLiteral("accessory current=%1").arg(AppDelegate::current() == m_delegate.get()));
        };
        environment.terminateApplication = [this] { m_log.append(QStringLiteral("terminate")); };
        environment.openAboutPanel
            = [this](const AboutPanelOptions& options) { m_aboutShown.append(options); };
        environment.handleURL = [this](const QString& url) { m_log.append(QStringLiteral("url ") + url); };
        return environment;
    }

    // A launched delegate over a store with `settings`; the launch's own work is drained and forgotten.
    AppDelegate& launch(const AppSettings& settings)
    {
        m_store = storeWith(settings);
        m_delegate = std::make_unique<AppDelegate>(*m_store, environment());
        m_delegate->didFinishLaunching();
        drainEvents();
        m_log.clear();
        return *m_delegate;
    }

    QStringList dockEntryTitles() const
    {
        QStringList titles;
        for (int index : m_delegate->statusItemController()->dockMenuItems())
            titles.append(m_statusItem->entries().at(index).title);
        return titles;
    }

    // The sidecar reasons of the backups, oldest first.
    QStringList backupReasons() const
    {
        QStringList reasons;
        for (const QString& name : backupNames()) {
            QFile sidecar(backupsFolder() + QStringLiteral("/.Metadata/") + name + QStringLiteral(".json"));
            if (sidecar.open(QIODevice::ReadOnly))
                reasons.append(QJsonDocument::fromJson(sidecar.readAll())
                                   .object()
                                   .value(QStringLiteral("reason"))
                                   .toString());
        }
        return reasons;
    }
    bool hasProtectedBackup() const
    {
        for (const QString& name : backupNames()) {
            QFile sidecar(backupsFolder() + QStringLiteral("/.Metadata/") + name + QStringLiteral(".json"));
            if (sidecar.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(sidecar.readAll())
                       .object()
                       .value(QStringLiteral("isProtected"))
                       .toBool())
                return true;
        }
        return false;
    }

    QStringList m_log;
    FakeInstanceBus m_bus {&m_log};
    LoggingDockPreferences m_dockPreferences {&m_log};
    FakeAlertPresenter m_alerts;
    AppleScriptCommandHistory m_history;
    FakeRunningApplications m_running;
    std::unique_ptr<ApplicationStateService> m_state;
    FakeLoginItem* m_loginItem = nullptr;
    std::unique_ptr<LaunchAtLoginService> m_launchAtLogin;
    FakeStatusItem* m_statusItem = nullptr;
    FakeUpdater* m_updater = nullptr;
    FakeDockManager* m_dockManager = nullptr;
    FakeSettingsWindow* m_window = nullptr;
    QList<AboutPanelOptions> m_aboutShown;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(AppDelegateTest, LaunchRunsInTheGivenOrder)
{
    m_store = storeWith(settingsOf({dock(QStringLiteral("Work"), ScreenEdge::left, true)}));
    m_bus.otherRunning = true;
    m_delegate = std::make_unique<AppDelegate>(*m_store, environment());
    EXPECT_EQ(AppDelegate::current(), nullptr);

    m_delegate->didFinishLaunching();

    // The tray icon before the Mini-Docks, so that it shows as early as it can.
    EXPECT_EQ(m_log,
        (QStringList {QStringLiteral("terminateOtherInstance 0"), QStringLiteral("makeStatusItem"),
            QStringLiteral("makeDockManager"), QStringLiteral("makeSettingsWindow"),
            QStringLiteral("setTemporarilyActiveDockIDs"), QStringLiteral("detectSystemDockEdge"),
            QStringLiteral("status"), QStringLiteral("register"), QStringLiteral("status"),
            QStringLiteral("accessory current=1"), QStringLiteral("makeUpdater")}));
    EXPECT_EQ(AppDelegate::current(), m_delegate.get());
    EXPECT_EQ(m_updater->starts(), 1);
    EXPECT_TRUE(m_delegate->isSystemDockDetectionRunning());
    // The last step filled the menu.
    EXPECT_EQ(dockEntryTitles(), QStringList {QStringLiteral("Work (left)")});
    EXPECT_EQ(m_delegate->settingsStore(), m_store.get());
}

TEST_F(AppDelegateTest, ForwardedRequestsReachTheDelegateOnlyAfterLaunch)
{
    launch(settingsOf({}));
    Q_EMIT m_bus.urlReceived(QStringLiteral("lumarel://show-mini-docks"));
    Q_EMIT m_bus.quitRequested();
    EXPECT_EQ(
        m_log, (QStringList {QStringLiteral("url lumarel://show-mini-docks"), QStringLiteral("terminate")}));
}

TEST_F(AppDelegateTest, StatusEntriesFollowTheSettingsOnTheNextTurn)
{
    const LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left, false);
    launch(settingsOf({work}));
    ASSERT_FALSE(m_statusItem->entries().at(m_delegate->statusItemController()->dockMenuItems().at(0)).isOn);

    m_statusItem->choose(m_delegate->statusItemController()->dockMenuItems().at(0));
    // Saved at once.
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_TRUE(settingsOnDisk()->docks.at(0).isEnabled);
    // The menu changes when the store's publication arrives, not during the toggle.
    EXPECT_FALSE(m_statusItem->entries().at(m_delegate->statusItemController()->dockMenuItems().at(0)).isOn);
    drainEvents();
    EXPECT_TRUE(m_statusItem->entries().at(m_delegate->statusItemController()->dockMenuItems().at(0)).isOn);
}

TEST_F(AppDelegateTest, MenuCommandsReachTheirTargets)
{
    launch(settingsOf({}));
    const struct
    {
        QString title;
        QStringList log;
    } cases[] = {
        {QStringLiteral("Show Mini-Docks"), {QStringLiteral("showAllPanelsPinnedOpen")}},
        {QStringLiteral("Hide Mini-Docks"), {QStringLiteral("hideAllDocks")}},
        {QStringLiteral("Show Lumarel Settings…"),
            {QStringLiteral("activate"), QStringLiteral("showWindow")}},
        {QStringLiteral("Quit Lumarel"), {QStringLiteral("terminate")}},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_statusItem->choose(m_statusItem->indexOf(c.title));
        EXPECT_EQ(m_log, c.log) << c.title.toStdString();
    }
}

TEST_F(AppDelegateTest, ASettingsRequestOpensTheWindowAfterTheRequestReturns)
{
    launch(settingsOf({}));
    m_delegate->openSettingsSoon();
    EXPECT_EQ(m_window->shows, 0);
    drainEvents();
    EXPECT_EQ(m_log, (QStringList {QStringLiteral("activate"), QStringLiteral("showWindow")}));
}

// ---- System Dock edge

TEST_F(AppDelegateTest, NewDockEdgeIsStoredNormalisedAndSavedAtOnce)
{
    const LumarelConfig leftDock = dock(QStringLiteral("Left"), ScreenEdge::left, true);
    launch(settingsOf({leftDock}, ScreenEdge::bottom));
    m_posted = 0;
    m_dockPreferences.value = QStringLiteral("LEFT");

    m_delegate->detectSystemDockEdge();

    EXPECT_EQ(m_store->settings().reservedSystemDockEdge, ScreenEdge::left);
    EXPECT_NE(m_store->settings().docks.at(0).edge, ScreenEdge::left); // moved off the reserved edge
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_EQ(settingsOnDisk()->reservedSystemDockEdge, ScreenEdge::left);
    EXPECT_FALSE(m_store->hasPendingSave());
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(m_store->hasPendingBackup());
}

TEST_F(AppDelegateTest, UnusableOrUnchangedDockEdgeChangesNothing)
{
    launch(settingsOf({}, ScreenEdge::right));
    const QByteArray before = settingsFileBytes();
    const QVariant values[] = {QVariant(), QVariant(QStringLiteral("top")), QVariant(QStringLiteral(" left")),
        QVariant(42), QVariant(QStringLiteral("right")), QVariant(QStringLiteral("Right"))};
    for (const QVariant& value : values) {
        m_posted = 0;
        m_dockPreferences.value = value;
        m_delegate->detectSystemDockEdge();
        EXPECT_EQ(m_store->settings().reservedSystemDockEdge, ScreenEdge::right)
            << value.toString().toStdString();
        EXPECT_EQ(settingsFileBytes(), before);
        EXPECT_EQ(m_posted, 0);
        EXPECT_FALSE(m_store->hasPendingBackup());
    }
}

TEST_F(AppDelegateTest, DetectionTimerFollowsTheDock)
{
    launch(settingsOf({}, ScreenEdge::bottom));
    EXPECT_TRUE(m_delegate->isSystemDockDetectionPolling()) << "the dock cannot report its changes";
    m_dockPreferences.value = QStringLiteral("right");
    // Polled every 2 s; the timeout only bounds a hang.
    EXPECT_TRUE(
        waitUntil([&] { return m_store->settings().reservedSystemDockEdge == ScreenEdge::right; }, 15000));
    m_delegate->applicationWillTerminate();
    EXPECT_FALSE(m_delegate->isSystemDockDetectionRunning());
}

TEST_F(AppDelegateTest, ADockThatReportsItsChangesIsFollowedWithoutTheTimer)
{
    m_dockPreferences.reportsChanges = true;
    launch(settingsOf({}, ScreenEdge::bottom));
    EXPECT_TRUE(m_delegate->isSystemDockDetectionRunning());
    EXPECT_FALSE(m_delegate->isSystemDockDetectionPolling());
    ASSERT_TRUE(m_dockPreferences.changed);

    // A burst of changes is read once, after the reports return.
    m_dockPreferences.value = QStringLiteral("left");
    m_dockPreferences.changed();
    m_dockPreferences.changed();
    EXPECT_EQ(m_store->settings().reservedSystemDockEdge, ScreenEdge::bottom);
    drainEvents();
    EXPECT_EQ(m_store->settings().reservedSystemDockEdge, ScreenEdge::left);
    EXPECT_EQ(m_log, QStringList {QStringLiteral("detectSystemDockEdge")});

    // The dock going away leaves the edge as it was.
    m_dockPreferences.value = QVariant();
    m_dockPreferences.changed();
    drainEvents();
    EXPECT_EQ(m_store->settings().reservedSystemDockEdge, ScreenEdge::left);

    m_delegate->applicationWillTerminate();
    EXPECT_FALSE(m_delegate->isSystemDockDetectionRunning());
    EXPECT_FALSE(m_dockPreferences.changed) << "still watched after quitting";
}

// ---- App pairing

TEST_F(AppDelegateTest, PairedMiniDockFollowsItsApplication)
{
    LumarelConfig paired = dock(QStringLiteral("Editor"), ScreenEdge::right, false);
    paired.pairedApplicationBundleIdentifier = QStringLiteral("org.example.Editor");
    paired.appPairingActivationMode = AppPairingActivationMode::running;
    launch(settingsOf({paired}));
    m_dockManager->temporarilyActive.clear();

    m_running.setRunning({FakeRunningApplications::application(QStringLiteral("org.example.editor"), {})});
    EXPECT_TRUE(waitUntil([&] {
        return !m_dockManager->temporarilyActive.isEmpty()
            && m_dockManager->temporarilyActive.last() == QSet<QUuid> {paired.id};
    }));

    m_running.setRunning({});
    EXPECT_TRUE(waitUntil([&] { return m_dockManager->temporarilyActive.last().isEmpty(); }));
}

TEST_F(AppDelegateTest, PairingWithoutAStoreClearsTheSet)
{
    launch(settingsOf({}));
    m_store.reset();
    m_dockManager->temporarilyActive.clear();
    EXPECT_TRUE(m_delegate->evaluateAppPairing().isEmpty());
    EXPECT_EQ(m_dockManager->temporarilyActive, QList<QSet<QUuid>> {QSet<QUuid> {}});
}

// ---- Quit

TEST_F(AppDelegateTest, QuitKeepsAChangeStillWaitingForItsSave)
{
    launch(settingsOf({dock(QStringLiteral("Old"), ScreenEdge::left, true)}));
    AppSettings changed = m_store->settings();
    changed.docks[0].name = QStringLiteral("Renamed just before quitting");
    m_store->setSettings(changed);
    ASSERT_TRUE(m_store->hasPendingSave());

    m_delegate->applicationWillTerminate();

    ASSERT_TRUE(settingsOnDisk());
    EXPECT_EQ(settingsOnDisk()->docks.at(0).name, QStringLiteral("Renamed just before quitting"));
    EXPECT_EQ(backupReasons(), QStringList {QStringLiteral("Application quit")});
    EXPECT_TRUE(m_bus.calls().contains(QStringLiteral("unregisterInstance")));
}

TEST_F(AppDelegateTest, QuitWithoutAStoreWritesNothing)
{
    launch(settingsOf({}));
    m_store.reset();
    m_delegate->applicationWillTerminate();
    EXPECT_TRUE(backupNames().isEmpty());
}

// ---- Opening files

class AppDelegateImportTest : public AppDelegateTest
{
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray wholeSettingsFile()
    {
        AppSettings other = settingsOf({dock(QStringLiteral("Imported"), ScreenEdge::right, true)});
        return *encodeAppSettings(other, JsonStyle::Compact);
    }
};

TEST_F(AppDelegateImportTest, WholeSettingsAreReplacedOnlyAfterConsentAndABackup)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    const QString path = writeFile(QStringLiteral("Everything.lumarel"), wholeSettingsFile());

    m_alerts.answerNext(1); // Cancel
    QCoro::waitFor(m_delegate->importSettingsFile(path));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Replace All Settings?"));
    EXPECT_EQ(m_store->settings().docks.at(0).name, QStringLiteral("Mine"));
    EXPECT_TRUE(backupNames().isEmpty());
    EXPECT_EQ(m_window->shows, 0);

    m_alerts.answerNext(0); // Replace Settings
    QCoro::waitFor(m_delegate->importSettingsFile(path));
    EXPECT_EQ(m_store->settings().docks.at(0).name, QStringLiteral("Imported"));
    EXPECT_TRUE(hasProtectedBackup());
    EXPECT_EQ(settingsOnDisk()->docks.at(0).name, QStringLiteral("Imported"));
    EXPECT_EQ(m_log.mid(m_log.size() - 2),
        (QStringList {QStringLiteral("activate"), QStringLiteral("showWindow")}));
}

TEST_F(AppDelegateImportTest, UnusableFilesShowImportFailedAndChangeNothing)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    const QString notSettings = writeFile(QStringLiteral("notes.lumarel"), "{\"hello\": 1}");
    const QString notJson = writeFile(QStringLiteral("garbage.lumarel"), "\x01\x02 not json");
    const QString missing = m_dir.path() + QStringLiteral("/missing.lumarel");
    for (const QString& path : {notSettings, notJson, missing}) {
        m_alerts.clear();
        QCoro::waitFor(m_delegate->importSettingsFile(path));
        ASSERT_EQ(m_alerts.alerts().size(), 1) << path.toStdString();
        EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Import Failed"));
        EXPECT_FALSE(m_alerts.alerts().at(0).informativeText.isEmpty());
        EXPECT_EQ(m_store->settings().docks.at(0).name, QStringLiteral("Mine"));
    }
    EXPECT_EQ(m_window->shows, 0);
}

// A path named over D-Bus or on the command line may be a FIFO (it blocked the running copy in open())
// or a device (/dev/zero ended it with bad_alloc). Each failure is logged with its path and reason, and
// alerts never run a nested loop, so failed opens cannot stack loops inside one another.
TEST_F(AppDelegateImportTest, SpecialFilesFailAtOnceAndEveryFailureIsLogged)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    const QString fifo = m_dir.path() + QStringLiteral("/pipe.lumarel");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = m_dir.path() + QStringLiteral("/zero.lumarel");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString notSettings = writeFile(QStringLiteral("notes.lumarel"), "{\"hello\": 1}");
    for (const QString& path : {fifo, zero, QStringLiteral("/dev/zero"), notSettings}) {
        m_alerts.clear();
        StoreFixture::m_log.clear();
        QCoro::waitFor(m_delegate->importSettingsFile(path));
        ASSERT_EQ(m_alerts.alerts().size(), 1) << path.toStdString();
        EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Import Failed"));
        const QStringList logged
            = StoreFixture::m_log.lines().filter(QStringLiteral("Lumarel import failed: "));
        ASSERT_EQ(logged.size(), 1) << path.toStdString();
        EXPECT_TRUE(logged.first().contains(path));
        EXPECT_TRUE(logged.first().contains(m_alerts.alerts().at(0).informativeText));
    }
    EXPECT_EQ(m_alerts.modalRuns(), 0);
    EXPECT_EQ(m_store->settings().docks.size(), 1);
}

TEST_F(AppDelegateImportTest, MiniDockExportIsAddedWithoutAsking)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    const StoreResult<QByteArray> exported
        = m_store->exportMiniDocksData({m_store->settings().docks.at(0).id});
    ASSERT_TRUE(exported);
    const QString path = writeFile(QStringLiteral("Mine.lumarel"), exported.value());
    QCoro::waitFor(m_delegate->importSettingsFile(path));
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(m_store->settings().docks.size(), 2);
    EXPECT_EQ(m_window->shows, 1);
}

TEST_F(AppDelegateImportTest, WithoutAStoreTheImportFails)
{
    launch(settingsOf({}));
    m_store.reset();
    QCoro::waitFor(
        m_delegate->importSettingsFile(writeFile(QStringLiteral("x.lumarel"), wholeSettingsFile())));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().at(0).informativeText,
        QStringLiteral("Lumarel could not import the file because SettingsStore is unavailable."));
}

// A name of many megabytes froze the program while it was parsed and checked on the main thread.
TEST_F(AppDelegateImportTest, AHugeNameIsReadOffTheMainThreadAndRefused)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    LumarelConfig huge = dock(QString(2 * 1024 * 1024, QLatin1Char('N')), ScreenEdge::right);
    DockTransferPackage package;
    package.docks = {huge};
    const QString path = writeFile(QStringLiteral("Huge.lumarel"), package.encode().value());

    QCoro::Task<> import = m_delegate->importSettingsFile(path);
    EXPECT_FALSE(import.isReady()) << "the main thread goes on while the file is read and checked";
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    QCoro::waitFor(std::move(import));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Import Failed"));
    EXPECT_EQ(m_alerts.alerts().at(0).informativeText,
        QStringLiteral("This file is not a valid Lumarel settings backup or Mini-Dock export."));
    EXPECT_EQ(m_store->settings().docks.size(), 1);
}

// ---- A settings file that cannot be written

// A link to a FIFO, a folder, and a file the program may not read (mode 000) in place of the settings file.
TEST_F(AppDelegateTest, ASettingsFileThatCannotBeWrittenIsShownOnceAtLaunch)
{
    const QString fifo = m_dir.path() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a link to a FIFO", [&] { ASSERT_TRUE(QFile::link(fifo, settingsPath())); }, "can't be saved"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(settingsPath())); }, "can't be saved"},
        {"unreadable",
            [&] {
                writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
                ASSERT_TRUE(QFile::setPermissions(settingsPath(), QFileDevice::Permissions()));
            },
            "can't be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_delegate.reset();
        m_store.reset();
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
        c.make();
        m_alerts.clear();
        {
            ScopedFileAccessChecks asAUser;
            m_store = makeStore();
        }
        m_delegate = std::make_unique<AppDelegate>(*m_store, environment());
        m_delegate->didFinishLaunching();
        drainEvents();
        ASSERT_EQ(m_alerts.alerts().size(), 1);
        EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Settings Can't Be Saved"));
        EXPECT_EQ(m_alerts.alerts().at(0).informativeText, m_store->settingsFileRefusal());
        EXPECT_TRUE(m_store->settingsFileRefusal().contains(QString::fromUtf8(c.said)));

        // Saves keep failing quietly: the user was told once.
        EXPECT_FALSE(m_store->saveNowAndWait());
        drainEvents();
        EXPECT_EQ(m_alerts.alerts().size(), 1);
    }
}

TEST_F(AppDelegateTest, AWritableSettingsFileShowsNothingAtLaunch)
{
    launch(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// ---- About and updates

TEST_F(AppDelegateTest, AboutOpensOnTheNextTurn)
{
    launch(settingsOf({}));
    m_statusItem->choose(m_statusItem->indexOf(QStringLiteral("About Lumarel")));
    EXPECT_TRUE(m_aboutShown.isEmpty());
    drainEvents();
    ASSERT_EQ(m_aboutShown.size(), 1);
    EXPECT_EQ(m_aboutShown.at(0).applicationName, QStringLiteral("Lumarel"));
    EXPECT_TRUE(m_aboutShown.at(0).version.startsWith(QStringLiteral("Build ")));
    EXPECT_EQ(m_log, QStringList {QStringLiteral("activate")});
}

TEST_F(AppDelegateTest, ScheduledUpdateRelabelsTheEntryUntilTheUserChecks)
{
    launch(settingsOf({}));
    const UpdateInfo update {QStringLiteral("9.0"), QUrl(QStringLiteral("https://example.org/9.0"))};
    auto updateTitle = [&] {
        return m_statusItem->entries().at(*m_delegate->statusItemController()->updateMenuItem()).title;
    };

    // The delegate keeps scheduled updates from the updater's window.
    EXPECT_FALSE(m_updater->findScheduledUpdate(update));
    EXPECT_EQ(updateTitle(), QStringLiteral("Update Available…"));
    EXPECT_TRUE(m_delegate->isUpdateAvailable());

    m_statusItem->choose(m_statusItem->indexOf(QStringLiteral("Update Available…")));
    EXPECT_EQ(updateTitle(), QStringLiteral("Check for Updates…"));
    EXPECT_EQ(m_updater->userChecks(), 1);

    // A check of the user's never leaves the relabelled entry behind.
    m_updater->findUserInitiatedUpdate(update);
    EXPECT_EQ(updateTitle(), QStringLiteral("Check for Updates…"));

    m_updater->findScheduledUpdate(update);
    m_updater->finishSession();
    EXPECT_EQ(updateTitle(), QStringLiteral("Check for Updates…"));
    m_updater->findScheduledUpdate(update);
    m_updater->userAttended(update);
    EXPECT_FALSE(m_delegate->isUpdateAvailable());
}

} // namespace

} // namespace lumarel
