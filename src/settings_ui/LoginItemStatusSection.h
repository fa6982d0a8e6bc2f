#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumarel {

class LaunchAtLoginState;

// Under the Launch at Login toggle: while launch at login is wanted but the login item is not
// enabled, the desktop's status with a button to its login-item settings; the last registration
// error in red. Each time the section is shown it reads the status again.
class LoginItemStatusSection : public QWidget
{
    Q_OBJECT
public:
    explicit LoginItemStatusSection(LaunchAtLoginState& state, QWidget* parent = nullptr);

    QWidget* statusLine() const { return m_statusLine; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QLabel* errorLabel() const { return m_errorLabel; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LaunchAtLoginState& m_state;
    QWidget* m_statusLine = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_openSettings = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace lumarel
