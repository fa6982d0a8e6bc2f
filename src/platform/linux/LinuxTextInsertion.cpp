#include "platform/TextInsertion.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <qguiapplication_platform.h>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace lumarel {

namespace {

// A reference of libatspi's, given back when it goes.
template <typename T> struct AtspiRef
{
    T* object = nullptr;
    AtspiRef() = default;
    explicit AtspiRef(T* o)
        : object(o)
    { }
    AtspiRef(const AtspiRef&) = delete;
    AtspiRef& operator=(const AtspiRef&) = delete;
    AtspiRef(AtspiRef&& other) noexcept
        : object(std::exchange(other.object, nullptr))
    { }
    ~AtspiRef()
    {
        if (object)
            g_object_unref(object);
    }
    explicit operator bool() const { return object != nullptr; }
};

bool hasState(AtspiAccessible* node, AtspiStateType state)
{
    AtspiRef<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    return states && atspi_state_set_contains(states.object, state);
}

// The focused editable text object below `node`, looked for among the showing objects only; the walk is
// bounded, so that a huge tree never stalls the click.
AtspiRef<AtspiAccessible> focusedEditableBelow(AtspiAccessible* node, int& budget)
{
    if (--budget < 0 || !hasState(node, ATSPI_STATE_SHOWING))
        return {};
    if (hasState(node, ATSPI_STATE_FOCUSED) && hasState(node, ATSPI_STATE_EDITABLE))
        return AtspiRef<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(node)));
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count && budget >= 0; ++i) {
        AtspiRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &error));
        g_clear_error(&error);
        if (!child)
            continue;
        if (AtspiRef<AtspiAccessible> found = focusedEditableBelow(child.object, budget))
            return found;
    }
    return {};
}

// The focused editable text object in the active window of another program.
AtspiRef<AtspiAccessible> focusedEditableText()
{
    GError* error = nullptr;
    AtspiRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    const gint applications = atspi_accessible_get_child_count(desktop.object, &error);
    g_clear_error(&error);
    for (gint a = 0; a < applications; ++a) {
        AtspiRef<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.object, a, &error));
        g_clear_error(&error);
        if (!application)
            continue;
        // Our own windows answer on this thread: asking them would wait for ourselves.
        const guint pid = atspi_accessible_get_process_id(application.object, &error);
        g_clear_error(&error);
        if (pid == guint(::getpid()))
            continue;
        const gint windows = atspi_accessible_get_child_count(application.object, &error);
        g_clear_error(&error);
        for (gint w = 0; w < windows; ++w) {
            AtspiRef<AtspiAccessible> window(
                atspi_accessible_get_child_at_index(application.object, w, &error));
            g_clear_error(&error);
            if (!window || !hasState(window.object, ATSPI_STATE_ACTIVE))
                continue;
            int budget = 4000;
            if (AtspiRef<AtspiAccessible> found = focusedEditableBelow(window.object, budget))
                return found;
        }
    }
    return {};
}

// Writes `text` over the selection, or at the caret, of `node`; true only when the object's text grew
// by what was written, since some toolkits accept the call and change nothing.
bool insertAtCaret(AtspiAccessible* node, const QString& text)
{
    AtspiRef<AtspiText> textObject(atspi_accessible_get_text_iface(node));
    AtspiRef<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(node));
    if (!textObject || !editable)
        return false;
    GError* error = nullptr;
    const auto failed = [&error] {
        const bool failed = error != nullptr;
        g_clear_error(&error);
        return failed;
    };
    gint position = atspi_text_get_caret_offset(textObject.object, &error);
    if (failed() || position < 0)
        return false;
    const gint before = atspi_text_get_character_count(textObject.object, &error);
    if (failed())
        return false;
    gint removed = 0;
    if (atspi_text_get_n_selections(textObject.object, &error) > 0 && !failed()) {
        AtspiRange* selection = atspi_text_get_selection(textObject.object, 0, &error);
        if (!failed() && selection && selection->end_offset > selection->start_offset) {
            if (atspi_editable_text_delete_text(
                    editable.object, selection->start_offset, selection->end_offset, &error)
                && !failed()) {
                removed = selection->end_offset - selection->start_offset;
                position = selection->start_offset;
            }
        }
        g_free(selection);
    }
    g_clear_error(&error);
    const QByteArray utf8 = text.toUtf8();
    const gint length = gint(text.toUcs4().size());
    if (!atspi_editable_text_insert_text(editable.object, position, utf8.constData(), length, &error)
        || failed())
        return false;
    const gint after = atspi_text_get_character_count(textObject.object, &error);
    return !failed() && after == before - removed + length;
}

Display* x11Display()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* xcbConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The XFixes selection-change event as it comes over the wire.
struct SelectionChangeEvent
{
    uint8_t responseType;
    uint8_t subtype;
    uint16_t sequence;
    uint32_t window;
    uint32_t owner;
    uint32_t selection;
    uint32_t timestamp;
    uint32_t selectionTimestamp;
};

// Watches, on the program's own X connection and before Qt answers them, the requests for the clipboard
// content this program holds and the changes of the clipboard's owner. The X server tells which program
// asks (every window id carries its client's id bits) and the time of the event that made it ask.
class ClipboardReaders final : public QAbstractNativeEventFilter
{
public:
    // The X client asking for the clipboard now, and the time its request names (0: none).
    struct Request
    {
        uint32_t client = 0;
        uint32_t time = 0;
    };

    ClipboardReaders(Display* display, xcb_connection_t* connection)
        : m_display(display)
        , m_clientMask(~xcb_get_setup(connection)->resource_id_mask)
        , m_ownClient(xcb_generate_id(connection) & m_clientMask)
        , m_clipboard(uint32_t(XInternAtom(display, "CLIPBOARD", False)))
    {
        int errorBase = 0;
        if (!XFixesQueryExtension(display, &m_fixesEventBase, &errorBase))
            m_fixesEventBase = -1;
        qGuiApp->installNativeEventFilter(this);
    }
    ~ClipboardReaders() override
    {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    uint32_t clientOf(uint32_t window) const { return window & m_clientMask; }
    uint32_t ownClient() const { return m_ownClient; }
    // The request being answered now; none for a read from inside this program.
    const std::optional<Request>& current() const { return m_current; }
    // When the clipboard last became this program's, by the X server's clock.
    std::optional<uint32_t> ownedSince() const { return m_ownedSince; }

    // The client of the window that has the keyboard focus; none when the focus is on no window or follows
    // the pointer.
    std::optional<uint32_t> focusedClient() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return std::nullopt;
        return clientOf(uint32_t(focus));
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
            if (request->selection == m_clipboard && clientOf(request->owner) == m_ownClient) {
                m_current = Request {clientOf(request->requestor), request->time};
                // Qt answers the request right after this filter; what reads later is not this request.
                if (!m_clearPosted) {
                    m_clearPosted = true;
                    QTimer::singleShot(0, qGuiApp, [this] {
                        m_clearPosted = false;
                        m_current.reset();
                    });
                }
            }
        } else if (m_fixesEventBase >= 0 && type == m_fixesEventBase + XFixesSelectionNotify) {
            const auto* change = static_cast<const SelectionChangeEvent*>(message);
            if (change->selection == m_clipboard)
                m_ownedSince = clientOf(change->owner) == m_ownClient && change->owner != None
                    ? std::optional<uint32_t>(change->timestamp)
                    : std::nullopt;
        }
        return false;
    }

private:
    Display* m_display;
    uint32_t m_clientMask;
    uint32_t m_ownClient;
    uint32_t m_clipboard;
    int m_fixesEventBase = -1;
    std::optional<Request> m_current;
    std::optional<uint32_t> m_ownedSince;
    bool m_clearPosted = false;
};

struct SettingsCommand
{
    const char* program;
    QStringList arguments;
};

class LinuxTextInsertion final : public TextInsertion
{
public:
    LinuxTextInsertion()
    {
        Display* display = x11Display();
        xcb_connection_t* connection = xcbConnection();
        if (display && connection)
            m_readers = std::make_unique<ClipboardReaders>(display, connection);
    }

    bool insertTextViaAccessibility(const QString& text) override
    {
        if (text.isEmpty() || !accessibilityReady())
            return false;
        const AtspiRef<AtspiAccessible> focused = focusedEditableText();
        return focused && insertAtCaret(focused.object, text);
    }

    bool canSynthesizeKeys() override
    {
        Display* display = x11Display();
        if (!display)
            return false;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    }

    bool postPasteKeystroke() override
    {
        Display* display = x11Display();
        if (!display || !canSynthesizeKeys())
            return false;
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode v = XKeysymToKeycode(display, XK_v);
        if (control == 0 || v == 0)
            return false;
        m_pasteTarget = m_readers ? m_readers->focusedClient() : std::nullopt;
        // The server holds the keys back a millisecond: the paste's key event is stamped later than the
        // clipboard's change, which is the time a watcher's read names.
        bool sent = XTestFakeKeyEvent(display, control, True, 1)
            && XTestFakeKeyEvent(display, v, True, CurrentTime)
            && XTestFakeKeyEvent(display, v, False, CurrentTime);
        // Ctrl is released whatever happened, so that it is never left held down.
        sent = XTestFakeKeyEvent(display, control, False, CurrentTime) && sent;
        XFlush(display);
        return sent;
    }

    bool readMayBeThePaste() override
    {
        if (!m_readers || !m_pasteTarget)
            return true;
        const std::optional<ClipboardReaders::Request>& request = m_readers->current();
        // A read from inside this program pastes only into one of its own windows.
        if ((request ? request->client : m_readers->ownClient()) != *m_pasteTarget)
            return false;
        const std::optional<uint32_t> changed = m_readers->ownedSince();
        // Asked for at the clipboard's change, or earlier: a watcher's read, even by the paste target.
        return !request || request->time == XCB_CURRENT_TIME || !changed
            || int32_t(request->time - *changed) > 0;
    }

    bool canOpenAccessibilitySettings() override { return !settingsCommand().first.isEmpty(); }

    void openAccessibilitySettings() override
    {
        const auto [program, arguments] = settingsCommand();
        if (!program.isEmpty())
            QProcess::startDetached(program, arguments);
    }

private:
    std::unique_ptr<ClipboardReaders> m_readers;
    // The client that had the keyboard focus when the last paste keystroke was sent.
    std::optional<uint32_t> m_pasteTarget;

    // The accessibility bus answers only where a desktop runs it; the paste path covers the rest.
    // libatspi ends the whole process when a call finds no bus, and a start that failed cannot be
    // tried again: it is started only once its bus takes a connection, and never used after a failed start.
    static bool accessibilityReady()
    {
        enum class State
        {
            untried,
            ready,
            failed
        };
        static State state = State::untried;
        if (state == State::untried && accessibilityBusConnects()) {
            atspi_set_timeout(1000, 3000);
            state = atspi_init() == 0 ? State::ready : State::failed;
        }
        return state == State::ready;
    }

    // Where libatspi looks first: the address in the environment, else the one the session bus gives.
    static bool accessibilityBusConnects()
    {
        QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        if (address.isEmpty()) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                QStringLiteral("GetAddress"));
            const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
            if (!reply.isValid())
                return false;
            address = reply.value();
        }
        if (address.isEmpty())
            return false;
        const QString name = QStringLiteral("lumarel-accessibility-check");
        const bool connected = QDBusConnection::connectToBus(address, name).isConnected();
        QDBusConnection::disconnectFromBus(name);
        return connected;
    }

    // The accessibility panel of the desktops that have one.
    static QPair<QString, QStringList> settingsCommand()
    {
        const SettingsCommand commands[] = {
            {"gnome-control-center", {QStringLiteral("universal-access")}},
            {"systemsettings", {QStringLiteral("kcm_access")}},
        };
        for (const SettingsCommand& command : commands) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(command.program));
            if (!program.isEmpty())
                return {program, command.arguments};
        }
        return {};
    }
};

} // namespace

std::unique_ptr<TextInsertion> TextInsertion::createSystem()
{
    return std::make_unique<LinuxTextInsertion>();
}

} // namespace lumarel
