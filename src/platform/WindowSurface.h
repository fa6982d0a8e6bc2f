#pragma once

#include <QImage>
#include <QRegion>

#include <memory>

class QWidget;

namespace lumarel {

// Puts a widget's frames straight into its native window, beside the toolkit's backing store: a frame
// goes out without a round trip to the display server (the backing store waits for one whenever a paint
// overlaps its last flush, which a hover animation does on every frame).
class WindowSurface
{
public:
    virtual ~WindowSurface() = default;

    // The frame to paint into: the whole window in device pixels, in a format the window takes, holding
    // what was painted into it before. A new size gives a new frame with nothing in it yet (`fresh`). The
    // server reads frames from this memory: the call waits until it has read the last one put. Null when
    // there can be no frame of that size.
    virtual QImage* frame(QSize pixels, bool& fresh) = 0;

    // Shows `region` (device pixels) of the frame on the window. Returns false when it could not; the
    // caller then paints the usual way.
    virtual bool put(const QRegion& region) = 0;

    // For a widget with a native window of its own on X with shared memory; null elsewhere (offscreen,
    // Wayland, a remote display). The caller decides when frames may bypass the backing store.
    static std::unique_ptr<WindowSurface> create(QWidget& widget);
};

} // namespace lumarel
