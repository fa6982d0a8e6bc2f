#pragma once

#include "model/LumarelConfig.h"

#include <QRectF>

#include <functional>
#include <memory>

namespace lumarel {

class CompositorWatch;
class PointerState;
class ScreenGeometry;

// The outline of the edited Mini-Dock's trigger strip: a faint yellow band with a stronger yellow
// edge that clicks pass through, on the screen under the pointer.
class TriggerBoundaryPreviewController
{
public:
    // The outline's window; y-up points.
    class Window
    {
    public:
        virtual ~Window() = default;
        virtual void setFrame(const QRectF& frame) = 0;
        virtual void orderFront() = 0;
        virtual void orderOut() = 0;
        virtual bool isVisible() const = 0;
        virtual QRectF frame() const = 0;
    };

    // `window` null: a window on the desktop, which needs `compositor` (else it may be null).
    // `pointer` and `screens` are required.
    TriggerBoundaryPreviewController(std::unique_ptr<Window> window, PointerState* pointer,
        ScreenGeometry* screens, CompositorWatch* compositor);
    ~TriggerBoundaryPreviewController();

    // Places the outline over the Mini-Dock's trigger strip and brings it to the front; with no screen at
    // all it is ordered out.
    void show(const LumarelConfig& config);
    void orderOut();
    Window& window() const { return *m_window; }

private:
    std::unique_ptr<Window> m_window;
    PointerState* m_pointer;
    ScreenGeometry* m_screens;
};

} // namespace lumarel
