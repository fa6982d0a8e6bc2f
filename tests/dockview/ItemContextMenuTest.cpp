/*
 * Exercises the context menu of a dock item without a real desktop: one fixture supplies fake
 * services, a fake application catalog and a recording action sink, and the tests read back what
 * was logged. Much of the checking builds the entry list directly, flattens it to text lines and
 * runs an entry by its title, so no window is needed. Three tests open a real pop-up and drive it
 * from a zero-delay timer, because the opening call blocks until the menu closes. Edits of the
 * dock arrive at the sink as item actions, while prompts, clipboard and process calls arrive at
 * the services, and the tests compare both logs. The last test stands apart from the fixture and
 * checks the real services object.
 */
#include "dockview/ItemContextMenu.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ItemContextMenuPresenter.h"
#include "launcher/MenuActionTargetStorage.h"
#include "platform/NotificationCenter.h"

#include "FakeApplicationCatalog.h"
#include "FakeItemContextMenuServices.h"
#include "dockview/ApplicationStateService.h"
#include "support/EventLoop.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// One character, U+2026, not three dots. Titles are compared as whole strings, so an entry written
// with "..." would neither match nor be found.
const QString ellipsis = QStringLiteral("\u2026");

// The menu as lines: titles, "-" for separators, "Title: a | b" for submenus, "(off)" for disabled
// entries and "[on]" for marked Mini-Docks.
QStringList describe(const QList<ItemMenuEntry>& entries)
{
    QStringList lines;
    for (const ItemMenuEntry& entry : entries) {
        switch (entry.kind) {
        case ItemMenuEntry::Kind::separator:
            lines.append(QStringLiteral("-"));
            break;
        case ItemMenuEntry::Kind::submenu:
            // The submenu is described by recursion and flattened into one line, so a menu's line
            // count equals its count of top-level entries, and tests can index with at(1) whatever
            // a submenu holds.
            lines.append(
                entry.title + QStringLiteral(": ") + describe(entry.submenu).join(QStringLiteral(" | ")));
            break;
        case ItemMenuEntry::Kind::action:
            // An entry that cannot be marked (isOn unset) and one that is unmarked (isOn false)
            // print the same, so these lines cannot tell the two apart.
            lines.append(entry.title + (entry.isEnabled ? QString() : QStringLiteral(" (off)"))
                + (entry.isOn.value_or(false) ? QStringLiteral(" [on]") : QString()));
            break;
        }
    }
    return lines;
}

// Searches depth first and returns the first action with this exact title, so when a title occurs
// twice the later entry cannot be reached. The result points into the caller's list, which must
// stay alive and unchanged while it is used. Submenu titles themselves do not match, and disabled
// entries are found like enabled ones.
const ItemMenuEntry* findEntry(const QList<ItemMenuEntry>& entries, const QString& title)
{
    for (const ItemMenuEntry& entry : entries) {
        if (entry.kind == ItemMenuEntry::Kind::action && entry.title == title)
            return &entry;
        if (entry.kind == ItemMenuEntry::Kind::submenu)
            if (const ItemMenuEntry* found = findEntry(entry.submenu, title))
                return found;
    }
    return nullptr;
}

LumarelConfig dock(const QString& name, ScreenEdge edge)
{
    return makeMiniDock(name, edge);
}

// What every menu ends with when there are no Mini-Docks to list.
QStringList tail(const QString& title = QStringLiteral("Thing"))
{
    return {QStringLiteral("Show Lumarel Settings"),
        QStringLiteral("Mini-Dock Options: Open all items in this Mini-Dock | Open Mini-Dock Control Panel | "
                       "Open Mini-Dock Contents Editor"),
        QStringLiteral("-"), QStringLiteral("Remove ") + title + QStringLiteral(" from Mini-Dock")};
}

// Shared set-up for the menu tests. GoogleTest builds a new fixture for each test, so the logs
// start empty and the Mini-Dock ID is fresh; a test that loops over several cases must clear the
// logs itself. Contexts and callbacks made here hold pointers to the fixture and must not outlive
// it.
class ItemMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // in a folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
        m_services.catalog = &m_catalog;
        // Actions are logged beside the menu's own calls, so their order shows.
        m_sink.onPerform = [this](const ItemAction& action) {
            // Toggles are logged as IDs in a list of their own, so a test can compare them with
            // the ID of a given Mini-Dock. Other actions become text in the same list as the menu
            // callbacks.
            if (action.kind == ItemAction::Kind::toggleDockActivation)
                m_toggled.append(action.targetDockID);
            else
                m_callbacks.append(RecordingItemActionSink::describe(action));
        };
    }

    // Builds a context as if the item sat in the Mini-Dock m_dockID. The lists of Mini-Docks,
    // active IDs and dock items are left at their defaults; with no Mini-Docks the menu ends at
    // the "Remove" entry, which is what tail() expects.
    ItemContextMenuContext contextFor(const DockItem& item)
    {
        ItemContextMenuContext context;
        context.item = item;
        context.currentDockID = m_dockID;
        context.actions = &m_sink;
        // The text is captured by value, because the parameter is a reference that is gone by the
        // time the menu calls the returned function.
        const auto log = [this](const QString& what) { return [this, what] { m_callbacks.append(what); }; };
        context.onMenuWillOpen = log(QStringLiteral("will open"));
        context.onMenuDidClose = log(QStringLiteral("did close"));
        context.onMenuOpening = log(QStringLiteral("opening"));
        return context;
    }

    // The last argument, false, keeps Mini-Docks in stored order; true sorts them by name.
    QStringList menuOf(const DockItem& item)
    {
        return describe(ItemContextMenu::entries(contextFor(item), m_services, false));
    }

    // Runs an entry without opening a menu. It ignores isEnabled, so a disabled entry's action can
    // be tested too. The assertion leaves just this helper: the calling test goes on after a
    // missing title, though it is marked as failed.
    void run(const ItemContextMenuContext& context, const QString& title)
    {
        // Kept in a local variable because the found entry points into it and must live until its
        // action has returned.
        const QList<ItemMenuEntry> entries = ItemContextMenu::entries(context, m_services, false);
        const ItemMenuEntry* entry = findEntry(entries, title);
        ASSERT_NE(entry, nullptr) << title.toStdString();
        entry->action();
    }

    QString makeDesktopEntry(const QString& id)
    {
        const QString path = m_dir.filePath(id + QStringLiteral(".desktop"));
        QFile file(path);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. The QFile
        // closes on return, so the content is on disk before the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
        return path;
    }

    QTemporaryDir m_dir;
    QUuid m_dockID = QUuid::createUuid();
    FakeItemContextMenuServices m_services;
    FakeApplicationCatalog m_catalog;
    RecordingItemActionSink m_sink;
    QStringList m_callbacks;
    QList<QUuid> m_toggled;
};

// Checks the title of the first entry against item kind, URL scheme and media fields. The scheme
// is matched without regard to case, and text without a scheme, or no text, falls back to "Open
// URL". For media the reference is decisive before the content: an appleMusicSong with audio
// content gives "Open in Music", not "Play".
TEST_F(ItemMenuTest, PrimaryActionTitleTable)
{
    struct Case
    {
        DockItemKind kind;
        QString target;
        // An empty pair of braces in a row leaves this unset. Media with neither reference nor
        // content still gets a title, "Play".
        std::optional<MediaReferenceKind> reference;
        std::optional<MediaContentKind> content;
        QString title;
    };
    const Case cases[] = {
        {DockItemKind::url, QStringLiteral("mailto:someone@example.org"), {}, {},
            QStringLiteral("Send eMail") + ellipsis},
        {DockItemKind::url, QStringLiteral("MAILTO:someone@example.org"), {}, {},
            QStringLiteral("Send eMail") + ellipsis},
        {DockItemKind::url, QStringLiteral("SHORTCUTS://run-shortcut?name=x"), {}, {},
            QStringLiteral("Run Shortcut")},
        {DockItemKind::url, QStringLiteral("https://example.org"), {}, {}, QStringLiteral("Open URL")},
        {DockItemKind::url, QStringLiteral("no scheme here"), {}, {}, QStringLiteral("Open URL")},
        {DockItemKind::url, QString(), {}, {}, QStringLiteral("Open URL")},
        {DockItemKind::automatorWorkflow, {}, {}, {}, QStringLiteral("Run")},
        {DockItemKind::media, {}, MediaReferenceKind::appleMusicSong, MediaContentKind::audio,
            QStringLiteral("Open in Music")},
        {DockItemKind::media, {}, MediaReferenceKind::appleMusicPlaylist, {},
            QStringLiteral("Open in Music")},
        {DockItemKind::media, {}, MediaReferenceKind::localFile, MediaContentKind::video,
            QStringLiteral("Preview")},
        {DockItemKind::media, {}, {}, MediaContentKind::audio, QStringLiteral("Play")},
        {DockItemKind::media, {}, {}, {}, QStringLiteral("Play")},
        {DockItemKind::clipping, {}, {}, {}, QStringLiteral("Insert Clipping at Cursor Position")},
        {DockItemKind::application, {}, {}, {}, QStringLiteral("Open")},
        {DockItemKind::separator, {}, {}, {}, QStringLiteral("Open")},
        {DockItemKind::grepSearch, {}, {}, {}, QStringLiteral("Open")},
        {DockItemKind::unsupported, {}, {}, {}, QStringLiteral("Open")},
    };
    for (const Case& c : cases) {
        DockItem item = makeItem(c.kind, QStringLiteral("x"), c.target);
        item.mediaReferenceKind = c.reference;
        item.mediaContentKind = c.content;
        // The target labels a failure, which separates the URL rows; rows without a target print
        // an empty label.
        EXPECT_EQ(ItemContextMenu::primaryActionTitle(item), c.title) << c.target.toStdString();
    }
}

// Compares the complete menu for each row, so an extra, missing or moved entry fails. For an
// application that is not running, the five head lines (Open, Options, separator, icon choice,
// separator) plus the four of tail() make nine.
TEST_F(ItemMenuTest, EntriesPerKind)
{
    const QString packageDir = m_dir.filePath(QStringLiteral("Tool.app"));
    // The folders must really exist, because the expected menus depend on what is on disk: an item
    // of kind file whose target is a plain folder gets the folder entries, and a target ending in
    // .app that is a folder gets "Show Package Contents".
    ASSERT_TRUE(QDir().mkpath(packageDir));
    const QString plainDir = m_dir.filePath(QStringLiteral("Projects"));
    ASSERT_TRUE(QDir().mkpath(plainDir));
    const QString existing = m_dir.filePath(QStringLiteral("old.bin"));
    // The temporary QFile creates the file and closes it at the end of the statement. It stays
    // empty, as the menu depends on its existence alone.
    QFile(existing).open(QIODevice::WriteOnly);

    const QString options = QStringLiteral("Options: ");
    const QString reveal = QStringLiteral("Reveal in Finder");
    const QString choose = QStringLiteral("Choose Custom Icon") + ellipsis;
    struct Case
    {
        const char* name;
        DockItem item;
        QStringList head; // the entries before "Show Lumarel Settings"
    };
    // Without text to copy, the copy entry stays in the menu but is disabled; the clipping with
    // "Hello" has it enabled.
    DockItem emptyClipping = makeItem(DockItemKind::clipping, QStringLiteral("Thing"));
    DockItem clipping = makeItem(DockItemKind::clipping, QStringLiteral("Thing"), QStringLiteral("Hello"));
    DockItem audio = makeItem(DockItemKind::media, QStringLiteral("Thing"));
    audio.mediaContentKind = MediaContentKind::audio;
    DockItem clip = makeItem(DockItemKind::media, QStringLiteral("Thing"));
    clip.mediaReferenceKind = MediaReferenceKind::localFile;
    clip.mediaContentKind = MediaContentKind::video;
    // An end time alone makes the item a clip: the export entry reads "Export Media Clip" here and
    // "Export Media File" for the untrimmed audio above.
    clip.mediaEndTime = 12.5;
    DockItem music = makeItem(DockItemKind::media, QStringLiteral("Thing"));
    music.mediaReferenceKind = MediaReferenceKind::appleMusicPlaylist;
    // The scheme is in capitals on purpose: the page entries, monitoring and icon refresh, must
    // appear for it just as for lower-case http. The monitoring flag turns "Monitor" into "Stop
    // Monitoring".
    DockItem monitored
        = makeItem(DockItemKind::url, QStringLiteral("Thing"), QStringLiteral("HTTPS://example.org/"));
    monitored.websiteChangeMonitoringEnabled = true;
    DockItem withIcon = makeItem(DockItemKind::shellScript, QStringLiteral("Thing"));
    withIcon.customIconDataBase64 = QStringLiteral("iVBORw0KGgo=");
    DockItem automationFolder = makeItem(DockItemKind::folder, QStringLiteral("Thing"), plainDir);
    automationFolder.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    // A folder without a target, with both settings switched on. The first of the two "Use as"
    // entries follows the display mode and the second the openWith setting, and each offers the
    // way back when its setting is on. The way back is "Lumarel Folder" here, against "Finder
    // Folder" for the folder with a path, so this row expects the same title twice.
    DockItem itemsFolder = makeItem(DockItemKind::folder, QStringLiteral("Thing"));
    itemsFolder.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    itemsFolder.openWith = DockItemOpenWith::bbedit;

    const Case cases[] = {
        {"application not running",
            makeItem(DockItemKind::application, QStringLiteral("Thing"), QStringLiteral("/apps/x.desktop")),
            {"Open", options + reveal, "-", choose, "-"}},
        {"application package", makeItem(DockItemKind::application, QStringLiteral("Thing"), packageDir),
            {"Open", options + "Show Package Contents | " + reveal, "-", choose, "-"}},
        {"file pointing at a plain folder", makeItem(DockItemKind::file, QStringLiteral("Thing"), plainDir),
            {"Open", options + "Use as Lumarel Auto Folder | Use as BBEdit Project Folder | " + reveal, "-",
                choose, "-"}},
        {"folder shown as automation menu", automationFolder,
            {"Open", options + "Use as Finder Folder | Use as BBEdit Project Folder | " + reveal, "-", choose,
                "-"}},
        {"folder of items with BBEdit", itemsFolder,
            {"Open", options + "Use as Lumarel Folder | Use as Lumarel Folder | " + reveal, "-", choose,
                "-"}},
        {"empty clipping", emptyClipping,
            {"Insert Clipping at Cursor Position", "Edit Clipping" + ellipsis,
                "Copy Clipping to Clipboard (off)", "-", choose, "-"}},
        {"clipping", clipping,
            {"Insert Clipping at Cursor Position", "Edit Clipping" + ellipsis, "Copy Clipping to Clipboard",
                "-", choose, "-"}},
        {"AppleScript", makeItem(DockItemKind::appleScript, QStringLiteral("Thing")),
            {"Open", "Reload Script from File" + ellipsis, "-", choose, "-"}},
        {"local audio", audio,
            {"Play", "Stop", "Export Media File" + ellipsis, options + reveal, "-", choose, "-"}},
        {"trimmed local video", clip,
            {"Preview", "Stop", "Export Media Clip" + ellipsis, options + reveal, "-", choose, "-"}},
        {"Apple Music", music, {"Open in Music", "-", choose, "-"}},
        {"Automator", makeItem(DockItemKind::automatorWorkflow, QStringLiteral("Thing")),
            {"Run", "Edit in Automator", "-", choose, "-"}},
        {"mail", makeItem(DockItemKind::url, QStringLiteral("Thing"), QStringLiteral("mailto:a@example.org")),
            {"Send eMail" + ellipsis, "-", choose, "-"}},
        {"web page in capitals", monitored,
            {"Open URL", "-", "Stop Monitoring Web Page Changes", "Refresh Icon", choose, "-"}},
        {"web page",
            makeItem(DockItemKind::url, QStringLiteral("Thing"), QStringLiteral("http://example.org/")),
            {"Open URL", "-", "Monitor Web Page Changes", "Refresh Icon", choose, "-"}},
        {"unparsable URL",
            makeItem(DockItemKind::url, QStringLiteral("Thing"), QStringLiteral("::nothing::")),
            {"Open URL", "-", choose, "-"}},
        {"separator", makeItem(DockItemKind::separator, QStringLiteral("Thing")), {"Open", "-", choose, "-"}},
        {"custom icon", withIcon, {"Open", "-", choose, "Restore Default Icon", "-"}},
        {"unsupported, file exists", makeItem(DockItemKind::unsupported, QStringLiteral("Thing"), existing),
            {"Open", options + "Show in Finder", "-", choose, "-"}},
        {"unsupported, file gone",
            makeItem(DockItemKind::unsupported, QStringLiteral("Thing"), existing + "-gone"),
            {"Open", "-", choose, "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows title their items "Thing" to match the default argument of tail(); a row with
        // another title would have to pass it on.
        EXPECT_EQ(menuOf(c.item), c.head + tail());
    }
}

TEST_F(ItemMenuTest, BlankTitlesGetGenericWords)
{
    // A title of nothing but white space is trimmed to empty and then replaced by a generic word,
    // which differs by entry: "Item" for removing, "Application" for quitting. A title with text
    // just loses its outer white space.
    const DockItem item = makeItem(DockItemKind::file, QStringLiteral(" \n "));
    EXPECT_EQ(menuOf(item).last(), QStringLiteral("Remove Item from Mini-Dock"));
    EXPECT_EQ(ItemContextMenu::quitTitle(item), QStringLiteral("Quit Application"));
    EXPECT_EQ(ItemContextMenu::quitTitle(makeItem(DockItemKind::application, QStringLiteral("  Editor\n"))),
        QStringLiteral("Quit Editor"));
}

// Walks one application through the states that decide on the quit entry: not running, running,
// and running while sandboxed.
TEST_F(ItemMenuTest, QuitOnlyForRunningApplicationsOutsideTheSandbox)
{
    const QString entry = makeDesktopEntry(QStringLiteral("org.example.Editor"));
    const DockItem editor = makeItem(DockItemKind::application, QStringLiteral("Editor"), entry);
    const RunningApplication running {4242, QStringLiteral("org.example.Editor"), entry, false};
    const QString quit = QStringLiteral("Quit Editor");

    EXPECT_FALSE(menuOf(editor).contains(quit));
    m_services.running = {running};
    // The position is part of the check: quitting comes directly after "Open".
    EXPECT_EQ(menuOf(editor).at(1), quit);
    m_services.sandboxed = true;
    EXPECT_FALSE(menuOf(editor).contains(quit));
    m_services.sandboxed = false;

    // Looked up again when chosen.
    const QList<ItemMenuEntry> entries = ItemContextMenu::entries(contextFor(editor), m_services, false);
    // The list is built once and its entry is run twice, the second time after the application has
    // ended. The first run terminates process 4242; the second adds nothing, so an entry in an
    // open menu does not act on a process ID that was remembered when the menu was built.
    findEntry(entries, quit)->action();
    // Fatal on purpose, because at(0) on an empty list would stop the whole test program.
    ASSERT_EQ(m_services.terminated.size(), 1);
    EXPECT_EQ(m_services.terminated.at(0).processIdentifier, 4242);
    m_services.running.clear();
    findEntry(entries, quit)->action();
    EXPECT_EQ(m_services.terminated.size(), 1);

    // An application without an identifier is found by its path.
    const DockItem applet
        = makeItem(DockItemKind::application, QStringLiteral("Applet"), QStringLiteral("/x/Applet.app"));
    // Neither process has an identifier, so the path is what tells the two apart.
    m_services.running = {RunningApplication {7, std::nullopt, QStringLiteral("/x/Applet.app"), false},
        RunningApplication {8, std::nullopt, QStringLiteral("/x/Other.app"), false}};
    EXPECT_TRUE(menuOf(applet).contains(QStringLiteral("Quit Applet")));
}

TEST_F(ItemMenuTest, OpenWithListsEachBrowserOnceByName)
{
    const QString firefox = QStringLiteral("/apps/firefox.desktop");
    const QString chromium = QStringLiteral("/apps/chromium.desktop");
    const QString editor = QStringLiteral("/apps/editor.desktop");
    const QString viewer = QStringLiteral("/apps/viewer.desktop");
    m_catalog.setName(firefox, QStringLiteral("Firefox Web Browser"));
    m_catalog.setName(chromium, QStringLiteral("Chromium"));
    m_catalog.setName(editor, QStringLiteral("Editor"));
    m_catalog.setName(viewer, QStringLiteral("Viewer"));
    // Handlers of a scheme are not all browsers. Chromium counts because it is declared one,
    // Viewer counts just in the row where it is the default browser, and Editor is left out
    // wherever it is listed.
    m_catalog.declareBrowser(chromium);
    const DockItem page
        = makeItem(DockItemKind::url, QStringLiteral("Page"), QStringLiteral("https://example.org/a"));

    struct Case
    {
        const char* name;
        QStringList handlers;
        std::optional<QString> defaultBrowser;
        QString expected; // the submenu line, or empty for none
    };
    // In the first row four handlers shrink to two: the repeated Firefox and the Editor drop out,
    // and the rest is sorted by name, so Chromium comes first although Firefox was reported first.
    // In the second row one browser remains, which leaves no choice to offer, so there is no
    // submenu.
    const Case cases[] = {
        {"two browsers, one reported twice", {firefox, editor, chromium, firefox}, std::nullopt,
            QStringLiteral("Open With") + ellipsis + QStringLiteral(": Chromium | Firefox Web Browser")},
        {"one browser", {firefox, editor}, std::nullopt, QString()},
        {"the default browser counts whatever its name", {viewer, firefox}, viewer,
            QStringLiteral("Open With") + ellipsis + QStringLiteral(": Firefox Web Browser | Viewer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_catalog.setApplicationsForScheme(QStringLiteral("https"), c.handlers);
        m_catalog.setDefaultBrowser(c.defaultBrowser);
        const QStringList menu = menuOf(page);
        if (c.expected.isEmpty()) {
            // When the submenu is absent another entry moves up to index 1, so the test looks at
            // the start of that line instead of its absence.
            EXPECT_FALSE(menu.at(1).startsWith(QStringLiteral("Open With")));
        } else {
            EXPECT_EQ(menu.at(1), c.expected);
        }
    }

    m_catalog.setApplicationsForScheme(QStringLiteral("https"), {firefox, chromium});
    // The last row left Viewer as the default browser, and this state would otherwise carry over.
    m_catalog.setDefaultBrowser(std::nullopt);
    run(contextFor(page), QStringLiteral("Chromium"));
    // The chosen entry lies inside the submenu and is reached by the recursion of findEntry.
    // Comparing the whole log also shows that building the menus above called no logged service.
    EXPECT_EQ(m_services.calls,
        QStringList {QStringLiteral("open https://example.org/a with /apps/chromium.desktop")});

    // Mail and Shortcut links never offer browsers.
    m_catalog.setApplicationsForScheme(QStringLiteral("mailto"), {firefox, chromium});
    // Two browsers are registered for mailto, enough for a submenu if the scheme allowed one, so
    // its absence here is due to the scheme and not to a lack of handlers.
    EXPECT_FALSE(
        menuOf(makeItem(DockItemKind::url, QStringLiteral("M"), QStringLiteral("mailto:a@example.org")))
            .at(1)
            .startsWith(QStringLiteral("Open With")));
}

// Runs entries one by one and checks which side receives the effect. Both logs are compared in
// each row, so an entry that calls the right service but also sends an action fails.
TEST_F(ItemMenuTest, EntriesSendTheirActionsOrCallTheirServices)
{
    struct Case
    {
        DockItem item;
        QString title;
        QStringList callbacks;
        QStringList services;
    };
    DockItem clipping = makeItem(DockItemKind::clipping, QStringLiteral("C"), QStringLiteral("Hello"));
    // Its copy entry is disabled, but run() calls it regardless: the action itself must do nothing
    // when there is no text, so both expected lists are empty.
    DockItem emptyClipping = makeItem(DockItemKind::clipping, QStringLiteral("C"));
    // "Stop" depends on the content kind: video closes the preview, while the audio item, whose
    // content kind is left unset, stops playback.
    DockItem video = makeItem(DockItemKind::media, QStringLiteral("V"));
    video.mediaContentKind = MediaContentKind::video;
    DockItem audio = makeItem(DockItemKind::media, QStringLiteral("A"));
    DockItem page = makeItem(DockItemKind::url, QStringLiteral("P"), QStringLiteral("https://example.org"));
    DockItem icon = makeItem(DockItemKind::file, QStringLiteral("F"));
    icon.customIconDataBase64 = QStringLiteral("iVBORw0KGgo=");
    const DockItem folder = makeItem(DockItemKind::folder, QStringLiteral("D"));
    const QString dock = m_dockID.toString();
    const Case cases[] = {
        {makeItem(DockItemKind::file, QStringLiteral("Thing")), QStringLiteral("Open"), {"open"}, {}},
        {makeItem(DockItemKind::file, QStringLiteral("F")), QStringLiteral("Remove F from Mini-Dock"),
            {"remove"}, {}},
        {clipping, QStringLiteral("Copy Clipping to Clipboard"), {}, {"copy Hello"}},
        {emptyClipping, QStringLiteral("Copy Clipping to Clipboard"), {}, {}},
        {video, QStringLiteral("Stop"), {}, {"close preview"}},
        {audio, QStringLiteral("Stop"), {}, {"stop playback"}},
        {audio, QStringLiteral("Export Media File") + ellipsis, {}, {"export"}},
        {page, QStringLiteral("Monitor Web Page Changes"), {}, {"toggle monitoring"}},
        {page, QStringLiteral("Refresh Icon"), {"refresh favicon"}, {}},
        {icon, QStringLiteral("Restore Default Icon"), {"restore icon"}, {}},
        {makeItem(DockItemKind::appleScript, QStringLiteral("Thing")),
            QStringLiteral("Reload Script from File") + ellipsis, {"reload script"}, {}},
        {makeItem(DockItemKind::automatorWorkflow, QStringLiteral("Thing")),
            QStringLiteral("Edit in Automator"), {"automator"}, {}},
        {folder, QStringLiteral("Use as Lumarel Auto Folder"), {"auto folder"}, {}},
        {folder, QStringLiteral("Use as BBEdit Project Folder"), {"bbedit"}, {}},
        {folder, QStringLiteral("Reveal in Finder"), {"reveal"}, {}},
        {makeItem(DockItemKind::file, QStringLiteral("Thing")), QStringLiteral("Show Lumarel Settings"),
            {"settings"}, {}},
        {makeItem(DockItemKind::file, QStringLiteral("Thing")),
            QStringLiteral("Open all items in this Mini-Dock"), {"open all"}, {}},
        {makeItem(DockItemKind::file, QStringLiteral("Thing")),
            QStringLiteral("Open Mini-Dock Control Panel"), {}, {"control panel " + dock}},
        {makeItem(DockItemKind::file, QStringLiteral("Thing")),
            QStringLiteral("Open Mini-Dock Contents Editor"), {}, {"contents editor " + dock}},
    };
    // With a neighbour ahead of the item, the list passed with "Open all items" differs from the
    // item alone, and its order can be checked as well.
    const DockItem neighbour = makeItem(DockItemKind::file, QStringLiteral("N"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // All three logs are shared by the rows, so they are emptied before each one.
        m_callbacks.clear();
        m_services.calls.clear();
        m_sink.actions.clear();
        ItemContextMenuContext context = contextFor(c.item);
        context.dockItems = {neighbour, c.item};
        run(context, c.title);
        EXPECT_EQ(m_callbacks, c.callbacks);
        EXPECT_EQ(m_services.calls, c.services);
        // Every action names the item the menu was opened on and the Mini-Dock it was shown in.
        for (const ItemAction& action : std::as_const(m_sink.actions)) {
            EXPECT_EQ(action.itemID(), c.item.id);
            EXPECT_EQ(action.item, c.item);
            EXPECT_EQ(action.dockID, m_dockID);
            // The list of dock items is compared for this action alone, since it acts on the whole
            // Mini-Dock and not on one item.
            if (action.kind == ItemAction::Kind::openAll) {
                EXPECT_EQ(action.dockItems, context.dockItems);
            }
        }
    }
}

// "Replace" let the exported clip take the place of the item's own file: the item's clip range then follows
// the file, which is the whole clip now.
TEST_F(ItemMenuTest, AClipExportedOverItsOwnFileLeavesTheItemWithoutItsRange)
{
    DockItem clip = makeItem(DockItemKind::media, QStringLiteral("A"), QStringLiteral("/media/a.wav"));
    // The range from 1 to 3 is what makes the entry read "Export Media Clip"; without it run()
    // would not find the title.
    clip.mediaStartTime = 1;
    clip.mediaEndTime = 3;
    run(contextFor(clip), QStringLiteral("Export Media Clip") + ellipsis);
    EXPECT_EQ(m_services.calls, QStringList {QStringLiteral("export")});
    EXPECT_TRUE(m_callbacks.isEmpty()) << "nothing changes while the export runs";
    // The export leaves this callback with the services, to be called if the item's own file was
    // replaced. It must be set before the next line calls it in the place of a finished export.
    ASSERT_TRUE(m_services.exportedSourceReplaced);
    m_services.exportedSourceReplaced();
    EXPECT_EQ(m_callbacks, QStringList {QStringLiteral("whole media file")});
    // The action carries the item as it was when the menu was built, still with its range;
    // removing the range is left to whoever carries out the action.
    EXPECT_EQ(m_sink.actions.constLast().item, clip);
    EXPECT_EQ(m_sink.actions.constLast().dockID, m_dockID);
}

TEST_F(ItemMenuTest, EditClippingStoresOnlyAnAnswer)
{
    const DockItem clipping = makeItem(DockItemKind::clipping, QStringLiteral("C"), QStringLiteral("Old"));
    run(contextFor(clipping), QStringLiteral("Edit Clipping") + ellipsis);
    // No answer has been set yet, so the editor returns without one and nothing is sent.
    EXPECT_TRUE(m_callbacks.isEmpty());
    m_services.clippingAnswer = QStringLiteral("  New text ");
    run(contextFor(clipping), QStringLiteral("Edit Clipping") + ellipsis);
    // The text is stored as typed, outer spaces included: the word "clipping", the separating
    // space and the two leading spaces of the answer give three spaces in a row.
    EXPECT_EQ(m_callbacks, QStringList {QStringLiteral("clipping   New text ")});
}

TEST_F(ItemMenuTest, ShowPackageContentsSelectsContentsOrBrowsesThePackage)
{
    const QString withContents = m_dir.filePath(QStringLiteral("Full.app"));
    ASSERT_TRUE(QDir().mkpath(withContents + QStringLiteral("/Contents")));
    const QString bare = m_dir.filePath(QStringLiteral("Bare.app"));
    ASSERT_TRUE(QDir().mkpath(bare));
    // Called directly, without a menu. A package with a Contents folder has that folder selected;
    // one without it is browsed itself, so the command has a result in both cases.
    ItemContextMenu::showPackageContents(
        makeItem(DockItemKind::application, QStringLiteral("F"), withContents), m_services);
    ItemContextMenu::showPackageContents(
        makeItem(DockItemKind::application, QStringLiteral("B"), bare), m_services);
    EXPECT_EQ(m_services.calls,
        (QStringList {QStringLiteral("select ") + withContents + QStringLiteral("/Contents"),
            QStringLiteral("browse ") + bare}));
}

// Covers the three outcomes of the file dialog: nothing chosen ends quietly, an unreadable picture
// brings a warning and no edit, and a readable one sends the edit.
TEST_F(ItemMenuTest, ChoosingACustomIcon)
{
    // Set up before an icon is chosen, because accepting a picture writes a copy into the icon
    // library on disk.
    TempHome home;
    const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The name ends in .png but the content is text, so it is the content that has to be judged
    // and not the extension.
    const QString notPicture = m_dir.filePath(QStringLiteral("notes.png"));
    QFile text(notPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    // Writes the buffered text to disk; the file would otherwise still look empty when the menu
    // reads it.
    text.close();

    struct Case
    {
        std::optional<QString> chosen;
        QStringList callbacks;
        QStringList services;
    };
    const Case cases[] = {
        {std::nullopt, {}, {"choose icon"}},
        {notPicture, {}, {"choose icon", "invalid icon"}},
        {picture, {"set icon"}, {"choose icon"}},
    };
    for (const Case& c : cases) {
        m_callbacks.clear();
        m_services.calls.clear();
        m_services.iconFile = c.chosen;
        run(contextFor(makeItem(DockItemKind::file, QStringLiteral("Thing"))),
            QStringLiteral("Choose Custom Icon") + ellipsis);
        EXPECT_EQ(m_callbacks, c.callbacks);
        EXPECT_EQ(m_services.calls, c.services);
    }
    // The chosen picture is kept in the icon library, where the panel opened.
    EXPECT_TRUE(QFileInfo::exists(QDir(m_services.iconStartFolder).filePath(QStringLiteral("picture.png"))));
}

// The clipping editor and the icon's file dialog do not hold the program: the edit is sent once they are
// answered; an item deleted meanwhile is reported, and the edit dropped when the manager of the panels has
// gone meanwhile.
TEST_F(ItemMenuTest, PromptsOfTheMenuEditOnlyOnceAnsweredAndOnlyWhileThePanelIsThere)
{
    TempHome home;
    const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));

    struct Case
    {
        const char* name;
        DockItemKind kind;
        QString title;
        // A pointer to a member, so that one loop can serve both prompts: each row names the list
        // of pending answers that its prompt uses.
        PendingAnswers<std::optional<QString>> FakeItemContextMenuServices::*answers;
        QString answer;
        QString expected;
        QString gone;
    };
    const Case cases[] = {
        {"clipping", DockItemKind::clipping, QStringLiteral("Edit Clipping") + ellipsis,
            &FakeItemContextMenuServices::clippingAnswers, QStringLiteral("New text"),
            QStringLiteral("clipping New text"),
            QStringLiteral("gone: The Clipping no longer exists in this Mini-Dock.")},
        {"icon", DockItemKind::file, QStringLiteral("Choose Custom Icon") + ellipsis,
            &FakeItemContextMenuServices::iconAnswers, picture, QStringLiteral("set icon"),
            QStringLiteral("gone: The dock item no longer exists.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The member c.answers is read first and then applied to m_services, because .* binds less
        // tightly than the dot.
        PendingAnswers<std::optional<QString>>& answers = m_services.*c.answers;
        // From here on a prompt stays open until answerOpen() is called, which gives the test time
        // to change things between question and answer.
        answers.keepOpen();
        const DockItem item = makeItem(c.kind, QStringLiteral("Thing"), QStringLiteral("Old"));

        m_callbacks.clear();
        run(contextFor(item), c.title);
        EXPECT_EQ(answers.openCount(), 1);
        EXPECT_TRUE(m_callbacks.isEmpty()) << "nothing is sent before the answer";
        answers.answerOpen(c.answer);
        EXPECT_EQ(m_callbacks, QStringList {c.expected});
        EXPECT_FALSE(m_services.calls.join(u'|').contains(QStringLiteral("gone:")));

        // A script deletes the item (or its Mini-Dock) while the prompt is open: the store refuses the
        // edit, and the user is told.
        m_sink.carriesOut = false;
        run(contextFor(item), c.title);
        // Opening the prompt may log calls of its own; clearing them here leaves just what the
        // answer causes.
        m_services.calls.clear();
        answers.answerOpen(c.answer);
        EXPECT_EQ(m_services.calls, QStringList {c.gone});
        // The next row uses the same sink and starts with an edit that must succeed.
        m_sink.carriesOut = true;

        // The panel (the menu's sink) goes while the prompt is open.
        m_callbacks.clear();
        // A sink with its own lifetime, so it can be destroyed while the prompt is open. The
        // context holds a plain pointer to it, so the menu has to notice that the sink has gone
        // before it uses that pointer.
        auto gone = std::make_unique<RecordingItemActionSink>();
        gone->onPerform = [this](const ItemAction& action) {
            m_callbacks.append(RecordingItemActionSink::describe(action));
        };
        ItemContextMenuContext context = contextFor(item);
        context.actions = gone.get();
        run(context, c.title);
        // Destroyed after the prompt has opened and before it is answered. The answer must then
        // lead to neither an edit nor a message, unlike the refused edit above, which is reported.
        gone.reset();
        m_services.calls.clear();
        answers.answerOpen(c.answer);
        EXPECT_TRUE(m_callbacks.isEmpty());
        EXPECT_TRUE(m_services.calls.isEmpty()) << "its manager ended with the program: nothing to tell";
    }
}

TEST_F(ItemMenuTest, MiniDockSectionOrderAndMarks)
{
    const LumarelConfig zeta = dock(QStringLiteral("Zeta"), ScreenEdge::left);
    const LumarelConfig alpha = dock(QStringLiteral("alpha"), ScreenEdge::bottom);
    const LumarelConfig beta = dock(QStringLiteral("Beta"), ScreenEdge::right);
    ItemContextMenuContext context = contextFor(makeItem(DockItemKind::file, QStringLiteral("Thing")));
    // The order and the mixed case are chosen so that stored order, case-sensitive order and
    // case-insensitive order all differ.
    context.allDocks = {zeta, alpha, beta};
    context.activeDockIDs = {alpha.id};
    const QString dash = QStringLiteral(" \u2014 ");

    QStringList stored = describe(ItemContextMenu::entries(context, m_services, false));
    // The last five lines cover the separator that divides the Mini-Docks from the rest of the
    // menu. The mark follows activeDockIDs, so alpha alone has it.
    EXPECT_EQ(stored.mid(stored.size() - 5),
        (QStringList {QStringLiteral("Remove Thing from Mini-Dock"), QStringLiteral("-"),
            "Zeta" + dash + "left", "alpha" + dash + "bottom [on]", "Beta" + dash + "right"}));
    QStringList sorted = describe(ItemContextMenu::entries(context, m_services, true));
    // Sorting ignores case: alpha, Beta, Zeta. A plain comparison of characters would put the
    // lower-case alpha last.
    EXPECT_EQ(sorted.mid(sorted.size() - 3),
        (QStringList {"alpha" + dash + "bottom [on]", "Beta" + dash + "right", "Zeta" + dash + "left"}));

    // Zeta is not active, and choosing it sends the same toggle action that an active one would;
    // the action names the Mini-Dock by ID, not by title.
    run(context, "Zeta" + dash + "left");
    EXPECT_EQ(m_toggled, QList<QUuid> {zeta.id});

    // With no Mini-Docks the separator before them has to go too, or the menu would end in a bare
    // line.
    context.allDocks.clear();
    EXPECT_EQ(describe(ItemContextMenu::entries(context, m_services, false)).last(),
        QStringLiteral("Remove Thing from Mini-Dock"));
}

// The whole opening: flags and callbacks in order, the chosen entry running inside the pop-up call,
// the Option key read once when the menu is requested.
TEST_F(ItemMenuTest, ShowRunsTheChosenEntryBeforeReturning)
{
    const LumarelConfig zeta = dock(QStringLiteral("Zeta"), ScreenEdge::left);
    const LumarelConfig alpha = dock(QStringLiteral("alpha"), ScreenEdge::bottom);
    ItemContextMenuContext context = contextFor(makeItem(DockItemKind::file, QStringLiteral("Thing")));
    context.allDocks = {zeta, alpha};
    context.activeDockIDs = {zeta.id};
    // Option is held when the menu is requested, which asks for the Mini-Docks sorted by name.
    m_services.modifiers = Qt::AltModifier;

    QStringList seenTitles;
    // Starts at -1, a value no count can have, so the check below fails if the timer's function
    // never got that far.
    qsizetype storedWhileOpen = -1;
    // Queued before show(), which blocks while the menu is open; the menu's own event loop then
    // runs this function. The locals captured by reference outlive it because show() returns
    // later.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Option released while the menu is open changes nothing.
        m_services.modifiers = Qt::NoModifier;
        // Counts the menus whose targets are stored: one while this menu is open and none after
        // show() has returned, so nothing is left behind.
        storedWhileOpen = m_services.menuTargets().menuCount();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            seenTitles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text().startsWith(QStringLiteral("alpha")))
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr);
        chosen->trigger();
        // Triggering an action from code does not close the menu; without this call show() would
        // not return.
        menu->close();
    });
    ItemContextMenu::show(context, QPoint(10, 10), m_services);

    EXPECT_EQ(m_callbacks, (QStringList {"will open", "opening", "did close"}));
    EXPECT_EQ(m_toggled, QList<QUuid> {alpha.id});
    EXPECT_EQ(storedWhileOpen, 1);
    EXPECT_EQ(m_services.menuTargets().menuCount(), 0);
    const QString dash = QStringLiteral(" \u2014 ");
    // The stored order is Zeta, alpha, so the sorted order here shows that Option was read at the
    // request and that releasing it later had no effect.
    EXPECT_EQ(seenTitles.mid(seenTitles.size() - 2),
        (QStringList {"alpha" + dash + "bottom", "Zeta" + dash + "left"}));
}

TEST_F(ItemMenuTest, LongPressMarksTheViewBeforeOpening)
{
    ItemContextMenuContext context = contextFor(makeItem(DockItemKind::file, QStringLiteral("Thing")));
    // The menu must be closed from inside its event loop, or the call below would wait for ever.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    ItemContextMenu::showAfterLongPress(
        context, [this] { m_callbacks.append(QStringLiteral("long press")); }, QPoint(5, 5), m_services);
    // The long press is reported first, so the view is already marked when the callbacks of the
    // opening begin.
    EXPECT_EQ(m_callbacks, (QStringList {"long press", "will open", "opening", "did close"}));
}

// As the item views' menu: the view's sink is the menu's, and the view brackets the menu with the
// panel's open and close calls exactly once.
TEST_F(ItemMenuTest, PresenterServesTheItemViewsMenu)
{
    // These inputs log just the opening and closing calls, which is why "opening" is absent from
    // the order expected below.
    DockItemView::Inputs inputs;
    inputs.item = makeItem(DockItemKind::file, QStringLiteral("Report"));
    inputs.currentDockID = m_dockID;
    inputs.onMenuWillOpen = [this] { m_callbacks.append(QStringLiteral("will open")); };
    inputs.onMenuDidClose = [this] { m_callbacks.append(QStringLiteral("did close")); };
    // The fakes and services are declared before the view, which gets pointers to them. Locals are
    // destroyed in reverse order, so the view goes first.
    FakeSpeech speech;
    AccessibilitySpeechService speechService(speech);
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applicationState(running);
    DockItemView::Services services;
    services.applicationState = &applicationState;
    services.speech = &speechService;
    services.pointer = &pointer;
    services.contextMenu = ItemContextMenuPresenter::presenter(m_services);
    services.actions = &m_sink;
    DockItemView view(inputs, services);

    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // The entry is run while the menu is still open, which places "remove" between the two
        // bracketing calls.
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Remove Report from Mini-Dock"))
                action->trigger();
        menu->close();
    });
    EXPECT_TRUE(view.showItemContextMenu(QPoint(20, 20)));

    EXPECT_EQ(m_callbacks, (QStringList {"will open", "remove", "did close"}));
    // Exactly one action has to arrive, and the check is fatal because the next lines read the
    // first element.
    ASSERT_EQ(m_sink.actions.size(), 1);
    EXPECT_EQ(m_sink.actions.at(0).itemID(), inputs.item.id);
    EXPECT_EQ(m_sink.actions.at(0).dockID, m_dockID);
    // Once the menu has closed, the view must have this flag set.
    EXPECT_TRUE(view.suppressNextPrimaryClick());
}

TEST(ItemContextMenuServicesTest, MiniDockInSettingsIsRefusedWithoutAnEditor)
{
    FakeDesktop desktop;
    FakeApplicationCatalog catalog;
    MenuActionTargetStorage menuTargets;
    ItemContextMenuServices services(desktop.services(), catalog, menuTargets);
    // Without the hook there is nothing to show the Mini-Dock in, and the refusal comes back as
    // false instead of a failing call.
    EXPECT_FALSE(
        services.showMiniDockInSettings(QUuid::createUuid(), MiniDockEditorDestination::contentsEditor));

    // Starts as the null ID, which a newly created ID does not equal, so the final comparison
    // holds only if the hook was called with the right one.
    QUuid shown;
    ItemContextMenuServices::Hooks hooks;
    hooks.showMiniDockInSettings = [&](const QUuid& id, MiniDockEditorDestination) { shown = id; };
    ItemContextMenuServices withEditor(desktop.services(), catalog, menuTargets, hooks);
    const QUuid id = QUuid::createUuid();
    EXPECT_TRUE(withEditor.showMiniDockInSettings(id, MiniDockEditorDestination::controlPanel));
    EXPECT_EQ(shown, id);
}

} // namespace

} // namespace lumarel
