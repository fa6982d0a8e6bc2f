#pragma once

#include "model/LumarelConfig.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace lumarel {

class PointerState;
class ScreenGeometry;

// The sizes a Mini-Dock's item row is laid out with, for one icon size.
struct DockLayoutMetrics
{
    double iconSize = 0;
    double pad = 0; // margin at each end of the item row
    double slot = 0; // gap before, between and after items
    double cell = 0; // one item along the row
    double header = 0; // the Shift header, when there is one

    static DockLayoutMetrics make(const LumarelConfig& config, double iconSize);
};

// What the effective configuration reads besides the record; `current()` reads the machine.
struct EffectiveConfigEnvironment
{
    // The visible height of the screen under the pointer, else the first screen's; nothing without
    // screens.
    std::function<std::optional<double>()> visibleHeight;
    std::function<std::optional<QString>()> defaultMailApplication;
    std::function<QString()> programPath;
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;

    static EffectiveConfigEnvironment current(PointerState& pointer, ScreenGeometry& screens);
};

// `accessibilityIconSizeOverride` when present, else `accessibilityMode`.
bool accessibilityModeInForce(const LumarelConfig& config);
// 80 while the accessibility mode is in force, else the Mini-Dock's icon size.
double layoutIconSize(const LumarelConfig& config);

double autoFitIconSize(const LumarelConfig& config, double visibleHeight);
// The copy with the icon size fitted to the visible height, when the Mini-Dock asks for it.
LumarelConfig applyAutoFitIconSize(const LumarelConfig& config, const std::optional<double>& visibleHeight);

double sideDockContentHeight(const LumarelConfig& config, double iconSize);
// The item area. The visible width is not used.
QSizeF dockContentSize(
    const LumarelConfig& config, double visibleWidth, double visibleHeight, bool naturalHeight);
// The panel: the item area and the transparent room beside (side edges) or above it (bottom).
QSizeF dockPanelSize(
    const LumarelConfig& config, double visibleWidth, double visibleHeight, bool naturalHeight);

// Top level only; paths compared standardised and without regard to case.
bool itemsContainApplicationPath(const QList<DockItem>& items, const QString& path);
// A leading tilde expanded; empty, "." and ".." components and a trailing separator removed.
QString standardizedPath(const QString& path);

// What a panel shows: the icon size fitted and, while Shift is held, the Shift items and header in
// front of the Mini-Dock's own items. Never stored.
LumarelConfig effectiveConfig(const LumarelConfig& config, const QList<LumarelConfig>& allDocks,
    bool shiftHeld, const EffectiveConfigEnvironment& environment);

} // namespace lumarel
