/*
 * Connects one Mini-Dock editor view to the objects that carry out its commands. The constructor
 * fills in missing file choosers, checks the required services, then builds the add commands and
 * the item commands, each from a fresh context and a set of hooks. Clicks in the add row and
 * entries of the row menu run those commands, which call back through the hooks to open a script,
 * search or media sheet. The hooks read the Mini-Dock from the view when they run, so they follow
 * whatever the view is editing at that moment.
 */
#include "editor/DockEditorCommandWiring.h"

#include "applescript/AppleScriptRunnerService.h"
#include "editor/DockEditorAddItemsRow.h"
#include "editor/DockEditorRowMenu.h"
#include "editor/DockEditorView.h"
#include "editor/MediaEditorView.h"
#include "launcher/Shortcuts.h"
#include "model/ItemRules.h"
#include "platform/FileDialogPresenter.h"
#include "platform/RequiredService.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "search/GrepSearchRunnerService.h"
#include "search/ui/GrepSearchItemEditor.h"
#include "search/ui/GrepSearchResultWindowController.h"
#include "shell/ShellScriptItemEditor.h"

#include <QHBoxLayout>
#include <QMenu>

namespace lumarel {

namespace {

// The sample a new AppleScript item starts with.
const QString newAppleScriptSample
    = QStringLiteral("display dialog \"Hello from Lumarel\" buttons {\"OK\"} default button \"OK\"");

// The strings are taken by value because a coroutine outlives the call that started it: references
// to the caller's strings could dangle across the `co_await`. `runner` is held by reference and so
// has to live until the task ends.
QCoro::Task<DockEditorAddCommands::AppletBuild> buildApplet(
    AppleScriptRunnerService& runner, QString source, QString name)
{
    // The outcome is folded into a pair of which one half stays empty: a successful run gives
    // {output, {}}, a failed one {{}, errorDescription}.
    const RunOutcome outcome = co_await runner.createApplet(std::move(source), std::move(name));
    if (outcome.succeeded())
        co_return DockEditorAddCommands::AppletBuild {*outcome.output, {}};
    co_return DockEditorAddCommands::AppletBuild {{}, outcome.errorDescription};
}

// The first path chosen in an open panel, or nothing.
std::function<void(QStringList)> firstChosen(std::function<void(std::optional<QString>)> chosen)
{
    // Adapts a callback for one optional path to the panel's list of paths. An empty list becomes
    // `nullopt`, so the sheets see a single "nothing chosen" value; a list of two paths passes on
    // the first and drops the second.
    return [chosen = std::move(chosen)](const QStringList& paths) {
        chosen(paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.constFirst()));
    };
}

// The sheets' file and folder choosers, where the program gave none: the open panels of `fileDialogs`.
DockEditorCommandServices withFileChoosers(DockEditorCommandServices services)
{
    // The lambdas below capture this pointer and not `services`, which is a local that is moved
    // out on return.
    FileDialogPresenter* dialogs
        = requireService(services.fileDialogs, "The Mini-Dock editor", "open and save panels");
    // A chooser that is already set stays as it is, so a caller can replace either one separately.
    if (!services.appleScriptEditor.chooseScriptFile)
        services.appleScriptEditor.chooseScriptFile
            = [dialogs](QWidget*, std::function<void(std::optional<QString>)> chosen) {
                  FileDialogPresenter::OpenPanel panel;
                  panel.nameFilters
                      = {DockEditorCommandWiring::tr("AppleScripts (*.applescript *.scpt *.scptd)")};
                  // A `scptd` script is a bundle, a directory on disk, so it is named as a package
                  // besides being listed in the name filter.
                  panel.packageExtensions = {QStringLiteral("scptd")};
                  dialogs->showOpenPanel(panel, firstChosen(std::move(chosen)));
              };
    if (!services.shellScriptEditor.chooseFolder)
        services.shellScriptEditor.chooseFolder = [dialogs](QWidget*, const QString& current,
                                                      std::function<void(std::optional<QString>)> chosen) {
            FileDialogPresenter::OpenPanel panel;
            panel.title = DockEditorCommandWiring::tr("Choose…");
            // Both flags are set, so that the panel offers folders and no files; `current` is
            // where it starts.
            panel.canChooseFiles = false;
            panel.canChooseDirectories = true;
            panel.directory = current;
            dialogs->showOpenPanel(panel, firstChosen(std::move(chosen)));
        };
    return services;
}

} // namespace

DockEditorCommandWiring* DockEditorCommandWiring::install(
    DockEditorView& view, DockEditorCommandServices services)
{
    // The view is the QObject parent and deletes the wiring, so callers must not delete the
    // returned pointer.
    return new DockEditorCommandWiring(view, std::move(services));
}

// The initializers depend on the order of the members in the class: `m_services` is declared
// before `m_shellEditor`, so the shell editor is built from services that already have their
// folder chooser. Moving the declarations would hand it an unconstructed member.
DockEditorCommandWiring::DockEditorCommandWiring(DockEditorView& view, DockEditorCommandServices services)
    : QObject(&view)
    , m_view(view)
    , m_services(withFileChoosers(std::move(services)))
    , m_shellEditor(std::make_unique<ShellScriptItemEditor>(view.settingsStore(),
          m_services.shellScriptEditor, [this] { m_view.setScrollToBottomAfterNextItemAdd(true); }))
{
    // The checks come before any command object exists, so the hooks further down can copy these
    // services without testing them again.
    const char* owner = "The Mini-Dock editor";
    requireService(m_services.openItem, owner, "item launcher");
    requireService(m_services.editInAutomator, owner, "Automator editing");
    requireService(m_services.exportMediaItem, owner, "media export");
    requireService(m_services.reloadAppleScriptItem, owner, "script reload");
    requireService(m_services.searchRunner, owner, "search runner");
    requireService(m_services.searchResultWindows, owner, "search result window");
    AppleScriptRunnerService* runner
        = requireService(m_services.appleScriptEditor.runner, owner, "AppleScript runner");
    DockEditorAddCommands::Services add;
    // `std::nullopt` in place of an item asks for a new one; the same editor gets the existing
    // item from the row command's hook below.
    add.startNewShellScript
        = [this] { m_shellEditor->present(&m_view, m_view.editableDock().id, std::nullopt); };
    // Searches run on the program's runner and show in its result windows, which outlive this editor.
    add.startNewSearch = [this] { searchEditor().addGrepSearchItem(m_view.editableDock().id, &m_view); };
    add.startNewAppleScript = [this] { presentAppleScriptEditor(std::nullopt); };
    // This lambda is no coroutine itself: it only starts `buildApplet` and returns its task, so
    // the task does not depend on the lambda's captures staying alive.
    add.createApplet = [runner](QString source, QString name) {
        return buildApplet(*runner, std::move(source), std::move(name));
    };
    // The hook stays empty without an AppleScript runner, which is how the add commands learn that
    // no icon can be fetched.
    if (AppleScriptRunner* appleScript = m_services.appleScript)
        add.fetchShortcutIconPNGBase64 = [appleScript](UserShortcut shortcut) {
            return ShortcutsTool::fetchShortcutIconPNGBase64(*appleScript, std::move(shortcut));
        };
    // The hooks have to be complete by now, because `add` is moved into the commands; the same
    // holds for `item` below.
    m_addCommands = new DockEditorAddCommands(makeContext(), std::move(add), this);

    DockEditorItemCommands::Services item;
    item.openItem = m_services.openItem;
    item.editInAutomator = m_services.editInAutomator;
    item.exportMediaItem = m_services.exportMediaItem;
    item.reloadAppleScriptItem = m_services.reloadAppleScriptItem;
    // The media item sheet follows the editor's `editingMediaItem`.
    item.editMediaItem = [this](const DockItem& it) { m_view.setEditingMediaItem(it); };
    item.beginInlineRename = [this](const DockItem& it) { m_view.beginInlineRename(it); };
    item.editAppleScriptItem = [this](const DockItem& it) { presentAppleScriptEditor(it); };
    item.editShellScriptItem
        = [this](const DockItem& it) { m_shellEditor->present(&m_view, m_view.editableDock().id, it); };
    item.editGrepSearchItem = [this](const DockItem& it) {
        searchEditor().editGrepSearchItem(m_view.editableDock().id, it, &m_view);
    };
    m_itemCommands = new DockEditorItemCommands(makeContext(), std::move(item), this);

    // A view without a row layout gets no add buttons, while its commands and row menu still work.
    if (QHBoxLayout* row = view.addItemsRow())
        row->addWidget(new DockEditorAddItemsRow(*m_addCommands, &view));
    // With `this` as the receiver, the connection ends together with the wiring.
    connect(&view, &DockEditorView::rowMenuRequested, this, &DockEditorCommandWiring::showRowMenu);
}

DockEditorCommandWiring::~DockEditorCommandWiring() = default;

// Each command object gets its own context, but both lead to the same view and store. The state is
// passed as functions and not as values, so a command run long after construction still sees the
// current Mini-Dock.
DockEditorCommandContext DockEditorCommandWiring::makeContext()
{
    DockEditorCommandContext context;
    context.store = &m_view.settingsStore();
    context.alerts = m_view.services().alerts;
    context.fileDialogs = m_services.fileDialogs;
    context.workspace = m_services.workspace;
    context.userDefaults = m_view.services().userDefaults;
    context.editableDock = [this] { return m_view.editableDock(); };
    context.setEditableDock = [this](const LumarelConfig& dock) { m_view.setEditableDock(dock); };
    context.scrollToBottomAfterNextItemAdd = [this] { m_view.setScrollToBottomAfterNextItemAdd(true); };
    context.openContentsEditor = [this](const QSet<QUuid>& ids) { m_view.openContentsEditor(ids); };
    context.sheetParent = [this] { return &m_view; };
    return context;
}

// Builds the search editor at its first use and returns the same one afterwards, so an editor in
// which nobody opens a search never creates it.
GrepSearchItemEditor& DockEditorCommandWiring::searchEditor()
{
    if (!m_searchEditor) {
        UserDefaults& defaults
            = *requireService(m_view.services().userDefaults, "The Mini-Dock editor", "user defaults");
        // The members are filled by position, so the order here has to match the declaration of
        // `Services`.
        GrepSearchItemEditor::Services services {m_view.settingsStore(), defaults, *m_view.services().alerts,
            *m_services.searchRunner, *m_services.searchResultWindows,
            [dialogs = m_services.fileDialogs](QWidget*, std::function<void(std::optional<QString>)> chosen) {
                FileDialogPresenter::OpenPanel panel;
                panel.canChooseFiles = false;
                panel.canChooseDirectories = true;
                dialogs->showOpenPanel(panel, firstChosen(std::move(chosen)));
            },
            [this] { m_view.setScrollToBottomAfterNextItemAdd(true); }};
        m_searchEditor = std::make_unique<GrepSearchItemEditor>(services);
    }
    return *m_searchEditor;
}

// Fills the view's AppleScript state, copies it into fields shared with a new sheet, and shows
// that sheet. The fields are held by a shared pointer because the sheet and both callbacks use
// them after this method has returned. The returned sheet deletes itself on closing, so a caller
// must not keep the pointer beyond that.
AppleScriptEditorView* DockEditorCommandWiring::presentAppleScriptEditor(const std::optional<DockItem>& item)
{
    DockEditorView::AppleScriptEditorFields& state = m_view.appleScriptEditor();
    state.editingAppleScriptItem = item;
    // The applet choice starts out off at every opening, also for an existing item.
    state.runScriptAsApplet = false;
    state.appleScriptEditorName = item ? item->title : QStringLiteral("AppleScript");
    // An existing item without a source opens with empty text; the sample is for new items only. A
    // new item therefore starts as "AppleScript" with the sample dialog.
    state.appleScriptEditorSource = item ? item->scriptSource.value_or(QString()) : newAppleScriptSample;

    auto fields = std::make_shared<AppleScriptEditorFields>();
    fields->itemName = state.appleScriptEditorName;
    fields->scriptSource = state.appleScriptEditorSource;
    fields->runAsApplet = state.runScriptAsApplet;
    // The editor keeps what the user typed, also after Cancel.
    auto keepFields = [this, fields] {
        DockEditorView::AppleScriptEditorFields& kept = m_view.appleScriptEditor();
        kept.appleScriptEditorName = fields->itemName;
        kept.appleScriptEditorSource = fields->scriptSource;
        kept.runScriptAsApplet = fields->runAsApplet;
    };
    auto* sheet = new AppleScriptEditorView(
        fields, m_services.appleScriptEditor,
        [this, fields, keepFields] {
            // The typed values go to the view first, then to the add commands.
            // `editingAppleScriptItem` is untouched by that copy and still tells whether a new
            // item is added or an existing one replaced.
            keepFields();
            const DockEditorView::AppleScriptEditorFields& saved = m_view.appleScriptEditor();
            m_addCommands->saveAppleScriptItem(
                fields->itemName, fields->scriptSource, fields->runAsApplet, saved.editingAppleScriptItem);
        },
        &m_view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` comes for accepting and for cancelling alike, so this one handler keeps the text
    // and clears the flag in both cases.
    connect(sheet, &QDialog::finished, this, [this, keepFields] {
        keepFields();
        m_view.setIsShowingAppleScriptEditor(false);
    });
    // Set before the sheet is presented, so that a sheet that finishes straight away still leaves
    // the flag cleared.
    m_view.setIsShowingAppleScriptEditor(true);
    sheet->present();
    return sheet;
}

// The request carries only an id, so the item is looked up among the listed ones; an id no longer
// in the list opens no menu.
void DockEditorCommandWiring::showRowMenu(const QUuid& itemID, const QPoint& globalPosition)
{
    for (const DockItem& item : m_view.listedItems()) {
        if (item.id != itemID)
            continue;
        QMenu* menu = DockEditorRowMenu::makeMenu(item, *m_itemCommands, &m_view);
        // `popup` returns at once while the menu is still open, so the menu lives on the heap and
        // deletes itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
        return;
    }
}

} // namespace lumarel
