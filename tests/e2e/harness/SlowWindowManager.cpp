// A window manager that answers late when told: it maps what asks to be mapped at once and applies
// configure requests (moves and sizes) at once, until standard input says "hold" ("holding"). Then it
// keeps them in their order until standard input says "step" (it applies the oldest and prints
// "stepped") or "release" (it applies them all, holds nothing more and prints "released").
// A program hears of an earlier request after it has made a later one, as from a busy window manager.
// It prints "ready" once it manages the screen. Each line it prints is on the server first.

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void configure(xcb_connection_t* connection, const xcb_configure_request_event_t& request)
{
    // The values go in the order of their mask bits.
    uint16_t mask = 0;
    uint32_t values[7];
    int count = 0;
    auto add = [&](uint16_t bit, uint32_t value) {
        if (request.value_mask & bit) {
            mask |= bit;
            values[count++] = value;
        }
    };
    add(XCB_CONFIG_WINDOW_X, uint32_t(int32_t(request.x)));
    add(XCB_CONFIG_WINDOW_Y, uint32_t(int32_t(request.y)));
    add(XCB_CONFIG_WINDOW_WIDTH, request.width);
    add(XCB_CONFIG_WINDOW_HEIGHT, request.height);
    add(XCB_CONFIG_WINDOW_BORDER_WIDTH, request.border_width);
    add(XCB_CONFIG_WINDOW_SIBLING, request.sibling);
    add(XCB_CONFIG_WINDOW_STACK_MODE, request.stack_mode);
    if (mask)
        xcb_configure_window(connection, request.window, mask, values);
}

} // namespace

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error = xcb_request_check(connection,
            xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &events))) {
        std::free(error);
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    say("ready");

    bool holding = false;
    std::deque<xcb_configure_request_event_t> held;
    // Applies what is due and answers once the server has it.
    auto answer = [&](const char* line) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        say(line);
    };
    std::string input;
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (!xcb_connection_has_error(connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                xcb_map_window(connection, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST: {
                const auto& request = *reinterpret_cast<xcb_configure_request_event_t*>(event);
                if (holding)
                    held.push_back(request);
                else
                    configure(connection, request);
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        xcb_flush(connection);
        if (poll(fds, 2, -1) < 0)
            continue;
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            return 0;
        input.append(buffer, size_t(got));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string command = input.substr(0, end);
            if (command == "hold") {
                holding = true;
                answer("holding");
            } else if (command == "step") {
                if (!held.empty()) {
                    configure(connection, held.front());
                    held.pop_front();
                }
                answer("stepped");
            } else if (command == "release") {
                holding = false;
                for (const auto& request : held)
                    configure(connection, request);
                held.clear();
                answer("released");
            }
        }
    }
    return 0;
}
