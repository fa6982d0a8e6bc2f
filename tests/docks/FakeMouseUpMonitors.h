#pragma once

#include "docks/MouseUpMonitors.h"

#include <map>

namespace lumarel {

// Mouse-up monitors that a test fires by hand.
class FakeMouseUpMonitors final : public MouseUpMonitors
{
public:
    Token addLeftMouseUpMonitor(Scope scope, std::function<void()> handler) override
    {
        m_monitors.emplace(++m_lastToken, Entry {scope, std::move(handler)});
        return m_lastToken;
    }
    void removeMonitor(Token token) override { m_monitors.erase(token); }

    int count(Scope scope) const
    {
        int n = 0;
        for (const auto& [token, entry] : m_monitors)
            n += entry.scope == scope ? 1 : 0;
        return n;
    }
    int count() const { return int(m_monitors.size()); }

    // A left-mouse-up seen by the monitors of `scope`.
    void release(Scope scope)
    {
        for (auto it = m_monitors.begin(); it != m_monitors.end();) {
            const Token token = it->first;
            if (it->second.scope == scope) {
                const auto handler = it->second.handler;
                handler();
            }
            it = m_monitors.upper_bound(token);
        }
    }

private:
    struct Entry
    {
        Scope scope;
        std::function<void()> handler;
    };
    std::map<Token, Entry> m_monitors;
    Token m_lastToken = 0;
};

} // namespace lumarel
