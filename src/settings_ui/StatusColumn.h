#pragma once

#include "settings_ui/DiagnosticsSection.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lumarel {

class AppleDockEdgeRow;
class AppleScriptCommandHistory;
class AutomationHistoryPanel;
class LaunchAtLoginState;
class UserDefaults;
class LoginItemStatusSection;

// The optional right-hand column of the settings window: title with "Reset Defaults", the version
// line, the Launch at Login toggle, then the login-item status, the desktop dock's edge, diagnostics
// and the automation history, in this order.
class StatusColumn : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        SettingsStore* settingsStore = nullptr;
        // Required: keeps the automation histories.
        UserDefaults* userDefaults = nullptr;
        // Required.
        LaunchAtLoginState* launchAtLogin = nullptr;
        AppleScriptCommandHistory* appleScriptHistory = nullptr;
        std::function<void()> resetDefaults;
        DiagnosticsSection::Services diagnostics;
    };

    explicit StatusColumn(Services services, QWidget* parent = nullptr);

    // "Version 1.2 • Build 7", with "Unknown" for what is missing.
    static QString versionLine(const QString& shortVersion, const QString& build);

    QLabel* versionLabel() const { return m_versionLabel; }
    QCheckBox* launchAtLoginToggle() const { return m_launchToggle; }
    QPushButton* resetDefaultsButton() const { return m_reset; }
    LoginItemStatusSection* loginItemSection() const { return m_loginSection; }
    AppleDockEdgeRow* dockEdgeRow() const { return m_dockEdgeRow; }
    DiagnosticsSection* diagnosticsSection() const { return m_diagnostics; }
    AutomationHistoryPanel* automationHistory() const { return m_history; }
    // The body's sections in the order they stand.
    QList<QWidget*> bodyOrder() const;

private:
    void refreshToggle();

    Services m_services;
    QLabel* m_versionLabel = nullptr;
    QCheckBox* m_launchToggle = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_body = nullptr;
    LoginItemStatusSection* m_loginSection = nullptr;
    AppleDockEdgeRow* m_dockEdgeRow = nullptr;
    DiagnosticsSection* m_diagnostics = nullptr;
    AutomationHistoryPanel* m_history = nullptr;
};

} // namespace lumarel
