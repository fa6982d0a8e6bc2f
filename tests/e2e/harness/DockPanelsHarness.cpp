// A small program for the end-to-end test: a settings store over the data folder given as the only
// argument and a dock manager over it, on the real display. Prints "ready" once the panels exist.

#include "InertCommands.h"
#include "docks/DialogDockItemNamePresenter.h"
#include "docks/DockManager.h"
#include "docks/DragState.h"
#include "docks/MouseUpMonitors.h"
#include "launcher/DockItemActions.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/CompositorWatch.h"
#include "platform/PointerState.h"
#include "platform/ScreenGeometry.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dock_panels_harness DATA_FOLDER\n");
        return 2;
    }
    lumarel::SettingsStore::Options options;
    options.dataFolder = QString::fromLocal8Bit(argv[1]);
    const std::unique_ptr<lumarel::Clock> clock = lumarel::Clock::createSystem();
    lumarel::UserDefaults defaults {QString()};
    options.clock = clock.get();
    options.userDefaults = &defaults;
    lumarel::SettingsStore store(options);
    // This program stands in for the real one: the panels use the display's own pointer and screens.
    lumarel::DragState drag;
    lumarel::DockManagerServices services {{drag}};
    const std::unique_ptr<lumarel::ScreenGeometry> screens = lumarel::ScreenGeometry::createSystem();
    const std::unique_ptr<lumarel::PointerState> pointer
        = lumarel::PointerState::createSystem(*screens, *clock);
    services.panel.pointer = pointer.get();
    services.panel.screens = screens.get();
    services.panel.clock = clock.get();
    const std::unique_ptr<lumarel::MouseUpMonitors> mouseUps
        = lumarel::MouseUpMonitors::makeDesktop(*pointer);
    services.panel.mouseUpMonitors = mouseUps.get();
    const std::unique_ptr<lumarel::CompositorWatch> compositor = lumarel::CompositorWatch::createSystem();
    services.panel.compositor = compositor.get();
    const std::unique_ptr<lumarel::Workspace> workspace = lumarel::Workspace::createSystem();
    lumarel::DockItemActions itemActions {*workspace};
    lumarel::DialogDockItemNamePresenter namePresenter;
    services.itemActions = &itemActions;
    services.namePresenter = &namePresenter;
    const std::unique_ptr<lumarel::AlertPresenter> alerts = lumarel::AlertPresenter::createSystem();
    services.alerts = alerts.get();
    lumarel::InertCommands commands;
    commands.wire(services);
    lumarel::DockManager manager(store, services);
    // After the subscription's first record has been applied too.
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
