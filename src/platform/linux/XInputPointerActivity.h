#pragma once

#include "platform/linux/PointerActivity.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;
struct _XDisplay;

namespace lumarel {

// Pointer activity from the X server on a connection of our own: XInput2 raw motion on the root window
// (sent for every move of a real device, whatever window is under the pointer), plain motion on the root
// window (pointer warps over the desktop background), raw button presses and releases (also during
// another client's grab, when warps are reported nowhere) and XKB state changes for the modifier keys.
class XInputPointerActivity final : public QObject, public PointerActivity
{
public:
    // On the display the program shows on; null when that is not X or the server lacks XInput 2.2 or XKB.
    static std::unique_ptr<XInputPointerActivity> open();
    // On the named display (":1").
    static std::unique_ptr<XInputPointerActivity> open(const QByteArray& displayName);
    ~XInputPointerActivity() override;

    void watch(bool moves, bool buttons, bool modifiers) override;
    void pause() override;
    bool resume() override;

private:
    XInputPointerActivity(_XDisplay* display, int xinputOpcode, int xkbEventBase);
    // Reads what the server sent; true when any of it was pointer or key activity.
    bool readEvents();
    void readable();

    _XDisplay* m_display;
    int m_xinputOpcode;
    int m_xkbEventBase;
    QSocketNotifier* m_notifier = nullptr;
    bool m_paused = false;
    bool m_cameWhilePaused = false;
    bool m_moves = false;
    bool m_buttons = false;
    bool m_modifiers = false;
};

} // namespace lumarel
