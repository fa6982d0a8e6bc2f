#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct xcb_connection_t;
struct xcb_get_property_reply_t;

namespace lumarel {

// A connection of our own to the X server for reading window properties. Every request checks its
// reply, so a window that goes away between two requests is simply skipped.
class XcbConnection
{
public:
    // Connects to $DISPLAY; `isValid` is false without an X server.
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    bool isValid() const { return m_connection != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    uint32_t rootWindow() const { return m_root; }
    int fileDescriptor() const;

    uint32_t atom(const char* name);
    // 32-bit values of a property (CARDINAL, WINDOW, ATOM); nothing when the window or property is absent.
    std::optional<QList<uint32_t>> cardinals(uint32_t window, uint32_t property);
    // The bytes of a STRING or UTF8_STRING property.
    std::optional<QByteArray> bytes(uint32_t window, uint32_t property);
    // Top-level windows: the children of the root window, bottom to top.
    QList<uint32_t> topLevelWindows();
    // Whether the window exists and is mapped.
    bool isViewable(uint32_t window);

private:
    xcb_get_property_reply_t* property32or8(uint32_t window, uint32_t property);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
};

} // namespace lumarel
