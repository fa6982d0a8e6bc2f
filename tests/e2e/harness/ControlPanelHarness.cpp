// A small program for the end-to-end test: a settings store over the data folder given as the only argument,
// a dock manager over it, and the Control Panel of the first Mini-Dock, open, with the dock manager's editing
// preview. Prints "ready" once the preview has been applied; then reads commands from standard input:
// "icon N" moves the icon-size slider to N as a user would, "close" presses "Done".

#include "InertCommands.h"
#include "docks/DialogDockItemNamePresenter.h"
#include "docks/DockManager.h"
#include "docks/DragState.h"
#include "docks/MouseUpMonitors.h"
#include "editor/ControlPanelFooter.h"
#include "editor/ControlPanelSheet.h"
#include "editor/ControlPanelSlider.h"
#include "editor/DisplayAndTimingCard.h"
#include "editor/MiniDockControlBindings.h"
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
#include <QPushButton>
#include <QSlider>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace lumarel;
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: control_panel_harness DATA_FOLDER\n");
        return 2;
    }
    SettingsStore::Options options;
    options.dataFolder = QString::fromLocal8Bit(argv[1]);
    const std::unique_ptr<Clock> clock = Clock::createSystem();
    const std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(QString());
    options.clock = clock.get();
    options.userDefaults = defaults.get();
    SettingsStore store(options);
    // This program stands in for the real one: the panels use the display's own pointer and screens.
    DragState drag;
    DockManagerServices services {{drag}};
    const std::unique_ptr<ScreenGeometry> screens = ScreenGeometry::createSystem();
    const std::unique_ptr<PointerState> pointer = PointerState::createSystem(*screens, *clock);
    services.panel.pointer = pointer.get();
    services.panel.screens = screens.get();
    services.panel.clock = clock.get();
    const std::unique_ptr<MouseUpMonitors> mouseUps = MouseUpMonitors::makeDesktop(*pointer);
    services.panel.mouseUpMonitors = mouseUps.get();
    const std::unique_ptr<CompositorWatch> compositor = CompositorWatch::createSystem();
    services.panel.compositor = compositor.get();
    const std::unique_ptr<Workspace> workspace = Workspace::createSystem();
    DockItemActions itemActions {*workspace};
    DialogDockItemNamePresenter namePresenter;
    services.itemActions = &itemActions;
    services.namePresenter = &namePresenter;
    const std::unique_ptr<AlertPresenter> alerts = AlertPresenter::createSystem();
    services.alerts = alerts.get();
    InertCommands commands;
    commands.wire(services);
    DockManager manager(store, services);

    LumarelConfig editable = store.settings().docks.value(0);
    MiniDockControlBindings bindings(store, editable);
    bindings.setEditingPreview(
        [&manager](const std::optional<QUuid>& id, bool show) { manager.setEditingDock(id, show); });
    // Without an editor around it, "Edit Contents" only closes the sheet.
    ControlPanelSheet* shown = nullptr;
    ControlPanelSheetServices sheetServices;
    sheetServices.openContentsEditor = [&shown] { shown->accept(); };
    sheetServices.appPairing.runningApplicationIDs = [] { return QSet<QString>(); };
    sheetServices.appPairing.showAppPairingError = [](const QString&) {};
    ControlPanelSheet sheet(bindings, std::move(sheetServices));
    shown = &sheet;
    sheet.open();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        const QStringList lines
            = QString::fromUtf8(buffer, int(count)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("icon"))
                sheet.displayAndTimingCard()->iconSizeSlider()->slider()->setValue(words.value(1).toInt());
            else if (words.value(0) == QLatin1String("close"))
                sheet.footer()->doneButton()->click();
        }
    });
    // After the preview's apply (0.2 s) has run.
    QTimer::singleShot(800, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
