#include "platform/FloatingPanel.h"

#include "platform/CompositorWatch.h"
#include "platform/linux/X11SelectionOwnerWatch.h"
#include "platform/linux/X11WindowStates.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QTimer>
#include <QtMath>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumarel {

namespace {

using x11::internAtom;
using x11::rootWindow;

xcb_connection_t* x11Connection()
{
    return x11::qtConnection();
}

// The compositing manager owns the selection _NET_WM_CM_S<screen>.
bool detectCompositor()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

// A compositor may start or stop while the program runs. The X server says when its selection changes
// hands; where it cannot (no XFixes), one look every 2 s serves every panel.
class X11CompositorWatch final : public CompositorWatch
{
public:
    static constexpr int checkIntervalMs = 2000;

    X11CompositorWatch()
    {
        m_timer.setInterval(checkIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { changed(detectCompositor()); });
    }

    bool compositor() const override { return m_compositor; }

    int add(Listener listener) override
    {
        if (m_listeners.empty()) {
            if (!m_triedEvents) {
                m_triedEvents = true;
                m_events = X11SelectionOwnerWatch::open(
                    QByteArrayLiteral("_NET_WM_CM_S"), [this](bool owned) { changed(owned); });
            }
            m_compositor = m_events ? m_events->isOwned() : detectCompositor();
            if (!m_events && x11Connection())
                m_timer.start();
        }
        m_listeners.emplace(++m_lastID, std::move(listener));
        return m_lastID;
    }

    void remove(int id) override
    {
        m_listeners.erase(id);
        if (m_listeners.empty())
            m_timer.stop();
    }

private:
    void changed(bool compositor)
    {
        if (compositor == m_compositor)
            return;
        m_compositor = compositor;
        // A listener may go while others are told.
        QList<int> ids;
        for (const auto& [id, listener] : m_listeners)
            ids.append(id);
        for (int id : ids)
            if (const auto it = m_listeners.find(id); it != m_listeners.end()) {
                const Listener listener = it->second;
                listener(compositor);
            }
    }

    QTimer m_timer;
    std::unique_ptr<X11SelectionOwnerWatch> m_events;
    bool m_triedEvents = false;
    std::map<int, Listener> m_listeners;
    int m_lastID = 0;
    bool m_compositor = false;
};

class LinuxFloatingPanel final : public FloatingPanel
{
public:
    explicit LinuxFloatingPanel(CompositorWatch& compositor)
        : m_compositor(compositor)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
        // Always a window with an alpha channel: a compositor blends it, and without one the bounding
        // shape cuts away what is not drawn, so switching between the two needs no new window.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        m_compositorListener = m_compositor.add([this](bool compositor) {
            m_canFade = compositor;
            m_boundingShape = QRegion();
            m_hasBoundingShape = false;
            updateBoundingShape();
        });
        m_canFade = m_compositor.compositor();
        winId(); // the native window exists from now on, so its properties and shape can be set
        applyAllDesktopsProperties();
        applyInputRegion();

        m_shapeTimer.setSingleShot(true);
        m_shapeTimer.setInterval(0);
        QObject::connect(&m_shapeTimer, &QTimer::timeout, this, [this] { updateBoundingShape(); });
    }

    ~LinuxFloatingPanel() override { m_compositor.remove(m_compositorListener); }

    void setInputRegion(const QRegion& region) override
    {
        // Called on every pointer move while a panel is shown; the server keeps the shape.
        if (region == m_inputRegion)
            return;
        m_inputRegion = region;
        applyInputRegion();
    }

    QRegion inputRegion() const override { return m_inputRegion; }
    bool canFade() const override { return m_canFade; }

    void orderFront() override
    {
        if (!isVisible())
            show();
        raise();
        applyInputRegion();
        requestAllDesktops();
    }

    void orderOut() override { hide(); }

    void setOpacity(double opacity) override
    {
        setWindowOpacity(opacity);
        xcb_connection_t* connection = x11Connection();
        if (!connection || !isVisible() || !testAttribute(Qt::WA_WState_Created))
            return;
        const xcb_window_t frame = frameWindow(connection);
        if (frame == XCB_WINDOW_NONE)
            return;
        const xcb_atom_t property = internAtom(connection, "_NET_WM_WINDOW_OPACITY");
        // The value asked for: the widget keeps its opacity in 256 steps only.
        const double value = std::clamp(opacity, 0.0, 1.0);
        const auto cardinal = uint32_t(qRound64(value * 0xffffffffu));
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, frame, property, XCB_ATOM_CARDINAL, 32, 1, &cardinal);
        xcb_flush(connection);
    }

protected:
    bool event(QEvent* event) override
    {
        // A panel deleted later is deleted inside the base class: nothing of it may be touched after.
        if (event->type() == QEvent::DeferredDelete)
            return FloatingPanel::event(event);
        // A new native window starts without our shape and properties.
        if (event->type() == QEvent::WinIdChange) {
            applyAllDesktopsProperties();
            applyInputRegion();
            m_hasBoundingShape = false;
        }
        // The content's paints tell which part of the shape may have changed.
        if (event->type() == QEvent::ChildAdded)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_shapeChanged = true;
        // The window manager may put a shown window into a frame of its own.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            m_frame.reset();
        const bool handled = FloatingPanel::event(event);
        // What is drawn may have changed with every paint or resize; the shape follows once the
        // paint is done.
        if (!m_canFade
            && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Resize
                || event->type() == QEvent::Show))
            m_shapeTimer.start();
        return handled;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child && child->parentWidget() == this) {
            if (event->type() == QEvent::Paint) {
                m_shapeDirty += static_cast<QPaintEvent*>(event)->region().translated(child->pos());
                // Paints after an expose come without an update request: the shape follows them too.
                if (!m_canFade)
                    m_shapeTimer.start();
            } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize
                || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
                m_shapeChanged = true;
            }
        }
        return FloatingPanel::eventFilter(watched, event);
    }

private:
    void applyInputRegion()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !testAttribute(Qt::WA_WState_Created))
            return;
        const qreal ratio = devicePixelRatioF();
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : m_inputRegion) {
            const QRect native(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                QPoint(qCeil((r.x() + r.width()) * ratio) - 1, qCeil((r.y() + r.height()) * ratio) - 1));
            rects.push_back({int16_t(native.x()), int16_t(native.y()), uint16_t(native.width()),
                uint16_t(native.height())});
        }
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            xcb_window_t(winId()), 0, 0, uint32_t(rects.size()), rects.data());
        xcb_flush(connection);
    }

    // Without a compositor, the window's bounding shape is exactly what is drawn, so the transparent
    // room around the rounded background shows the desktop; with one, the whole window is kept.
    void updateBoundingShape()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !testAttribute(Qt::WA_WState_Created))
            return;
        const xcb_window_t window = xcb_window_t(winId());
        if (m_canFade) {
            if (m_hasBoundingShape)
                xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
            m_hasBoundingShape = false;
            xcb_flush(connection);
            return;
        }
        // Only the part that was painted since the last shape is looked at again, in the backing store
        // that holds it: a hover frame repaints a few cells, not the whole panel. A panel shown, resized
        // or rearranged may not have painted yet: it is drawn anew to find its shape.
        QRegion shape;
        if (!m_hasBoundingShape || m_shapeChanged) {
            shape = FloatingPanel::paintedRegion(*this);
        } else {
            const QRect box = (m_shapeDirty & rect()).boundingRect();
            if (box.isEmpty())
                return;
            shape = m_boundingShape.subtracted(nativeRect(box)).united(drawnRegion(box));
        }
        m_shapeDirty = QRegion();
        m_shapeChanged = false;
        if (m_hasBoundingShape && shape == m_boundingShape)
            return;
        m_boundingShape = shape;
        m_hasBoundingShape = true;
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : shape)
            rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            window, 0, 0, uint32_t(rects.size()), rects.data());
        xcb_flush(connection);
    }

    // What the window shows inside `area`, read from its backing store, which holds what the last paint
    // drew; painting the area again into an image of its own is the fallback.
    QRegion drawnRegion(const QRect& area)
    {
        QBackingStore* store = backingStore();
        const QRect native = nativeRect(area & rect());
        if (store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image) {
            const auto* image = static_cast<const QImage*>(store->paintDevice());
            if (image->hasAlphaChannel() && image->rect().contains(native)) {
                // The window's mask cuts what is drawn, as it does for the panel drawn anew.
                QRegion drawn = FloatingPanel::paintedRegion(*image, native);
                if (!mask().isEmpty()) {
                    QRegion masked;
                    for (const QRect& r : mask())
                        masked += nativeRect(r);
                    drawn &= masked;
                }
                return drawn;
            }
        }
        return FloatingPanel::paintedRegion(*this, area);
    }

    // Properties read when the window is mapped: a dock on every desktop, sticky, above, and never in
    // a taskbar or pager (also for window managers that ignore the dock type).
    void applyAllDesktopsProperties()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !testAttribute(Qt::WA_WState_Created))
            return;
        const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(winId()),
            internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        x11::setOnAllDesktops(*this,
            {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                "_NET_WM_STATE_SKIP_PAGER"});
    }

    // The same requests for a mapped window go to the window manager as client messages.
    void requestAllDesktops()
    {
        x11::requestOnAllDesktops(
            *this, {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    }

    // The window manager's frame around the window (the child of the root that holds it); none when the
    // window is a child of the root itself, or not yet reparented. Once found, kept for the show.
    xcb_window_t frameWindow(xcb_connection_t* connection)
    {
        if (m_frame)
            return *m_frame;
        const xcb_window_t root = rootWindow(connection);
        xcb_window_t window = xcb_window_t(winId());
        xcb_window_t frame = XCB_WINDOW_NONE;
        for (int depth = 0; depth < 8; ++depth) {
            xcb_query_tree_reply_t* reply
                = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
            if (!reply)
                return XCB_WINDOW_NONE; // not reparented yet: look again at the next step
            const xcb_window_t parent = reply->parent;
            free(reply);
            if (parent == root || parent == XCB_WINDOW_NONE)
                break;
            frame = window = parent;
        }
        if (frame != XCB_WINDOW_NONE)
            m_frame = frame;
        return frame;
    }

    std::optional<xcb_window_t> m_frame;
    QRegion m_inputRegion;
    CompositorWatch& m_compositor;
    bool m_canFade = false;
    int m_compositorListener = 0;
    QTimer m_shapeTimer;
    QRegion m_boundingShape;
    bool m_hasBoundingShape = false;
    QRegion m_shapeDirty; // widget coordinates, painted since the last shape
    bool m_shapeChanged = false; // shown, resized or rearranged since the last shape

    QRect nativeRect(const QRect& r) const
    {
        const qreal ratio = devicePixelRatioF();
        return QRect(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
            QPoint(qCeil((r.x() + r.width()) * ratio) - 1, qCeil((r.y() + r.height()) * ratio) - 1));
    }
};

} // namespace

FloatingPanel::FloatingPanel()
    : QWidget(nullptr)
{ }

QRegion FloatingPanel::paintedRegion(QWidget& widget)
{
    return paintedRegion(widget, widget.rect());
}

QRegion FloatingPanel::paintedRegion(QWidget& widget, const QRect& area)
{
    const QRect part = area & widget.rect();
    if (part.isEmpty())
        return {};
    const qreal ratio = widget.devicePixelRatioF();
    const QPoint nativeOrigin(qFloor(part.x() * ratio), qFloor(part.y() * ratio));
    QImage image(QSize(qCeil((part.x() + part.width()) * ratio) - nativeOrigin.x(),
                     qCeil((part.y() + part.height()) * ratio) - nativeOrigin.y()),
        QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Rendered without the window's mask: with one, the render puts the masked part's corner, not the
    // area's, at the image's origin, and the shape would come out shifted by it. The mask cuts after.
    widget.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren | QWidget::IgnoreMask);
    QRegion drawn = paintedRegion(image, image.rect()).translated(nativeOrigin);
    if (const QRegion mask = widget.mask(); !mask.isEmpty()) {
        QRegion masked;
        for (const QRect& r : mask)
            masked += QRect(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                QPoint(qCeil((r.x() + r.width()) * ratio) - 1, qCeil((r.y() + r.height()) * ratio) - 1));
        drawn &= masked;
    }
    return drawn;
}

QRegion FloatingPanel::paintedRegion(const QImage& image, const QRect& area)
{
    const QRect part = area & image.rect();
    if (part.isEmpty())
        return {};
    const QImage pixels
        = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Runs of drawn pixels row by row; equal rows in a row make one band, so the rectangles come out
    // in the sorted, banded form a region keeps.
    QList<QRect> rects;
    QList<QRect> band;
    QList<QRect> row;
    int bandTop = part.top();
    const auto closeBand = [&](int bottom) {
        for (QRect r : band) {
            r.setTop(bandTop);
            r.setBottom(bottom);
            rects.append(r);
        }
    };
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        row.clear();
        int x = part.left();
        while (x <= part.right()) {
            // Half-covered edge pixels count as drawn from half coverage on.
            while (x <= part.right() && qAlpha(line[x]) < 128)
                ++x;
            if (x > part.right())
                break;
            const int start = x;
            while (x <= part.right() && qAlpha(line[x]) >= 128)
                ++x;
            row.append(QRect(start, y, x - start, 1));
        }
        const bool same = row.size() == band.size()
            && std::equal(row.cbegin(), row.cend(), band.cbegin(), [](const QRect& a, const QRect& b) {
                   return a.left() == b.left() && a.right() == b.right();
               });
        if (!same) {
            closeBand(y - 1);
            band = row;
            bandTop = y;
        }
    }
    closeBand(part.bottom());
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

FloatingPanel* FloatingPanel::create(CompositorWatch& compositor)
{
    return new LinuxFloatingPanel(compositor);
}

std::unique_ptr<CompositorWatch> CompositorWatch::createSystem()
{
    return std::make_unique<X11CompositorWatch>();
}

} // namespace lumarel
