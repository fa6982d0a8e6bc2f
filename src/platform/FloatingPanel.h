#pragma once

#include <QRegion>
#include <QWidget>

namespace lumarel {

class CompositorWatch;

// A borderless window that floats above normal windows on every desktop, never takes the keyboard
// focus and shows without activating the program. Clicks reach it only inside its input region; the
// rest of the window lets them through to the windows beneath.
class FloatingPanel : public QWidget
{
public:
    // A new hidden panel whose input region is empty; it follows `compositor`, which outlives it.
    static FloatingPanel* create(CompositorWatch& compositor);

    // In widget coordinates. An empty region makes the whole window transparent to the mouse. The region
    // holds while the window is hidden and shown again.
    virtual void setInputRegion(const QRegion& region) = 0;
    virtual QRegion inputRegion() const = 0;

    // Whether a compositing manager runs, so that the window can be translucent and fade; without one,
    // showing and hiding are instant and the window is cut to what is drawn. Followed while running.
    virtual bool canFade() const = 0;

    // The pixels of `widget` that its children draw (in device pixels): what stays visible of a panel
    // when no compositor blends its transparent room.
    static QRegion paintedRegion(QWidget& widget);
    // The same for the part of `widget` inside `area` (widget coordinates) alone.
    static QRegion paintedRegion(QWidget& widget, const QRect& area);
    // The pixels of `image` inside `area` (both in device pixels) that are at least half covered.
    static QRegion paintedRegion(const QImage& image, const QRect& area);

    // The window's opacity, as the compositor blends it. A reparenting window manager copies it onto its
    // frame, where the compositor reads it, only when it gets round to it; the frame is told at once too,
    // so a fade's steps show when they are made.
    virtual void setOpacity(double opacity) = 0;

    // Shows the window above others without activating the program, on all desktops.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;

protected:
    FloatingPanel();
};

} // namespace lumarel
