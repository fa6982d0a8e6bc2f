#include "platform/ApplicationTerminator.h"

#include "platform/linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstring>

namespace lumarel {

namespace {

// _NET_CLOSE_WINDOW to the root window for every managed window of the process (EWMH: the window
// manager closes it as if the user had clicked its close button).
class X11ApplicationTerminator final : public ApplicationTerminator
{
public:
    bool terminate(const RunningApplication& application) override
    {
        if (application.processIdentifier <= 0)
            return false;
        XcbConnection x;
        if (!x.isValid())
            return false;
        const uint32_t clientList = x.atom("_NET_CLIENT_LIST");
        const uint32_t pidAtom = x.atom("_NET_WM_PID");
        const uint32_t closeWindow = x.atom("_NET_CLOSE_WINDOW");
        const std::optional<QList<uint32_t>> windows = x.cardinals(x.rootWindow(), clientList);
        if (!windows || !closeWindow)
            return false;
        bool asked = false;
        for (const uint32_t window : *windows) {
            const std::optional<QList<uint32_t>> pid = x.cardinals(window, pidAtom);
            if (!pid || pid->isEmpty() || qint64(pid->first()) != application.processIdentifier)
                continue;
            xcb_client_message_event_t message;
            std::memset(&message, 0, sizeof(message));
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = closeWindow;
            message.data.data32[0] = XCB_CURRENT_TIME;
            message.data.data32[1] = 2; // the request comes from a pager-like program
            xcb_send_event(x.connection(), 0, x.rootWindow(),
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&message));
            asked = true;
        }
        xcb_flush(x.connection());
        return asked;
    }
};

} // namespace

std::unique_ptr<ApplicationTerminator> ApplicationTerminator::createSystem()
{
    return std::make_unique<X11ApplicationTerminator>();
}

} // namespace lumarel
