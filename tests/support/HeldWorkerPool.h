#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace lumarel {

// Holds the one thread that Qt's worker pool is left with, so that work handed to the pool waits until
// the test lets it go: a test sees what the main thread does while that work is pending. The pool is as
// it was afterwards.
class HeldWorkerPool
{
public:
    HeldWorkerPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
        , m_gates(std::make_shared<Gates>())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The held work owns its gates: it may still be leaving `go` after this object is gone, and a
        // semaphore destroyed under it would leave the pool's thread waiting on whatever takes its place.
        QThreadPool::globalInstance()->start([gates = m_gates] {
            gates->taken.release();
            gates->go.acquire();
        });
        m_gates->taken.acquire();
    }
    ~HeldWorkerPool() { release(); }
    HeldWorkerPool(const HeldWorkerPool&) = delete;
    HeldWorkerPool& operator=(const HeldWorkerPool&) = delete;

    void release()
    {
        if (std::exchange(m_released, true))
            return;
        m_gates->go.release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }

private:
    struct Gates
    {
        QSemaphore taken;
        QSemaphore go;
    };
    int m_threads;
    std::shared_ptr<Gates> m_gates;
    bool m_released = false;
};

} // namespace lumarel
