#pragma once

#include <QImage>
#include <QScopeGuard>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace lumarel {

// The pixels of the widget's own window as the X server holds them, premultiplied ARGB; null when it
// cannot tell.
inline QImage windowPixels(const QWidget& widget)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([&] { xcb_disconnect(connection); });
    const QSize size = widget.size() * widget.devicePixelRatio();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(widget.internalWinId()), 0, 0,
            uint16_t(size.width()), uint16_t(size.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (xcb_get_image_data_length(reply) == image.sizeInBytes())
        std::memcpy(image.bits(), xcb_get_image_data(reply), size_t(image.sizeInBytes()));
    else
        image = QImage();
    std::free(reply);
    return image;
}

} // namespace lumarel
