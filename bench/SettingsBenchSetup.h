#pragma once

// What the settings benches share: the platform they run on, a store read from a settings file written in
// a fresh folder, and the settings window's services around that store.

#include "docks/DragState.h"
#include "launcher/AppleScriptCommandHistory.h"
#include "model/SettingsCoding.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "settings_ui/LaunchAtLoginState.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/TransferPanelPresenter.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lumarel::bench {

// Off screen unless the caller chose a platform; before the application is made.
inline void useOffscreenUnlessSet()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Paints `window` now and lets what that queued run.
inline void paintNow(QWidget* window)
{
    window->repaint();
    QCoreApplication::processEvents();
}

// A store that starts from `settings`, as the program starts from its settings file.
class StoredSettings
{
public:
    explicit StoredSettings(const AppSettings& settings)
        : m_store(
            SettingsStore::Options {writeSettings(m_dir, settings), &m_defaults, m_clock.get(), QString()})
    { }

    SettingsStore& store() { return m_store; }
    UserDefaults& defaults() { return m_defaults; }
    Clock& clock() { return *m_clock; }

private:
    static QString writeSettings(const QTemporaryDir& dir, const AppSettings& settings)
    {
        const QString folder = dir.filePath(QStringLiteral("Lumarel"));
        QFile file(folder + QStringLiteral("/settings.json"));
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
            || file.write(*encodeAppSettings(settings, JsonStyle::Compact)) < 0 || !file.flush()) {
            std::fprintf(stderr, "cannot write the bench's settings in %s\n", qPrintable(folder));
            std::exit(1);
        }
        return folder;
    }

    QTemporaryDir m_dir;
    UserDefaults m_defaults {QString()};
    const std::unique_ptr<Clock> m_clock = Clock::createSystem();
    SettingsStore m_store;
};

// Answers every question with a cancel: a bench never waits for a person.
class CancellingAlerts final : public AlertPresenter
{
public:
    int runModal(const Alert&) override { return -1; }
};

// Launch at login as a first run finds it: not asked for, not registered; nothing is ever changed.
class UnregisteredLogin final : public LaunchAtLoginState
{
public:
    bool requestedEnabled() const override { return false; }
    LoginItem::Status status() const override { return LoginItem::Status::notRegistered; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void setRequestedEnabled(bool) override { }
    void refreshStatus() override { }
    void openLoginItemsSettings() override { }
};

// The settings window's services for `stored`; the bench adds what it measures. What it does not
// measure (reveals, the status column's commands) does nothing.
struct SettingsWindowServices
{
    explicit SettingsWindowServices(StoredSettings& stored)
    {
        services.settingsStore = &stored.store();
        services.userDefaults = &stored.defaults();
        services.alerts = &alerts;
        services.notifications = &notifications;
        services.clock = &stored.clock();
        services.revealDockTemporarily = [](const QUuid&, double) {};
        services.workspace = workspace.get();
        services.panels = panels.get();
        services.launchAtLogin = &login;
        services.appleScriptHistory = &history;
        services.makeDiagnosticsReport = [](const AppSettings&) { return QString(); };
    }

    CancellingAlerts alerts;
    NotificationCenter notifications;
    DragState drag;
    std::unique_ptr<Workspace> workspace = Workspace::createSystem();
    std::unique_ptr<TransferPanelPresenter> panels = TransferPanelPresenter::createStandard();
    UnregisteredLogin login;
    AppleScriptCommandHistory history;
    SettingsViewServices services {drag};
};

} // namespace lumarel::bench
