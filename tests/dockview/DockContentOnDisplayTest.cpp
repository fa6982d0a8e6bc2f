#include "docks/DragState.h"
#include "dockview/DockContentWidget.h"

#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/FakeApplicationCatalog.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/OwnDesktop.h"
#include "support/RecordingItemActionSink.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 120000;
const char* const onDisplayVariable = "LUMAREL_DOCKVIEW_ON_DISPLAY";

// Runs a program under the display and returns its exit code (-1 when it could not run).
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    QByteArray* output = nullptr, int timeoutMs = hangLimitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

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
    sink.onPerform = [&opened](const ItemAction& action) {
        if (action.kind == ItemAction::Kind::open)
            opened.append(action.item.title);
    };
    root.actions = &sink;

    // The clicks come from the X server; the modifier keys and the rest of the desktop are fakes.
    FakePointerState pointer;
    FakeSpeech speech;
    AccessibilitySpeechService speechService(speech);
    FakeApplications applications;
    FakeApplicationCatalog catalog;
    FakeRunningApplications running;
    ApplicationStateService applicationState(running);
    DockItemView::Services services;
    services.applicationState = &applicationState;
    services.speech = &speechService;
    services.pointer = &pointer;
    services.applications = &applications;
    services.applicationCatalog = &catalog;
    FakeClock clock;
    services.clock = &clock;
    DragState drag;
    DockContentWidget widget(root, nullptr, services, drag);
    widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    widget.setGeometry(200, 150, 492, 400);
    widget.show();
    ASSERT_TRUE(waitUntil(
        [&] { return widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isExposed(); },
        hangLimitMs));
    // No window manager: the window lies where it was put.
    ASSERT_TRUE(waitUntil([&] { return widget.mapToGlobal(QPoint(0, 0)) == QPoint(200, 150); }, hangLimitMs));

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    EXPECT_TRUE(waitUntil([&] { return widget.hoveredItemID() == root.config.items.at(1).id; }, hangLimitMs));
    EXPECT_TRUE(widget.isHoveringDock());

    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, environment), 0);
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, hangLimitMs));
    EXPECT_EQ(opened, QStringList {QStringLiteral("Second")});

    // Just beside the icon, in the slot below it: no item takes the click.
    ASSERT_EQ(pointerTo(QPointF(second.center().x(), second.bottom() + 10)), 0);
    EXPECT_TRUE(waitUntil([&] { return !widget.hoveredItemID(); }, hangLimitMs));
    const int releasesBefore = releases.count;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, environment), 0);
    ASSERT_TRUE(waitUntil([&] { return releases.count > releasesBefore; }, hangLimitMs));
    drainEvents(); // what the click queued
    EXPECT_EQ(opened.size(), 1);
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
    const auto stopServer = qScopeGuard([&] { stopOwnProcess(server); });
    const std::optional<QString> display = startOwnXServer(server, QStringLiteral("1280x800"), hangLimitMs);
    ASSERT_TRUE(display) << "Xvfb did not report its display";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), *display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(onDisplayVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QByteArray output;
    const int exitCode = run(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=DockContentOnDisplayChild.*")}, environment, &output,
        4 * hangLimitMs);

    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

} // namespace lumarel
