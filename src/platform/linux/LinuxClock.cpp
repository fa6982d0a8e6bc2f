#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumarel {

namespace {

// Single-shot timers of the Qt event loop; a timer lives as a child of its context, so it goes when the
// context goes.
class QtClock final : public Clock
{
public:
    QtClock() { m_elapsed.start(); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }

    double uptime() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }

    TaskRef asyncAfter(double seconds, std::function<void()> block, QObject* context) override
    {
        auto task = std::make_shared<Task>();
        const int ms
            = std::isfinite(seconds) && seconds > 0 ? int(std::min(std::ceil(seconds * 1000.0), 2.0e9)) : 0;
        auto* timer = new QTimer(context ? context : QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, task, block = std::move(block)] {
            timer->deleteLater();
            perform(task, block);
        });
        setCancelHandler(task, [guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
        timer->start(ms);
        return task;
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

std::unique_ptr<Clock> Clock::createSystem()
{
    return std::make_unique<QtClock>();
}

} // namespace lumarel
