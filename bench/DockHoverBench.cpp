// Drawing a 40-item left Mini-Dock (482 x 1060, as its panel) offscreen while the pointer sweeps down its
// column: each frame moves the pointer, advances the panel's spring clock by 16 ms and paints what changed,
// as the event loop would. Prints the mean time per frame (goal: under 1 ms) and the cells drawn per frame.
// Build Release and run with QT_QPA_PLATFORM=offscreen.

#include "docks/DragState.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockContentWidget.h"
#include "dockview/FakeApplicationCatalog.h"
#include "launcher/ItemActivityState.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace lumarel;

namespace {

// Gives the items five kinds in turn, so 40 items hold eight of each. Only the url kind, at i = 2,
// 7, 12 and so on, gets a web address as its target; the others get a path under /tmp that is not
// created here.
LumarelConfig sideDock(int count, DockLabelMode labels)
{
    LumarelConfig config;
    config.id = QUuid::createUuid();
    config.name = QStringLiteral("Bench");
    config.edge = ScreenEdge::left;
    config.iconSize = 48;
    config.labelMode = labels;
    const DockItemKind kinds[] = {DockItemKind::file, DockItemKind::folder, DockItemKind::url,
        DockItemKind::shellScript, DockItemKind::clipping};
    for (int i = 0; i < count; ++i) {
        DockItem item;
        item.id = QUuid::createUuid();
        item.kind = kinds[i % 5];
        item.title = QStringLiteral("Item number %1 with a longer title").arg(i);
        item.target = item.kind == DockItemKind::url ? QStringLiteral("https://example.org/%1").arg(i)
                                                     : QStringLiteral("/tmp/item-%1").arg(i);
        config.items.append(item);
    }
    return config;
}

// Owns the widget and the fakes it is given pointers to. Members are built in the order written
// and destroyed in reverse, so running and speech exist before the services built on them, and
// widget, declared last, goes before everything it points to. Keep that order when adding members.
struct Panel
{
    // Stepped by hand in frame(), so the springs advance equally per frame however long the
    // painting takes.
    FakeClock clock;
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applications {running};
    ItemActivityState activity;
    FakeSpeech speech;
    AccessibilitySpeechService speechService {speech};
    FakeApplications desktopApplications;
    FakeApplicationCatalog catalog;
    DragState drag;
    std::unique_ptr<DockContentWidget> widget;

    explicit Panel(DockLabelMode labels)
    {
        DockContentView root;
        root.config = sideDock(40, labels);
        root.currentDockID = root.config.id;
        widget = std::make_unique<DockContentWidget>(root, nullptr,
            DockItemView::Services {&applications, &activity, &speechService, &pointer, {},
                &desktopApplications, nullptr, &catalog, &clock},
            drag);
        widget->resize(482, 1060);
        widget->show();
        QApplication::processEvents();
    }

    void moveTo(QPointF at)
    {
        QMouseEvent event(
            QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &event);
    }

    // One display frame: the pointer moves a few points, the springs advance, the changed area paints.
    void frame(double y)
    {
        // x is the centre of the first item's frame, so the pointer stays in the column while y
        // changes. The layout is read anew for each frame and must hold at least one item.
        moveTo(QPointF(widget->contentLayout().itemFrames.at(0).center().x(), y));
        clock.stepFrames(1);
        // Delivers waiting update requests to all receivers now, so the repaint falls within this
        // frame and the callers read lastPaintedCellCount() after it.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QApplication::processEvents();
    }
};

// The panel is built before the loop because the benchmark library times just the loop, which
// leaves the setup out of the result.
void sweep(benchmark::State& state, DockLabelMode labels)
{
    Panel panel(labels);
    const QRectF viewport = panel.widget->contentLayout().paddedArea;
    double y = viewport.top() + 1;
    long cells = 0;
    for (auto _ : state) {
        panel.frame(y);
        cells += panel.widget->lastPaintedCellCount();
        y += 4; // about 250 points a second at 60 frames a second
        // Starts again at the top once y is within a point of the lower edge. With an area from 0
        // to 1060, y runs 1, 5 and on to 1057; the next value, 1061, is past 1059 and becomes 1,
        // so one sweep takes 265 frames.
        if (y >= viewport.bottom() - 1)
            y = viewport.top() + 1;
    }
    const double perFrame = state.iterations() ? double(cells) / double(state.iterations()) : 0;
    state.counters["cells_per_frame"] = perFrame;
}

void BM_SweepHoverBubbles(benchmark::State& state)
{
    sweep(state, DockLabelMode::hoverBubble);
}
BENCHMARK(BM_SweepHoverBubbles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SweepAlwaysShownLabels(benchmark::State& state)
{
    sweep(state, DockLabelMode::alwaysShow);
}
BENCHMARK(BM_SweepAlwaysShownLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Printed plainly as well: the figure the goal is about.
void report()
{
    for (const DockLabelMode labels : {DockLabelMode::hoverBubble, DockLabelMode::alwaysShow}) {
        Panel panel(labels);
        const QRectF viewport = panel.widget->contentLayout().paddedArea;
        constexpr int frames = 600;
        long cells = 0;
        double y = viewport.top() + 1;
        const auto start = std::chrono::steady_clock::now();
        // 600 frames of 4 points cover 2,400 points, and the panel's clock advances 600 * 16 ms =
        // 9.6 s, while ms below holds the real time spent.
        for (int i = 0; i < frames; ++i) {
            panel.frame(y);
            cells += panel.widget->lastPaintedCellCount();
            y += 4;
            if (y >= viewport.bottom() - 1)
                y = viewport.top() + 1;
        }
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "40-item side Mini-Dock, %s: %.3f ms per frame, %.1f cells drawn per frame (goal < 1 ms)\n",
            labels == DockLabelMode::hoverBubble ? "hover bubbles" : "labels always shown", ms / frames,
            double(cells) / frames);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before QApplication, whose constructor loads the platform plug-in. It replaces a value
    // already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Does not go through the benchmark library, so these lines are printed whatever benchmark
    // filter was given.
    report();
    return 0;
}
