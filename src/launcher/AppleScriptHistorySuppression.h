#pragma once

#include <QDateTime>
#include <QMap>

#include <functional>

namespace lumarel {

class Clock;
class UserDefaults;

// Keeps the AppleScript command history from recording the commands that a running item script sends
// back to the program. The one user-defaults date serves every run, so the runs are counted: the date
// is lifted only when the last overlapping run ends, and each run stops suppressing 60 seconds after it
// started even if it never ends. Main thread only.
class AppleScriptHistorySuppression
{
public:
    static inline const QString defaultsKey
        = QStringLiteral("Lumarel.SuppressAppleScriptCommandHistoryUntil");
    static constexpr qint64 suppressionSeconds = 60;

    // `defaults` are the ones the command history reads.
    AppleScriptHistorySuppression(Clock& clock, UserDefaults& defaults);

    // Suppresses for one more run; the token ends it.
    quint64 begin();
    // Ends the run: lifts the suppression, calls `whileLifted` (which records the run itself), then
    // suppresses again for the runs still going.
    void end(quint64 token, const std::function<void()>& whileLifted = {});

    int activeRunCount() const { return int(m_runs.size()); }

private:
    void store() const;

    Clock& m_clock;
    UserDefaults& m_defaults;

    quint64 m_nextToken = 1;
    QMap<quint64, QDateTime> m_runs; // token -> the date its suppression ends
};

} // namespace lumarel
