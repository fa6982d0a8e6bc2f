#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>
#include <vector>

namespace lumarel::vantrel {

// A stop request shared between the one who may stop a task and the task itself. Copies share the
// same state; a default token is never cancelled unless cancel() is called on it or a copy.
class CancellationToken
{
public:
    CancellationToken()
        : m_state(std::make_shared<State>())
    { }

    bool isCancelled() const
    {
        QMutexLocker locker(&m_state->mutex);
        return m_state->cancelled;
    }

    // Runs the handlers once, on the calling thread.
    void cancel() const
    {
        std::vector<std::function<void()>> handlers;
        {
            QMutexLocker locker(&m_state->mutex);
            if (m_state->cancelled)
                return;
            m_state->cancelled = true;
            handlers.swap(m_state->handlers);
        }
        for (const auto& handler : handlers)
            handler();
    }

    // Called at cancellation, or at once when the token is already cancelled.
    void onCancel(std::function<void()> handler) const
    {
        {
            QMutexLocker locker(&m_state->mutex);
            if (!m_state->cancelled) {
                m_state->handlers.push_back(std::move(handler));
                return;
            }
        }
        handler();
    }

private:
    struct State
    {
        QMutex mutex;
        bool cancelled = false;
        std::vector<std::function<void()>> handlers;
    };
    std::shared_ptr<State> m_state;
};

} // namespace lumarel::vantrel
