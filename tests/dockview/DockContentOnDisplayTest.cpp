/*
 * Checks the dock's content on a real X server: that the pointer reaches items where the layout
 * puts them, and that the window shows the same pixels as a whole paint of the view. The
 * DockContentOnDisplay tests start a private Xvfb and run this same program again on it, with a
 * filter for one DockContentOnDisplayChild test. An environment variable tells the two roles
 * apart: child tests skip without it, outer tests skip with it, so the program cannot start itself
 * endlessly. The outer test then judges the child by its exit code and its output.
 */
#include "docks/DragState.h"
#include "dockview/DockContentWidget.h"

#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/FakeApplicationCatalog.h"
#include "platform/CompositorWatch.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/OwnDesktop.h"
#include "support/RecordingItemActionSink.h"
#include "support/WindowPixels.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 120000;
// Set by expectChildPasses for the second run of this program, and read by both kinds of test to
// decide whether to skip.
const char* const onDisplayVariable = "LUMAREL_DOCKVIEW_ON_DISPLAY";

// Runs a program under the display and returns its exit code (-1 when it could not run).
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    QByteArray* output = nullptr, int timeoutMs = hangLimitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False both for a program that never started and for one still running at the limit. The kill
    // and the short second wait keep a hung process from outliving this call.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crashed process has no meaningful exit code, so it is reported as -1 too and cannot pass
    // for a 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The desktop around a panel's content, all fakes.
struct ViewFakes
{
    // The members are built in the order written: speech must come before the service that takes
    // it, and running before applicationState.
    FakePointerState pointer;
    FakeSpeech speech;
    AccessibilitySpeechService speechService {speech};
    FakeApplications applications;
    FakeApplicationCatalog catalog;
    FakeRunningApplications running;
    ApplicationStateService applicationState {running};
    FakeClock clock;

    // Hands out raw pointers into this object, so it must outlive the widget that gets them; the
    // tests declare their fakes before the widget for that reason. The compositor is left unset
    // here, and a test that needs one fills it in.
    DockItemView::Services services()
    {
        DockItemView::Services services;
        services.applicationState = &applicationState;
        services.speech = &speechService;
        services.pointer = &pointer;
        services.applications = &applications;
        services.applicationCatalog = &catalog;
        services.clock = &clock;
        return services;
    }
};

// Runs the one child test `filter` names in this program on `display`, at `scale`.
void expectChildPasses(const QString& display, const QString& filter, const char* scale = "1")
{
    // Starts from the current environment and replaces only what picks the display, the Qt
    // platform and the scale. WAYLAND_DISPLAY is taken out so that nothing in the child can turn
    // to a running Wayland session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    environment.insert(QString::fromLatin1(onDisplayVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QByteArray output;
    // Four times the limit of a single wait, 480000 ms, so that a wait that runs out inside the
    // child can still be reported by the child before it is killed from here.
    const int exitCode = run(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=") + filter}, environment, &output, 4 * hangLimitMs);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    // The exit code alone is not enough: a child test that skipped also ends with 0. GoogleTest
    // then reports 0 passed tests, so this line demands that one really ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Counts button releases on their way through and returns false, so each event goes on to its
// receiver unchanged.
struct ReleaseCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// The half of the test that runs on the X server: a real window, real pointer events.
TEST(DockContentOnDisplayChild, PointerHoversAndClicksTheItemsWhereTheyAreDrawn)
{
    if (!qEnvironmentVariableIsSet(onDisplayVariable)
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs only inside the display test below";

    DockContentView root;
    root.config.id = QUuid::createUuid();
    root.config.name = QStringLiteral("On Display");
    root.config.edge = ScreenEdge::left;
    for (const char* title : {"First", "Second", "Third"}) {
        DockItem item;
        item.id = QUuid::createUuid();
        item.kind = DockItemKind::clipping;
        item.title = QString::fromLatin1(title);
        root.config.items.append(item);
    }
    QStringList opened;
    RecordingItemActionSink sink;
    // Notes the title of each item that is opened and ignores other kinds of action. It writes to
    // a local of the test by reference, so that list has to be declared before the widget that
    // triggers it.
    sink.onPerform = [&opened](const ItemAction& action) {
        if (action.kind == ItemAction::Kind::open)
            opened.append(action.item.title);
    };
    root.actions = &sink;

    // The clicks come from the X server; the modifier keys and the rest of the desktop are fakes.
    ViewFakes fakes;
    DockItemView::Services services = fakes.services();
    DragState drag;
    DockContentWidget widget(root, nullptr, services, drag);
    widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    widget.setGeometry(200, 150, 492, 400);
    widget.show();
    // The window handle is checked before it is used because it may not exist yet. Exposed is the
    // state to wait for, since a window that is merely visible to Qt may not be on the X server
    // yet.
    ASSERT_TRUE(waitUntil(
        [&] { return widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isExposed(); },
        hangLimitMs));
    // No window manager: the window lies where it was put.
    ASSERT_TRUE(waitUntil([&] { return widget.mapToGlobal(QPoint(0, 0)) == QPoint(200, 150); }, hangLimitMs));

    // This is the child's own environment, so xdotool gets the DISPLAY of the test server and
    // moves the pointer there, not on the user's desktop.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns a point of the view into screen coordinates, with the window at 200, 150: local 40,
    // 100 becomes 240, 250. xdotool counts X pixels, which match Qt's coordinates because this
    // child runs at scale 1.
    const auto pointerTo = [&](const QPointF& local) {
        const QPoint global = widget.mapToGlobal(local.toPoint());
        return run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())},
            environment);
    };

    // The window's left-button releases, seen before the widgets handle them.
    ReleaseCounter releases;
    widget.windowHandle()->installEventFilter(&releases);

    const QRectF second = widget.contentLayout().itemFrames.at(1);
    ASSERT_EQ(pointerTo(second.center()), 0);
    // xdotool can end before Qt has handled the motion, so the hover is waited for rather than
    // read at once.
    EXPECT_TRUE(waitUntil([&] { return widget.hoveredItemID() == root.config.items.at(1).id; }, hangLimitMs));
    EXPECT_TRUE(widget.isHoveringDock());

    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, environment), 0);
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, hangLimitMs));
    EXPECT_EQ(opened, QStringList {QStringLiteral("Second")});

    // Just beside the icon, in the slot below it: no item takes the click.
    ASSERT_EQ(pointerTo(QPointF(second.center().x(), second.bottom() + 10)), 0);
    EXPECT_TRUE(waitUntil([&] { return !widget.hoveredItemID(); }, hangLimitMs));
    // That a click opens nothing leaves no result to wait for, so its release is awaited instead.
    // The count is taken just before the click because the earlier click has already added to it.
    // Without this wait the final check could pass before the click had even arrived.
    const int releasesBefore = releases.count;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, environment), 0);
    ASSERT_TRUE(waitUntil([&] { return releases.count > releasesBefore; }, hangLimitMs));
    drainEvents(); // what the click queued
    EXPECT_EQ(opened.size(), 1);
}

// A compositor the test starts and stops by telling the watch.
class SwitchedCompositor final : public CompositorWatch
{
public:
    bool compositor() const override { return m_compositor; }
    // Ids start at 1 and are not reused, even after a removal.
    int add(Listener listener) override
    {
        m_listeners.emplace(++m_last, std::move(listener));
        return m_last;
    }
    void remove(int id) override { m_listeners.erase(id); }
    void set(bool compositor)
    {
        // The state changes before the listeners run, so one that asks compositor() during its
        // call already gets the new answer.
        m_compositor = compositor;
        // The loop runs over a copy because a listener may add or remove entries while it is
        // called, which could invalidate the iteration. A listener removed in the middle of a
        // round is therefore still called in that round.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners)
            listener(compositor);
    }

private:
    bool m_compositor = true;
    std::map<int, Listener> m_listeners;
    int m_last = 0;
};

// Frames that go to the window past the backing store (while a compositor runs) show what the backing
// store shows, through a hover sweep, a resize, a hide and show, and the compositor going and coming
// while the panel is shown.
TEST(DockContentOnDisplayChild, FramesPastTheBackingStoreShowWhatAWholePaintShows)
{
    if (!qEnvironmentVariableIsSet(onDisplayVariable)
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs only inside the display test below";

    LumarelConfig config = makeMiniDock(QStringLiteral("Swept"), ScreenEdge::left);
    config.iconSize = 48;
    config.labelMode = DockLabelMode::hoverBubble;
    // By the sums of the layout tests, 40 items make a column of 41 * 27 + 40 * 48 + 16 = 3043,
    // far taller than the window. Growing the window thus brings more items into view.
    for (int i = 0; i < 40; ++i)
        config.items.append(makeItem(DockItemKind::file, QStringLiteral("Item %1").arg(i)));
    DockContentView root;
    root.config = config;
    root.currentDockID = config.id;
    // Starts at the top of the column, so that the second item, where the sweep begins, is in
    // view.
    root.initialVerticalScroll = VerticalInitialScroll::offset(0);
    RecordingItemActionSink sink;
    root.actions = &sink;

    ViewFakes fakes;
    SwitchedCompositor compositor;
    DockItemView::Services services = fakes.services();
    services.compositor = &compositor;
    DragState drag;

    // As a panel holds its content: a translucent window with the view as its child.
    QWidget panel;
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.setAttribute(Qt::WA_NoSystemBackground);
    panel.setGeometry(20, 20, 492, 500);
    // The panel is the parent and deletes the view. It is declared after the fakes and the
    // compositor, so the view goes before the objects its services point to.
    auto* widget = new DockContentWidget(root, &panel, services, drag);
    widget->setGeometry(0, 0, 492, 500);
    panel.show();
    ASSERT_TRUE(
        waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }, hangLimitMs));

    // Paints the whole view afresh into an image of its own as the reference for the comparisons.
    // The image is in device pixels: at scale 2 a view of 492 x 500 gives 984 x 1000.
    const auto wholePaint = [&] {
        QImage image(widget->size() * widget->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(widget->devicePixelRatio());
        image.fill(Qt::transparent);
        // Only the drawing of children is asked for, without the window background, so places the
        // view leaves unpainted stay transparent as in the panel.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image.setDevicePixelRatio(1);
        return image;
    };
    // Frames reach the window some time after they are asked for, so the comparison is repeated
    // until it holds. Both images are taken anew on each try, because the view itself may still be
    // changing. A mismatch is recorded without ending the test, and the later steps still run.
    const auto shows = [&](const char* when) {
        SCOPED_TRACE(when);
        QImage shown;
        const bool same
            = waitUntil([&] { return (shown = windowPixels(*widget)) == wholePaint(); }, hangLimitMs);
        EXPECT_TRUE(same) << "the window shows other pixels " << when;
    };
    // These events go straight to the view without passing through the X server, so this child
    // needs no xdotool and no button is ever down.
    const auto mouse = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // Moves down in steps of 4 to 120 below the second item's centre, then back up. That is more
    // than one slot plus one item (75), so the hover changes items on the way. No leave event
    // follows, so the view is left in its hovered state.
    const auto sweep = [&] {
        const QPointF start = widget->contentLayout().itemFrames.at(1).center();
        QEnterEvent enter(start, start, widget->mapToGlobal(start));
        QApplication::sendEvent(widget, &enter);
        for (int move = 0; move < 60; ++move) {
            // Each move comes a little more than one frame interval after the last, so no two of
            // them fall within the same interval.
            fakes.clock.advance(Clock::frameInterval * 1.1);
            mouse(QEvent::MouseMove, QPointF(start.x(), start.y() + 4 * (move < 30 ? move : 60 - move)));
            QApplication::processEvents();
        }
    };

    ASSERT_TRUE(waitUntil([&] { return widget->testAttribute(Qt::WA_PaintOnScreen); }, hangLimitMs))
        << "with a compositor the frames go past the backing store";
    shows("when shown");
    sweep();
    shows("in the middle of a sweep");

    // The view is resized by hand along with the panel, as no layout ties the two together.
    widget->resize(492, 560);
    panel.resize(492, 560);
    shows("after the view grew");

    panel.hide();
    // Lets the hide take effect before the panel is shown again; otherwise the two could follow
    // each other without the view going through both.
    QApplication::processEvents();
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.windowHandle()->isExposed(); }, hangLimitMs));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_PaintOnScreen));
    shows("shown again");

    // Nothing else happens: the view paints again by itself.
    compositor.set(false);
    // Checked without waiting: set() calls the listeners directly, so the switch must be complete
    // when it returns.
    EXPECT_FALSE(widget->testAttribute(Qt::WA_PaintOnScreen)) << "without a compositor, the backing store";
    shows("after the compositor went");
    // Without a compositor the panel's shape is cut from what its backing store holds.
    EXPECT_TRUE(waitUntil(
        [&] {
            // If the backing store is not a QImage the cast gives null, the condition stays false
            // and the expectation fails at the limit. The copy takes just the view's area in
            // device pixels, and the conversion gives it the format of the reference, since images
            // of different formats do not compare equal.
            const auto* store = dynamic_cast<const QImage*>(panel.backingStore()->paintDevice());
            return store
                && store->copy(QRect(QPoint(), widget->size() * widget->devicePixelRatio()))
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                == wholePaint();
        },
        hangLimitMs))
        << "the backing store holds the view";
    sweep();
    shows("swept without a compositor");

    compositor.set(true);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_PaintOnScreen)) << "the compositor came back";
    shows("after the compositor came back");
}

TEST(DockContentOnDisplay, RealPointerReachesTheItemsItsLayoutPlaces)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
    if (qEnvironmentVariableIsSet(onDisplayVariable))
        GTEST_SKIP() << "already on the display";

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Set up before the server starts, so a failed ASSERT below, which returns from the test,
    // stops it too. Declared after the process, it runs before that is destroyed.
    const auto stopServer = qScopeGuard([&] { stopOwnProcess(server); });
    const std::optional<QString> display = startOwnXServer(server, QStringLiteral("1280x800"), hangLimitMs);
    ASSERT_TRUE(display) << "Xvfb did not report its display";

    // The filter must match exactly one child test, because expectChildPasses looks for one passed
    // test. Renaming the child means changing this pattern too.
    expectChildPasses(*display, QStringLiteral("DockContentOnDisplayChild.Pointer*"));
}

// Also at twice the pixels: frames in device pixels, areas in the view's own.
TEST(DockContentOnDisplay, FramesPastTheBackingStoreShowWhatAWholePaintShows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    if (qEnvironmentVariableIsSet(onDisplayVariable))
        GTEST_SKIP() << "already on the display";

    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto stopServer = qScopeGuard([&] { stopOwnProcess(server); });
        // The screen is taller than in the pointer test because the panel grows to 560 below a top
        // of 20: at scale 2 it reaches down to 1160 pixels, which 800 could not hold. Each scale
        // gets a fresh server, stopped at the end of its round.
        const std::optional<QString> display
            = startOwnXServer(server, QStringLiteral("1280x1280"), hangLimitMs);
        ASSERT_TRUE(display) << "Xvfb did not report its display";

        expectChildPasses(*display, QStringLiteral("DockContentOnDisplayChild.FramesPast*"), scale);
    }
}

} // namespace

} // namespace lumarel
