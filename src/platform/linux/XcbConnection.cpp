#include "platform/linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace lumarel {

namespace {
constexpr uint32_t maxPropertyLength = 1 << 16; // in 32-bit units

// Errors are taken with the reply so that they never pile up in the event queue.
template <typename Reply> Reply* checked(Reply* reply, xcb_generic_error_t* error)
{
    if (error) {
        std::free(error);
        std::free(reply);
        return nullptr;
    }
    return reply;
}
} // namespace

XcbConnection::XcbConnection()
{
    if (!std::getenv("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

int XcbConnection::fileDescriptor() const
{
    return m_connection ? xcb_get_file_descriptor(m_connection) : -1;
}

uint32_t XcbConnection::atom(const char* name)
{
    if (!m_connection)
        return XCB_ATOM_NONE;
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = checked(
        xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), &error),
        error);
    if (!reply)
        return XCB_ATOM_NONE;
    const uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_get_property_reply_t* XcbConnection::property32or8(uint32_t window, uint32_t property)
{
    xcb_generic_error_t* error = nullptr;
    return checked(xcb_get_property_reply(m_connection,
                       xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                           maxPropertyLength),
                       &error),
        error);
}

std::optional<QList<uint32_t>> XcbConnection::cardinals(uint32_t window, uint32_t property)
{
    if (!m_connection || property == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply = property32or8(window, property);
    if (!reply)
        return std::nullopt;
    std::optional<QList<uint32_t>> values;
    if (reply->type != XCB_ATOM_NONE && reply->format == 32) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values = QList<uint32_t>(data, data + count);
    }
    std::free(reply);
    return values;
}

std::optional<QByteArray> XcbConnection::bytes(uint32_t window, uint32_t property)
{
    if (!m_connection || property == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply = property32or8(window, property);
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> value;
    if (reply->type != XCB_ATOM_NONE && reply->format == 8)
        value = QByteArray(
            static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

QList<uint32_t> XcbConnection::topLevelWindows()
{
    QList<uint32_t> windows;
    if (!m_connection)
        return windows;
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply
        = checked(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), &error), error);
    if (!reply)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(reply);
    windows = QList<uint32_t>(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    return windows;
}

bool XcbConnection::isViewable(uint32_t window)
{
    if (!m_connection)
        return false;
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply
        = checked(xcb_get_window_attributes_reply(
                      m_connection, xcb_get_window_attributes(m_connection, window), &error),
            error);
    if (!reply)
        return false;
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

} // namespace lumarel
