// Drags the Control Panel's icon-size slider 200 steps over a Mini-Dock of 2,000 items: each step goes
// through the sheet's binding into the store, which takes the working copy on its next turn and writes the
// settings file. Prints the time per step until the store has taken and saved it and the sheet has painted.
#include "SettingsBenchSetup.h"

#include "editor/ControlPanelSheet.h"
#include "editor/ControlPanelSlider.h"
#include "editor/DisplayAndTimingCard.h"
#include "editor/MiniDockControlBindings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>

#include <algorithm>
#include <cstdio>

using namespace lumarel;

namespace {

AppSettings benchSettings()
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    for (int d = 0; d < 4; ++d) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("Mini-Dock %1").arg(d);
        dock.edge = d % 2 ? ScreenEdge::right : ScreenEdge::left;
        // The edited one holds 2,000 items, the others 50 each.
        const int count = d == 0 ? 2000 : 50;
        for (int i = 0; i < count; ++i)
            dock.items.append(DockItem::makeURLItem(QStringLiteral("Item %1-%2").arg(d).arg(i),
                QStringLiteral("https://example.org/%1/%2").arg(d).arg(i)));
        settings.docks.append(dock);
    }
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::StoredSettings stored(benchSettings());
    SettingsStore& store = stored.store();
    store.flush();

    LumarelConfig editable = store.settings().docks[0];
    MiniDockControlBindings bindings(store, editable);
    ControlPanelSheetServices services;
    services.visibleHeight = [] { return std::optional<double>(1000.0); };
    // Nothing but the sliders is used: the other commands do nothing here.
    services.openContentsEditor = [] {};
    services.appPairing.runningApplicationIDs = [] { return QSet<QString>(); };
    services.appPairing.showAppPairingError = [](const QString&) {};
    ControlPanelSheet sheet(bindings, services);
    sheet.show();
    QCoreApplication::processEvents();

    int saves = 0;
    QObject::connect(&store, &SettingsStore::settingsChanged, &store, [&] { ++saves; });
    QSlider* slider = sheet.displayAndTimingCard()->iconSizeSlider()->slider();

    constexpr int steps = 200;
    QList<double> times;
    QElapsedTimer total;
    total.start();
    for (int step = 0; step < steps; ++step) {
        // Back and forth across the whole range, one step at a time, as a drag crosses them.
        const int span = slider->maximum() - slider->minimum();
        const int position = step % (2 * span);
        const int value = slider->minimum() + (position < span ? position + 1 : 2 * span - position - 1);
        QElapsedTimer timer;
        timer.start();
        const int before = saves;
        slider->setValue(value);
        while (saves == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        sheet.repaint();
        QCoreApplication::processEvents();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    const double elapsed = total.nsecsElapsed() / 1e6;
    std::sort(times.begin(), times.end());
    std::printf(
        "Control Panel icon-size drag, 2,000-item Mini-Dock, %d steps (goal: under 8 ms a step)\n", steps);
    std::printf("  mean %.2f ms, median %.2f ms, 95th %.2f ms, max %.2f ms per step; total %.0f ms\n",
        elapsed / steps, times[steps / 2], times[steps * 95 / 100], times.last(), elapsed);
    std::printf("  stored icon size %.0f, file written %s\n", store.settings().docks[0].iconSize,
        store.hasPendingSave() ? "pending" : "at once");

    // The store's share: the same change stored and saved without the sheet.
    QElapsedTimer storeOnly;
    storeOnly.start();
    for (int step = 0; step < steps; ++step)
        store.setIconSize(editable.id, 24 + step % 56);
    std::printf("  of which the store alone (change, encode, write, sync): %.2f ms per step\n",
        storeOnly.nsecsElapsed() / 1e6 / steps);
    return 0;
}
