#pragma once

#include "model/LumarelConfig.h"
#include "platform/Error.h"
#include "platform/Result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace lumarel {

class SettingsStore;

// Tells the dock manager which Mini-Dock is being edited and whether its panel stays on screen meanwhile;
// no id ends the preview.
using EditingPreviewFunction
    = std::function<void(const std::optional<QUuid>& dockID, bool showDockWhileEditing)>;

// Every write of the Control Panel and of the editor's control row: each changes the editor's working copy of
// the Mini-Dock first and then makes one store call. Afterwards the working copy is read back from the store,
// so that a value the store refused (an "Active" switch on the reserved edge, a taken name) never stays
// shown.
class MiniDockControlBindings : public QObject
{
    Q_OBJECT
public:
    // `editableDock` is the editor's working copy; it must outlive this object.
    MiniDockControlBindings(SettingsStore& store, LumarelConfig& editableDock, QObject* parent = nullptr);

    SettingsStore& store() const { return m_store; }
    const LumarelConfig& editableDock() const { return m_editableDock; }
    // The Mini-Dock as the store holds it now, or nothing when it was deleted.
    std::optional<LumarelConfig> storedEditedDock() const;
    // Null while no dock manager runs: the preview calls then do nothing.
    void setEditingPreview(EditingPreviewFunction preview) { m_editingPreview = std::move(preview); }

    // ---- the bindings of single settings
    bool isEnabled() const { return m_editableDock.isEnabled; }
    void setEnabled(bool enabled);
    // The stored copy's mode, else the working copy's.
    DockLabelMode labelMode() const;
    void setLabelMode(DockLabelMode mode);
    void setAccessibilityMode(bool enabled);
    void setSpeakLabelsOnHover(bool enabled);
    void setShowDockWhileEditing(bool show);
    void setAutoSizeIcons(bool autoSize);
    // Moving the icon-size slider always ends auto-size.
    void setIconSize(double points);

    // The auto-hide slider: steps 0 to 20 are tenths of a second, 21 never hides (stored as 999 s).
    static constexpr int keepOpenStep = 21;
    static constexpr double keepOpenDelay = 999.0;
    static int autoHideStepsForDelay(double seconds);
    static double autoHideDelayForSteps(double steps);
    int autoHideSteps() const { return autoHideStepsForDelay(m_editableDock.autoHideDelay); }
    // Stores on every call, also an unchanged value.
    void setAutoHideSteps(double steps);

    // A number setting of the Mini-Dock (trigger thickness, trigger delay): an equal value stores nothing.
    double miniDockDouble(double LumarelConfig::*field) const { return m_editableDock.*field; }
    void setMiniDockDouble(double LumarelConfig::*field, double value);

    // ---- edges
    static QList<ScreenEdge> offeredEdges();
    // The edge the desktop's dock keeps for itself now, which no Mini-Dock may take.
    std::optional<ScreenEdge> reservedEdge() const;
    static QString edgeDisplayName(ScreenEdge edge);
    void chooseEdge(ScreenEdge edge);

    // ---- editing preview
    void updateEditingPreview();
    void endEditingPreview();

    // ---- app pairing and defaults
    // Fails with the store's refusal.
    Result<void, Error> pairApplication(const QString& applicationPath);
    void removePairedApplication();
    void setAppPairingActivationMode(AppPairingActivationMode mode);
    void useAsNewMiniDockDefaults();

    // Replaces the working copy with the stored one, when the store still has the Mini-Dock.
    void reloadFromStore();

Q_SIGNALS:
    // After every write and every reload.
    void editableDockChanged();

private:
    // Hands the working copy to the store, which takes it on its next turn or drops it; the working copy is
    // read back once the store has decided.
    void storeWorkingCopy();

    SettingsStore& m_store;
    LumarelConfig& m_editableDock;
    EditingPreviewFunction m_editingPreview;
    // Working copies handed to the store and not yet taken or dropped; the read-back waits for the last.
    int m_pendingUpdates = 0;
};

} // namespace lumarel
