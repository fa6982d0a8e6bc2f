#pragma once

#include "launcher/AutomationHistoryKind.h"

#include <QUuid>
#include <QWidget>

class QButtonGroup;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace lumarel {

class AppleScriptCommandHistory;
class UserDefaults;

// "Automation History" in the status column: one of the recorded histories (AppleScript commands,
// Automator runs, shell-script runs) as selectable monospaced text, with a menu that copies or clears
// it or all three. The text is read again whenever the panel is refreshed; nothing observes the
// histories.
class AutomationHistoryPanel : public QWidget
{
    Q_OBJECT
public:
    // The Automator and shell-script histories are read from and cleared in `defaults`.
    AutomationHistoryPanel(
        UserDefaults& defaults, AppleScriptCommandHistory& appleScriptHistory, QWidget* parent = nullptr);

    AutomationHistoryKind selectedAutomationHistory() const { return m_selected; }
    void setSelectedAutomationHistory(AutomationHistoryKind kind);
    QUuid appleScriptHistoryRefreshID() const { return m_refreshID; }

    // The text shown for one kind, its empty message when nothing is recorded.
    QString historyText(AutomationHistoryKind kind) const;

    void copySelectedAutomationHistory();
    void clearSelectedAutomationHistory();
    void copyAllAutomationHistories();
    void clearAllAutomationHistories();
    // Reads the selected history again.
    void refresh();

    QPlainTextEdit* textView() const { return m_text; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    QButtonGroup* picker() const { return m_picker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildMenu();
    void renewRefreshID();

    UserDefaults& m_defaults;
    AppleScriptCommandHistory& m_appleScriptHistory;
    AutomationHistoryKind m_selected = AutomationHistoryKind::appleScript;
    QUuid m_refreshID = QUuid::createUuid();
    QButtonGroup* m_picker = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace lumarel
