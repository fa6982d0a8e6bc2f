#include "dockview/DockContentWidget.h"

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/AppIconFileDropDelegate.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockBackgroundAppendDropDelegate.h"
#include "dockview/DockContentAccessibility.h"
#include "dockview/InsertionSlotDropDelegate.h"
#include "dockview/ItemDragSource.h"
#include "dockview/Magnification.h"
#include "launcher/ItemActivityState.h"
#include "platform/CompositorWatch.h"
#include "platform/PointerState.h"
#include "platform/RequiredService.h"
#include "platform/ShownText.h"
#include "platform/WindowSurface.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace lumarel {

namespace {

constexpr int longPressMilliseconds = 850;
constexpr double longPressSlop = 10;
// The column is clipped at the top and bottom of its viewport only; what items draw beside it is not.
constexpr double sideClipOverhang = 600;

// The springs of a cell: its magnification, and its movement around an insertion point.
const SpringValue::Parameters scaleSpring {1, 280, 22};
const SpringValue::Parameters offsetSpring = SpringValue::Parameters::fromResponse(0.16, 0.85);

const QColor materialColor(30, 30, 34, 218);
const QColor secondaryText(255, 255, 255, 150);

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(std::round(pixelSize)));
    font.setWeight(weight);
    return font;
}

// The font at its size, or smaller down to 75 % when the text is wider than `width`.
QFont shrunkToFit(const QString& widestLine, double pixelSize, QFont::Weight weight, double width)
{
    for (double size = pixelSize; size >= pixelSize * 0.75 - 0.01; size -= 0.5) {
        const QFont font = systemFont(size, weight);
        if (QFontMetricsF(font).horizontalAdvance(widestLine) <= width)
            return font;
    }
    return systemFont(pixelSize * 0.75, weight);
}

} // namespace

DockContentWidget::DockContentWidget(
    DockContentView rootView, QWidget* parent, DockItemView::Services services, DragState& drag)
    : DockContentHostingView(std::move(rootView), parent)
    , m_services(services)
    , m_drag(drag)
    , m_clock(*requireService(services.clock, "A Mini-Dock's content", "clock"))
    , m_contentState(
          DockContentHostingView::rootView().config, DockContentHostingView::rootView().externalDropState)
    , m_scroller(DockContentHostingView::rootView().initialVerticalScroll,
          DockContentHostingView::rootView().onVerticalScrollOffsetChanged)
    , m_router(
          m_drag.pasteboard, [this](const QPointF& point) { return dropTargetAt(point); },
          [this](const DropTargetKey& key) { return dropDelegateFor(key); })
    , m_springClock(m_clock)
{
    requireService(m_services.applicationState, "A Mini-Dock's content", "running applications");
    requireService(m_services.speech, "A Mini-Dock's content", "speech");
    requireService(m_services.pointer, "A Mini-Dock's content", "pointer");
    requireService(m_services.applications, "A Mini-Dock's content", "applications");
    requireService(m_services.applicationCatalog, "A Mini-Dock's content", "application catalog");
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // Screen readers read and press the painted items through accessible children of their own.
    DockContentAccessible::installFactory();

    connect(m_services.applicationState, &ApplicationStateService::objectWillChange, this,
        qOverload<>(&QWidget::update));
    if (m_services.activity)
        connect(m_services.activity, &ItemActivityState::changed, this, qOverload<>(&QWidget::update));
    // The item views send their actions where the panel sends this Mini-Dock's.
    m_services.actions = DockContentHostingView::rootView().actions;

    setAcceptDrops(true);
    if (m_services.compositor)
        m_compositorListener = m_services.compositor->add([this](bool compositor) {
            if (compositor)
                startSurface();
            else
                dropSurface();
        });
    connect(&m_contentState, &DockContentState::changed, this, [this] { contentStateChanged(); });
    connect(&m_springClock, &SpringClock::advanced, this, [this] {
        cellsMoved();
        flushPendingArea();
    });
    // Also when the last spring goes with this view: no painting then, only a request.
    connect(&m_springClock, &SpringClock::stopped, this, [this] {
        if (!m_pendingArea.isEmpty())
            update(m_pendingArea);
    });
    connect(&m_scroller, &DockVerticalScroller::verticalScrollOffsetChanged, this,
        [this] { scrollOffsetChanged(); });

    buildItemViews();
    // The initial scroll waits for the first resize, which brings the panel's real size.
    m_layout = DockContentLayout::make(
        DockContentHostingView::rootView().config, QSizeF(size()), m_scroller.verticalScrollOffset());
}

DockContentWidget::~DockContentWidget()
{
    if (m_services.compositor)
        m_services.compositor->remove(m_compositorListener);
}

void DockContentWidget::buildItemViews()
{
    const DockContentView& root = rootView();
    const LumarelConfig& config = root.config;
    const DockContentMetrics metrics = DockContentMetrics::make(config);
    for (const DockItem& item : config.items) {
        DockItemView::Inputs in;
        in.item = item;
        in.edge = config.edge;
        in.iconSize = metrics.itemIconSize;
        in.labelMode = config.labelMode;
        in.accessibilityMode = DockContentMetrics::labelsAccessibilityMode(config);
        in.speakLabelsOnHover = DockContentMetrics::speaksLabelsOnHover(config);
        in.currentDockID = root.currentDockID;
        in.allDocks = root.allDocks;
        in.activeDockIDs = root.activeDockIDs;
        in.dockItems = config.items;
        in.onHoverChanged = [this, item](bool hovering) { handleItemHoverChanged(item, hovering); };
        in.onDropIntoFolder = [this](const QUuid& folderID) {
            return rootView().onDropIntoFolder ? rootView().onDropIntoFolder(folderID) : false;
        };
        in.externalDropState = root.externalDropState;
        in.onMenuWillOpen = [this] {
            if (rootView().onMenuWillOpen)
                rootView().onMenuWillOpen();
        };
        in.onMenuDidClose = [this] {
            if (rootView().onMenuDidClose)
                rootView().onMenuDidClose();
            update();
        };
        m_itemViews.push_back(std::make_unique<DockItemView>(std::move(in), m_services));
    }
    for (int i = 0; i < itemCount(); ++i) {
        itemView(i).setScale(itemScale(i));
        const QPointF offset = m_contentState.cellOffset(i);
        // One clock for every spring of the panel; each frame repaints only the cells that moved.
        CellMotion cell {std::make_unique<SpringValue>(itemScale(i), scaleSpring, &m_springClock),
            std::make_unique<SpringValue>(offset.x(), offsetSpring, &m_springClock),
            std::make_unique<SpringValue>(offset.y(), offsetSpring, &m_springClock)};
        m_cells.push_back(std::move(cell));
        m_drawn.push_back({itemScale(i), offset, {}, {}});
    }
    m_drawnHovered = hoveredIndex();
}

std::optional<int> DockContentWidget::hoveredIndex() const
{
    for (int i = 0; i < itemCount(); ++i)
        if (m_contentState.isHovered(itemView(i).item()))
            return i;
    return std::nullopt;
}

QRect DockContentWidget::cellPaintRect(int index) const
{
    return cellRects(index).whole;
}

DockContentWidget::CellRects DockContentWidget::cellRects(int index) const
{
    if (index < 0 || index >= itemCount() || index >= m_layout.itemFrames.size())
        return {};
    const QRectF frame = m_layout.itemFrames.at(index);
    const DockItemView& view = itemView(index);
    const QPointF offset = cellOffset(index);
    // Asked for every cell on every frame, and the same for most of them: kept with what it comes from
    // (compared exactly: the same numbers give the same pixels).
    IconRect& known = m_drawn.at(size_t(index)).icon;
    const IconRect::Inputs inputs {frame.x(), frame.y(), frame.width(), frame.height(), offset.x(),
        offset.y(), view.inputs().iconSize, view.effectiveScale()};
    if (known.inputs != inputs)
        known = {inputs, view.iconPaintBounds(frame).translated(offset).toAlignedRect()};
    const QRect icon = known.rect;
    if (!view.isLabelVisible())
        return {icon, icon, {}};
    const QRect whole = view.paintBounds(frame).translated(offset).toAlignedRect();
    return {whole, icon, view.labelLayout(frame).bubble.translated(offset).toAlignedRect()};
}

QRect DockContentWidget::takeCellDirtyRect(int index, bool scaledOnly)
{
    if (index < 0 || index >= int(m_drawn.size()))
        return {};
    CellDrawn& drawn = m_drawn.at(size_t(index));
    const CellRects now = cellRects(index);
    // A new scale alone changes the icon only: the label stays where it is.
    const QRect dirty = scaledOnly && now.label == drawn.rects.label ? drawn.rects.icon.united(now.icon)
                                                                     : drawn.rects.whole.united(now.whole);
    drawn.rects = now;
    return dirty;
}

void DockContentWidget::updateCell(int index)
{
    updateArea(takeCellDirtyRect(index));
}

void DockContentWidget::updateArea(const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // Everything asked for until the next paint as one rectangle: the cells asking are neighbours, and
    // a plain rectangle keeps the painter on its fast paths (a clip of many rectangles does not).
    m_pendingArea |= rect;
    // While the springs move, their next frame paints everything asked for until then: one paint a frame
    // rather than one for the pointer's move and another for the frame.
    if (!m_springClock.isRunning())
        update(m_pendingArea);
}

void DockContentWidget::flushPendingArea()
{
    // Painted inside the frame: a posted update would wake the event loop once more every frame.
    if (!m_pendingArea.isEmpty())
        repaint(m_pendingArea);
}

void DockContentWidget::cellsMoved()
{
    QRect dirty;
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < itemCount(); ++i) {
        const CellMotion& cell = m_cells.at(size_t(i));
        CellDrawn& drawn = m_drawn.at(size_t(i));
        const double scale = steppedScale(*cell.scale, itemView(i).inputs().iconSize * ratio);
        const QPointF offset(cell.dx->value(), cell.dy->value());
        if (scale == drawn.scale && offset == drawn.offset)
            continue;
        const bool scaledOnly = offset == drawn.offset;
        drawn.scale = scale;
        drawn.offset = offset;
        itemView(i).setScale(scale);
        dirty |= takeCellDirtyRect(i, scaledOnly);
    }
    updateArea(dirty);
}

void DockContentWidget::contentStateChanged()
{
    retargetCells();
    // The insertion marker moves across slots: the whole view. Otherwise only the cells whose hover
    // changed repaint now (the topmost one and its highlight); the springs repaint the rest as they move.
    const bool insertionShown = m_contentState.insertionShown();
    const std::optional<int> insertionIndex = m_contentState.currentInsertionIndex();
    if (insertionShown != m_drawnInsertionShown || insertionIndex != m_drawnInsertionIndex) {
        m_drawnInsertionShown = insertionShown;
        m_drawnInsertionIndex = insertionIndex;
        update();
    }
    const std::optional<int> hovered = hoveredIndex();
    if (hovered != m_drawnHovered) {
        if (m_drawnHovered)
            updateCell(*m_drawnHovered);
        if (hovered)
            updateCell(*hovered);
        m_drawnHovered = hovered;
    }
}

double DockContentWidget::steppedScale(const SpringValue& spring, double iconPixels)
{
    // While it moves, in steps of one device pixel of the icon's size: the icon lands on whole pixels, so
    // a smaller step would repaint the cell for a change no one sees. At rest, exactly where it settled.
    if (!spring.isMoving() || !(iconPixels > 0))
        return spring.value();
    return std::round(spring.value() * iconPixels) / iconPixels;
}

double DockContentWidget::itemScale(int index) const
{
    return m_contentState.itemScale(index);
}

QPointF DockContentWidget::cellOffset(int index) const
{
    const CellMotion& cell = m_cells.at(size_t(index));
    return {cell.dx->value(), cell.dy->value()};
}

double DockContentWidget::cellOpacity(int index) const
{
    return m_contentState.cellOpacity(index);
}

bool DockContentWidget::isSettled() const
{
    for (const CellMotion& cell : m_cells)
        if (cell.scale->isMoving() || cell.dx->isMoving() || cell.dy->isMoving())
            return false;
    return true;
}

void DockContentWidget::retargetCells()
{
    for (int i = 0; i < int(m_cells.size()); ++i) {
        m_cells.at(size_t(i)).scale->setTarget(itemScale(i));
        const QPointF offset = m_contentState.cellOffset(i);
        m_cells.at(size_t(i)).dx->setTarget(offset.x());
        m_cells.at(size_t(i)).dy->setTarget(offset.y());
    }
}

DockItemView* DockContentWidget::itemViewWithID(const QUuid& id)
{
    for (const std::unique_ptr<DockItemView>& view : m_itemViews)
        if (view->item().id == id)
            return view.get();
    return nullptr;
}

// ---- Layout and scrolling

void DockContentWidget::relayout()
{
    m_layout = DockContentLayout::make(rootView().config, QSizeF(size()), m_scroller.verticalScrollOffset());
    if (m_layout.content == DockContentLayout::Content::column) {
        const double height = m_layout.contentHeight;
        const double viewport = m_layout.viewportHeight;
        if (!m_measuredColumn) {
            m_measuredColumn = true;
            m_scroller.columnShown(height, viewport);
        } else if (height != m_scroller.verticalContentHeight()) {
            m_scroller.columnHeightChanged(height, viewport);
        } else if (viewport != m_scroller.verticalViewportHeight()) {
            m_scroller.viewportHeightChanged(viewport);
        }
    }
    update();
}

void DockContentWidget::scrollOffsetChanged()
{
    // The scroller reports every step, also one that the clamp kept in place.
    if (m_scroller.verticalScrollOffset() == m_layout.scrollOffset)
        return;
    m_layout = DockContentLayout::make(rootView().config, QSizeF(size()), m_scroller.verticalScrollOffset());
    update();
}

void DockContentWidget::setVerticalScrollOffset(double wanted)
{
    if (m_layout.content != DockContentLayout::Content::column)
        return;
    m_scroller.setVerticalScrollOffset(wanted);
}

void DockContentWidget::updateAutoScroll(std::optional<QPointF> pointer)
{
    if (m_layout.content != DockContentLayout::Content::column)
        return;
    std::optional<double> y;
    if (pointer)
        y = pointer->y() - m_layout.paddedArea.top();
    m_scroller.updateVerticalAutoScroll(y, m_layout.viewportHeight, autoScrollZone(rootView().config));
}

void DockContentWidget::resizeEvent(QResizeEvent*)
{
    relayout();
}

void DockContentWidget::wheelEvent(QWheelEvent* event)
{
    if (m_layout.content != DockContentLayout::Content::column) {
        event->ignore();
        return;
    }
    const double delta
        = event->pixelDelta().isNull() ? event->angleDelta().y() / 4.0 : event->pixelDelta().y();
    if (delta != 0)
        setVerticalScrollOffset(m_scroller.verticalScrollOffset() + delta);
    event->accept();
}

// ---- Hover

void DockContentWidget::handleDockHoverChanged(bool hovering)
{
    if (hovering && !m_isHoveringDock && DockContentMetrics::speaksLabelsOnHover(rootView().config)) {
        m_services.speech->speak(rootView().config.name);
    }
    m_isHoveringDock = hovering;
}

void DockContentWidget::handleItemHoverChanged(const DockItem& item, bool hovering)
{
    // The content state reports the change, which repaints what it touches.
    m_contentState.handleItemHoverChanged(item.id, hovering);
}

void DockContentWidget::setPointerItem(std::optional<int> index)
{
    if (index == m_pointerItem)
        return;
    const std::optional<int> previous = std::exchange(m_pointerItem, index);
    if (previous) {
        itemView(*previous).handleHover(false);
        updateCell(*previous); // its highlight and hover bubble go
    }
    if (index) {
        itemView(*index).handleHover(true);
        updateCell(*index);
    }
}

void DockContentWidget::enterEvent(QEnterEvent* event)
{
    handleDockHoverChanged(true);
    setPointerItem(itemIndexAt(event->position()));
}

void DockContentWidget::leaveEvent(QEvent*)
{
    setPointerItem(std::nullopt);
    handleDockHoverChanged(false);
    updateAutoScroll(std::nullopt);
}

void DockContentWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isHoveringDock)
        handleDockHoverChanged(true);
    setPointerItem(itemIndexAt(event->position()));
    if (m_longPress && QLineF(m_pressPosition, event->position()).length() > longPressSlop)
        std::exchange(m_longPress, nullptr)->cancel();
    if (m_pressedItem && event->buttons().testFlag(Qt::LeftButton)
        && (event->position() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        startItemDrag(*m_pressedItem);
        return;
    }
    updateAutoScroll(event->position());
    // A frame nearly due paints now, with what this move changed.
    m_springClock.inputArrived();
}

// ---- Drag and drop

void DockContentWidget::startItemDrag(int index)
{
    if (m_longPress)
        std::exchange(m_longPress, nullptr)->cancel();
    m_pressedItem.reset();
    // Copies: a drop into this panel rebuilds it, and this widget with it, before the drag returns.
    const DockItem item = itemView(index).item();
    const LumarelConfig config = rootView().config;
    const QUuid dockID = rootView().currentDockID;
    QPointer<DockContentWidget> self(this);
    ItemDragSource::startDrag(m_drag, this, item, config, dockID, m_services.mediaDragURL);
    if (self)
        update();
}

DropTargetKey DockContentWidget::dropTargetAt(const QPointF& point) const
{
    if (m_layout.content == DockContentLayout::Content::empty) {
        if (m_layout.paddedArea.contains(point))
            return {DropTargetKey::Kind::background, std::nullopt};
        return {};
    }
    if (const std::optional<int> slot = m_layout.slotIndexAt(point))
        return {DropTargetKey::Kind::slot, m_layout.slots.at(*slot).beforeItemID};
    if (const std::optional<int> item = itemIndexAt(point))
        return {DropTargetKey::Kind::item, itemView(*item).item().id};
    return {};
}

std::unique_ptr<DropDelegate> DockContentWidget::dropDelegateFor(const DropTargetKey& key)
{
    const DockContentView& root = rootView();
    DockExternalDropState* dropState = root.externalDropState.get();
    const DropProvidersCallback onDropProviders = [this](const QList<ItemProviderPtr>& providers,
                                                      const std::optional<QUuid>& before, bool internal) {
        return rootView().onDropProviders ? rootView().onDropProviders(providers, before, internal) : false;
    };
    switch (key.kind) {
    case DropTargetKey::Kind::none:
        return nullptr;
    case DropTargetKey::Kind::background:
        return std::make_unique<DockBackgroundAppendDropDelegate>(
            m_drag, root.internalDragTypeIdentifier, &m_contentState, dropState, onDropProviders);
    case DropTargetKey::Kind::slot:
        return std::make_unique<InsertionSlotDropDelegate>(m_drag, root.internalDragTypeIdentifier, key.id,
            m_contentState.slotHoverIndex(key.id), &m_contentState, dropState, onDropProviders);
    case DropTargetKey::Kind::item:
        break;
    }
    DockItemView* view = key.id ? itemViewWithID(*key.id) : nullptr;
    if (!view)
        return nullptr;
    const QUuid id = *key.id;
    BoolBinding targeted {[this, id] {
                              DockItemView* v = itemViewWithID(id);
                              return v && v->isCompatibleFileDragTargeted();
                          },
        [this, id](bool value) {
            if (DockItemView* v = itemViewWithID(id))
                v->setCompatibleFileDragTargeted(value);
        }};
    const auto changed = [this, id](bool value) {
        if (DockItemView* v = itemViewWithID(id))
            v->handleDropTargetingChange(value);
        update();
    };
    const auto intoFolder = [this](const QUuid& folderID) {
        return rootView().onDropIntoFolder ? rootView().onDropIntoFolder(folderID) : false;
    };
    return std::make_unique<AppIconFileDropDelegate>(m_drag, view->item(), root.currentDockID,
        std::move(targeted), changed, intoFolder, dropState, this, m_services.applications,
        m_services.applicationCatalog);
}

void DockContentWidget::dragEnterEvent(QDragEnterEvent* event)
{
    m_router.dragEnterEvent(event);
}

void DockContentWidget::dragMoveEvent(QDragMoveEvent* event)
{
    m_router.dragMoveEvent(event);
}

void DockContentWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_router.dragLeaveEvent(event);
}

void DockContentWidget::dropEvent(QDropEvent* event)
{
    m_router.dropEvent(event);
}

void DockContentWidget::hideEvent(QHideEvent* event)
{
    // Nothing keeps scrolling or stays targeted once the panel is gone.
    m_scroller.stopVerticalAutoScroll();
    m_router.cancel();
    DockContentHostingView::hideEvent(event);
}

// ---- Clicks

void DockContentWidget::mousePressEvent(QMouseEvent* event)
{
    const std::optional<int> index = itemIndexAt(event->position());
    if (event->button() == Qt::RightButton) {
        // The desktop's context-menu click does what Control-click does.
        const ModalScope menuRunning(this);
        if (index && itemView(*index).showItemContextMenu(event->globalPosition().toPoint()))
            itemView(*index).handlePrimaryClick();
        update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedItem = index;
    m_pressPosition = event->position();
    m_pressGlobalPosition = event->globalPosition().toPoint();
    if (m_longPress)
        m_longPress->cancel();
    m_longPress = index ? m_clock.asyncAfter(
                      longPressMilliseconds / 1000.0, [this] { longPressFired(); }, this)
                        : nullptr;
}

void DockContentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_longPress)
        std::exchange(m_longPress, nullptr)->cancel();
    const std::optional<int> pressed = std::exchange(m_pressedItem, std::nullopt);
    if (!pressed || itemIndexAt(event->position()) != pressed)
        return;
    DockItemView& view = itemView(*pressed);
    const ModalScope menuRunning(this);
    if (event->modifiers().testFlag(Qt::ControlModifier))
        view.showItemContextMenu(event->globalPosition().toPoint());
    view.handlePrimaryClick();
    update();
}

void DockContentWidget::longPressFired()
{
    if (!m_pressedItem)
        return;
    // A busy program may see the timer before a release that came long ago: the button is up at the
    // display already, so the release on its way makes this press a click.
    if (const std::optional<Qt::MouseButtons> held = m_services.pointer->buttonsHeldNow();
        held && !held->testFlag(Qt::LeftButton))
        return;
    DockItemView& view = itemView(*m_pressedItem);
    const ModalScope menuRunning(this);
    if (!view.handleLongPress(m_pressGlobalPosition))
        return;
    // The menu took the button's release: the click of this press is over.
    if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        m_pressedItem.reset();
        view.handlePrimaryClick();
    }
    update();
}

bool DockContentWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < itemCount(); ++i) {
            const DockItemView& view = itemView(i);
            const QRectF badge
                = DockItemView::openWithBadgeRect(m_layout.itemFrames.at(i), view.inputs().iconSize);
            if (view.openWithBadge().isVisible() && badge.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), view.openWithBadge().toolTip(), this, badge.toRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return DockContentHostingView::event(event);
}

// ---- Drawing

QRectF DockContentWidget::backgroundPictureRect() const
{
    const QRectF area = m_layout.background;
    if (area.isEmpty())
        return {};
    // Placed on whole pixels, so that scrolling the column moves the same picture.
    return QRectF(QPointF(std::round(area.left()) - 1, std::round(area.top()) - 1),
        QSizeF(std::ceil(area.width() + 1) + 1, std::ceil(area.height() + 1) + 1));
}

QRect DockContentWidget::backgroundCover() const
{
    if (m_layout.content == DockContentLayout::Content::empty)
        return {};
    QRectF cover = backgroundPictureRect();
    if (m_layout.content == DockContentLayout::Content::column)
        cover &= columnClipRect();
    // A pixel inside on every side: at a fractional pixel ratio the picture's edges land between pixels.
    cover.adjust(1, 1, -1, -1);
    if (cover.isEmpty())
        return {};
    const QPoint topLeft(int(std::ceil(cover.left())), int(std::ceil(cover.top())));
    const QPoint bottomRight(int(std::floor(cover.right())) - 1, int(std::floor(cover.bottom())) - 1);
    return QRect(topLeft, bottomRight);
}

QRectF DockContentWidget::columnClipRect() const
{
    const QRectF& viewport = m_layout.paddedArea;
    return QRectF(viewport.left() - sideClipOverhang, viewport.top(), viewport.width() + 2 * sideClipOverhang,
        viewport.height());
}

void DockContentWidget::paintBackground(QPainter& painter, bool copy) const
{
    // Drawn once into a picture of its own: a repaint of a few cells copies only the part it covers
    // instead of filling the whole rounded shape again.
    const QRectF placed = backgroundPictureRect();
    if (placed.isEmpty())
        return;
    const QRectF area = m_layout.background;
    const qreal ratio = devicePixelRatioF();
    const QPointF origin = placed.topLeft();
    const QRectF local(QPointF(1, 1), area.size());
    const QColor accent = palette().color(QPalette::Highlight);
    BackgroundPicture& picture = m_backgroundPicture;
    if (picture.pixmap.isNull() || picture.shape != local || picture.pixelRatio != ratio
        || picture.accent != accent || picture.isPalette != rootView().config.isPalette) {
        const QSizeF size(std::ceil(local.right()) + 1, std::ceil(local.bottom()) + 1);
        QPixmap pixmap((size * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(local, 18, 18);
        p.fillPath(shape, materialColor);
        if (rootView().config.isPalette) {
            QColor stroke = accent;
            stroke.setAlphaF(0.55);
            p.strokePath(shape, QPen(stroke, 2));
        } else {
            p.strokePath(shape, QPen(QColor(255, 255, 255, 31), 1));
        }
        p.end();
        picture = {local, ratio, accent, rootView().config.isPalette, pixmap};
    }
    // Over an earlier frame the picture is copied: its pixels replace what was there, transparent corners
    // included, as clearing and then blending would.
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (copy)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(origin, picture.pixmap);
    painter.setCompositionMode(mode);
}

void DockContentWidget::paintHeader(QPainter& painter) const
{
    if (!m_layout.header)
        return;
    const LumarelConfig& config = rootView().config;
    const QRectF frame = m_layout.headerText;
    const Qt::Alignment alignment = config.edge == ScreenEdge::right ? Qt::AlignRight : Qt::AlignLeft;

    const QString title = shownText(config.shiftHeaderTitle.value_or(QString()));
    const QString subtitle = shownText(config.shiftHeaderSubtitle.value_or(config.name));
    QString widestSubtitleLine;
    for (const QString& line : subtitle.split(QLatin1Char('\n')))
        if (line.size() > widestSubtitleLine.size())
            widestSubtitleLine = line;
    const QFont titleFont = shrunkToFit(title, 11, QFont::DemiBold, frame.width());
    const QFont subtitleFont = shrunkToFit(widestSubtitleLine, 10, QFont::Medium, frame.width());
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);

    QStringList subtitleLines = subtitle.split(QLatin1Char('\n'));
    while (subtitleLines.size() > 3)
        subtitleLines.removeLast();
    const double height
        = titleMetrics.height() + 2 + subtitleMetrics.lineSpacing() * double(subtitleLines.size());
    double y = frame.center().y() - height / 2;

    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    painter.drawText(QRectF(frame.left(), y, frame.width(), titleMetrics.height()),
        alignment | Qt::AlignVCenter, titleMetrics.elidedText(title, Qt::ElideRight, frame.width()));
    y += titleMetrics.height() + 2;
    painter.setPen(secondaryText);
    painter.setFont(subtitleFont);
    for (const QString& line : subtitleLines) {
        painter.drawText(QRectF(frame.left(), y, frame.width(), subtitleMetrics.lineSpacing()),
            alignment | Qt::AlignVCenter, subtitleMetrics.elidedText(line, Qt::ElideRight, frame.width()));
        y += subtitleMetrics.lineSpacing();
    }
}

void DockContentWidget::paintEmpty(QPainter& painter) const
{
    painter.setPen(secondaryText);
    painter.setFont(systemFont(13, QFont::Medium));
    painter.drawText(m_layout.paddedArea, Qt::AlignCenter, tr("No items"));
}

void DockContentWidget::showEvent(QShowEvent* event)
{
    DockContentHostingView::showEvent(event);
    startSurface();
}

// On X with a compositor the frames go straight to a native window of this view's own, past the backing
// store. Without one the panel's shape is cut from what the backing store holds, so the frames go there.
void DockContentWidget::startSurface()
{
    if (m_surface || !m_services.compositor || !m_services.compositor->compositor() || !isVisible()
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    setAttribute(Qt::WA_NativeWindow);
    m_surface = WindowSurface::create(*this);
    if (!m_surface)
        return;
    setAttribute(Qt::WA_PaintOnScreen);
    // The backing store only flushes what it holds when the window is exposed; this view paints again.
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    update();
}

void DockContentWidget::dropSurface()
{
    if (!m_surface)
        return;
    m_surface.reset();
    setAttribute(Qt::WA_PaintOnScreen, false);
    // The backing store holds nothing of this view yet.
    update();
}

bool DockContentWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_surface && watched == windowHandle()
        && windowHandle()->isExposed())
        update();
    return DockContentHostingView::eventFilter(watched, event);
}

QPaintEngine* DockContentWidget::paintEngine() const
{
    // Painted into a frame of its own, which the surface puts on screen.
    return m_surface ? nullptr : DockContentHostingView::paintEngine();
}

void DockContentWidget::paintEvent(QPaintEvent* event)
{
    m_pendingArea = QRect();
    // A paint redirected elsewhere (a picture of the view, the panel's shape) draws as usual.
    if (!m_surface || redirected(nullptr)) {
        QPainter painter(this);
        paintContent(painter, event->region(), false);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    bool fresh = false;
    QImage* frame = m_surface->frame(pixels, fresh);
    // The panel's corners and magnified icons need an alpha channel.
    if (!frame || frame->format() != QImage::Format_ARGB32_Premultiplied) {
        dropSurface();
        return;
    }
    frame->setDevicePixelRatio(ratio);
    QRegion region = fresh ? QRegion(rect()) : event->region();
    QPainter painter(frame);
    // As the backing store does, nothing outside the area changes (the content clears the area first).
    painter.setClipRegion(region);
    paintContent(painter, region, true);
    painter.end();
    QRegion pixelRegion;
    for (const QRect& r : region)
        pixelRegion += QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
    // The window went away or the server refused: back to the backing store.
    if (!m_surface->put(pixelRegion))
        dropSurface();
}

void DockContentWidget::paintContent(QPainter& painter, const QRegion& area, bool overEarlierFrame)
{
    if (overEarlierFrame) {
        // As the backing store does, the area starts transparent; where the background's copy replaces
        // every pixel anyway, clearing first would only write them twice. (Without antialiasing: a
        // rectangle on whole pixels fills faster.)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& bare : area - backgroundCover())
            painter.fillRect(bare, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_layout.content == DockContentLayout::Content::empty) {
        paintEmpty(painter);
        return;
    }
    if (m_layout.content == DockContentLayout::Content::column)
        painter.setClipRect(columnClipRect(), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paintBackground(painter, overEarlierFrame);
    paintHeader(painter);

    // Only cells that reach into the repainted area and, in a column, into the viewport are drawn.
    QRegion visible = area;
    if (m_layout.content == DockContentLayout::Content::column)
        visible &= columnClipRect().toAlignedRect();
    m_lastPaintedCells = 0;
    // The hovered item is drawn last, above its neighbours; the insertion marker above all cells.
    const auto paintCell = [this, &painter, &visible](int i) {
        CellDrawn& drawn = m_drawn.at(size_t(i));
        drawn.rects = cellRects(i);
        if (!visible.intersects(drawn.rects.whole))
            return;
        ++m_lastPaintedCells;
        // The item's paint puts back whatever else it changes: only these two are undone here.
        const QTransform world = painter.worldTransform();
        const qreal opacity = painter.opacity();
        painter.setOpacity(cellOpacity(i));
        painter.translate(cellOffset(i));
        itemView(i).paint(painter, m_layout.itemFrames.at(i));
        painter.setWorldTransform(world);
        painter.setOpacity(opacity);
    };
    std::optional<int> hovered;
    for (int i = 0; i < itemCount(); ++i) {
        if (!hovered && m_contentState.isHovered(itemView(i).item())) {
            hovered = i;
            continue;
        }
        paintCell(i);
    }
    if (hovered)
        paintCell(*hovered);
    m_drawnHovered = hovered;
    paintInsertionMarker(painter);
}

void DockContentWidget::paintInsertionMarker(QPainter& painter) const
{
    const LumarelConfig& config = rootView().config;
    for (const DockContentLayout::Slot& slot : m_layout.slots) {
        if (!m_contentState.isActiveSlot(slot.beforeItemID))
            continue;
        // A horizontal capsule centred on the slot, on every edge.
        const QSizeF size = insertionAccentBarSize(config);
        const QPointF centre = slot.rect.center() + QPointF(0, insertionAccentBarDrop(config));
        const QRectF bar(centre - QPointF(size.width() / 2, size.height() / 2), size);
        QColor accent = palette().color(QPalette::Highlight);
        painter.save();
        painter.setPen(Qt::NoPen);
        for (int spread = 4; spread >= 1; --spread) {
            QColor glow = accent;
            glow.setAlphaF(0.35 / 4);
            painter.setBrush(glow);
            const QRectF halo = bar.adjusted(-spread, -spread, spread, spread);
            painter.drawRoundedRect(halo, halo.height() / 2, halo.height() / 2);
        }
        accent.setAlphaF(0.9);
        painter.setBrush(accent);
        painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        painter.restore();
        return;
    }
}

} // namespace lumarel
