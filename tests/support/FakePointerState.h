#pragma once

#include "platform/PointerState.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace lumarel {

// A pointer that tests move by hand. Moving it or
// changing the modifiers sends the matching event to the global monitors (or the local ones).
class FakePointerState final : public PointerState
{
public:
    FakePointerState() = default;

    QPointF mouseLocation() const override { return m_location; }
    Qt::KeyboardModifiers modifierFlags() const override { return m_modifiers; }
    std::optional<Qt::MouseButtons> buttonsHeldNow() const override
    {
        ++m_heldNowReads;
        return m_heldNow;
    }
    // What buttonsHeldNow reports; nothing (the default): the desktop cannot tell.
    void setButtonsHeldNow(std::optional<Qt::MouseButtons> held) { m_heldNow = held; }
    int buttonsHeldNowReads() const { return m_heldNowReads; }

    MonitorToken addGlobalMonitor(PointerEventMask mask, int intervalMs, Handler handler) override
    {
        if (m_refuseMonitors)
            return 0;
        m_monitors.emplace(++m_lastToken, Monitor {mask, std::move(handler), false, intervalMs});
        restartPoll();
        return m_lastToken;
    }
    MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) override
    {
        if (m_refuseMonitors)
            return 0;
        m_monitors.emplace(++m_lastToken, Monitor {mask, std::move(handler), true, 0});
        return m_lastToken;
    }
    MonitorToken addPoll(int intervalMs, std::function<void()> handler) override
    {
        m_polls.emplace(++m_lastToken, Poll {intervalMs, std::move(handler)});
        restartPoll();
        return m_lastToken;
    }
    void removeMonitor(MonitorToken token) override
    {
        const bool polled = m_monitors.erase(token) + m_polls.erase(token) > 0;
        if (polled)
            restartPoll();
    }
    // One tick of the shared poll, as its timer would run it.
    void tickPolls()
    {
        QList<MonitorToken> tokens;
        for (const auto& [token, poll] : m_polls)
            tokens.append(token);
        for (MonitorToken token : tokens) {
            const auto it = m_polls.find(token);
            if (it != m_polls.end()) {
                const std::function<void()> handler = it->second.handler;
                handler();
            }
        }
    }
    int pollCount() const { return int(m_polls.size()); }
    int pollIntervalMs() const { return m_pollTimer.isActive() ? m_pollTimer.interval() : 0; }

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
        int intervalMs; // global monitors: how late their events may come
    };
    struct Poll
    {
        int intervalMs;
        std::function<void()> handler;
    };
    // One timer for every poll and global monitor, at the shortest interval asked for.
    void restartPoll()
    {
        int interval = 0;
        for (const auto& [token, monitor] : m_monitors)
            if (!monitor.local)
                interval = interval ? std::min(interval, monitor.intervalMs) : monitor.intervalMs;
        for (const auto& [token, poll] : m_polls)
            interval = interval ? std::min(interval, poll.intervalMs) : poll.intervalMs;
        if (!interval) {
            m_pollTimer.stop();
            return;
        }
        if (!m_pollConnected) {
            QObject::connect(&m_pollTimer, &QTimer::timeout, [this] { tickPolls(); });
            m_pollConnected = true;
        }
        if (!m_pollTimer.isActive() || m_pollTimer.interval() != interval)
            m_pollTimer.start(interval);
    }

    std::map<MonitorToken, Monitor> m_monitors;
    std::map<MonitorToken, Poll> m_polls;
    QTimer m_pollTimer;
    bool m_pollConnected = false;
    MonitorToken m_lastToken = 0;
    QPointF m_location;
    Qt::KeyboardModifiers m_modifiers;
    std::optional<Qt::MouseButtons> m_heldNow;
    mutable int m_heldNowReads = 0;
    bool m_refuseMonitors = false;
};

} // namespace lumarel
