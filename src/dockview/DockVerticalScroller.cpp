/*
 * Keeps the scroll offset of a column taller than its viewport. Each measurement stores the new
 * heights, then either applies the one-time initial position or clamps the current offset again.
 * Hover updates turn the pointer's position into a step, and a repeating timer adds that step
 * until the pointer leaves the end zones. Initial, re-clamped and automatic offsets all go through
 * setVerticalScrollOffset, which clamps and then notifies both the signal and the callback.
 */
#include "dockview/DockVerticalScroller.h"

#include "dockview/DockContentLayout.h"

#include <algorithm>

namespace lumarel {

DockVerticalScroller::DockVerticalScroller(VerticalInitialScroll initialVerticalScroll,
    std::function<void(double offset)> onVerticalScrollOffsetChanged, QObject* parent)
    : QObject(parent)
    , m_initialVerticalScroll(initialVerticalScroll)
    , m_onVerticalScrollOffsetChanged(std::move(onVerticalScrollOffsetChanged))
{ }

DockVerticalScroller::~DockVerticalScroller()
{
    stopVerticalAutoScroll();
}

std::optional<double> DockVerticalScroller::autoScrollStep(double y, double viewportHeight, double zone)
{
    // The step grows linearly towards the edge: with a zone of 40, y = 10 gives r = 0.25 and a
    // step of 0.75 * 6 = 4.5. A pointer beyond the edge counts as r = 0, the full 6. If the zones
    // overlap, the top one wins.
    if (y < zone) {
        const double r = zone > 0 ? y / zone : 1;
        return r < 1 ? (1 - std::max(r, 0.0)) * maximumAutoScrollStep : 0.0;
    }
    if (y > viewportHeight - zone) {
        const double r = zone > 0 ? (viewportHeight - y) / zone : 1;
        return r < 1 ? -(1 - std::max(r, 0.0)) * maximumAutoScrollStep : 0.0;
    }
    return std::nullopt;
}

void DockVerticalScroller::remeasured()
{
    if (m_didApplyInitialVerticalScroll)
        setVerticalScrollOffset(m_verticalScrollOffset);
    else
        applyInitialVerticalScroll();
}

void DockVerticalScroller::columnShown(double height, double viewportHeight)
{
    m_verticalContentHeight = height;
    m_verticalViewportHeight = viewportHeight;
    applyInitialVerticalScroll();
}

void DockVerticalScroller::columnHeightChanged(double height, double viewportHeight)
{
    m_verticalContentHeight = height;
    m_verticalViewportHeight = viewportHeight;
    remeasured();
}

void DockVerticalScroller::containerShown(double viewportHeight)
{
    m_verticalViewportHeight = viewportHeight;
    applyInitialVerticalScroll();
}

void DockVerticalScroller::viewportHeightChanged(double viewportHeight)
{
    m_verticalViewportHeight = viewportHeight;
    remeasured();
}

void DockVerticalScroller::applyInitialVerticalScroll()
{
    if (m_didApplyInitialVerticalScroll)
        return;
    // Set before the offset is reported, because a listener may call back into this object at once
    // and must not apply the initial position again.
    m_didApplyInitialVerticalScroll = true;
    setVerticalScrollOffset(DockContentLayout::initialVerticalOffset(
        m_initialVerticalScroll, m_verticalContentHeight, m_verticalViewportHeight));
}

void DockVerticalScroller::setVerticalScrollOffset(double wanted)
{
    m_verticalScrollOffset
        = DockContentLayout::clampVerticalOffset(wanted, m_verticalContentHeight, m_verticalViewportHeight);
    Q_EMIT verticalScrollOffsetChanged(m_verticalScrollOffset);
    if (m_onVerticalScrollOffsetChanged)
        m_onVerticalScrollOffsetChanged(m_verticalScrollOffset);
}

void DockVerticalScroller::updateVerticalAutoScroll(
    std::optional<double> hoverY, double viewportHeight, double zone)
{
    // A column that fits has nothing to scroll, so an offset left from a taller one returns to the
    // top.
    if (m_verticalContentHeight <= viewportHeight) {
        stopVerticalAutoScroll();
        setVerticalScrollOffset(0);
        return;
    }
    if (!hoverY) {
        stopVerticalAutoScroll();
        return;
    }
    const std::optional<double> step = autoScrollStep(*hoverY, viewportHeight, zone);
    if (!step) {
        stopVerticalAutoScroll();
        return;
    }
    // A running timer picks up the new step on its next tick, so moving within a zone changes the
    // speed without restarting the interval.
    m_verticalAutoScrollStep = *step;
    startVerticalAutoScrollTimer();
}

void DockVerticalScroller::startVerticalAutoScrollTimer()
{
    if (m_verticalAutoScrollTimer)
        return;
    auto* timer = new QTimer(this);
    timer->setInterval(autoScrollIntervalMs);
    // Each tick is handed to the event loop rather than applied inside the timer's callback.
    connect(timer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, &DockVerticalScroller::applyVerticalAutoScrollStep, Qt::QueuedConnection);
    });
    m_verticalAutoScrollTimer = timer;
    timer->start();
}

void DockVerticalScroller::applyVerticalAutoScrollStep()
{
    // A tick queued just before the timer stopped has nothing left to do.
    if (!m_verticalAutoScrollTimer)
        return;
    setVerticalScrollOffset(m_verticalScrollOffset + m_verticalAutoScrollStep);
}

void DockVerticalScroller::stopVerticalAutoScroll()
{
    if (m_verticalAutoScrollTimer) {
        m_verticalAutoScrollTimer->stop();
        // Deleting the timer clears the QPointer at once, which is how a queued step and
        // isAutoScrollTimerRunning learn that scrolling has stopped.
        delete m_verticalAutoScrollTimer.data();
    }
    m_verticalAutoScrollStep = 0;
}

} // namespace lumarel
