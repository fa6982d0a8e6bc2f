#pragma once

#include "docks/DockContentHostingView.h"
#include "docks/DockPanel.h"

#include <QPointer>
#include <QRect>

class QAbstractAnimation;
class QWidget;

namespace lumarel {

class CompositorWatch;
class DockContentHostingView;
class FloatingPanel;
class ScreenGeometry;

// A Mini-Dock panel on the desktop: a floating panel hosting the content view. Only the item area
// takes clicks while the panel takes the mouse at all; without a compositor only the item area is
// drawn and fades are instant.
class FloatingDockPanel final : public DockPanel
{
public:
    // `screens` and `compositor` are required; `makeContent` null: the plain drawing.
    FloatingDockPanel(ScreenGeometry* screens, CompositorWatch* compositor,
        DockContentHostingView::Factory makeContent = {});
    ~FloatingDockPanel() override;

    bool isVisible() const override;
    QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void setFrameOrigin(const QPointF& origin) override;
    double alphaValue() const override;
    void setAlphaValue(double alpha) override;
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void mapUnseen() override;
    void setContent(
        const DockContentView& view, const QSizeF& contentSize, const QRectF& interactiveRect) override;
    void animate(double duration, Timing timing, std::optional<double> alpha, std::optional<QPointF> origin,
        std::function<void()> completion) override;

    FloatingPanel* window() const { return m_window; }

private:
    ScreenGeometry& screens() const;
    void applyInputRegion();
    void finishAnimation();

    ScreenGeometry* m_screens;
    DockContentHostingView::Factory m_makeContent;
    FloatingPanel* m_window;
    QPointer<DockContentHostingView> m_content;
    QRect m_interactiveRectInWidget;
    bool m_ignoresMouseEvents = true;
    bool m_unseen = false; // mapped by mapUnseen and not shown since
    QPointer<QAbstractAnimation> m_animation;
    std::function<void()> m_completion;
};

} // namespace lumarel
