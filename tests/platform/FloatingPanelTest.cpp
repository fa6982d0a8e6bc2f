#include "platform/FloatingPanel.h"

#include "platform/CompositorWatch.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <poll.h>

namespace lumarel {

namespace {

// A translucent window whose child draws a rounded card and a round badge beside it, as a panel does.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(10.5, 20.25, 70, 150), 18, 18);
        painter.fillPath(card, QColor(30, 30, 34, 218));
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(95.5, 60.5, 31, 23));
    }
};

// A translucent window with the card filling it.
struct CardWindow
{
    CardWindow()
    {
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(160, 200);
        card.setGeometry(window.rect());
    }
    QWidget window;
    Card card {&window};
};

} // namespace

// Without a compositor the shape of a panel follows what is drawn; it is looked at again only where the
// panel painted, which must give what looking at the whole panel gives there.
TEST(FloatingPanelTest, PaintedRegionOfAPartIsThatPartOfTheWhole)
{
    CardWindow fixture;
    QWidget& window = fixture.window;
    const QRegion whole = FloatingPanel::paintedRegion(window);
    ASSERT_FALSE(whole.isEmpty());
    for (const QRect& part : {QRect(0, 0, 160, 200), QRect(0, 0, 40, 40), QRect(30, 100, 90, 80),
             QRect(90, 50, 50, 50), QRect(150, 190, 30, 30), QRect(200, 200, 10, 10)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height())
                         .toStdString());
        EXPECT_EQ(FloatingPanel::paintedRegion(window, part), whole & part);
    }
}

// A panel without a compositor has a mask (its interactive part) that does not start at its corner: the
// shape is still what is drawn where it is drawn, cut by the mask, never moved by the mask's corner.
TEST(FloatingPanelTest, PaintedRegionOfAMaskedWindowStaysInPlace)
{
    CardWindow fixture;
    QWidget& window = fixture.window;
    const QRegion unmasked = FloatingPanel::paintedRegion(window);
    ASSERT_FALSE(unmasked.isEmpty());
    const QRegion mask(QRect(60, 40, 90, 120));
    window.setMask(mask);
    EXPECT_EQ(FloatingPanel::paintedRegion(window), unmasked & mask);
    for (const QRect& part : {QRect(0, 0, 160, 200), QRect(50, 30, 40, 60), QRect(90, 50, 50, 50)})
        EXPECT_EQ(FloatingPanel::paintedRegion(window, part), unmasked & mask & part)
            << part.x() << "," << part.y();
}

// The shape is read from the window's pixels: at least half-covered pixels are drawn, whatever the
// picture's format, and only inside the area asked for.
TEST(FloatingPanelTest, PaintedRegionOfAnImageIsItsHalfCoveredPixels)
{
    CardWindow fixture;
    QWidget& window = fixture.window;
    QImage drawn(window.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    window.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // A single pixel a quarter covered, and one just at half coverage.
    drawn.setPixel(150, 5, qRgba(0, 0, 0, 64));
    drawn.setPixel(152, 5, qRgba(0, 0, 0, 128));
    const QRegion reference(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
    ASSERT_TRUE(reference.contains(QPoint(152, 5)));
    ASSERT_FALSE(reference.contains(QPoint(150, 5)));

    for (const QImage& image : {drawn, drawn.convertToFormat(QImage::Format_ARGB32),
             drawn.convertToFormat(QImage::Format_RGBA8888_Premultiplied)}) {
        SCOPED_TRACE(int(image.format()));
        for (const QRect& part : {image.rect(), QRect(0, 0, 40, 40), QRect(30, 100, 90, 80),
                 QRect(90, 50, 50, 50), QRect(150, 190, 30, 30), QRect(200, 200, 10, 10)})
            EXPECT_TRUE((FloatingPanel::paintedRegion(image, part) ^ (reference & part)).isEmpty());
    }
    // Without an alpha channel every pixel is drawn.
    const QImage opaque = drawn.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(FloatingPanel::paintedRegion(opaque, QRect(5, 6, 20, 30)), QRegion(5, 6, 20, 30));
}

} // namespace lumarel

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 30000;
// Set for the half on the display: the window manager's process id.
const char* const onDisplayVariable = "LUMAREL_FLOATING_PANEL_WINDOW_MANAGER";

xcb_connection_t* displayConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window holding `window` that is a child of the root: the window manager's frame, or itself.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window)
{
    while (true) {
        xcb_query_tree_reply_t* reply
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!reply)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = reply->parent;
        const xcb_window_t root = reply->root;
        free(reply);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    free(atom);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return has;
}

bool isViewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// Whether the process has taken its stop: the signal is delivered after kill() returns.
bool isStopped(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) == 'T';
}

// Whether the reply to `sequence` on `connection` came within `limitMs`. Waits on the connection alone:
// Qt's event handling, which asks the server for replies of its own, would wait for good while a stopped
// client holds the server grabbed.
bool replyWithin(xcb_connection_t* connection, unsigned int sequence, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            free(reply);
            free(error);
            return true;
        }
        if (xcb_connection_has_error(connection) || deadline.hasExpired())
            return false;
        pollfd ready {xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&ready, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
}

// Stops the window manager at a moment it does not hold the server grabbed (it grabs it to read a
// window's icons, among others): stopped inside a grab, it would leave every other client waiting for
// good. `own` is a connection of the caller's that nothing else reads. False when it could not be stopped
// so in time.
bool stopOutsideServerGrab(pid_t manager, xcb_connection_t* own)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::kill(manager, SIGSTOP) != 0)
            return false;
        const QDeadlineTimer deadline(hangLimitMs);
        while (!isStopped(manager)) {
            if (deadline.hasExpired())
                return false;
            ::poll(nullptr, 0, 1);
        }
        const unsigned int sequence = xcb_get_input_focus(own).sequence;
        xcb_flush(own);
        // The server answers at once unless it is held; a slow answer only costs another attempt.
        if (replyWithin(own, sequence, 1000))
            return true;
        ::kill(manager, SIGCONT);
        if (!replyWithin(own, sequence, hangLimitMs))
            return false;
    }
    return false;
}

std::optional<uint32_t> opacityOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, 22, "_NET_WM_WINDOW_OPACITY"), nullptr);
    if (!atom)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    free(atom);
    std::optional<uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

// The compositor reads the opacity off the window manager's frame. A fade's steps must reach it as they
// are made, not when the window manager gets round to copying them: with the window manager stopped,
// the frame still follows.
TEST(FloatingPanelOnDisplayChild, TheFrameFollowsTheOpacityWithoutTheWindowManager)
{
    const int manager = qEnvironmentVariableIntValue(onDisplayVariable);
    if (!manager || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs only inside the display test below";
    xcb_connection_t* connection = displayConnection();
    ASSERT_TRUE(connection);
    // Opened while the window manager runs, so that opening it cannot wait on a grab of its.
    xcb_connection_t* const own = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([&] { xcb_disconnect(own); });
    ASSERT_FALSE(xcb_connection_has_error(own));

    const std::unique_ptr<CompositorWatch> compositor = CompositorWatch::createSystem();
    const std::unique_ptr<FloatingPanel> panel(FloatingPanel::create(*compositor));
    panel->setGeometry(40, 40, 120, 90);
    panel->orderFront();
    const auto window = xcb_window_t(panel->winId());
    xcb_window_t frame = XCB_WINDOW_NONE;
    // The window manager is stopped only once it has managed the window whole: right after putting it
    // into the frame it still clears the frame's opacity, and a request of its in flight at the stop
    // would land after the panel's.
    ASSERT_TRUE(waitUntil(
        [&] {
            frame = topLevelOf(connection, window);
            return frame != XCB_WINDOW_NONE && frame != window && isViewable(connection, frame)
                && hasProperty(connection, window, "WM_STATE");
        },
        hangLimitMs))
        << "the window manager did not put the panel into a frame and show it";

    const auto resume = qScopeGuard([&] { ::kill(manager, SIGCONT); });
    ASSERT_TRUE(stopOutsideServerGrab(manager, own)) << "the window manager kept the server grabbed";
    for (const double opacity : {0.0, 0.3, 0.5, 1.0}) {
        SCOPED_TRACE(opacity);
        panel->setOpacity(opacity);
        const std::optional<uint32_t> own = opacityOf(connection, window);
        ASSERT_TRUE(own) << "the window itself says its opacity";
        EXPECT_EQ(opacityOf(connection, frame), own);
    }
}

TEST(FloatingPanelOnDisplay, TheFrameFollowsTheOpacityWithoutTheWindowManager)
{
    for (const char* tool : {"Xvfb", "openbox", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is needed (scripts/setup.sh installs it)";
    if (qEnvironmentVariableIsSet(onDisplayVariable))
        GTEST_SKIP() << "already on the display";

    QProcess server;
    const auto stopServer = qScopeGuard([&] { stopOwnProcess(server); });
    const std::optional<QString> display = startOwnXServer(server, QStringLiteral("640x480"), hangLimitMs);
    ASSERT_TRUE(display) << "Xvfb did not report its display";
    QProcessEnvironment environment = xcbEnvironment(*display);

    QProcess manager;
    const auto stopManager = qScopeGuard([&] {
        if (manager.processId())
            ::kill(pid_t(manager.processId()), SIGCONT);
        stopOwnProcess(manager);
    });
    const std::optional<QString> failure = startWindowManager(
        [&]() -> QProcess& {
            stopOwnProcess(manager);
            manager.setProcessEnvironment(environment);
            manager.start(QStringLiteral("openbox"), {});
            return manager;
        },
        [&] {
            QProcess xprop;
            xprop.setProcessEnvironment(environment);
            xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return xprop.waitForFinished(hangLimitMs) && xprop.readAll().contains("window id");
        },
        hangLimitMs);
    ASSERT_FALSE(failure) << failure->toStdString();

    environment.insert(QString::fromLatin1(onDisplayVariable), QString::number(manager.processId()));
    expectDisplayHalfPasses(environment, QStringLiteral("FloatingPanelOnDisplayChild.*"), 4 * hangLimitMs);
}

} // namespace

} // namespace lumarel
