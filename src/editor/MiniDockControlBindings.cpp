#include "editor/MiniDockControlBindings.h"

#include "model/AppSettings.h"
#include "store/SettingsStore.h"

#include <QUrl>

#include <algorithm>

#include <cmath>

namespace lumarel {

MiniDockControlBindings::MiniDockControlBindings(
    SettingsStore& store, LumarelConfig& editableDock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_editableDock(editableDock)
{ }

std::optional<LumarelConfig> MiniDockControlBindings::storedEditedDock() const
{
    for (const LumarelConfig& dock : m_store.settings().docks)
        if (dock.id == m_editableDock.id)
            return dock;
    return std::nullopt;
}

void MiniDockControlBindings::reloadFromStore()
{
    if (std::optional<LumarelConfig> stored = storedEditedDock())
        m_editableDock = std::move(*stored);
    Q_EMIT editableDockChanged();
}

void MiniDockControlBindings::storeWorkingCopy()
{
    m_store.updateMiniDock(m_editableDock);
    // The store takes the copy on its next turn, or drops it (an empty or taken name) without a word. Read
    // back after it decided, so a dropped value does not stay shown; during a drag only after the last step.
    ++m_pendingUpdates;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (--m_pendingUpdates == 0)
                reloadFromStore();
        },
        Qt::QueuedConnection);
    Q_EMIT editableDockChanged();
}

void MiniDockControlBindings::setEnabled(bool enabled)
{
    m_editableDock.isEnabled = enabled;
    m_store.setMiniDockEnabled(m_editableDock.id, enabled);
    // The store keeps a Mini-Dock on the reserved edge disabled without saying so.
    reloadFromStore();
}

DockLabelMode MiniDockControlBindings::labelMode() const
{
    if (const std::optional<LumarelConfig> stored = storedEditedDock())
        return stored->labelMode;
    return m_editableDock.labelMode;
}

void MiniDockControlBindings::setLabelMode(DockLabelMode mode)
{
    if (m_editableDock.labelMode == mode)
        return;
    m_editableDock.labelMode = mode;
    storeWorkingCopy();
}

void MiniDockControlBindings::setAccessibilityMode(bool enabled)
{
    m_editableDock.accessibilityMode = enabled;
    m_store.setAccessibilityMode(m_editableDock.id, enabled);
    reloadFromStore();
}

void MiniDockControlBindings::setSpeakLabelsOnHover(bool enabled)
{
    m_editableDock.speakLabelsOnHover = enabled;
    m_store.setSpeakLabelsOnHover(m_editableDock.id, enabled);
    reloadFromStore();
}

void MiniDockControlBindings::setShowDockWhileEditing(bool show)
{
    m_editableDock.showDockWhileEditing = show;
    storeWorkingCopy();
    updateEditingPreview();
}

void MiniDockControlBindings::setAutoSizeIcons(bool autoSize)
{
    // The manual size stays as it is, so turning auto-size off returns to it.
    m_editableDock.autoSizeIcons = autoSize;
    storeWorkingCopy();
}

void MiniDockControlBindings::setIconSize(double points)
{
    if (points == m_editableDock.iconSize && !m_editableDock.autoSizeIcons)
        return;
    m_editableDock.autoSizeIcons = false;
    m_editableDock.iconSize = points;
    storeWorkingCopy();
}

int MiniDockControlBindings::autoHideStepsForDelay(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds >= keepOpenDelay)
        return keepOpenStep;
    // std::round rounds halves away from zero; 0.45 s is step 5.
    const double steps = std::round(seconds * 10.0);
    return static_cast<int>(std::clamp(steps, 0.0, 20.0));
}

double MiniDockControlBindings::autoHideDelayForSteps(double steps)
{
    const double n = std::round(steps);
    return n < keepOpenStep ? n / 10.0 : keepOpenDelay;
}

void MiniDockControlBindings::setAutoHideSteps(double steps)
{
    m_editableDock.autoHideDelay = autoHideDelayForSteps(steps);
    storeWorkingCopy();
}

void MiniDockControlBindings::setMiniDockDouble(double LumarelConfig::*field, double value)
{
    if (m_editableDock.*field == value)
        return;
    m_editableDock.*field = value;
    storeWorkingCopy();
}

QList<ScreenEdge> MiniDockControlBindings::offeredEdges()
{
    return {ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom};
}

std::optional<ScreenEdge> MiniDockControlBindings::reservedEdge() const
{
    return reservedEdgeInForce(m_store.settings());
}

QString MiniDockControlBindings::edgeDisplayName(ScreenEdge edge)
{
    switch (edge) {
    case ScreenEdge::left:
        return tr("Left");
    case ScreenEdge::right:
        return tr("Right");
    case ScreenEdge::bottom:
        break;
    }
    return tr("Bottom");
}

void MiniDockControlBindings::chooseEdge(ScreenEdge edge)
{
    m_store.setMiniDockEdge(m_editableDock.id, edge);
    m_editableDock.edge = edge;
    // The store refuses the reserved edge and may have traded edges with another Mini-Dock.
    reloadFromStore();
    updateEditingPreview();
}

void MiniDockControlBindings::updateEditingPreview()
{
    if (m_editingPreview)
        m_editingPreview(m_editableDock.id, m_editableDock.showDockWhileEditing);
}

void MiniDockControlBindings::endEditingPreview()
{
    if (m_editingPreview)
        m_editingPreview(std::nullopt, false);
}

Result<void, Error> MiniDockControlBindings::pairApplication(const QString& applicationPath)
{
    const StoreResult<void> result = m_store.pairApplication(
        m_editableDock.id, QUrl::fromLocalFile(applicationPath), AppPairingActivationMode::frontmost);
    if (!result)
        return Error(result.error());
    reloadFromStore();
    return {};
}

void MiniDockControlBindings::removePairedApplication()
{
    m_store.removeAppPairing(m_editableDock.id);
    reloadFromStore();
}

void MiniDockControlBindings::setAppPairingActivationMode(AppPairingActivationMode mode)
{
    m_editableDock.appPairingActivationMode = mode;
    m_store.setAppPairingActivationMode(m_editableDock.id, mode);
    reloadFromStore();
}

void MiniDockControlBindings::useAsNewMiniDockDefaults()
{
    m_store.useMiniDockSettingsAsDefaults(m_editableDock);
}

} // namespace lumarel
