#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace lumarel {

class Clock;
class SettingsStore;
class Workspace;
struct AppSettings;

// "Diagnostics" in the status column: restore a backup, copy the diagnostics report, write to
// support with the report in the message, and a short confirmation after a copy.
class DiagnosticsSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int copiedConfirmationMs = 1500;

    struct Services
    {
        SettingsStore* settingsStore = nullptr;
        Workspace* workspace = nullptr;
        Clock* clock = nullptr;
        std::function<QString(const AppSettings&)> makeDiagnosticsReport;
        std::function<void()> restoreFromBackup;
        QString supportEmail;
        QString systemVersion;
        QString shortVersion;
        QString build;
    };

    explicit DiagnosticsSection(Services services, QWidget* parent = nullptr);

    bool diagnosticsCopied() const { return m_diagnosticsCopied; }
    void copyDiagnostics();
    void contactSupport();
    QString supportMessageBody() const;

    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* contactButton() const { return m_contact; }
    QLabel* copiedLabel() const { return m_copiedLabel; }

private:
    void setDiagnosticsCopied(bool copied);
    QString report() const;

    Services m_services;
    bool m_diagnosticsCopied = false;
    QPushButton* m_restore = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_contact = nullptr;
    QLabel* m_copiedLabel = nullptr;
};

} // namespace lumarel
