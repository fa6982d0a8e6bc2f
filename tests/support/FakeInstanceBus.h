#pragma once

#include "platform/InstanceBus.h"

#include <QStringList>

#include <functional>

namespace lumarel {

// The session bus as the test sets it up: whether another copy runs, whether it answers and whether it
// quits when asked. Every call is recorded in `calls` (shared with other fakes when given).
class FakeInstanceBus final : public InstanceBus
{
public:
    explicit FakeInstanceBus(QStringList* calls = nullptr)
        : m_calls(calls ? calls : &m_ownCalls)
    { }

    bool isOtherInstanceRunning() override { return otherRunning && !m_registered; }
    bool forwardURL(const QString& url) override
    {
        m_calls->append(QStringLiteral("forwardURL ") + url);
        return otherRunning && otherAnswers;
    }
    bool forwardFile(const QString& path) override
    {
        m_calls->append(QStringLiteral("forwardFile ") + path);
        return otherRunning && otherAnswers;
    }
    bool terminateOtherInstance(int timeoutMs) override
    {
        m_calls->append(QStringLiteral("terminateOtherInstance %1").arg(timeoutMs));
        if (otherRunning && otherQuits) {
            otherRunning = false;
            if (onOtherQuit)
                onOtherQuit();
        }
        return !otherRunning;
    }
    bool registerInstance() override
    {
        m_calls->append(QStringLiteral("registerInstance"));
        m_registered = true;
        return true;
    }
    void unregisterInstance() override
    {
        m_calls->append(QStringLiteral("unregisterInstance"));
        m_registered = false;
    }

    bool isRegistered() const { return m_registered; }
    const QStringList& calls() const { return *m_calls; }

    bool otherRunning = false;
    bool otherAnswers = true;
    bool otherQuits = true;
    // Runs when the other copy has quit (for example: it writes its last save).
    std::function<void()> onOtherQuit;

private:
    bool m_registered = false;
    QStringList m_ownCalls;
    QStringList* m_calls;
};

} // namespace lumarel
