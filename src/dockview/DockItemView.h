#pragma once

#include "dockview/DockItemOpenWithBadge.h"
#include "dockview/ItemDragSource.h"
#include "dockview/ItemIcon.h"
#include "launcher/ItemActionSink.h"
#include "model/LumarelConfig.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace lumarel {

class AccessibilitySpeechService;
class ApplicationCatalog;
class CompositorWatch;
class Applications;
class ApplicationStateService;
class Clock;
class DockExternalDropState;
class ItemActivityState;
class PointerState;

// One Dock Item inside a Mini-Dock's content: its icon in a square of the icon size, magnified by the
// factor it is given, the open-with badge, the unread-page dot, the running-script badge, the indicator
// on the screen-edge side, its label or hover bubble and the hover highlight; and what a click, an
// Option-click, a Control-click, a long press and the pointer entering it do. It changes no settings:
// every action leaves as an ItemAction to its services' sink. The content view draws it in its frame and
// feeds it the pointer; everything it shows is worked out anew from its inputs and the observed services.
class DockItemView
{
public:
    struct Inputs
    {
        DockItem item;
        ScreenEdge edge = ScreenEdge::left;
        double iconSize = 48; // S
        DockLabelMode labelMode = DockLabelMode::alwaysShow;
        bool accessibilityMode = false; // large labels, always shown
        bool speakLabelsOnHover = false;
        QUuid currentDockID;
        QList<LumarelConfig> allDocks;
        QSet<QUuid> activeDockIDs;
        // The Mini-Dock's items as its panel shows them, for "Open all" (shared, not copied).
        QList<DockItem> dockItems;
        double scale = 1.0; // the cell's magnification

        std::function<void(bool hovering)> onHoverChanged;
        std::function<bool(const QUuid& folderItemID)> onDropIntoFolder;
        std::shared_ptr<DockExternalDropState> externalDropState;
        std::function<void()> onMenuWillOpen;
        std::function<void()> onMenuDidClose;
    };

    // Pops up the item's context menu at a global position and returns when it has closed.
    using ContextMenuPresenter = std::function<void(DockItemView& view, const QPoint& globalPosition)>;

    // The observed services, the modifier keys, the item menu and where actions go. `speech`,
    // `pointer`, `applications` and `applicationCatalog` are required; other null members are the program's
    // one application state, no activity (nothing running, nothing unread), no context menu and actions that
    // do nothing.
    struct Services
    {
        ApplicationStateService* applicationState = nullptr;
        ItemActivityState* activity = nullptr;
        AccessibilitySpeechService* speech = nullptr;
        PointerState* pointer = nullptr;
        ContextMenuPresenter contextMenu;
        // Opens files dropped on application items.
        Applications* applications = nullptr;
        // Clicks and the item menu's entries; the content view sets its panel's sink.
        QPointer<ItemActionSink> actions = nullptr;
        // Which applications open a dropped file.
        ApplicationCatalog* applicationCatalog = nullptr;
        // Where the springs' frames and the long press's delay come from.
        Clock* clock = nullptr;
        // The file a drag of a media item out of the panel offers other programs.
        ItemDragSource::MediaDragURLProvider mediaDragURL;
        // While a compositor runs, the content's frames go to its window past the backing store; without
        // a watch they always take the backing store.
        CompositorWatch* compositor = nullptr;
    };

    enum class EdgeIndicator
    {
        none,
        link, // a web link
        runningApplication, // a diamond, black when a shown Mini-Dock is paired with the application
    };

    DockItemView(Inputs inputs, Services services);

    const Inputs& inputs() const { return m_inputs; }
    const DockItem& item() const { return m_inputs.item; }
    // Where this view's clicks and its item menu send their actions.
    ItemActionSink* actionSink() const { return m_services.actions; }
    void setScale(double scale) { m_inputs.scale = scale; }

    // The four transient flags.
    bool isHovering() const { return m_isHovering; }
    bool isCompatibleFileDragTargeted() const { return m_isCompatibleFileDragTargeted; }
    bool suppressNextPrimaryClick() const { return m_suppressNextPrimaryClick; }
    bool longPressOpenedMenu() const { return m_longPressOpenedMenu; }
    // Written by the icon's drop target while a drag it accepts is over the icon.
    void setCompatibleFileDragTargeted(bool targeted) { m_isCompatibleFileDragTargeted = targeted; }

    // 1.0 for separators; a compatible drag over an application or folder magnifies it at least 1.75
    // or 1.25.
    double effectiveScale() const;
    // The pointer entered (true) or left the item: speaks its label on entry when asked to.
    void handleHover(bool hovering);
    void handleDropTargetingChange(bool targeted);
    // A click: swallowed right after a menu opened by the same gesture; Control does nothing here;
    // Option reveals what can be revealed; everything else opens.
    void handlePrimaryClick();
    // Shows the context menu when one is installed: tells the panel, clears the hover and swallows the
    // click that belongs to the gesture. False when there is no menu to show.
    bool showItemContextMenu(const QPoint& globalPosition);
    // A press long enough to open the context menu.
    bool handleLongPress(const QPoint& globalPosition);

    bool canRevealInFinder() const { return canRevealInFinder(m_inputs.item); }
    static bool canRevealInFinder(const DockItem& item);
    bool isRunningApplicationItem() const;
    QColor pairedIndicatorColor() const;
    // Whether some Mini-Dock that is enabled or shown is paired with the application (by identifier, else
    // by standardised path); the first match in list order decides.
    static bool isPairedWithShownDock(const std::optional<QString>& bundleIdentifier, const QString& target,
        const QList<LumarelConfig>& allDocks, const QSet<QUuid>& activeDockIDs);
    EdgeIndicator edgeIndicator() const;

    bool isLabelVisible() const;
    QString labelText() const;
    const ItemIcon& icon() const { return m_icon; }
    const DockItemOpenWithBadge& openWithBadge() const { return m_badge; }
    bool showsRunningScriptBadge() const;
    bool showsUnreadPageDot() const;

    // ---- Geometry, relative to the item's unmagnified frame (top-left origin).
    static double badgeSize(double iconSize);
    static QRectF openWithBadgeRect(const QRectF& frame, double iconSize);
    static QRectF unreadDotRect(const QRectF& frame, double iconSize);
    static QRectF runningScriptBadgeRect(const QRectF& frame, double iconSize);
    static QRectF separatorLineRect(const QRectF& frame, ScreenEdge edge, double iconSize);
    static QRectF edgeIndicatorRect(
        EdgeIndicator indicator, const QRectF& frame, ScreenEdge edge, double iconSize);
    // Upward lift of a magnified item and its opacity.
    static double lift(double effectiveScale);
    static double opacity(double effectiveScale);

    // The box a label lies in: its widest extent and where it is anchored. The bubble takes its natural
    // size up to that width, beside a side Mini-Dock's icon (24 away) or above a bottom one's.
    static double labelMaximumWidth(ScreenEdge edge, double iconSize, bool accessibilityMode);
    static QRectF labelBubbleRect(const QRectF& frame, ScreenEdge edge, double iconSize,
        bool accessibilityMode, const QSizeF& bubbleSize);
    static QFont labelFont(bool accessibilityMode);

    struct LabelLayout
    {
        QRectF bubble;
        QRectF glyph; // URL items
        QString glyphSymbol;
        QRectF text;
        QStringList lines; // at most two
        QFont font;
    };
    LabelLayout labelLayout(const QRectF& frame) const;

    void paint(QPainter& painter, const QRectF& frame) const;

    // The painted extent of the item in its frame at its current scale: icon, badges, indicator and the
    // label when it shows. The content view repaints only these rectangles while cells move.
    QRectF paintBounds(const QRectF& frame) const;
    // The same without the label, which stays where it is whatever the scale.
    QRectF iconPaintBounds(const QRectF& frame) const;

private:
    PointerState& pointer() const;
    // An action of `kind` on this item in its Mini-Dock, sent when there still is a sink.
    void send(ItemAction::Kind kind) const;

    // The text lines of the label for one text and width limit, kept until either changes: breaking
    // lines is the dearest part of drawing a label.
    struct LabelLines
    {
        QString text;
        double limit = -1;
        QStringList lines;
        double width = 0;
    };
    // The label bubble (shadow, material, glyph and text) drawn once for its lines and pixel ratio;
    // a moving cell only places it again.
    struct LabelPicture
    {
        QStringList lines;
        QSizeF bubble;
        qreal pixelRatio = 0;
        QPixmap pixmap;
    };
    LabelLayout makeLabelLayout(const QRectF& frame) const;
    static void paintHighlight(QPainter& painter, const QRectF& frame);
    void paintLabel(QPainter& painter, const LabelLayout& label) const;
    void paintLabelBubble(QPainter& painter, const LabelLayout& label) const;

    Inputs m_inputs;
    Services m_services;
    ItemIcon m_icon;
    DockItemOpenWithBadge m_badge;
    std::optional<QString> m_bundleIdentifier; // application items
    QString m_applicationPath; // application items: what the item opens
    bool m_isHovering = false;
    bool m_isCompatibleFileDragTargeted = false;
    bool m_suppressNextPrimaryClick = false;
    bool m_longPressOpenedMenu = false;
    mutable LabelLines m_labelLines;
    // The last label layout and the frame it was made for: a moving cell asks for it every frame, and
    // its fonts and text do not change.
    struct PlacedLabel
    {
        QRectF frame;
        std::optional<LabelLayout> layout;
    };
    mutable PlacedLabel m_placedLabel;
    mutable LabelPicture m_labelPicture;
};

} // namespace lumarel
