#include "settings_ui/SharedMiniDock.h"

namespace lumarel {

namespace {

template <typename T> void drop(std::optional<T>& field, bool& removed)
{
    if (field) {
        field.reset();
        removed = true;
    }
}

void stripItems(QList<DockItem>& items, bool& removed)
{
    for (DockItem& item : items) {
        drop(item.bookmarkDataBase64, removed);
        drop(item.grepSearchRootBookmarkDataBase64, removed);
        drop(item.openWithApplicationBookmarkDataBase64, removed);
        drop(item.shellScriptEnvironment, removed);
        if (item.childItems)
            stripItems(*item.childItems, removed);
    }
}

} // namespace

SharedMiniDock SharedMiniDock::make(const LumarelConfig& dock)
{
    SharedMiniDock shared {dock, false};
    stripItems(shared.dock.items, shared.removedPrivateData);
    return shared;
}

} // namespace lumarel
