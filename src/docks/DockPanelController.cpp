#include "docks/DockPanelController.h"

#include "docks/DockExternalDropState.h"
#include "docks/FloatingDockPanel.h"
#include "launcher/ItemActionSink.h"
#include "launcher/WebsiteChangeMonitorService.h"
#include "platform/RequiredService.h"
#include "platform/ScreenGeometry.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace lumarel {

namespace {

// Lower bounds inside, upper bounds outside.
bool containsPoint(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

} // namespace

DockPanelController::DockPanelController(LumarelConfig config, QList<LumarelConfig> allDocks,
    QSet<QUuid> activeDockIDs, DockPanelServices services, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_allDocks(std::move(allDocks))
    , m_activeDockIDs(std::move(activeDockIDs))
    , m_services(std::move(services))
{
    requireService(m_services.pointer, "A Mini-Dock panel controller", "pointer");
    requireService(m_services.screens, "A Mini-Dock panel controller", "screen");
    requireService(m_services.clock, "A Mini-Dock panel controller", "clock");
    requireService(m_services.mouseUpMonitors, "A Mini-Dock panel controller", "mouse-up monitor");
    m_panel = m_services.makePanel ? m_services.makePanel()
                                   : std::make_unique<FloatingDockPanel>(
                                       m_services.screens, m_services.compositor, m_services.makeContentView);
    const EffectiveConfigEnvironment env = environment();
    const LumarelConfig fitted
        = applyAutoFitIconSize(m_config, env.visibleHeight ? env.visibleHeight() : std::optional<double>());
    m_panel->setFrame(QRectF(QPointF(0, 0), dockPanelSize(fitted, 0, 0, true)));
    m_panel->setIgnoresMouseEvents(true);
    rebuildHostingView(fitted, VerticalInitialScroll::centered());
    placePanel(fitted);
}

DockPanelController::~DockPanelController()
{
    cancel(m_showWorkItem);
    cancel(m_hideWorkItem);
    removeMouseMonitors();
    removePassthroughMonitors();
    removeShiftMonitors();
}

PointerState& DockPanelController::pointer() const
{
    return *m_services.pointer;
}

ScreenGeometry& DockPanelController::screens() const
{
    return *m_services.screens;
}

Clock& DockPanelController::clock() const
{
    return *m_services.clock;
}

EffectiveConfigEnvironment DockPanelController::environment() const
{
    return m_services.environment ? m_services.environment()
                                  : EffectiveConfigEnvironment::current(pointer(), screens());
}

void DockPanelController::cancel(Clock::TaskRef& item)
{
    if (item)
        item->cancel();
}

LumarelConfig DockPanelController::effectiveConfig(
    const LumarelConfig& configuration, const QList<LumarelConfig>& allDocks, bool shiftHeld) const
{
    return lumarel::effectiveConfig(configuration, allDocks, shiftHeld, environment());
}

void DockPanelController::setDockList(QList<LumarelConfig> allDocks, QSet<QUuid> activeDockIDs)
{
    if (allDocks == m_allDocks && activeDockIDs == m_activeDockIDs)
        return;
    m_allDocks = std::move(allDocks);
    m_activeDockIDs = std::move(activeDockIDs);
    if (!m_panel->isVisible()) {
        m_contentUnshown = false; // the next show builds its content from them
        return;
    }
    const LumarelConfig effective = effectiveConfig(m_config, m_allDocks, m_shiftTemporaryItemsAreShowing);
    rebuildHostingView(effective, VerticalInitialScroll::offset(m_lastVerticalScrollOffset));
    placePanel(effective);
}

bool DockPanelController::mayAutoHide() const
{
    return !m_isPinnedOpen && m_config.autoHideDelay < neverHideDelay && !m_isMenuOpen;
}

void DockPanelController::setPinnedOpen(bool pinned)
{
    m_isPinnedOpen = pinned;
    if (pinned) {
        removeMouseMonitors();
    } else if (m_panel->isVisible() && mayAutoHide()) {
        installMouseMonitors();
        scheduleHide();
    }
}

void DockPanelController::scheduleShow()
{
    cancel(m_hideWorkItem);
    const QPointer<DockPanelController> self(this);
    // The delay counts from the pointer's arrival, not from when the content is ready.
    m_showWorkItem = clock().asyncAfter(m_config.triggerDelay, [self] {
        if (self)
            self->show();
    });
    // Built and put on screen unseen while the trigger delay runs, so that the show itself only fades
    // the panel in.
    if (!m_panel->isVisible()) {
        placePanel(contentForShow(pointer().isShiftHeld()));
        m_panel->setFrameOrigin(slideStart());
        m_panel->setAlphaValue(0);
        m_panel->mapUnseen();
        m_mappedUnseen = true;
    }
}

// Where a show's slide starts: a few points outside the panel's place, towards its edge.
QPointF DockPanelController::slideStart() const
{
    QPointF start(m_panel->frame().x(), m_panel->frame().y());
    switch (m_config.edge) {
    case ScreenEdge::left:
        start.rx() -= slideDistance;
        break;
    case ScreenEdge::right:
        start.rx() += slideDistance;
        break;
    case ScreenEdge::bottom:
        start.ry() -= slideDistance;
        break;
    }
    return start;
}

// A show that will not come takes the panel it put on screen unseen away again.
void DockPanelController::cancelShow()
{
    cancel(m_showWorkItem);
    if (std::exchange(m_mappedUnseen, false) && !m_panel->isVisible())
        m_panel->orderOut();
}

void DockPanelController::show()
{
    if (m_panel->isVisible()) {
        m_panel->setIgnoresMouseEvents(m_isEditingPreview);
        if (mayAutoHide())
            installMouseMonitors();
        else
            removeMouseMonitors();
        return;
    }

    const bool shift = pointer().isShiftHeld();
    const LumarelConfig effective = contentForShow(shift);
    m_contentUnshown = false;
    m_mappedUnseen = false;
    m_shiftTemporaryItemsAreShowing = shift;
    placePanel(effective);
    installPassthroughMonitors();
    m_panel->setIgnoresMouseEvents(true);
    installShiftMonitors();
    m_suppressHideUntil = clock().uptime() + showSuppressionSeconds;

    const QPointF origin(m_panel->frame().x(), m_panel->frame().y());
    m_panel->setFrameOrigin(slideStart());
    m_panel->setAlphaValue(0);
    m_panel->orderFrontRegardless();
    if (onVisibilityChange)
        onVisibilityChange();

    if (m_services.websiteMonitor)
        m_services.websiteMonitor->checkMonitoredItems(effective);

    m_panel->setIgnoresMouseEvents(m_isEditingPreview);
    installMouseMonitors();
    m_panel->animate(fadeInSeconds, DockPanel::Timing::easeOut, 1.0, origin, nullptr);
}

LumarelConfig DockPanelController::contentForShow(bool shiftHeld)
{
    const LumarelConfig effective = effectiveConfig(m_config, m_allDocks, shiftHeld);
    const VerticalInitialScroll scroll
        = shiftHeld ? VerticalInitialScroll::offset(0) : VerticalInitialScroll::centered();
    if (!m_contentUnshown || !(m_shownConfig == effective)
        || !(m_contentView.initialVerticalScroll == scroll))
        rebuildHostingView(effective, scroll);
    return effective;
}

void DockPanelController::scheduleHide()
{
    if (!mayAutoHide())
        return;
    cancelShow();
    cancel(m_hideWorkItem);
    const QPointer<DockPanelController> self(this);
    m_hideWorkItem = clock().asyncAfter(std::max(m_config.autoHideDelay, minimumHideDelay), [self] {
        if (self)
            self->scheduledHide();
    });
}

void DockPanelController::scheduledHide()
{
    if (!m_panel->isVisible() || !mayAutoHide() || clock().uptime() < m_suppressHideUntil)
        return;
    if (containsPoint(interactiveRectInScreen(), pointer().mouseLocation()))
        return;
    hide();
}

void DockPanelController::handleAutoHideEvent()
{
    if (!m_panel->isVisible() || !mayAutoHide() || clock().uptime() < m_suppressHideUntil)
        return;
    if (containsPoint(interactiveRectInScreen(), pointer().mouseLocation()))
        cancel(m_hideWorkItem);
    else
        scheduleHide();
}

void DockPanelController::hide()
{
    m_panel->setIgnoresMouseEvents(true);
    cancelShow();
    cancel(m_hideWorkItem);
    removePassthroughMonitors();
    removeShiftMonitors();
    if (!m_panel->isVisible()) {
        if (m_releaseWhenHidden)
            deleteLater();
        return;
    }
    removeMouseMonitors();
    const QPointer<DockPanelController> self(this);
    m_panel->animate(fadeOutSeconds, DockPanel::Timing::standard, 0.0, std::nullopt, [self] {
        if (self)
            self->finishHide();
    });
}

void DockPanelController::finishHide()
{
    m_panel->orderOut();
    m_panel->setIgnoresMouseEvents(true);
    if (onVisibilityChange)
        onVisibilityChange();
    if (m_releaseWhenHidden)
        deleteLater();
}

void DockPanelController::releaseWhenHidden()
{
    m_releaseWhenHidden = true;
    if (!m_panel->isVisible())
        deleteLater();
}

QRectF DockPanelController::interactiveRectInScreen() const
{
    const QRectF frame = m_panel->frame();
    const QRectF& r = m_currentInteractiveRectInPanel;
    const QRectF inScreen(frame.x() + r.x(), frame.y() + r.y(), r.width(), r.height());
    if (m_config.edge == ScreenEdge::right)
        return inScreen.adjusted(-14, -8, 14, 8);
    return inScreen.adjusted(-10, -10, 10, 10);
}

void DockPanelController::placePanel(const LumarelConfig& c)
{
    const std::optional<ScreenGeometry::Screen> screen
        = screens().screenContainingPoint(pointer().mouseLocation());
    if (!screen)
        return;
    const QRectF v = screen->visibleFrame;
    const QSizeF content = dockContentSize(c, v.width(), v.height(), false);
    const double cw = content.width();
    const double ch = content.height();
    const double inset = accessibilityModeInForce(c) ? 22.4 : c.iconSize * 0.18 + 8;
    const double side = std::max(inset, 18.0);
    const double limit = std::max(v.height() - 20, 160.0);
    const double h = std::min(ch, limit);
    const double sideY = h >= v.height() - 20 ? v.y() + 10 : v.center().y() - h / 2;

    QRectF frame;
    switch (c.edge) {
    case ScreenEdge::left:
        frame = QRectF(v.x() + side, sideY, cw + sideExtraWidth, h);
        break;
    case ScreenEdge::right:
        frame = QRectF(v.x() + v.width() - side - cw - sideExtraWidth, sideY, cw + sideExtraWidth, h);
        break;
    case ScreenEdge::bottom:
        frame = QRectF(v.center().x() - cw / 2, v.y() + 10, cw, ch + 130);
        break;
    }
    m_panel->setFrame(frame);
}

void DockPanelController::rebuildHostingView(
    const LumarelConfig& c, VerticalInitialScroll initialVerticalScroll)
{
    const std::optional<ScreenGeometry::Screen> screen
        = screens().screenContainingPoint(pointer().mouseLocation());
    const double vw = screen ? screen->visibleFrame.width() : 0;
    const double vh = screen ? screen->visibleFrame.height() : 0;
    const bool natural = !screen;
    const QSizeF panelSize = dockPanelSize(c, vw, vh, natural);
    const QSizeF contentSize = dockContentSize(c, vw, vh, natural);
    m_currentInteractiveRectInPanel = QRectF(
        c.edge == ScreenEdge::right ? sideExtraWidth : 0, 0, contentSize.width(), contentSize.height());

    const QPointer<DockPanelController> self(this);
    auto dropState = std::shared_ptr<DockExternalDropState>(
        new DockExternalDropState(
            [self](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
                if (self && self->onExternalFileDrop)
                    self->onExternalFileDrop(urls, before);
            },
            [self](const QList<QUrl>& urls, const QUuid& folder) {
                if (self && self->onExternalFileDropIntoFolder)
                    self->onExternalFileDropIntoFolder(urls, folder);
            },
            *m_services.mouseUpMonitors, m_services.drag),
        [](DockExternalDropState* state) { state->deleteLater(); });

    DockContentView view;
    view.config = c;
    view.currentDockID = m_config.id;
    view.allDocks = m_allDocks;
    view.activeDockIDs = m_activeDockIDs;
    view.allowsAlphabeticalDockMenus = true;
    view.actions = m_services.actions;
    view.onDropProviders = [self](const QList<ItemProviderPtr>& providers, const std::optional<QUuid>& before,
                               bool internal) {
        return self && self->onDropProviders ? self->onDropProviders(providers, before, internal) : false;
    };
    view.onDropIntoFolder = [self](const QUuid& folder) {
        return self && self->onDropIntoFolder ? self->onDropIntoFolder(folder) : false;
    };
    view.onMenuWillOpen = [self] {
        if (self)
            self->menuWillOpen();
    };
    view.onMenuDidClose = [self] {
        if (self)
            self->menuDidClose();
    };
    view.initialVerticalScroll = initialVerticalScroll;
    view.onVerticalScrollOffsetChanged = [self](double offset) {
        if (self)
            self->verticalScrollOffsetChanged(offset);
    };
    view.externalDropState = std::move(dropState);

    m_contentView = view;
    m_shownConfig = c;
    m_panel->setContent(view, panelSize, m_currentInteractiveRectInPanel);
    m_contentUnshown = !m_panel->isVisible();
}

void DockPanelController::installMouseMonitors()
{
    if (!mayAutoHide())
        return;
    const QPointer<DockPanelController> self(this);
    auto handler = [self](const PointerEvent&) {
        if (self)
            self->handleAutoHideEvent();
    };
    if (!m_globalMouseMonitor)
        m_globalMouseMonitor
            = pointer().addGlobalMonitor(autoHideEventMask, globalMonitorIntervalMs, handler);
    if (!m_localMouseMonitor)
        m_localMouseMonitor = pointer().addLocalMonitor(autoHideEventMask, handler);
}

void DockPanelController::removeMouseMonitors()
{
    for (PointerState::MonitorToken* token : {&m_globalMouseMonitor, &m_localMouseMonitor})
        if (*token)
            pointer().removeMonitor(std::exchange(*token, 0));
}

void DockPanelController::updatePassthrough()
{
    m_panel->setIgnoresMouseEvents(!(m_panel->isVisible() && !m_isEditingPreview));
}

void DockPanelController::installPassthroughMonitors()
{
    const QPointer<DockPanelController> self(this);
    auto handler = [self](const PointerEvent&) {
        if (self)
            self->updatePassthrough();
    };
    if (!m_panelPassthroughGlobalMonitor)
        m_panelPassthroughGlobalMonitor
            = pointer().addGlobalMonitor(passthroughEventMask, globalMonitorIntervalMs, handler);
    if (!m_panelPassthroughLocalMonitor)
        m_panelPassthroughLocalMonitor = pointer().addLocalMonitor(passthroughEventMask, handler);
}

void DockPanelController::removePassthroughMonitors()
{
    for (PointerState::MonitorToken* token :
        {&m_panelPassthroughGlobalMonitor, &m_panelPassthroughLocalMonitor})
        if (*token)
            pointer().removeMonitor(std::exchange(*token, 0));
}

void DockPanelController::installShiftMonitors()
{
    removeShiftMonitors();
    const QPointer<DockPanelController> self(this);
    auto handler = [self](const PointerEvent& event) {
        if (self)
            self->setShiftTemporaryItemsShowing(event.modifierFlags.testFlag(Qt::ShiftModifier));
    };
    m_localShiftMonitor = pointer().addLocalMonitor(shiftEventMask, handler);
    m_globalShiftMonitor = pointer().addGlobalMonitor(shiftEventMask, globalMonitorIntervalMs, handler);
    setShiftTemporaryItemsShowing(pointer().isShiftHeld());
}

void DockPanelController::removeShiftMonitors()
{
    for (PointerState::MonitorToken* token : {&m_localShiftMonitor, &m_globalShiftMonitor})
        if (*token)
            pointer().removeMonitor(std::exchange(*token, 0));
    m_shiftTemporaryItemsAreShowing = false;
}

void DockPanelController::setShiftTemporaryItemsShowing(bool held)
{
    if (held == m_shiftTemporaryItemsAreShowing)
        return;
    if (held)
        m_savedVerticalScrollOffsetBeforeShift = m_lastVerticalScrollOffset;
    m_shiftTemporaryItemsAreShowing = held;
    const LumarelConfig effective = effectiveConfig(m_config, m_allDocks, held);
    if (held) {
        rebuildHostingView(effective, VerticalInitialScroll::offset(0));
    } else {
        rebuildHostingView(effective,
            VerticalInitialScroll::offset(
                m_savedVerticalScrollOffsetBeforeShift.value_or(m_lastVerticalScrollOffset)));
        m_savedVerticalScrollOffsetBeforeShift.reset();
    }
}

void DockPanelController::menuWillOpen()
{
    m_isMenuOpen = true;
    cancel(m_hideWorkItem);
    removeMouseMonitors();
}

void DockPanelController::menuDidClose()
{
    m_isMenuOpen = false;
    m_suppressHideUntil = clock().uptime() + menuCloseSuppressionSeconds;
    if (m_panel->isVisible() && mayAutoHide()) {
        installMouseMonitors();
        scheduleHide();
    }
}

void DockPanelController::verticalScrollOffsetChanged(double offset)
{
    if (!m_shiftTemporaryItemsAreShowing)
        m_lastVerticalScrollOffset = offset;
}

} // namespace lumarel
