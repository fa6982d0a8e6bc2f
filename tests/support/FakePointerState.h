#pragma once

#include "platform/PointerState.h"

#include <QList>

#include <map>

namespace lumarel {

// A pointer that tests move by hand; installs itself as the shared pointer while alive. Moving it or
// changing the modifiers sends the matching event to the global monitors (or the local ones).
class FakePointerState final : public PointerState
{
public:
    FakePointerState() { PointerState::setShared(this); }
    ~FakePointerState() override { PointerState::setShared(nullptr); }

    QPointF mouseLocation() const override { return m_location; }
    Qt::KeyboardModifiers modifierFlags() const override { return m_modifiers; }

    MonitorToken addGlobalMonitor(PointerEventMask mask, Handler handler) override
    {
        if (m_refuseMonitors)
            return 0;
        m_monitors.emplace(++m_lastToken, Monitor {mask, std::move(handler), false});
        return m_lastToken;
    }
    MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) override
    {
        if (m_refuseMonitors)
            return 0;
        m_monitors.emplace(++m_lastToken, Monitor {mask, std::move(handler), true});
        return m_lastToken;
    }
    void removeMonitor(MonitorToken token) override { m_monitors.erase(token); }

    // Places the pointer without any event (what only a poll would see).
    void place(QPointF location) { m_location = location; }
    // Places the pointer and sends a move event.
    void moveTo(QPointF location, bool local = false)
    {
        m_location = location;
        send(PointerEventType::mouseMoved, local);
    }
    void setModifiers(Qt::KeyboardModifiers modifiers, bool local = false)
    {
        m_modifiers = modifiers;
        send(PointerEventType::flagsChanged, local);
    }
    void send(PointerEventType type, bool local = false)
    {
        const PointerEvent event {type, m_modifiers};
        QList<MonitorToken> tokens;
        for (const auto& [token, monitor] : m_monitors)
            if (monitor.local == local && (monitor.mask & pointerEventMask(type)))
                tokens.append(token);
        for (MonitorToken token : tokens) {
            const auto it = m_monitors.find(token);
            if (it != m_monitors.end()) {
                const Handler handler = it->second.handler;
                handler(event);
            }
        }
    }

    int monitorCount() const { return int(m_monitors.size()); }
    // Makes every later add fail, as a platform without monitors would.
    void refuseMonitors(bool refuse) { m_refuseMonitors = refuse; }

private:
    struct Monitor
    {
        PointerEventMask mask;
        Handler handler;
        bool local;
    };
    std::map<MonitorToken, Monitor> m_monitors;
    MonitorToken m_lastToken = 0;
    QPointF m_location;
    Qt::KeyboardModifiers m_modifiers;
    bool m_refuseMonitors = false;
};

} // namespace lumarel
