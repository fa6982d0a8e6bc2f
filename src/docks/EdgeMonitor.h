#pragma once

#include "model/LumarelConfig.h"
#include "platform/PointerState.h"

#include <QObject>
#include <QRectF>

#include <functional>

namespace lumarel {

class ScreenGeometry;

// The trigger strip of one screen edge: max(thickness, 1) points thick, flush with the edge, leaving
// 96 points free at the top and bottom of a side edge and 140 points at each end of the bottom edge.
// Screen frame and result are y-up points.
QRectF edgeTriggerRect(ScreenEdge edge, const QRectF& screenFrame, double thickness);

// Watches whether the pointer is inside one Mini-Dock's trigger strip on the screen under the pointer
// and reports each change: one `onTriggerEnter` when it comes in, one `onTriggerExit` when it leaves.
// Checks run on pointer events and every 0.08 s, the latter on the pointer's one shared poll (so any number
// of monitors sample the pointer once per tick). Where global events are found by that poll, they need
// come no faster than the 0.08 s either. The copy of the Mini-Dock is fixed at creation.
class EdgeMonitor : public QObject
{
public:
    static constexpr int pollIntervalMs = 80;
    // Left mouse down, mouse moved and the three drags.
    static constexpr PointerEventMask eventMask = 0x80000E2;

    // Null services mean the shared ones.
    EdgeMonitor(LumarelConfig config, std::function<void()> onTriggerEnter,
        std::function<void()> onTriggerExit, PointerState* pointer, ScreenGeometry* screens,
        QObject* parent = nullptr);
    ~EdgeMonitor() override;

    // Stops first, then installs the monitors and the poll; the first check comes with the next event or
    // tick.
    void start();
    // Removes monitors and poll and forgets the strip state, calling neither callback.
    void stop();
    void check();

    const LumarelConfig& config() const { return m_config; }
    bool isInsideTriggerZone() const { return m_isInsideTriggerZone; }
    bool isStarted() const { return m_poll != 0; }

private:
    PointerState& pointer() const;
    ScreenGeometry& screens() const;

    LumarelConfig m_config;
    std::function<void()> m_onTriggerEnter;
    std::function<void()> m_onTriggerExit;
    PointerState* m_pointer;
    ScreenGeometry* m_screens;
    PointerState::MonitorToken m_globalMonitor = 0;
    PointerState::MonitorToken m_localMonitor = 0;
    PointerState::MonitorToken m_poll = 0;
    bool m_isInsideTriggerZone = false;
};

} // namespace lumarel
