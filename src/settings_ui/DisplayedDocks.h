#pragma once

#include "model/AppSettings.h"

#include <QList>

namespace lumarel {

// The order in which the settings window lists Mini-Docks. "Active first" groups them (active, the
// user's default, Shift items, palettes, the rest) and wins over the alphabetical order; both keep
// the stored order on ties. Neither changes the stored order.
QList<LumarelConfig> displayedDocks(
    const AppSettings& settings, bool sortActiveDocksFirst, bool sortAlphabetically);

} // namespace lumarel
