/*
 * Copies a Mini-Dock and clears the private fields of its items, noting whether there were any,
 * while the caller's Mini-Dock stays unchanged.
 */
#include "settings_ui/SharedMiniDock.h"

#include "model/DockItemTree.h"

namespace lumarel {

namespace {

// Sets the flag but never clears it, so one removal anywhere is remembered. An optional holding an
// empty value counts as removed too.
template <typename T> void drop(std::optional<T>& field, bool& removed)
{
    if (field) {
        field.reset();
        removed = true;
    }
}

void stripItems(QList<DockItem>& items, bool& removed)
{
    DockItemTree::forEach(items, [&removed](DockItem& item) {
        drop(item.bookmarkDataBase64, removed);
        drop(item.grepSearchRootBookmarkDataBase64, removed);
        drop(item.openWithApplicationBookmarkDataBase64, removed);
        drop(item.shellScriptEnvironment, removed);
    });
}

} // namespace

SharedMiniDock SharedMiniDock::make(const LumarelConfig& dock)
{
    SharedMiniDock shared {dock, false};
    stripItems(shared.dock.items, shared.removedPrivateData);
    return shared;
}

} // namespace lumarel
