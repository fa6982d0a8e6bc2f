#include "platform/ProcessWait.h"

#include <QCoro/QCoroSignal>
#include <QProcess>

namespace lumarel {

QCoro::Task<bool> processStateChange(QProcess* process, std::optional<std::chrono::milliseconds> timeout)
{
    internal::ProcessStateRelay relay;
    QObject::connect(process, &QProcess::stateChanged, &relay, [&relay] { Q_EMIT relay.changed(); });
    if (!timeout) {
        co_await qCoro(&relay, &internal::ProcessStateRelay::changed);
        co_return true;
    }
    const auto changed = co_await qCoro(&relay, &internal::ProcessStateRelay::changed, *timeout);
    co_return changed.has_value();
}

} // namespace lumarel
