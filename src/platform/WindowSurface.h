#pragma once

#include <QImage>
#include <QRegion>

#include <memory>

class QWidget;

namespace lumarel {

// Puts a widget's frames straight into its native window, beside the toolkit's backing store: a frame
// goes out without waiting for the display server to finish with the one before (the backing store waits
// for a round trip whenever a paint overlaps its last flush, which a hover animation does on every frame).
class WindowSurface
{
public:
    virtual ~WindowSurface() = default;

    // Copies `region` (device pixels) of `frame`, which covers the whole window in premultiplied ARGB, to
    // the window. Returns false when it could not; the caller then paints the usual way.
    virtual bool put(const QImage& frame, const QRegion& region) = 0;

    // For a widget with a native window of its own on X with shared memory; null elsewhere (offscreen,
    // Wayland, a remote display). The caller decides when frames may bypass the backing store.
    static std::unique_ptr<WindowSurface> create(QWidget& widget);
};

} // namespace lumarel
