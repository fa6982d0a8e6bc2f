#pragma once

#include "model/Enums.h"
#include "model/LumarelConfig.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace lumarel {

// The application-wide accessibility override; the other three fields count only while
// `isEnabled` is true.
struct AccessibilityOverrideSettings
{
    bool isEnabled = false;
    bool usesAccessibilityIconSize = false;
    bool usesAccessibilityLabels = false;
    bool speaksOnHover = false;

    bool operator==(const AccessibilityOverrideSettings&) const = default;
};

// The settings a new Mini-Dock starts from. An absent `showDockWhileEditing` or `autoSizeIcons`
// means true.
struct MiniDockSettingsDefaults
{
    std::optional<bool> showDockWhileEditing;
    std::optional<bool> autoSizeIcons;
    double triggerThickness = 3.0;
    double triggerDelay = 0.2;
    double autoHideDelay = 0.4;
    double iconSize = 48.0;
    bool showLabels = true;
    DockLabelMode labelMode = DockLabelMode::alwaysShow;
    bool accessibilityMode = false;
    bool speakLabelsOnHover = false;

    bool operator==(const MiniDockSettingsDefaults&) const = default;

    // The ten settings of `config`; the two optional ones are then present.
    static MiniDockSettingsDefaults makeFromConfig(const LumarelConfig& config);
};

// The root of all configuration: what the settings file, every backup and a whole-settings export
// hold.
struct AppSettings
{
    ScreenEdge reservedSystemDockEdge = ScreenEdge::bottom;
    QList<LumarelConfig> docks;
    std::optional<QUuid> userDefaultMiniDockID;
    std::optional<AccessibilityOverrideSettings> accessibilityOverride;
    std::optional<MiniDockSettingsDefaults> newMiniDockSettingsDefaults;
    std::optional<bool> didInstallAccessibilityStarterDock;
    std::optional<bool> didInstallDefaultShiftItemsDock;

    // Whether a dock window of the desktop reserves `reservedSystemDockEdge` right now. Known only at run
    // time and never written: on a desktop without a dock no edge is kept free, while the stored edge
    // stays as it was so that files remain compatible.
    bool systemDockReservesEdge = true;

    bool operator==(const AppSettings&) const = default;
};

// The edge kept free for the desktop's dock, if one reserves it now.
inline std::optional<ScreenEdge> reservedEdgeInForce(const AppSettings& settings)
{
    if (!settings.systemDockReservesEdge)
        return std::nullopt;
    return settings.reservedSystemDockEdge;
}

} // namespace lumarel
