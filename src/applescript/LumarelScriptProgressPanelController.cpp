#include "applescript/LumarelScriptProgressPanelController.h"

#include "vantrel/ScriptProgressPanelController.h"

namespace lumarel {

LumarelScriptProgressPanelController::LumarelScriptProgressPanelController(QObject* parent)
    : QObject(parent)
{ }

LumarelScriptProgressPanelController::~LumarelScriptProgressPanelController() = default;

QWidget* LumarelScriptProgressPanelController::panel() const
{
    return m_window ? m_window->widget() : nullptr;
}

QString LumarelScriptProgressPanelController::title(const QString& scriptName)
{
    const QString name = scriptName.trimmed();
    return (name.isEmpty() ? QStringLiteral("AppleScript") : name) + QStringLiteral(" — Progress…");
}

void LumarelScriptProgressPanelController::show(const vantrel::ScriptProgressSnapshot& snapshot,
    const QString& scriptName, std::function<void()> onCancel)
{
    if (!m_window)
        m_window = ProgressPanelWindow::create(title(scriptName), QStringLiteral("AppleScript progress"),
            ProgressPanelWindow::Footer::programIcon);
    m_window->setWindowTitle(title(scriptName));
    // The package's panel and this one show a snapshot by the same rules.
    m_window->setContent(vantrel::ScriptProgressPanelContent::of(snapshot), std::move(onCancel));
    m_window->orderFront();
}

void LumarelScriptProgressPanelController::hide()
{
    if (m_window)
        m_window->orderOut();
}

} // namespace lumarel
