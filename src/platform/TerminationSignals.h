#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumarel {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread so that quitting by signal
// runs the same path as the Quit command. A second signal, or the first one unanswered after
// `secondsToQuit` (a blocked main thread), ends the process at once.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned secondsToQuit = 5;

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumarel
