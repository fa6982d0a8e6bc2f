#include "platform/WindowSurface.h"

#include "platform/SystemLog.h"
#include "platform/linux/X11Display.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <QPointer>
#include <QWidget>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/mman.h>
#include <unistd.h>

namespace lumarel {

namespace {

// Said once each time it changes, not for every panel shown.
void report(const QString& line)
{
    static QString last;
    if (line != last)
        SystemLog::log(last = line);
}

// Waits until the server has done everything Qt asked of it so far (a window made or resized on Qt's
// connection), so that what goes on ours finds it.
void syncWithQt()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* qt = x11 ? x11->connection() : nullptr)
        free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
}

// Frames are painted straight into memory shared with the server and put on the window over a
// connection of our own. The server's completion event for a put, read only when the next frame is
// wanted (by then it has long come), says that it has read the memory; nothing waits on the server unless
// it is a frame behind, and nothing wakes the program when the completions come.
class X11WindowSurface final : public WindowSurface
{
public:
    ~X11WindowSurface() override
    {
        release();
        if (m_gc)
            xcb_free_gc(m_connection, m_gc);
        xcb_disconnect(m_connection);
    }

    static std::unique_ptr<X11WindowSurface> open(QWidget& widget)
    {
        const std::optional<QByteArray> display = shownX11DisplayName();
        if (!display || !widget.internalWinId())
            return nullptr;
        xcb_connection_t* connection = xcb_connect(display->constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            report(
                QStringLiteral("Lumarel: panel frames go through the backing store (no second connection)"));
            return nullptr;
        }
        syncWithQt();
        std::unique_ptr<X11WindowSurface> surface(new X11WindowSurface(connection, widget));
        if (!surface->start()) {
            report(QStringLiteral("Lumarel: panel frames go through the backing store (no shared memory)"));
            return nullptr;
        }
        report(QStringLiteral("Lumarel: panel frames go to their windows through shared memory"));
        return surface;
    }

    QImage* frame(QSize pixels, bool& fresh) override
    {
        fresh = false;
        if (!usable() || pixels.isEmpty())
            return nullptr;
        // The server may still be reading the last frame, from this memory or from memory about to go.
        if (m_busy)
            readEvents(false);
        while (m_busy && !m_broken)
            readEvents(true);
        if (m_broken)
            return nullptr;
        if (pixels != m_image.size()) {
            if (!resize(pixels))
                return nullptr;
            fresh = true;
        }
        return &m_image;
    }

    bool put(const QRegion& region) override
    {
        if (!usable() || m_image.isNull())
            return false;
        const QRegion clipped = region & m_image.rect();
        if (clipped.isEmpty())
            return true;
        const int count = clipped.rectCount();
        int i = 0;
        for (const QRect& rect : clipped) {
            // Only the last piece of a frame asks for a completion: it frees the whole frame.
            xcb_shm_put_image(m_connection, m_window, m_gc, uint16_t(m_image.width()),
                uint16_t(m_image.height()), int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                uint16_t(rect.height()), int16_t(rect.x()), int16_t(rect.y()), m_depth,
                XCB_IMAGE_FORMAT_Z_PIXMAP, ++i == count ? 1 : 0, m_segment, 0);
        }
        m_busy = true;
        xcb_flush(m_connection);
        return !xcb_connection_has_error(m_connection);
    }

private:
    X11WindowSurface(xcb_connection_t* connection, QWidget& widget)
        : m_connection(connection)
        , m_widget(&widget)
        , m_window(xcb_window_t(widget.internalWinId()))
    { }

    bool usable() const { return !m_broken && m_widget && m_widget->internalWinId() == m_window; }

    bool start()
    {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
        if (!shm || !shm->present)
            return false;
        m_completionEvent = shm->first_event + XCB_SHM_COMPLETION;
        xcb_shm_query_version_reply_t* version
            = xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
        // Segments passed as file descriptors came with 1.2.
        const bool fds = version && (version->major_version > 1 || version->minor_version >= 2);
        free(version);
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
        if (!fds || !geometry)
            return free(geometry), false;
        m_depth = geometry->depth;
        free(geometry);
        // The server takes 32-bit pixels in our byte order: premultiplied ARGB with an alpha channel,
        // otherwise its padding ignored.
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
            || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            return false;
        if (m_depth == 32)
            m_format = QImage::Format_ARGB32_Premultiplied;
        else if (m_depth == 24)
            m_format = QImage::Format_RGB32;
        else
            return false;
        m_gc = xcb_generate_id(m_connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        return !xcb_connection_has_error(m_connection);
    }

    bool resize(QSize size)
    {
        // The window's new size was asked for on Qt's connection.
        syncWithQt();
        release();
        const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
        const int fd = memfd_create("lumarel-frame", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
            if (fd >= 0)
                close(fd);
            m_broken = true;
            return false;
        }
        void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            m_broken = true;
            return false;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
        // The server takes the descriptor over (and closes it). A segment it refuses would leave frames
        // blank until the next paint: asked once per size, before any frame goes.
        if (xcb_generic_error_t* error
            = xcb_request_check(m_connection, xcb_shm_attach_fd_checked(m_connection, segment, fd, 0))) {
            free(error);
            munmap(data, bytes);
            m_broken = true;
            return false;
        }
        m_segment = segment;
        m_data = static_cast<uint8_t*>(data);
        m_bytes = bytes;
        m_image = QImage(m_data, size.width(), size.height(), size.width() * 4, m_format);
        return true;
    }

    void release()
    {
        if (!m_data)
            return;
        m_image = QImage();
        xcb_shm_detach(m_connection, m_segment);
        munmap(m_data, m_bytes);
        m_data = nullptr;
        m_bytes = 0;
        m_busy = false;
    }

    void readEvents(bool wait)
    {
        for (;;) {
            xcb_generic_event_t* event
                = wait ? xcb_wait_for_event(m_connection) : xcb_poll_for_event(m_connection);
            if (!event) {
                // Without an event to wait for, the connection is gone.
                if (wait)
                    m_broken = true;
                return;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == 0) {
                // A put failed (the window went away): no completion will come.
                m_broken = true;
                report(QStringLiteral(
                    "Lumarel: a panel's frames went back to the backing store (a put failed)"));
            } else if (type == m_completionEvent
                && reinterpret_cast<xcb_shm_completion_event_t*>(event)->shmseg == m_segment) {
                m_busy = false;
            }
            free(event);
            // Reading on once the frame is free would only find the socket empty.
            if (wait || !m_busy)
                return;
        }
    }

    xcb_connection_t* m_connection;
    QPointer<QWidget> m_widget;
    xcb_window_t m_window;
    xcb_gcontext_t m_gc = 0;
    uint8_t m_depth = 0;
    uint8_t m_completionEvent = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    xcb_shm_seg_t m_segment = 0;
    uint8_t* m_data = nullptr;
    size_t m_bytes = 0;
    // Over the shared memory; the only reference, so that painting never copies it away.
    QImage m_image;
    bool m_busy = false;
    bool m_broken = false;
};

} // namespace

std::unique_ptr<WindowSurface> WindowSurface::create(QWidget& widget)
{
    return X11WindowSurface::open(widget);
}

} // namespace lumarel
