#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

class QProcess;

namespace lumarel {

// Resumes when the process's state changes (started, failed to start, finished), or when the timeout
// runs out (false). Awaiting QProcess::stateChanged itself would bind the signal's private argument,
// which Qt passes as a null reference.
QCoro::Task<bool> processStateChange(
    QProcess* process, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

namespace internal {
class ProcessStateRelay : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void changed();
};
} // namespace internal

} // namespace lumarel
