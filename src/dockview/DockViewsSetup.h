#pragma once

namespace lumarel {

// Makes every Mini-Dock panel draw its items with the dock views (DockContentWidget) instead of the
// plain placeholder drawing, and gives every item its context menu. The application calls it once at
// start-up, before the first panel is shown.
void installDockViews();

} // namespace lumarel
