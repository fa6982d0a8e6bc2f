#pragma once

#include "app/SettingsWindowPresenter.h"

#include <QPointer>

class QWidget;

namespace lumarel {

class SettingsStore;

// Stands in for the settings window until the real one exists: a window that says so.
class PlaceholderSettingsWindow final : public SettingsWindowPresenter
{
public:
    explicit PlaceholderSettingsWindow(SettingsStore& store);
    ~PlaceholderSettingsWindow() override;

    void showWindow() override;

private:
    SettingsStore& m_store;
    QPointer<QWidget> m_window;
};

} // namespace lumarel
