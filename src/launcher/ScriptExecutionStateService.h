#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

namespace lumarel {

// Which items have a script run in progress that a click started, so that a second click is ignored
// and item views can show a running indicator. The program makes one for the launcher and the item
// views. Main thread only; starts empty at every launch.
class ScriptExecutionStateService : public QObject
{
    Q_OBJECT
public:
    bool isRunning(const QUuid& itemID) const;
    // False, changing nothing, while the item runs; otherwise marks it running.
    bool begin(const QUuid& itemID);
    // Clears the mark (an item that is not marked stays unmarked).
    void end(const QUuid& itemID);

    const QHash<QUuid, qint64>& runningCounts() const { return m_runningCounts; }

Q_SIGNALS:
    // Before and after every change of the running counts.
    void objectWillChange();
    void runningCountsChanged();

private:
    QHash<QUuid, qint64> m_runningCounts;
};

} // namespace lumarel
