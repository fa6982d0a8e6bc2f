#pragma once

#include "platform/LoginItem.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumarel {

class UserDefaults;

// Keeps the program registered, or not, as a login item as the user chose, and on by default the
// first time the program runs. Shows three values: the user's wish, what the desktop reports, and the
// last registration failure. Main thread only.
class LaunchAtLoginService : public QObject
{
    Q_OBJECT
public:
    static inline const QString preferenceInitializedKey
        = QStringLiteral("Lumarel.LaunchAtLogin.PreferenceInitialized");
    static inline const QString requestedEnabledKey
        = QStringLiteral("Lumarel.LaunchAtLogin.RequestedEnabled");

    LaunchAtLoginService(
        std::unique_ptr<LoginItem> service, UserDefaults& defaults, QObject* parent = nullptr);

    bool requestedEnabled() const { return m_requestedEnabled; }
    LoginItem::Status status() const { return m_status; }
    const std::optional<QString>& lastError() const { return m_lastError; }

    // Once per launch: registers on the very first run only; afterwards only reads the status.
    void syncInitialState();
    void setRequestedEnabled(bool enabled);
    void registerLoginItem();
    void unregisterLoginItem();
    // Reads the status again; announced only when it changed.
    void refreshStatus();

    // "Not registered", "Enabled", "Requires approval in System Settings", "Unavailable", "Unknown".
    static QString statusText(LoginItem::Status status);

Q_SIGNALS:
    void requestedEnabledChanged(bool enabled);
    void statusChanged(LoginItem::Status status);
    void lastErrorChanged(const std::optional<QString>& error);

private:
    void setRequested(bool enabled);
    void setLastError(const std::optional<QString>& error);

    std::unique_ptr<LoginItem> m_service;
    UserDefaults& m_defaults;
    bool m_requestedEnabled = true;
    LoginItem::Status m_status = LoginItem::Status::notRegistered;
    std::optional<QString> m_lastError;
};

} // namespace lumarel
