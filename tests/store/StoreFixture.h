#pragma once

#include "model/BuiltInContent.h"
#include "model/SettingsCoding.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/BackupFiles.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

// A store over a temporary data folder, in-memory user defaults, a stopped clock and built-in content that
// does not depend on the machine.
class StoreFixture : public ::testing::Test
{
protected:
    static inline const QString ownApplicationPath = QStringLiteral("/opt/lumarel/bin/lumarel");

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        BuiltInContent::Environment environment;
        environment.defaultBrowserApplication = [] { return std::optional<QString>(); };
        environment.defaultMailApplication = [] { return std::optional<QString>(); };
        environment.fileExists = [](const QString&) { return false; };
        environment.ownApplicationPath = [] { return ownApplicationPath; };
        BuiltInContent::setEnvironmentForTesting(environment);
        m_observation = m_notifications.observe(SettingsStore::settingsDidChangeNotification, &m_observer,
            [this](const QVariantMap&) { ++m_posted; });
    }

    void TearDown() override
    {
        QObject::disconnect(m_observation);
        BuiltInContent::setEnvironmentForTesting(std::nullopt);
    }

    SettingsStore::Options options()
    {
        return SettingsStore::Options {dataFolder(), &m_defaults, &m_clock, ownApplicationPath};
    }

    std::unique_ptr<SettingsStore> makeStore()
    {
        auto store = std::make_unique<SettingsStore>(options());
        // Posted as the program posts it.
        QObject::connect(store.get(), &SettingsStore::savedNow, &m_notifications,
            [this] { m_notifications.post(SettingsStore::settingsDidChangeNotification); });
        m_stores.append(store.get());
        return store;
    }

    // A store that starts from `settings` (written as the settings file) with nothing pending.
    std::unique_ptr<SettingsStore> storeWith(const AppSettings& settings)
    {
        writeSettingsFile(settings);
        auto store = makeStore();
        store->flush();
        m_posted = 0;
        m_log.clear();
        return store;
    }

    QString dataFolder() const { return m_dir.path() + QStringLiteral("/Lumarel"); }
    QString settingsPath() const { return dataFolder() + QStringLiteral("/settings.json"); }
    QString backupsFolder() const { return dataFolder() + QStringLiteral("/Backups"); }

    void writeSettingsBytes(const QByteArray& bytes)
    {
        QDir().mkpath(dataFolder());
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void writeSettingsFile(const AppSettings& settings)
    {
        writeSettingsBytes(*encodeAppSettings(settings, JsonStyle::Compact));
    }
    // The file as the stores of this fixture left it, once their writers are done.
    QByteArray settingsFileBytes() const
    {
        for (const QPointer<SettingsStore>& store : m_stores)
            if (store)
                store->waitForWrites();
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::optional<AppSettings> settingsOnDisk() const
    {
        return decodeAppSettings(settingsFileBytes()).toOptional();
    }

    QStringList backupNames() const
    {
        return QDir(backupsFolder())
            .entryList({QStringLiteral("*") + BackupFiles::fileNameSuffix}, QDir::Files, QDir::Name);
    }
    QByteArray backupBytes(const QString& name) const
    {
        QFile file(QDir(backupsFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Settings that the post-load steps leave as they are.
    static AppSettings settingsOf(QList<LumarelConfig> docks, ScreenEdge reserved = ScreenEdge::bottom)
    {
        return makeSettings(std::move(docks), reserved);
    }
    static LumarelConfig dock(const QString& name, ScreenEdge edge, bool enabled = false)
    {
        LumarelConfig config = makeMiniDock(name, edge);
        config.isEnabled = enabled;
        return config;
    }
    static DockItem item(
        const QString& title, DockItemKind kind = DockItemKind::url, const QString& target = {})
    {
        return makeItem(
            kind, title, target.isEmpty() ? QStringLiteral("https://example.org/") + title : target);
    }

    QTemporaryDir m_dir;
    UserDefaults m_defaults {QString()};
    FakeClock m_clock;
    LogCapture m_log;
    int m_posted = 0;
    QObject m_observer;
    NotificationCenter m_notifications;
    QMetaObject::Connection m_observation;
    QList<QPointer<SettingsStore>> m_stores; // made by makeStore, for settingsFileBytes
};

// Counts what a store publishes.
class Publications
{
public:
    explicit Publications(SettingsStore& store)
    {
        QObject::connect(&store, &SettingsStore::settingsChanged, &m_context,
            [this](const AppSettings& settings) { m_values.append(settings); });
    }
    int count() const { return m_values.size(); }
    const QList<AppSettings>& values() const { return m_values; }

private:
    QObject m_context;
    QList<AppSettings> m_values;
};

} // namespace lumarel
