#pragma once

#include <QSemaphore>
#include <QThreadPool>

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
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] {
            m_taken.release();
            m_go.acquire();
        });
        m_taken.acquire();
    }
    ~HeldWorkerPool() { release(); }
    HeldWorkerPool(const HeldWorkerPool&) = delete;
    HeldWorkerPool& operator=(const HeldWorkerPool&) = delete;

    void release()
    {
        if (std::exchange(m_released, true))
            return;
        m_go.release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }

private:
    int m_threads;
    QSemaphore m_taken;
    QSemaphore m_go;
    bool m_released = false;
};

} // namespace lumarel
