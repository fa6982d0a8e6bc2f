// Selects a Mini-Dock of 2,000 items in the settings window and prints the time until its editor's
// item list has painted, then the time to scroll that list from top to bottom a page at a time.
#include "SettingsBenchSetup.h"

#include "editor/DockEditorView.h"
#include "editor/EditorItemListView.h"
#include "media/MediaItemServices.h"
#include "platform/FileDialogPresenter.h"
#include "settings_ui/SettingsWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

using namespace lumarel;

namespace {

// Cycles through six kinds by i % 6, so a long list mixes rows with different fields filled in.
// For 2,000 items the last index is 1999 = 6 * 333 + 1, so urls and files come up 334 times and
// each other kind 333 times. A list of five stops at the clipping and has no separator.
DockItem benchItem(int i)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.childItems = QList<DockItem> {};
    switch (i % 6) {
    case 0:
        item.kind = DockItemKind::url;
        item.title = QStringLiteral("Site %1").arg(i);
        item.target = QStringLiteral("https://example.org/%1").arg(i);
        break;
    case 1:
        item.kind = DockItemKind::file;
        item.title = QStringLiteral("Report %1.txt").arg(i);
        item.target = QStringLiteral("/tmp/lumarel-bench/report-%1.txt").arg(i);
        item.bookmarkDataBase64 = QStringLiteral("Ym9va21hcms=");
        break;
    case 2:
        item.kind = DockItemKind::folder;
        item.title = QStringLiteral("Folder %1").arg(i);
        break;
    case 3:
        item.kind = DockItemKind::shellScript;
        item.title = QStringLiteral("Script %1").arg(i);
        item.shellScriptIconName = QStringLiteral("terminal");
        break;
    case 4:
        item.kind = DockItemKind::clipping;
        item.title = QStringLiteral("Clipping %1").arg(i);
        break;
    default:
        item.kind = DockItemKind::separator;
        break;
    }
    return item;
}

// main() picks the docks by position, so their order matters: index 0 is the small one shown
// first, index 1 the large one whose selection is timed.
AppSettings benchSettings()
{
    AppSettings settings;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    for (int d = 0; d < 2; ++d) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = d == 0 ? QStringLiteral("Small") : QStringLiteral("Large");
        dock.edge = d == 0 ? ScreenEdge::left : ScreenEdge::right;
        for (int i = 0; i < (d == 0 ? 5 : 2000); ++i)
            dock.items.append(benchItem(i));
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
    bench::SettingsWindowServices window(stored);
    SettingsViewServices& services = window.services;
    // Set by the factory below each time it makes an editor, so it points to the latest one; it
    // stays null if the factory never runs.
    DockEditorView* editor = nullptr;
    const std::unique_ptr<FileDialogPresenter> dialogs = FileDialogPresenter::createStandard();
    MediaItemServices media {
        MediaItemServices::Services {window.workspace.get(), &window.alerts, dialogs.get(), {}}};
    // Captures locals by reference, so the store, window, media and editor variables must still
    // exist whenever an editor is asked for. They are declared before the controller and therefore
    // destroyed after it.
    services.makeDockEditor = [&](const DockEditorContext& context, QWidget* parent) -> QWidget* {
        DockEditorServices editorServices {window.drag};
        editorServices.settingsStore = &store;
        editorServices.alerts = &window.alerts;
        editorServices.userDefaults = &stored.defaults();
        // Only selecting is measured: the editor's other commands do nothing here.
        editorServices.openURL = [](const QUrl&) {};
        // Answers at once with no item, so the caller gets its callback and is not left waiting.
        editorServices.makeDockItemFromDroppedText
            = [](const QString&, std::function<void(std::optional<DockItem>)> made) { made(std::nullopt); };
        editorServices.setEditingDock = [](const std::optional<QUuid>&, bool) {};
        editorServices.visibleHeight = [] { return std::optional<double>(1000.0); };
        editorServices.runningApplicationIDs = [] { return QSet<QString>(); };
        editorServices.mediaServices = &media;
        editor = new DockEditorView(context.dock, context.miniDockEditorRequest,
            context.onDockItemListFrameChange, context.onDockItemRowFrameChange, std::move(editorServices),
            context.coordinateSpace, parent);
        return editor;
    };

    // Style, fonts and the platform plug-in load once per process; the window shows the small
    // Mini-Dock first, as it would have been open before.
    {
        QWidget warmUp;
        auto* layout = new QVBoxLayout(&warmUp);
        layout->addWidget(new QLabel(QStringLiteral("Warm-up text, bold and plain")));
        layout->addWidget(new QPushButton(QStringLiteral("Button")));
        warmUp.show();
        bench::paintNow(&warmUp);
    }
    SettingsWindowController controller(services);
    controller.showWindow();
    // Selecting and painting the small dock first keeps the cost of opening the window out of the
    // timed selection.
    controller.view()->setSelectedDockID(store.settings().docks.at(0).id);
    bench::paintNow(controller.window());

    QElapsedTimer timer;
    timer.start();
    controller.view()->setSelectedDockID(store.settings().docks.at(1).id);
    // Painting belongs inside the timed span: changing the selection alone could leave the drawing
    // for a later turn of the event loop.
    bench::paintNow(controller.window());
    const double selectMs = timer.nsecsElapsed() / 1e6;
    // Read after selectMs is taken, so counting adds nothing to it. The figure printed is what the
    // list's model really held, or 0 without an editor.
    const int rows = editor ? editor->itemList()->model()->rowCount() : 0;

    timer.restart();
    int pages = 0;
    if (editor) {
        QScrollBar* bar = editor->itemList()->verticalScrollBar();
        // setValue() clamps to the maximum, so the last step lands exactly on it and the loop
        // ends. With a maximum of 2500 and a page step of 1000 the bar goes to 1000, 2000 and
        // 2500: three pages. The maximum is read again on each pass, so a range that changes
        // during painting is followed.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            bench::paintNow(editor->itemList()->viewport());
            ++pages;
        }
    }
    const double scrollMs = timer.nsecsElapsed() / 1e6;

    std::printf("select a Mini-Dock of %d items until its list has painted: %.1f ms (goal: under 150 ms)\n",
        rows, selectMs);
    // A list that fits its viewport, or a missing editor, gives zero pages; the check then avoids
    // a division by zero.
    std::printf("scroll the list to its end, %d pages: %.1f ms (%.2f ms per page)\n", pages, scrollMs,
        pages ? scrollMs / pages : 0.0);
    return 0;
}
