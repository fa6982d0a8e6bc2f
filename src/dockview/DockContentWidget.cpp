#include "dockview/DockContentWidget.h"

#include "docks/LauncherService.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockItemActions.h"
#include "dockview/ItemActivityState.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace lumarel {

namespace {

constexpr int longPressMilliseconds = 850;
constexpr double longPressSlop = 10;
// The column is clipped at the top and bottom of its viewport only; what items draw beside it is not.
constexpr double sideClipOverhang = 600;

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
    DockContentView rootView, QWidget* parent, DockItemView::Services services)
    : DockContentHostingView(std::move(rootView), parent)
    , m_services(services)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMilliseconds);
    connect(&m_longPress, &QTimer::timeout, this, [this] { longPressFired(); });

    ApplicationStateService& applications
        = m_services.applicationState ? *m_services.applicationState : ApplicationStateService::shared();
    connect(&applications, &ApplicationStateService::objectWillChange, this, qOverload<>(&QWidget::update));
    ItemActivityState& activity = m_services.activity ? *m_services.activity : ItemActivityState::shared();
    connect(&activity, &ItemActivityState::changed, this, qOverload<>(&QWidget::update));

    buildItemViews();
    // The initial scroll waits for the first resize, which brings the panel's real size.
    m_layout = DockContentLayout::make(
        DockContentHostingView::rootView().config, QSizeF(size()), m_verticalScrollOffset);
}

DockContentWidget::~DockContentWidget() = default;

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
        in.onHoverChanged = [this, item](bool hovering) { handleItemHoverChanged(item, hovering); };
        in.onOpen = [this, item] {
            if (rootView().onItemClick)
                rootView().onItemClick(item);
        };
        in.onOpenAll = [this] {
            if (rootView().launcher)
                DockItemActions::shared().openAll(rootView().config.items, *rootView().launcher);
        };
        in.onEditInAutomator = [item] { DockItemActions::shared().editInAutomator(item); };
        in.onRevealInFinder = [item] { DockItemActions::shared().revealInFinder(item); };
        in.onRemove = [this, item] {
            if (rootView().onRemoveItem)
                rootView().onRemoveItem(item);
        };
        in.onToggleAutomationFolder = [this](const DockItem& target) {
            if (rootView().onToggleAutomationFolder)
                rootView().onToggleAutomationFolder(target);
        };
        in.onToggleBBEditProjectFolder = [this](const DockItem& target) {
            if (rootView().onToggleBBEditProjectFolder)
                rootView().onToggleBBEditProjectFolder(target);
        };
        in.onSetCustomIcon = [this, item](const std::optional<QString>& png) {
            if (rootView().onSetCustomIcon)
                rootView().onSetCustomIcon(item, png);
        };
        in.onRefreshFavicon = [this, item] {
            if (rootView().onRefreshFavicon)
                rootView().onRefreshFavicon(item);
        };
        in.onEditClipping = [this, item](const QString& text) {
            if (rootView().onEditClipping)
                rootView().onEditClipping(item, text);
        };
        in.onReloadAppleScript = [this, item] {
            if (rootView().onReloadAppleScript)
                rootView().onReloadAppleScript(item);
        };
        in.onToggleDockActivation = [this](const QUuid& dockID) {
            if (rootView().onToggleDockActivation)
                rootView().onToggleDockActivation(dockID);
        };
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
    for (int i = 0; i < itemCount(); ++i)
        itemView(i).setScale(itemScale(i));
}

double DockContentWidget::itemScale(int index) const
{
    Q_UNUSED(index);
    return 1.0;
}

// ---- Layout and scrolling

void DockContentWidget::relayout()
{
    m_layout = DockContentLayout::make(rootView().config, QSizeF(size()), m_verticalScrollOffset);
    if (m_layout.content == DockContentLayout::Content::column) {
        if (!m_didApplyInitialVerticalScroll)
            applyInitialVerticalScroll();
        else
            setVerticalScrollOffset(m_verticalScrollOffset);
    }
    update();
}

void DockContentWidget::applyInitialVerticalScroll()
{
    if (m_didApplyInitialVerticalScroll)
        return;
    m_didApplyInitialVerticalScroll = true;
    setVerticalScrollOffset(DockContentLayout::initialVerticalOffset(
        rootView().initialVerticalScroll, m_layout.contentHeight, m_layout.viewportHeight));
}

void DockContentWidget::setVerticalScrollOffset(double wanted)
{
    if (m_layout.content != DockContentLayout::Content::column)
        return;
    m_verticalScrollOffset
        = DockContentLayout::clampVerticalOffset(wanted, m_layout.contentHeight, m_layout.viewportHeight);
    m_layout = DockContentLayout::make(rootView().config, QSizeF(size()), m_verticalScrollOffset);
    if (rootView().onVerticalScrollOffsetChanged)
        rootView().onVerticalScrollOffsetChanged(m_verticalScrollOffset);
    update();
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
        setVerticalScrollOffset(m_verticalScrollOffset + delta);
    event->accept();
}

// ---- Hover

void DockContentWidget::handleDockHoverChanged(bool hovering)
{
    if (hovering && !m_isHoveringDock && DockContentMetrics::speaksLabelsOnHover(rootView().config)) {
        AccessibilitySpeechService& speech
            = m_services.speech ? *m_services.speech : AccessibilitySpeechService::shared();
        speech.speak(rootView().config.name);
    }
    m_isHoveringDock = hovering;
}

void DockContentWidget::handleItemHoverChanged(const DockItem& item, bool hovering)
{
    if (hovering)
        m_hoveredItemID = item.id;
    else if (m_hoveredItemID == item.id)
        m_hoveredItemID.reset();
    update();
}

void DockContentWidget::setPointerItem(std::optional<int> index)
{
    if (index == m_pointerItem)
        return;
    const std::optional<int> previous = std::exchange(m_pointerItem, index);
    if (previous)
        itemView(*previous).handleHover(false);
    if (index)
        itemView(*index).handleHover(true);
    update();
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
}

void DockContentWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isHoveringDock)
        handleDockHoverChanged(true);
    setPointerItem(itemIndexAt(event->position()));
    if (m_longPress.isActive() && QLineF(m_pressPosition, event->position()).length() > longPressSlop)
        m_longPress.stop();
}

// ---- Clicks

void DockContentWidget::mousePressEvent(QMouseEvent* event)
{
    const std::optional<int> index = itemIndexAt(event->position());
    if (event->button() == Qt::RightButton) {
        // The desktop's context-menu click does what Control-click does.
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
    if (index)
        m_longPress.start();
}

void DockContentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_longPress.stop();
    const std::optional<int> pressed = std::exchange(m_pressedItem, std::nullopt);
    if (!pressed || itemIndexAt(event->position()) != pressed)
        return;
    DockItemView& view = itemView(*pressed);
    if (event->modifiers().testFlag(Qt::ControlModifier))
        view.showItemContextMenu(event->globalPosition().toPoint());
    view.handlePrimaryClick();
    update();
}

void DockContentWidget::longPressFired()
{
    if (!m_pressedItem)
        return;
    DockItemView& view = itemView(*m_pressedItem);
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

void DockContentWidget::paintBackground(QPainter& painter) const
{
    QPainterPath shape;
    shape.addRoundedRect(m_layout.background, 18, 18);
    painter.fillPath(shape, materialColor);
    if (rootView().config.isPalette) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.55);
        painter.strokePath(shape, QPen(accent, 2));
    } else {
        painter.strokePath(shape, QPen(QColor(255, 255, 255, 31), 1));
    }
}

void DockContentWidget::paintHeader(QPainter& painter) const
{
    if (!m_layout.header)
        return;
    const LumarelConfig& config = rootView().config;
    const QRectF frame = m_layout.headerText;
    const Qt::Alignment alignment = config.edge == ScreenEdge::right ? Qt::AlignRight : Qt::AlignLeft;

    const QString title = config.shiftHeaderTitle.value_or(QString());
    const QString subtitle = config.shiftHeaderSubtitle.value_or(config.name);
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
    painter.drawText(m_layout.paddedArea, Qt::AlignCenter, QStringLiteral("No items"));
}

void DockContentWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_layout.content == DockContentLayout::Content::empty) {
        paintEmpty(painter);
        return;
    }
    if (m_layout.content == DockContentLayout::Content::column) {
        const QRectF& viewport = m_layout.paddedArea;
        painter.setClipRect(QRectF(viewport.left() - sideClipOverhang, viewport.top(),
            viewport.width() + 2 * sideClipOverhang, viewport.height()));
    }
    paintBackground(painter);
    paintHeader(painter);

    // The hovered item is drawn last, above its neighbours.
    std::optional<int> hovered;
    for (int i = 0; i < itemCount(); ++i) {
        if (m_hoveredItemID && itemView(i).item().id == *m_hoveredItemID && !hovered) {
            hovered = i;
            continue;
        }
        itemView(i).paint(painter, m_layout.itemFrames.at(i));
    }
    if (hovered)
        itemView(*hovered).paint(painter, m_layout.itemFrames.at(*hovered));
}

} // namespace lumarel
