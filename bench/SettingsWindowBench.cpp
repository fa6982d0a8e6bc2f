// Opens the settings window over 20 Mini-Docks holding 5,000 items and types a search that matches
// 500 of them; prints how long each took until the window had painted.
#include "SettingsBenchSetup.h"

#include "settings_ui/MiniDockSearchResultsView.h"
#include "settings_ui/SettingsWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace lumarel;

namespace {

AppSettings benchSettings()
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    for (int d = 0; d < 20; ++d) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("Mini-Dock %1").arg(d);
        dock.edge = d % 2 ? ScreenEdge::right : ScreenEdge::left;
        for (int i = 0; i < 250; ++i) {
            // One item in ten is a "needle".
            const QString title = i % 10 == 0 ? QStringLiteral("Needle %1-%2").arg(d).arg(i)
                                              : QStringLiteral("Item %1-%2").arg(d).arg(i);
            dock.items.append(
                DockItem::makeURLItem(title, QStringLiteral("https://example.org/%1/%2").arg(d).arg(i)));
        }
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
    bench::SettingsWindowServices window(stored);
    SettingsViewServices& services = window.services;

    // Style, fonts and the platform plug-in load once per process; a throwaway widget takes that cost
    // outside the measurement, as it is paid by whatever window the program shows first.
    {
        QWidget warmUp;
        auto* layout = new QVBoxLayout(&warmUp);
        layout->addWidget(new QLabel(QStringLiteral("Warm-up text, bold and plain")));
        layout->addWidget(new QPushButton(QStringLiteral("Button")));
        warmUp.show();
        bench::paintNow(&warmUp);
    }
    QElapsedTimer timer;
    timer.start();
    SettingsWindowController controller(services);
    controller.makeWindow();
    const double buildMs = timer.nsecsElapsed() / 1e6;
    controller.showWindow();
    bench::paintNow(controller.window());
    const double showMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QLineEdit* field = controller.view()->searchField();
    for (const QChar c : QStringLiteral("needle"))
        field->insert(c);
    bench::paintNow(controller.window());
    const double searchMs = timer.nsecsElapsed() / 1e6;
    const int hits = controller.view()->searchResults()->model().rowCount();

    std::printf(
        "show window (20 Mini-Docks, 5000 items): %.1f ms (building the view: %.1f ms)\n", showMs, buildMs);
    std::printf("type \"needle\" (%d hits, one search per keystroke): %.1f ms\n", hits, searchMs);
    return 0;
}
