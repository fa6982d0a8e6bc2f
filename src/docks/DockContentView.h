#pragma once

#include "docks/ItemProvider.h"
#include "launcher/ItemActionSink.h"
#include "model/LumarelConfig.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class DockExternalDropState;

// Where a side Mini-Dock's item list starts scrolled: an offset (0 = the top, more negative = further
// down), centred, or at the end.
struct VerticalInitialScroll
{
    enum class Kind
    {
        offset,
        centered,
        end,
    };
    Kind kind = Kind::centered;
    double value = 0;

    static VerticalInitialScroll offset(double value) { return {Kind::offset, value}; }
    static VerticalInitialScroll centered() { return {Kind::centered, 0}; }
    static VerticalInitialScroll end() { return {Kind::end, 0}; }
    bool operator==(const VerticalInitialScroll&) const = default;
};

// What a panel hands to the view that draws its Mini-Dock: the effective configuration, the context
// it is drawn in, the sink its clicks and item menus send their actions to, and the callbacks through
// which the view reports drops and scrolling. A value; the panel builds a new one at every rebuild.
struct DockContentView
{
    LumarelConfig config;
    QUuid currentDockID;
    QList<LumarelConfig> allDocks;
    QSet<QUuid> activeDockIDs;
    bool allowsAlphabeticalDockMenus = true;

    // Clicks and item menu entries, as actions on items of `currentDockID`; null: they do nothing.
    QPointer<ItemActionSink> actions = nullptr;
    // Dragged items, web addresses and text dropped before an item (absent = at the end).
    std::function<bool(const QList<ItemProviderPtr>& providers, const std::optional<QUuid>& beforeItemID,
        bool isInternalDrag)>
        onDropProviders;
    std::function<bool(const QUuid& folderItemID)> onDropIntoFolder;
    // Called before the view pops up one of its item menus and after that menu is dismissed.
    std::function<void()> onMenuWillOpen;
    std::function<void()> onMenuDidClose;

    // Applied once, at the first layout.
    VerticalInitialScroll initialVerticalScroll;
    std::function<void(double offset)> onVerticalScrollOffsetChanged;

    // Files dragged from outside go through it.
    std::shared_ptr<DockExternalDropState> externalDropState;
    QString internalDragTypeIdentifier = QStringLiteral("com.orlendt.lumarel.dock-item-id");
};

} // namespace lumarel
