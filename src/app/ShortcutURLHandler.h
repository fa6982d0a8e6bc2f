#pragma once

#include "launcher/AppleScriptCommandHistory.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace lumarel {

class AppleScriptCommandHistory;
class DockManagerHandle;
class SettingsStore;
class SettingsWindowPresenter;

enum class MiniDockShortcutAction
{
    show,
    hide,
    toggle,
};

// Carries out `lumarel://` URLs: show, hide and toggle one Mini-Dock, show or hide all, open the settings
// window. Every request is written to the AppleScript command history and that entry is completed with
// the request's own outcome. Nothing goes back to the sender. Main thread only.
class ShortcutURLHandler : public QObject
{
    Q_OBJECT
public:
    static inline const QString scheme = QStringLiteral("lumarel");
    static inline const QString showMiniDockHost = QStringLiteral("show-mini-dock");
    static inline const QString hideMiniDockHost = QStringLiteral("hide-mini-dock");
    static inline const QString toggleMiniDockHost = QStringLiteral("toggle-mini-dock");
    static inline const QString showSettingsHost = QStringLiteral("show-settings");
    static inline const QString showMiniDocksHost = QStringLiteral("show-mini-docks");
    static inline const QString hideMiniDocksHost = QStringLiteral("hide-mini-docks");
    static inline const QString enabledBackupReason = QStringLiteral("Shortcut enabled mini dock");

    // All required. The objects are looked up at each request: the store, the dock manager or the
    // settings window may be gone (null).
    struct Services
    {
        AppleScriptCommandHistory* history = nullptr;
        std::function<SettingsStore*()> settingsStore;
        std::function<DockManagerHandle*()> dockManager;
        std::function<SettingsWindowPresenter*()> settingsWindow;
        std::function<void()> activateApplication;
    };

    struct Outcome
    {
        bool success = false;
        QString message;
    };

    explicit ShortcutURLHandler(Services services, QObject* parent = nullptr);

    // The URL as text, exactly as it arrived.
    void handleShortcutURL(const QString& text);
    void performMiniDockShortcut(const QUrl& url, MiniDockShortcutAction action);

    // The back end's show-all and hide-all commands; each records and completes an entry of its own.
    Outcome showMiniDocks();
    Outcome hideMiniDocks();

    // The `id` query item: the first item named exactly "id", read as a UUID in either letter case.
    static std::optional<QUuid> miniDockID(const QUrl& url);
    // The scheme and host as written (the URL parser lowers their letter case).
    static QString writtenScheme(const QString& text);
    static std::optional<QString> writtenHost(const QString& text);
    // The URL as the history shows it: what arrived, with spaces, controls and non-ASCII escaped.
    static QString absoluteText(const QString& text);

private:
    std::optional<QUuid> record(const QString& command);
    void complete(const std::optional<QUuid>& entry, const Outcome& outcome);
    void recordFailure(const QString& command, const QString& message);
    void handleShowRequest(const QUrl& url);
    Outcome showMiniDockFromShortcut(const QUuid& dockID);
    Outcome showMiniDockAfterEnabling(const QUuid& dockID);
    Outcome hideMiniDockFromShortcut(const QUuid& dockID);
    Outcome toggleMiniDockFromShortcut(const QUuid& dockID);
    void showSettings();

    AppleScriptCommandHistory& history() const;
    SettingsStore* store() const;
    DockManagerHandle* dockManager() const;

    Services m_services;
};

} // namespace lumarel
