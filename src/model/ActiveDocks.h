#pragma once

#include "model/AppSettings.h"
#include "platform/ScreenGeometry.h"
#include "platform/SystemDockPreferences.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace lumarel {

// The edges a Mini-Dock may use: left, right, bottom without the system dock's reserved edge.
QList<ScreenEdge> availableDockEdges(const AppSettings& settings);

// The Mini-Docks active by their saved settings: enabled, not the Shift-items Mini-Dock, on an
// available edge, and the first in list order on that edge.
QList<LumarelConfig> activeDocks(const AppSettings& settings);
QSet<QUuid> activeDockIDs(const AppSettings& settings);

// The edge of the desktop's own dock, read afresh: its orientation text lower-cased must be exactly
// "left", "right" or "bottom"; anything else, and no dock, gives nothing.
std::optional<ScreenEdge> systemDockScreenEdge(SystemDockPreferences& preferences);

// "Lumarel": the name texts use for the program.
QString productDisplayName();

} // namespace lumarel
