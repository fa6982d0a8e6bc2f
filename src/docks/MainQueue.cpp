#include "docks/MainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace lumarel {

namespace {

class QtMainQueue final : public MainQueue
{
public:
    QtMainQueue() { m_clock.start(); }

    double now() const override { return double(m_clock.nsecsElapsed()) / 1e9; }

    WorkItemRef asyncAfter(double seconds, std::function<void()> block) override
    {
        auto item = std::make_shared<WorkItem>();
        const int ms
            = std::isfinite(seconds) && seconds > 0 ? int(std::min(std::ceil(seconds * 1000.0), 2.0e9)) : 0;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, item, block = std::move(block)] {
            timer->deleteLater();
            perform(item, block);
        });
        setCancelHandler(item, [guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
        timer->start(ms);
        return item;
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

MainQueue& MainQueue::eventLoop()
{
    static QtMainQueue queue;
    return queue;
}

} // namespace lumarel
