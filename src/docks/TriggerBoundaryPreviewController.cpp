/*
 * Shows where a dock's trigger strip lies by placing a translucent, framed band over it. Each show
 * looks up the screen under the pointer, derives the strip from the configured edge and thickness,
 * and hands it to the window in y-up coordinates. The desktop window converts these to Qt's
 * coordinates and back, so the controller itself works in y-up throughout.
 */
#include "docks/TriggerBoundaryPreviewController.h"

#include "docks/EdgeMonitor.h"
#include "platform/FloatingPanel.h"
#include "platform/PointerState.h"
#include "platform/RequiredService.h"
#include "platform/ScreenGeometry.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TriggerBoundaryPreviewController", text);
}

class OutlineWidget final : public QWidget
{
public:
    explicit OutlineWidget(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor yellow(255, 204, 0);
        QColor band = yellow;
        band.setAlphaF(0.18f);
        QColor edge = yellow;
        edge.setAlphaF(0.48f);
        painter.fillRect(rect(), band);
        painter.setPen(QPen(edge, 1));
        // A one-pixel outline extends one pixel past the rectangle's width and height, so both
        // shrink by 1. On a widget 100 wide it then covers columns 0 to 99 and isn't cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

class DesktopOutlineWindow final : public TriggerBoundaryPreviewController::Window
{
public:
    DesktopOutlineWindow(ScreenGeometry* screens, CompositorWatch& compositor)
        : m_screens(screens)
        , m_panel(FloatingPanel::create(compositor))
    {
        // An empty input region lets the panel itself take no clicks; the content has its own
        // attribute for that.
        m_panel->setInputRegion(QRegion());
        m_panel->setWindowTitle(tr("Lumarel trigger outline"));
        auto* content = new OutlineWidget(m_panel);
        // No layout manages the content, so its size is set by hand here and after each move of
        // the panel.
        content->setGeometry(m_panel->rect());
        m_content = content;
    }
    ~DesktopOutlineWindow() override
    {
        // The panel disappears at once, while its deletion waits for the event loop. The content
        // is its child and goes with it.
        m_panel->hide();
        m_panel->deleteLater();
    }

    void setFrame(const QRectF& frame) override
    {
        const QRectF qt = screens().toQt(frame);
        // Qt windows take whole pixels. A strip 0.4 thick would round to 0, so width and height
        // are held at 1 or more.
        m_panel->setGeometry(QRect(int(std::lround(qt.x())), int(std::lround(qt.y())),
            std::max(1, int(std::lround(qt.width()))), std::max(1, int(std::lround(qt.height())))));
        m_content->setGeometry(m_panel->rect());
        m_content->update();
    }
    void orderFront() override { m_panel->orderFront(); }
    void orderOut() override { m_panel->orderOut(); }
    bool isVisible() const override { return m_panel->isVisible(); }
    // Reads the panel's rounded geometry, so the result can differ by a fraction from what
    // setFrame was given.
    QRectF frame() const override { return screens().toYUp(QRectF(m_panel->geometry())); }

private:
    ScreenGeometry& screens() const { return *m_screens; }

    ScreenGeometry* m_screens;
    FloatingPanel* m_panel;
    QWidget* m_content;
};

} // namespace

TriggerBoundaryPreviewController::TriggerBoundaryPreviewController(std::unique_ptr<Window> window,
    PointerState* pointer, ScreenGeometry* screens, CompositorWatch* compositor)
    : m_window(std::move(window))
    , m_pointer(requireService(pointer, "The trigger strip preview", "pointer"))
    , m_screens(requireService(screens, "The trigger strip preview", "screen"))
{
    if (!m_window)
        m_window = std::make_unique<DesktopOutlineWindow>(
            screens, *requireService(compositor, "The trigger strip preview", "compositor"));
}

TriggerBoundaryPreviewController::~TriggerBoundaryPreviewController() = default;

void TriggerBoundaryPreviewController::show(const LumarelConfig& config)
{
    PointerState& pointer = *m_pointer;
    ScreenGeometry& screens = *m_screens;
    const std::optional<ScreenGeometry::Screen> screen
        = screens.screenContainingPoint(pointer.mouseLocation());
    if (!screen) {
        m_window->orderOut();
        return;
    }
    // The frame is set before the window comes forward, so it doesn't first appear at its previous
    // place.
    m_window->setFrame(edgeTriggerRect(config.edge, screen->frame, config.triggerThickness));
    m_window->orderFront();
}

void TriggerBoundaryPreviewController::orderOut()
{
    m_window->orderOut();
}

} // namespace lumarel
