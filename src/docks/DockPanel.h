#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace lumarel {

struct DockContentView;

// The window of one Mini-Dock, as its controller drives it. Geometry is in y-up points; the frame's
// origin is its bottom-left corner. A new panel is hidden and ignores the mouse.
class DockPanel
{
public:
    enum class Timing
    {
        easeOut,
        standard,
    };

    virtual ~DockPanel() = default;

    // True while on screen, also during a fade-out.
    virtual bool isVisible() const = 0;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF& frame) = 0;
    virtual void setFrameOrigin(const QPointF& origin) = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    // While true, clicks go to the windows beneath; while false, only the item area takes them.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    // Puts the hidden panel on screen unseen (fully transparent, ignoring the mouse) where the desktop
    // can fade windows, so that a show soon after only fades it in; elsewhere it does nothing. The panel
    // still counts as hidden until orderFrontRegardless; orderOut takes it off the screen again.
    virtual void mapUnseen() = 0;

    // Replaces the whole content. The frame keeps its origin and takes `contentSize`; `interactiveRect`
    // is the item area inside the panel (y-up, from the panel's bottom-left corner).
    virtual void setContent(
        const DockContentView& view, const QSizeF& contentSize, const QRectF& interactiveRect)
        = 0;

    // Animates the alpha value and/or the origin; `completion` runs once the animation is over (at once
    // where the desktop cannot animate windows) or when another animation replaces it.
    virtual void animate(double duration, Timing timing, std::optional<double> alpha,
        std::optional<QPointF> origin, std::function<void()> completion)
        = 0;
};

} // namespace lumarel
