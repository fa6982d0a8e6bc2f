#pragma once

namespace lumarel {

// Which window of the settings an item's menu or the settings window asks the Mini-Dock editor to open.
enum class MiniDockEditorDestination
{
    controlPanel,
    contentsEditor,
};

} // namespace lumarel
