#pragma once

#include "settings_ui/SettingsView.h"

#include <QPointer>
#include <QWidget>

namespace lumarel {

// The one settings window: built on first use around the settings view, shown at a fixed width that
// follows the status column, and only hidden when closed so the view keeps its state.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int narrowContentWidth = 1041;
    static constexpr int wideContentWidth = 1422;
    static constexpr int initialContentHeight = 657;
    static constexpr int minimumContentHeight = 520;

    // `services.setDiagnosticsColumnVisible` is filled in here when absent.
    explicit SettingsWindowController(SettingsViewServices services, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QWidget* window() const { return m_window; }
    SettingsView* view() const { return m_view; }
    bool isShowingStatusColumn() const { return m_isShowingStatusColumn; }
    int contentWidth() const;

    void showWindow();
    void makeWindow();
    void setStatusColumnVisible(bool visible);
    // What the status column's button does: resizes the window and tells the view through the
    // column notifications.
    void setDiagnosticsColumnVisible(bool visible);

private:
    void applyWidth();

    SettingsViewServices m_services;
    QPointer<QWidget> m_window;
    SettingsView* m_view = nullptr;
    bool m_isShowingStatusColumn = false;
};

} // namespace lumarel
