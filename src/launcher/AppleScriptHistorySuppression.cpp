#include "launcher/AppleScriptHistorySuppression.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace lumarel {

AppleScriptHistorySuppression::AppleScriptHistorySuppression(Clock& clock, UserDefaults& defaults)
    : m_clock(clock)
    , m_defaults(defaults)
{ }

quint64 AppleScriptHistorySuppression::begin()
{
    const quint64 token = m_nextToken++;
    m_runs.insert(token, m_clock.now().addSecs(suppressionSeconds));
    store();
    return token;
}

void AppleScriptHistorySuppression::end(quint64 token, const std::function<void()>& whileLifted)
{
    m_runs.remove(token);
    m_defaults.remove(defaultsKey);
    if (whileLifted)
        whileLifted();
    if (!m_runs.isEmpty())
        store();
}

void AppleScriptHistorySuppression::store() const
{
    const QDateTime now = m_clock.now();
    QDateTime until;
    for (const QDateTime& end : m_runs)
        if (end > now && (!until.isValid() || end > until))
            until = end;
    if (until.isValid())
        m_defaults.setDate(defaultsKey, until);
    else
        m_defaults.remove(defaultsKey);
}

} // namespace lumarel
