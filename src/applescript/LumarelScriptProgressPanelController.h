#pragma once

#include "platform/ProgressPanelWindow.h"
#include "vantrel/ScriptProgressSnapshot.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace lumarel {

// The small floating panel that shows a running AppleScript's progress, with Cancel. It comes to the
// front with each report without taking the focus, and stays where the user dragged it. Once clicked it
// has the focus, and Escape is Cancel; its window's close button is Cancel too.
class LumarelScriptProgressPanelController : public QObject
{
public:
    explicit LumarelScriptProgressPanelController(QObject* parent = nullptr);
    ~LumarelScriptProgressPanelController() override;

    void show(const vantrel::ScriptProgressSnapshot& snapshot, const QString& scriptName,
        std::function<void()> onCancel);
    void hide();

    // Absent until the first report.
    QWidget* panel() const;

    static QString title(const QString& scriptName);

private:
    std::unique_ptr<ProgressPanelWindow> m_window;
};

} // namespace lumarel
