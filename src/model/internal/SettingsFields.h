#pragma once

#include "model/AppSettings.h"
#include "model/LumarelConfig.h"

#include <QLatin1StringView>

namespace lumarel::internal {

// What reading does with a key that is missing or null. Fields held as std::optional are simply left
// absent (`optional`); writing leaves out an absent one and writes every other field.
enum class MissingKey
{
    fails,
    keepsDefault,
    optional,
    // A Mini-Dock's id: written always, a fresh one when the file has none.
    makesNewID,
};

// Calls `visit(key, field, missing)` for every stored field of a Mini-Dock, in reading order, so that
// reading, writing and checking share one list of keys. The run-time fields are not stored.
template <typename Config, typename Visitor> void forEachConfigField(Config& config, Visitor&& visit)
{
    using L = QLatin1StringView;
    using M = MissingKey;
    visit(L("id"), config.id, M::makesNewID);
    visit(L("name"), config.name, M::fails);
    visit(L("edge"), config.edge, M::fails);
    visit(L("isEnabled"), config.isEnabled, M::keepsDefault);
    visit(L("isPalette"), config.isPalette, M::keepsDefault);
    visit(L("isShiftItemsDock"), config.isShiftItemsDock, M::keepsDefault);
    visit(L("showDockWhileEditing"), config.showDockWhileEditing, M::keepsDefault);
    visit(L("autoSizeIcons"), config.autoSizeIcons, M::keepsDefault);
    visit(L("triggerThickness"), config.triggerThickness, M::keepsDefault);
    visit(L("triggerDelay"), config.triggerDelay, M::keepsDefault);
    visit(L("autoHideDelay"), config.autoHideDelay, M::keepsDefault);
    visit(L("iconSize"), config.iconSize, M::keepsDefault);
    visit(L("showLabels"), config.showLabels, M::keepsDefault);
    visit(L("labelMode"), config.labelMode, M::keepsDefault);
    visit(L("accessibilityMode"), config.accessibilityMode, M::keepsDefault);
    visit(L("speakLabelsOnHover"), config.speakLabelsOnHover, M::keepsDefault);
    visit(L("pairedApplicationBundleIdentifier"), config.pairedApplicationBundleIdentifier, M::optional);
    visit(L("pairedApplicationPath"), config.pairedApplicationPath, M::optional);
    visit(L("pairedApplicationName"), config.pairedApplicationName, M::optional);
    visit(L("appPairingActivationMode"), config.appPairingActivationMode, M::keepsDefault);
    visit(L("items"), config.items, M::keepsDefault);
}

// The same for the settings that new Mini-Docks start with.
template <typename Defaults, typename Visitor> void forEachDefaultsField(Defaults& defaults, Visitor&& visit)
{
    using L = QLatin1StringView;
    using M = MissingKey;
    visit(L("showDockWhileEditing"), defaults.showDockWhileEditing, M::optional);
    visit(L("autoSizeIcons"), defaults.autoSizeIcons, M::optional);
    visit(L("triggerThickness"), defaults.triggerThickness, M::fails);
    visit(L("triggerDelay"), defaults.triggerDelay, M::fails);
    visit(L("autoHideDelay"), defaults.autoHideDelay, M::fails);
    visit(L("iconSize"), defaults.iconSize, M::fails);
    visit(L("showLabels"), defaults.showLabels, M::fails);
    visit(L("labelMode"), defaults.labelMode, M::fails);
    visit(L("accessibilityMode"), defaults.accessibilityMode, M::fails);
    visit(L("speakLabelsOnHover"), defaults.speakLabelsOnHover, M::fails);
}

// The same for the accessibility override.
template <typename Override, typename Visitor> void forEachOverrideField(Override& settings, Visitor&& visit)
{
    using L = QLatin1StringView;
    using M = MissingKey;
    visit(L("isEnabled"), settings.isEnabled, M::fails);
    visit(L("usesAccessibilityIconSize"), settings.usesAccessibilityIconSize, M::fails);
    visit(L("usesAccessibilityLabels"), settings.usesAccessibilityLabels, M::fails);
    visit(L("speaksOnHover"), settings.speaksOnHover, M::fails);
}

// The same for the whole settings record; `systemDockReservesEdge` is known at run time only.
template <typename Settings, typename Visitor> void forEachSettingsField(Settings& settings, Visitor&& visit)
{
    using L = QLatin1StringView;
    using M = MissingKey;
    visit(L("reservedSystemDockEdge"), settings.reservedSystemDockEdge, M::fails);
    visit(L("docks"), settings.docks, M::fails);
    visit(L("userDefaultMiniDockID"), settings.userDefaultMiniDockID, M::optional);
    visit(L("accessibilityOverride"), settings.accessibilityOverride, M::optional);
    visit(L("newMiniDockSettingsDefaults"), settings.newMiniDockSettingsDefaults, M::optional);
    visit(L("didInstallAccessibilityStarterDock"), settings.didInstallAccessibilityStarterDock, M::optional);
    visit(L("didInstallDefaultShiftItemsDock"), settings.didInstallDefaultShiftItemsDock, M::optional);
}

} // namespace lumarel::internal
