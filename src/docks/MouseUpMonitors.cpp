#include "docks/MouseUpMonitors.h"

#include "platform/PointerState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>

namespace lumarel {

namespace {

class Monitor : public QObject
{
public:
    // Stops calling the handler at once; the object itself goes later, as its handler may be running.
    virtual void disable() = 0;
};

// Sees left-button releases on their way to our own windows and lets them pass.
class LocalReleaseFilter : public Monitor
{
public:
    explicit LocalReleaseFilter(std::function<void()> handler)
        : m_handler(std::move(handler))
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }

    void disable() override
    {
        m_handler = nullptr;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A release reaches the window and then each widget on the way; count it once.
        if (m_handler && event->type() == QEvent::MouseButtonRelease && watched->isWindowType()
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const std::function<void()> handler = m_handler;
            handler();
        }
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Watches the left button from a short poll: there is no global event tap to register with.
class GlobalReleasePoll : public Monitor
{
public:
    GlobalReleasePoll(std::function<void()> handler, const PointerState& pointer)
        : m_handler(std::move(handler))
        , m_pointer(pointer)
    {
        m_wasDown = currentButtons().testFlag(Qt::LeftButton);
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const bool down = currentButtons().testFlag(Qt::LeftButton);
            const bool released = m_wasDown && !down;
            m_wasDown = down;
            if (released)
                m_handler();
        });
        m_timer.start();
    }

    void disable() override { m_timer.stop(); }

private:
    Qt::MouseButtons currentButtons() const
    {
        return m_pointer.buttonsHeldNow().value_or(QGuiApplication::mouseButtons());
    }

    std::function<void()> m_handler;
    const PointerState& m_pointer;
    QTimer m_timer;
    bool m_wasDown = false;
};

class QtMouseUpMonitors final : public MouseUpMonitors
{
public:
    explicit QtMouseUpMonitors(const PointerState& pointer)
        : m_pointer(pointer)
    { }

    Token addLeftMouseUpMonitor(Scope scope, std::function<void()> handler) override
    {
        const Token token = ++m_lastToken;
        if (scope == Scope::local)
            m_monitors.insert(token, new LocalReleaseFilter(std::move(handler)));
        else
            m_monitors.insert(token, new GlobalReleasePoll(std::move(handler), m_pointer));
        return token;
    }

    void removeMonitor(Token token) override
    {
        Monitor* monitor = m_monitors.take(token);
        if (!monitor)
            return;
        monitor->disable();
        monitor->deleteLater();
    }

private:
    const PointerState& m_pointer;
    QHash<Token, Monitor*> m_monitors;
    Token m_lastToken = 0;
};

} // namespace

std::unique_ptr<MouseUpMonitors> MouseUpMonitors::makeDesktop(const PointerState& pointer)
{
    return std::make_unique<QtMouseUpMonitors>(pointer);
}

} // namespace lumarel
