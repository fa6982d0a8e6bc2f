#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace lumarel {

class Clock;

// The frame a script last gave a window, answered to the scripts' reads until the window system has
// put the window there. A busy window manager can report an earlier request after a later one was
// made, and a read in between would get a frame nobody asked for last.
class RequestedWindowFrame final : public QObject
{
public:
    // How long a frame the window system never reports (one it moved or sized to fit) is still answered.
    static constexpr double settleSeconds = 10.0;

    explicit RequestedWindowFrame(Clock& clock);

    // Asks for `frame` (Qt coordinates) and remembers what the window takes of it.
    void request(QWidget& window, const QRect& frame);
    // The frame to answer for `window`: the one asked for while it is on its way, else the window's own.
    QRect frame(const QWidget& window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget();

    Clock* m_clock;
    QPointer<QWidget> m_widget;
    // Where the window system's reports arrive.
    QPointer<QWindow> m_window;
    QRect m_frame;
    double m_deadline = 0;
};

} // namespace lumarel
