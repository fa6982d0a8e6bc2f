#pragma once

namespace lumarel {

// Brings the program to the front: its windows come up over the other programs', keeping their order
// among themselves, and a window waiting for an answer ends on top with the keyboard focus. Panels, tool
// windows and menus are left as they are. Main thread only.
void activateProgram();

} // namespace lumarel
