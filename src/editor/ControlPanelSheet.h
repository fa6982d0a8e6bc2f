#pragma once

#include "editor/AppPairingCard.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;

namespace lumarel {

class AccessibilityCard;
class ControlPanelFooter;
class DisplayAndTimingCard;
class LiveEditingCard;
class MiniDockControlBindings;
class NewMiniDockDefaultsRow;

struct ControlPanelSheetServices
{
    // The visible height of the screen under the pointer (else the main screen's), for auto-sized icons;
    // nothing without screens.
    std::function<std::optional<double>()> visibleHeight;
    AppPairingServices appPairing;
    // "Edit Contents": the editor closes this sheet and opens the Contents editor with nothing selected.
    // Required.
    std::function<void()> openContentsEditor;
};

// The Control Panel of one Mini-Dock: every per-Mini-Dock setting other than its name and items, each stored
// as it changes, so the sheet has no Save or Cancel and only closes. While it is shown the Mini-Dock's
// editing preview is on screen. Always 580 × 780 points. Window-modal; open it with open().
class ControlPanelSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 580;
    static constexpr int sheetHeight = 780;

    ControlPanelSheet(
        MiniDockControlBindings& bindings, ControlPanelSheetServices services, QWidget* parent = nullptr);
    ~ControlPanelSheet() override;

    void refresh();
    // The "Default settings saved" confirmation; cleared whenever the control row opens the sheet.
    bool didSaveNewMiniDockDefaults() const;
    void setDidSaveNewMiniDockDefaults(bool saved);

    QLabel* titleLabel() const { return m_title; }
    AccessibilityCard* accessibilityCard() const { return m_accessibility; }
    LiveEditingCard* liveEditingCard() const { return m_liveEditing; }
    DisplayAndTimingCard* displayAndTimingCard() const { return m_displayAndTiming; }
    AppPairingCard* appPairingCard() const { return m_appPairing; }
    NewMiniDockDefaultsRow* newMiniDockDefaultsRow() const { return m_defaults; }
    ControlPanelFooter* footer() const { return m_footer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPreview();

    MiniDockControlBindings& m_bindings;
    ControlPanelSheetServices m_services;
    bool m_previewing = false;
    QLabel* m_title = nullptr;
    AccessibilityCard* m_accessibility = nullptr;
    LiveEditingCard* m_liveEditing = nullptr;
    DisplayAndTimingCard* m_displayAndTiming = nullptr;
    AppPairingCard* m_appPairing = nullptr;
    NewMiniDockDefaultsRow* m_defaults = nullptr;
    ControlPanelFooter* m_footer = nullptr;
};

} // namespace lumarel
