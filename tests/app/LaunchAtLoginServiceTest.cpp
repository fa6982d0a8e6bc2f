#include "app/LaunchAtLoginService.h"

#include "platform/DesktopEntryFile.h"
#include "platform/UserDefaults.h"
#include "support/FakeLoginItem.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Status = LoginItem::Status;

class LaunchAtLoginServiceTest : public ::testing::Test
{
protected:
    LaunchAtLoginService& make(Status status)
    {
        auto item = std::make_unique<FakeLoginItem>(status, &m_calls);
        m_item = item.get();
        m_service = std::make_unique<LaunchAtLoginService>(std::move(item), m_defaults);
        m_calls.clear();
        return *m_service;
    }

    UserDefaults m_defaults {QString()};
    QStringList m_calls;
    FakeLoginItem* m_item = nullptr;
    std::unique_ptr<LaunchAtLoginService> m_service;
};

TEST_F(LaunchAtLoginServiceTest, FirstRunStoresTheWishAndRegisters)
{
    LaunchAtLoginService& service = make(Status::notRegistered);
    service.syncInitialState();
    EXPECT_EQ(m_defaults.boolValue(LaunchAtLoginService::preferenceInitializedKey), true);
    EXPECT_EQ(m_defaults.boolValue(LaunchAtLoginService::requestedEnabledKey), true);
    EXPECT_TRUE(service.requestedEnabled());
    EXPECT_EQ(m_item->count(QStringLiteral("register")), 1);
    EXPECT_EQ(service.status(), Status::enabled);
}

TEST_F(LaunchAtLoginServiceTest, LaterLaunchesOnlyReadTheStatus)
{
    const struct
    {
        const char* label;
        bool storedWish;
        Status status;
    } cases[] = {
        {"switchedOff", false, Status::notRegistered},
        {"removedByTheUser", true, Status::notRegistered},
        {"registered", true, Status::enabled},
    };
    for (const auto& c : cases) {
        m_defaults.setBool(LaunchAtLoginService::preferenceInitializedKey, true);
        m_defaults.setBool(LaunchAtLoginService::requestedEnabledKey, c.storedWish);
        LaunchAtLoginService& service = make(c.status);
        service.syncInitialState();
        EXPECT_EQ(m_calls, QStringList {QStringLiteral("status")}) << c.label;
        EXPECT_EQ(service.requestedEnabled(), c.storedWish) << c.label;
        EXPECT_EQ(service.status(), c.status) << c.label;
    }
}

TEST_F(LaunchAtLoginServiceTest, AWishStoredAsAnythingButABoolReadsAsOn)
{
    m_defaults.setString(LaunchAtLoginService::requestedEnabledKey, QStringLiteral("no"));
    EXPECT_TRUE(make(Status::notRegistered).requestedEnabled());
    m_defaults.setBool(LaunchAtLoginService::requestedEnabledKey, false);
    EXPECT_FALSE(make(Status::notRegistered).requestedEnabled());
}

TEST_F(LaunchAtLoginServiceTest, RegisterAndUnregisterCallTheSystemOnlyWhenNeeded)
{
    const struct
    {
        bool wish;
        Status status;
        const char* expectedCall; // nullptr: none
    } cases[] = {
        {true, Status::notRegistered, "register"},
        {true, Status::notFound, "register"},
        {true, Status::enabled, nullptr},
        {true, Status::requiresApproval, nullptr},
        {false, Status::enabled, "unregister"},
        {false, Status::requiresApproval, "unregister"},
        {false, Status::notRegistered, nullptr},
        {false, Status::notFound, nullptr},
    };
    for (const auto& c : cases) {
        LaunchAtLoginService& service = make(c.status);
        service.setRequestedEnabled(c.wish);
        EXPECT_EQ(m_item->count(QStringLiteral("register")),
            c.expectedCall && QLatin1String(c.expectedCall) == QLatin1String("register"))
            << c.wish << int(c.status);
        EXPECT_EQ(m_item->count(QStringLiteral("unregister")),
            c.expectedCall && QLatin1String(c.expectedCall) == QLatin1String("unregister"))
            << c.wish << int(c.status);
        EXPECT_EQ(m_defaults.boolValue(LaunchAtLoginService::requestedEnabledKey), c.wish);
        EXPECT_EQ(m_defaults.boolValue(LaunchAtLoginService::preferenceInitializedKey), true);
    }
}

TEST_F(LaunchAtLoginServiceTest, FailureIsKeptUntilTheNextChangeClearsIt)
{
    LaunchAtLoginService& service = make(Status::notRegistered);
    QList<std::optional<QString>> announced;
    QObject::connect(&service, &LaunchAtLoginService::lastErrorChanged,
        [&announced](const std::optional<QString>& error) { announced.append(error); });

    m_item->failNext(QStringLiteral("Permission denied"));
    service.setRequestedEnabled(true);
    EXPECT_EQ(service.lastError(), QStringLiteral("Permission denied"));
    EXPECT_TRUE(service.requestedEnabled()); // the wish stays as set
    EXPECT_EQ(service.status(), Status::notRegistered);

    service.setRequestedEnabled(true);
    EXPECT_EQ(service.lastError(), std::nullopt);
    EXPECT_EQ(service.status(), Status::enabled);
    EXPECT_EQ(announced, (QList<std::optional<QString>> {QStringLiteral("Permission denied"), std::nullopt}));
}

TEST_F(LaunchAtLoginServiceTest, ChangesAreAnnouncedOnlyWhenValuesDiffer)
{
    m_defaults.setBool(LaunchAtLoginService::requestedEnabledKey, true);
    LaunchAtLoginService& service = make(Status::enabled);
    int requestedChanges = 0;
    int statusChanges = 0;
    QObject::connect(&service, &LaunchAtLoginService::requestedEnabledChanged, [&] { ++requestedChanges; });
    QObject::connect(&service, &LaunchAtLoginService::statusChanged, [&] { ++statusChanges; });
    service.setRequestedEnabled(true);
    service.refreshStatus();
    EXPECT_EQ(requestedChanges, 0);
    EXPECT_EQ(statusChanges, 0);
    service.setRequestedEnabled(false);
    EXPECT_EQ(requestedChanges, 1);
    EXPECT_EQ(statusChanges, 1);
}

// The words for the statuses, read from real autostart files in a temporary XDG_CONFIG_HOME.
class AutostartStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_executable = m_home.root() + QStringLiteral("/bin/lumarel app");
        QDir().mkpath(QFileInfo(m_executable).absolutePath());
        QFile program(m_executable);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString entryPath() const
    {
        return m_home.configHome() + QStringLiteral("/autostart/com.orlendt.lumarel.desktop");
    }

    void writeEntry(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(entryPath()).absolutePath());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    TempHome m_home;
    QString m_executable;
};

TEST_F(AutostartStatusTest, EntryPathFollowsXdgConfigHome)
{
    EXPECT_EQ(XdgAutostartLoginItem::defaultEntryPath(), entryPath());
}

TEST_F(AutostartStatusTest, StatusWordsFromTheFiles)
{
    const struct
    {
        const char* label;
        std::optional<QByteArray> entry; // nothing: no file
        bool executableExists;
        QString word;
    } cases[] = {
        {"noFile", std::nullopt, true, QStringLiteral("Not registered")},
        {"noFileNoProgram", std::nullopt, false, QStringLiteral("Unavailable")},
        {"registered", QByteArray(), true, QStringLiteral("Enabled")},
        {"hiddenByTheDesktop", QByteArray("Hidden=true\n"), true,
            QStringLiteral("Requires approval in System Settings")},
        {"switchedOffInGnome", QByteArray("X-GNOME-Autostart-enabled=false\n"), true,
            QStringLiteral("Requires approval in System Settings")},
        {"programMoved", QByteArray(), false, QStringLiteral("Unavailable")},
    };
    for (const auto& c : cases) {
        QFile::remove(entryPath());
        const bool programThere = c.executableExists || c.entry.has_value(); // moved after registering
        XdgAutostartLoginItem item(programThere ? m_executable : m_home.root() + QStringLiteral("/gone"));
        if (c.entry) {
            ASSERT_TRUE(item.registerItem()) << c.label;
            if (!c.entry->isEmpty()) {
                QFile file(entryPath());
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(*c.entry);
            }
            if (!c.executableExists)
                QFile::rename(m_executable, m_executable + QStringLiteral(".moved"));
        }
        EXPECT_EQ(LaunchAtLoginService::statusText(item.status()), c.word) << c.label;
        if (QFile::exists(m_executable + QStringLiteral(".moved")))
            QFile::rename(m_executable + QStringLiteral(".moved"), m_executable);
    }
}

TEST_F(AutostartStatusTest, RegisterWritesAStartableEntryAndUnregisterRemovesIt)
{
    XdgAutostartLoginItem item(m_executable);
    ASSERT_TRUE(item.registerItem());
    const auto entry = DesktopEntryFile::readGroup(entryPath());
    ASSERT_TRUE(entry);
    // The path holds a space: it must come back as one argument.
    EXPECT_EQ(
        DesktopEntryFile::execArguments(entry->value(QStringLiteral("Exec"))), QStringList {m_executable});
    EXPECT_EQ(entry->value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(item.status(), Status::enabled);

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    // Removing what is not there is no failure.
    EXPECT_TRUE(item.unregisterItem());
}

TEST_F(AutostartStatusTest, RegisterFailureIsReportedNotThrown)
{
    // A file where the autostart folder should be.
    QDir().mkpath(m_home.configHome());
    QFile blocker(m_home.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(m_executable);
    const Result<void> registered = item.registerItem();
    ASSERT_FALSE(registered);
    EXPECT_FALSE(registered.error().isEmpty());
    EXPECT_EQ(item.status(), Status::notRegistered);
}

TEST(LaunchAtLoginStatusText, UnknownRawValue)
{
    EXPECT_EQ(LaunchAtLoginService::statusText(static_cast<Status>(7)), QStringLiteral("Unknown"));
}

} // namespace

} // namespace lumarel
