/*
 * Plays the desktop's launch-at-login state for tests of the settings window. The wish, the status
 * and the error are plain values that a test sets or the code under test changes, and changed()
 * tells listeners to read them again. A status given as the live one stays unseen until
 * refreshStatus() takes it over, as happens when the user changes it outside the program.
 */
#pragma once

#include "settings_ui/LaunchAtLoginState.h"

namespace lumarel {

// Launch at login with values a test sets; a registration only records the wish.
class FakeLaunchAtLoginState final : public LaunchAtLoginState
{
public:
    bool requestedEnabled() const override { return m_requested; }
    LoginItem::Status status() const override { return m_status; }
    std::optional<QString> lastError() const override { return m_lastError; }
    void setRequestedEnabled(bool enabled) override
    {
        m_requested = enabled;
        // Turning the wish on leads to the status chosen beforehand, enabled unless a test sets
        // another. Turning it off gives notRegistered. The last error stays as it was.
        m_status = enabled ? m_statusAfterRegistering : LoginItem::Status::notRegistered;
        Q_EMIT changed();
    }
    void refreshStatus() override
    {
        ++m_refreshCount;
        // Without a live status a refresh is only counted. With one, changed() is emitted just
        // when the status differs, so repeated refreshes do not notify again.
        if (m_liveStatus && *m_liveStatus != m_status) {
            m_status = *m_liveStatus;
            Q_EMIT changed();
        }
    }
    void openLoginItemsSettings() override { ++m_openCount; }

    void set(bool requested, LoginItem::Status status, std::optional<QString> error = std::nullopt)
    {
        // The fields are set before the signal, so a listener reads the new values together. The
        // live status is left alone, and a later refresh can therefore replace the status given
        // here.
        m_requested = requested;
        m_status = status;
        m_lastError = std::move(error);
        Q_EMIT changed();
    }
    // What the desktop reports at the next refresh.
    void setLiveStatus(LoginItem::Status status) { m_liveStatus = status; }
    void setStatusAfterRegistering(LoginItem::Status status) { m_statusAfterRegistering = status; }
    int refreshCount() const { return m_refreshCount; }
    int openCount() const { return m_openCount; }

private:
    bool m_requested = false;
    LoginItem::Status m_status = LoginItem::Status::notRegistered;
    LoginItem::Status m_statusAfterRegistering = LoginItem::Status::enabled;
    std::optional<LoginItem::Status> m_liveStatus;
    std::optional<QString> m_lastError;
    int m_refreshCount = 0;
    int m_openCount = 0;
};

} // namespace lumarel
