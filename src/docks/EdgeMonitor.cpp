/*
 * Turns pointer events and a timed poll into enter and exit callbacks for the strip along one
 * screen edge. The two monitors and the poll installed by start() all lead to check(), which calls
 * back only when the pointer's position disagrees with the remembered inside state. stop() removes
 * all three and clears that state.
 */
#include "docks/EdgeMonitor.h"

#include "platform/RequiredService.h"
#include "platform/ScreenGeometry.h"

#include <QPointer>

#include <cmath>

namespace lumarel {

QRectF edgeTriggerRect(ScreenEdge edge, const QRectF& screenFrame, double thickness)
{
    // NaN needs its own test because std::max would return it unchanged.
    const double t = std::isnan(thickness) ? 1.0 : std::max(thickness, 1.0);
    const double minX = screenFrame.x();
    const double minY = screenFrame.y();
    const double width = screenFrame.width();
    const double height = screenFrame.height();
    switch (edge) {
    case ScreenEdge::left:
        // On a frame 1080 high the strip is 888 high; at 192 or less its height is 0 and
        // containsPoint accepts nothing.
        return QRectF(minX, minY + 96, t, std::max(height - 192, 0.0));
    case ScreenEdge::right:
        return QRectF(minX + width - t, minY + 96, t, std::max(height - 192, 0.0));
    case ScreenEdge::bottom:
        break;
    }
    return QRectF(minX + 140, minY, std::max(width - 280, 0.0), t);
}

namespace {

// Lower bounds inside, upper bounds outside; an empty rectangle holds no point.
bool containsPoint(const QRectF& r, const QPointF& p)
{
    return r.width() > 0 && r.height() > 0 && p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y()
        && p.y() < r.y() + r.height();
}

} // namespace

EdgeMonitor::EdgeMonitor(LumarelConfig config, std::function<void()> onTriggerEnter,
    std::function<void()> onTriggerExit, PointerState* pointer, ScreenGeometry* screens, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_onTriggerEnter(std::move(onTriggerEnter))
    , m_onTriggerExit(std::move(onTriggerExit))
    , m_pointer(requireService(pointer, "An edge monitor", "pointer"))
    , m_screens(requireService(screens, "An edge monitor", "screen"))
{ }

// Handlers must not outlive the monitor.
EdgeMonitor::~EdgeMonitor()
{
    stop();
}

PointerState& EdgeMonitor::pointer() const
{
    return *m_pointer;
}

ScreenGeometry& EdgeMonitor::screens() const
{
    return *m_screens;
}

void EdgeMonitor::start()
{
    // Without this, a second start() would overwrite the tokens and leave the earlier handlers
    // impossible to remove.
    stop();
    const QPointer<EdgeMonitor> self(this);
    auto handler = [self](const PointerEvent&) {
        if (self)
            self->check();
    };
    m_globalMonitor = pointer().addGlobalMonitor(eventMask, pollIntervalMs, handler);
    m_localMonitor = pointer().addLocalMonitor(eventMask, handler);
    m_poll = pointer().addPoll(pollIntervalMs, [self] {
        if (self)
            self->check();
    });
}

void EdgeMonitor::stop()
{
    // A token of 0 means not installed, so stop() can be repeated.
    if (m_globalMonitor) {
        pointer().removeMonitor(m_globalMonitor);
        m_globalMonitor = 0;
    }
    if (m_localMonitor) {
        pointer().removeMonitor(m_localMonitor);
        m_localMonitor = 0;
    }
    if (m_poll) {
        pointer().removeMonitor(m_poll);
        m_poll = 0;
    }
    // A pointer still resting in the strip counts as a new entry after the next start().
    m_isInsideTriggerZone = false;
}

void EdgeMonitor::check()
{
    if (!m_config.isEnabled)
        return;
    const QPointF p = pointer().mouseLocation();
    // With no screen under the pointer the state stays as it was, so no exit is reported yet.
    const std::optional<ScreenGeometry::Screen> screen = screens().screenContainingPoint(p);
    if (!screen)
        return;
    // The strip is computed for whichever screen holds the pointer, so a jump between two screens'
    // strips that no check catches midway reports nothing.
    const bool inside
        = containsPoint(edgeTriggerRect(m_config.edge, screen->frame, m_config.triggerThickness), p);
    // The state changes before the callback runs: a callback may stop or replace this monitor.
    if (inside && !m_isInsideTriggerZone) {
        m_isInsideTriggerZone = true;
        if (m_onTriggerEnter)
            m_onTriggerEnter();
    } else if (!inside && m_isInsideTriggerZone) {
        m_isInsideTriggerZone = false;
        if (m_onTriggerExit)
            m_onTriggerExit();
    }
}

} // namespace lumarel
