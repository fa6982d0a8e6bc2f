#include "EditorFixture.h"

#include "editor/BrowserTabImport.h"
#include "editor/DockEditorAddCommands.h"
#include "launcher/ShortcutRunURL.h"
#include "model/ItemRules.h"
#include "platform/AddPanelFolderMemory.h"
#include "support/EventLoop.h"
#include "support/PendingAnswers.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTest>

using namespace lumarel;

namespace {

// The item expected: the actual id and bookmark (checked separately), every other field as given.
DockItem expectedLike(const DockItem& actual, DockItemKind kind, const QString& title, const QString& target)
{
    // The id and bookmark are copied from the actual item, so a comparison with this result can't
    // fail on them; a test that cares about either has to check it on its own. The child list is
    // set to an empty list rather than left unset.
    DockItem expected;
    expected.id = actual.id;
    expected.kind = kind;
    expected.title = title;
    expected.target = target;
    expected.bookmarkDataBase64 = actual.bookmarkDataBase64;
    expected.childItems = QList<DockItem> {};
    return expected;
}

// The id is derived from the name: "Log Day" gets "Log Day-id", which is what the picker test
// selects by. A shortcut without a folder is given a folder order of -1 in these tests.
UserShortcut shortcut(const QString& name, std::optional<QString> folder, int folderOrder, int order)
{
    return {name + QStringLiteral("-id"), name, std::move(folder), folderOrder, order};
}

class DockEditorAddCommandsTest : public EditorFixture
{
protected:
    // The new-item sheets a test does not give count how often they were opened.
    DockEditorAddCommands& commands(DockEditorAddCommands::Services services = {})
    {
        // The hooks are reached by pointer so that the assignment lands in the services value
        // itself. A hook the test has set is kept; only empty ones become counters.
        for (auto* hook :
            {&services.startNewAppleScript, &services.startNewShellScript, &services.startNewSearch})
            if (!*hook)
                *hook = [this] { ++m_sheetsStarted; };
        // The fallback reports an error and no applet path, so a test that gets here without its
        // own builder sees a failed build instead of starting a real one.
        if (!services.createApplet)
            services.createApplet = [](QString, QString) -> QCoro::Task<DockEditorAddCommands::AppletBuild> {
                co_return DockEditorAddCommands::AppletBuild {{}, QStringLiteral("not in this test")};
            };
        // Every call replaces the previous commands object, so a reference returned earlier must
        // not be used after the next call. The services are moved from this function's own copy,
        // which lets a test change its Services value and pass it again.
        m_commands = std::make_unique<DockEditorAddCommands>(context(), std::move(services));
        return *m_commands;
    }
    // Counts the three start hooks together and is not reset between calls of commands().
    int m_sheetsStarted = 0;
    // Includes the item the Mini-Dock starts with. The cast lets the count be compared with plain
    // int literals.
    int itemCount() const { return static_cast<int>(items().size()); }

    // As a member of the derived class it is destroyed before the members of the fixture, whose
    // context the commands were built with.
    std::unique_ptr<DockEditorAddCommands> m_commands;
};

TEST_F(DockEditorAddCommandsTest, FileAddsMakeTheItemOfTheChosenFile)
{
    // The three choices cover the naming rule: a plain file keeps its whole name, upper-case
    // extension included, while an .app folder and a .desktop file become applications and lose
    // their extension. Only the last extension goes, so org.gnome.Calculator.desktop gives
    // org.gnome.Calculator.
    const QString notes = makeFile(QStringLiteral("Docs/Notes.TXT"));
    const QString bundle = makeFolder(QStringLiteral("Apps/Safari.app"));
    const QString entry = makeFile(QStringLiteral("Apps/org.gnome.Calculator.desktop"));
    const struct
    {
        QString path;
        DockItemKind kind;
        QString title;
    } cases[] = {
        {notes, DockItemKind::file, QStringLiteral("Notes.TXT")},
        {bundle, DockItemKind::application, QStringLiteral("Safari")},
        {entry, DockItemKind::application, QStringLiteral("org.gnome.Calculator")},
    };
    DockEditorAddCommands& add = commands();
    for (const auto& c : cases) {
        const int before = itemCount();
        // One answer is one list of paths, and one panel uses up one answer. It must be queued
        // before the command runs, because the item is expected as soon as the call returns.
        m_dialogs.opens.queued.append({c.path});
        add.addFileItem();
        ASSERT_EQ(itemCount(), before + 1) << c.path.toStdString();
        const DockItem& made = lastItem();
        // expectedLike copies the bookmark and the id, so the comparison below says nothing about
        // them. That a bookmark exists, and that the id is not the one of the first item, is
        // therefore asserted separately.
        ASSERT_TRUE(made.bookmarkDataBase64.has_value());
        EXPECT_EQ(made, expectedLike(made, c.kind, c.title, c.path));
        EXPECT_NE(made.id, items().constFirst().id);
    }
    // One request to scroll the list for each of the three adds.
    EXPECT_EQ(m_scrollRequests, 3);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    // The panel opened in Documents first (at home where there is no Documents folder), then where the
    // last file was chosen.
    ASSERT_EQ(m_dialogs.openPanels.size(), 3);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(m_dialogs.openPanels[0].directory,
        QFileInfo(documents).isDir() ? documents
                                     : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    EXPECT_EQ(m_dialogs.openPanels[1].directory, QFileInfo(notes).absolutePath());
    // A new memory object on the same defaults finds the folder, so it was written there and not
    // merely held by the commands. The last choice was the .desktop file, hence the Apps folder.
    EXPECT_EQ(AddPanelFolderMemory(m_defaults).lastFileFolderURL(), QFileInfo(entry).absolutePath());
}

// What happens while an add panel is open, which no longer holds the program.
enum class Meanwhile
{
    // The trace of a failing round prints these as numbers: 0, 1 and 2 in this order.
    nothing,
    miniDockDeleted,
    // Played by destroying the commands object while its panel is still waiting for an answer.
    editorClosed,
};

// An open panel adds nothing until it is answered; then the item lands in the Mini-Dock it was opened
// for, unless that Mini-Dock or the editor is gone by then: the answer is left alone, without an alert.
TEST_F(DockEditorAddCommandsTest, PanelsAddOnlyOnceAnsweredAndOnlyToTheirMiniDock)
{
    const QString file = makeFile(QStringLiteral("Docs/Notes.txt"));
    const QString folder = makeFolder(QStringLiteral("Projects"));
    const QString song = makeFile(QStringLiteral("Music/tune.mp3"));
    const QString application = makeFolder(QStringLiteral("Apps/Tool.app"));
    const QString workflow = makeFolder(QStringLiteral("Flows/Tidy.workflow"));
    const struct
    {
        const char* name;
        // A member pointer lets one loop run all the commands, which share the signature without
        // arguments or result.
        void (DockEditorAddCommands::*add)();
        QString chosen;
        DockItemKind kind;
    } cases[] = {
        {"Add Application", &DockEditorAddCommands::addApplicationItem, application,
            DockItemKind::application},
        {"Add File", &DockEditorAddCommands::addFileItem, file, DockItemKind::file},
        {"Add Audio or Video", &DockEditorAddCommands::addMediaItem, song, DockItemKind::media},
        {"Add Folder", &DockEditorAddCommands::addFolderItem, folder, DockItemKind::folder},
        {"Add Folder as Lumarel Auto Folder", &DockEditorAddCommands::addAutoFolderItem, folder,
            DockItemKind::folder},
        {"Add Folder as BBEdit Project", &DockEditorAddCommands::addBBEditProjectFolderItem, folder,
            DockItemKind::folder},
        {"Add Multiple Items", &DockEditorAddCommands::addMultipleItems, file, DockItemKind::file},
        {"Add Automator Workflow", &DockEditorAddCommands::addAutomatorWorkflowItem, workflow,
            DockItemKind::automatorWorkflow},
    };
    // From here a panel stays unanswered when the command returns, until answerOpen is called.
    // Without this the state between opening and answering could not be looked at.
    m_dialogs.opens.keepOpen();
    // The original Mini-Dock is remembered by id and content before any round edits another one,
    // so that each round can show it was left alone.
    const QUuid work = storedDock().id;
    const QList<DockItem> workItems = items();
    for (const auto& c : cases)
        for (const Meanwhile meanwhile :
            {Meanwhile::nothing, Meanwhile::miniDockDeleted, Meanwhile::editorClosed}) {
            SCOPED_TRACE(std::string(c.name) + " / case " + std::to_string(int(meanwhile)));
            // Each of the 24 rounds, 8 commands by 3 cases, gets a new Mini-Dock. It starts empty,
            // and deleting it in one round can't disturb the next.
            const QUuid dockID = editNewDock(QStringLiteral("Panel")).id;
            // Built after the new Mini-Dock is being edited, and built again each round because
            // the editorClosed case destroys the object. The reference is dead after that reset
            // and is not used again in the round.
            DockEditorAddCommands& add = commands();
            m_alerts.clear();
            (add.*c.add)();
            // Exactly one open panel also shows that the panel of the previous round was answered
            // and is gone.
            ASSERT_EQ(m_dialogs.opens.openCount(), 1);
            EXPECT_TRUE(itemsOf(dockID).isEmpty()) << "nothing is added while the panel is open";

            if (meanwhile == Meanwhile::miniDockDeleted)
                m_store->deleteMiniDock(dockID);
            if (meanwhile == Meanwhile::editorClosed)
                m_commands.reset();
            // Earlier rounds that did add an item have already remembered folders, so the values
            // are taken just before the answer and compared with themselves afterwards, instead of
            // being expected to be empty.
            const AddPanelFolderMemory folders(m_defaults);
            const QString fileFolder = folders.lastFileFolderURL();
            const QString folderFolder = folders.lastFolderURL();
            const int scrolls = m_scrollRequests;
            // In the editorClosed case the answer arrives after the commands object has been
            // destroyed, so the callback must not touch it.
            m_dialogs.opens.answerOpen({c.chosen});

            const QList<DockItem> added = itemsOf(dockID);
            if (meanwhile == Meanwhile::nothing) {
                ASSERT_EQ(added.size(), 1);
                EXPECT_EQ(added.constFirst().kind, c.kind);
                EXPECT_EQ(added.constFirst().target, c.chosen);
            } else {
                EXPECT_TRUE(added.isEmpty());
                EXPECT_EQ(m_scrollRequests, scrolls) << "the list is not told of an item";
                EXPECT_EQ(folders.lastFileFolderURL(), fileFolder) << "no folder is remembered";
                EXPECT_EQ(folders.lastFolderURL(), folderFolder);
            }
            EXPECT_TRUE(alertTitles().isEmpty());
            // Guards against an answer falling back to some other Mini-Dock when its own is gone.
            EXPECT_EQ(itemsOf(work), workItems) << "no other Mini-Dock takes the item";
        }
}

TEST_F(DockEditorAddCommandsTest, AFileWithoutBookmarkMayBeAddedByPathAlone)
{
    // Only the path is made up and no file is created, so a bookmark can't be made for it.
    const QString missing = m_files.filePath(QStringLiteral("gone.txt"));
    DockEditorAddCommands& add = commands();

    // The number is an index into the alert's buttons, here "Add Path-Only" at 0 and "Cancel" at
    // 1. It has to be set before the command, which shows the alert during the call.
    m_alerts.answerNext(1); // Cancel
    m_dialogs.opens.queued.append({missing});
    add.addFileItem();
    EXPECT_EQ(itemCount(), 1);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QStringLiteral("Could not create bookmark"));
    EXPECT_EQ(m_alerts.alerts()[0].buttons,
        (QStringList {QStringLiteral("Add Path-Only"), QStringLiteral("Cancel")}));

    m_alerts.answerNext(0); // Add Path-Only
    m_dialogs.opens.queued.append({missing});
    add.addFileItem();
    ASSERT_EQ(itemCount(), 2);
    EXPECT_EQ(lastItem(), expectedLike(lastItem(), DockItemKind::file, QStringLiteral("gone.txt"), missing));
    // Needed beside the comparison above, which takes the bookmark from the item itself and would
    // pass with one present.
    EXPECT_FALSE(lastItem().bookmarkDataBase64.has_value());

    // Where a bookmark is required there is only "OK", and nothing is added.
    m_dialogs.opens.queued.append({m_files.filePath(QStringLiteral("Gone.app"))});
    // The same missing kind of path, but an application can't be kept by path alone. The alerts
    // were not cleared since the first add, so the newest one is read from the end of the list.
    add.addApplicationItem();
    EXPECT_EQ(itemCount(), 2);
    EXPECT_EQ(m_alerts.alerts().constLast().buttons, QStringList {QStringLiteral("OK")});
}

TEST_F(DockEditorAddCommandsTest, FolderAndMediaAddsSetTheirFields)
{
    const QString projects = makeFolder(QStringLiteral("Projects"));
    const QString movie = makeFile(QStringLiteral("Media/clip.mp4"));
    const QString song = makeFile(QStringLiteral("Media/song.mp3"));
    const QString unknown = makeFile(QStringLiteral("Media/noise.bin"));
    DockEditorAddCommands& add = commands();

    // Three answers with the same folder, one for each folder command below. The commands differ
    // only in the fields they set on the item.
    m_dialogs.opens.queued = {{projects}, {projects}, {projects}};
    add.addFolderItem();
    EXPECT_EQ(
        lastItem(), expectedLike(lastItem(), DockItemKind::folder, QStringLiteral("Projects"), projects));
    add.addAutoFolderItem();
    EXPECT_EQ(lastItem().folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
    add.addBBEditProjectFolderItem();
    EXPECT_EQ(lastItem().openWith, DockItemOpenWith::bbedit);
    // The BBEdit variant sets only the program to open with; the display mode of the automatic
    // folder added before it must not carry over.
    EXPECT_FALSE(lastItem().folderDisplayMode.has_value());
    // The folder itself is remembered, so the next folder panel opens inside it.
    EXPECT_EQ(AddPanelFolderMemory(m_defaults).lastFolderURL(), projects);
    EXPECT_FALSE(m_dialogs.openPanels[0].canChooseFiles);
    EXPECT_TRUE(m_dialogs.openPanels[0].canChooseDirectories);

    const struct
    {
        QString path;
        MediaContentKind kind;
    } media[] = {{movie, MediaContentKind::video}, {song, MediaContentKind::audio},
        {unknown, MediaContentKind::audio}};
    // The content kind follows from the file: clip.mp4 is video, song.mp3 is audio, and noise.bin,
    // which names no known media type, counts as audio too. Every local file also starts at volume
    // 1.0.
    for (const auto& c : media) {
        m_dialogs.opens.queued.append({c.path});
        add.addMediaItem();
        DockItem expected
            = expectedLike(lastItem(), DockItemKind::media, QFileInfo(c.path).fileName(), c.path);
        expected.mediaReferenceKind = MediaReferenceKind::localFile;
        expected.mediaContentKind = c.kind;
        expected.mediaVolume = 1.0;
        EXPECT_EQ(lastItem(), expected) << c.path.toStdString();
    }
    EXPECT_EQ(m_dialogs.openPanels.constLast().title, QStringLiteral("Add Media"));

    // Cancelled panels add nothing.
    const int before = itemCount();
    // All queued answers are used up by now, and a panel without an answer counts as cancelled.
    add.addFolderItem();
    add.addMediaItem();
    add.addMultipleItems();
    EXPECT_EQ(itemCount(), before);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DockEditorAddCommandsTest, MultipleItemsAndTheFinderIcon)
{
    const QStringList chosen = {makeFile(QStringLiteral("a.txt")), makeFile(QStringLiteral("b.txt")),
        makeFile(QStringLiteral("c.txt")), makeFolder(QStringLiteral("Folder"))};
    DockEditorAddCommands& add = commands();
    // The list is one answer holding four paths, not four answers, so a single panel returns all
    // of them.
    m_dialogs.opens.queued.append(chosen);
    add.addMultipleItems();
    ASSERT_EQ(itemCount(), 5);
    QStringList titles;
    // Starts at 1 to skip the item that was there before. The new items must follow in the order
    // they were chosen.
    for (int i = 1; i < 5; ++i)
        titles.append(items()[i].title);
    EXPECT_EQ(titles,
        (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
            QStringLiteral("Folder")}));
    // The kind is decided for each path on its own, so files and folders can be mixed in one
    // choice.
    EXPECT_EQ(items()[4].kind, DockItemKind::folder);
    // Four items but one scroll request: the list is told once for the whole batch.
    EXPECT_EQ(m_scrollRequests, 1);
    EXPECT_FALSE(m_dialogs.openPanels[0].canCreateDirectories);

    // Needs no panel: the title and target are constants, and the target is not a path these tests
    // create.
    add.addFinderIconItem();
    EXPECT_EQ(lastItem(),
        expectedLike(lastItem(), DockItemKind::application, QStringLiteral("Finder"),
            QStringLiteral("/System/Library/CoreServices/Finder.app")));
}

TEST_F(DockEditorAddCommandsTest, WorkflowsAreCheckedBeforeAnythingIsRemembered)
{
    // The upper-case extension shows that the check ignores case and that the title still loses
    // the extension, giving "Backup".
    const QString workflow = makeFolder(QStringLiteral("Flows/Backup.WORKFLOW"));
    const QString app = makeFolder(QStringLiteral("Apps/Tool.app"));
    DockEditorAddCommands& add = commands();

    m_dialogs.opens.queued.append({app});
    add.addAutomatorWorkflowItem();
    EXPECT_EQ(itemCount(), 1);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Not an Automator Workflow")});
    // The rejected choice must leave no trace, so the extension has to be checked before the
    // folder is stored. The key is written out here, which means renaming it in the program also
    // needs a change here.
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("Lumarel.LastAddFileFolderURL")));

    m_dialogs.opens.queued.append({workflow});
    add.addAutomatorWorkflowItem();
    EXPECT_EQ(lastItem(),
        expectedLike(lastItem(), DockItemKind::automatorWorkflow, QStringLiteral("Backup"), workflow));
    EXPECT_TRUE(lastItem().bookmarkDataBase64.has_value());
    EXPECT_EQ(m_dialogs.openPanels[0].title, QStringLiteral("Add Automator Workflow"));
}

TEST_F(DockEditorAddCommandsTest, URLDialogValidatesAndNames)
{
    // Name and link are trimmed before use. Without a name the title comes from the link: the host
    // alone for a root path, and host, ellipsis and last component for a longer one, so /a/b/c on
    // example.org shows as example.org/…/c. A blank link adds nothing and says nothing, while a
    // space inside the host raises the alert.
    const struct
    {
        QString name;
        QString link;
        std::optional<QString> title; // nothing: no item
        QString target;
        QString alert;
    } cases[] = {
        {QStringLiteral("  Docs "), QStringLiteral(" https://x.org/docs "), QStringLiteral("Docs"),
            QStringLiteral("https://x.org/docs"), {}},
        {QString(), QStringLiteral("https://example.org/a/b/c"), QStringLiteral("example.org/…/c"),
            QStringLiteral("https://example.org/a/b/c"), {}},
        {QString(), QStringLiteral("https://example.org/"), QStringLiteral("example.org"),
            QStringLiteral("https://example.org/"), {}},
        // No scheme is added: a text without a host is its own title.
        {QString(), QStringLiteral("notes"), QStringLiteral("notes"), QStringLiteral("notes"), {}},
        {QStringLiteral("Blank"), QStringLiteral("   "), std::nullopt, {}, {}},
        {QString(), QStringLiteral("http://exa mple.org"), std::nullopt, {}, QStringLiteral("Invalid URL")},
    };
    for (const auto& c : cases) {
        m_alerts.clear();
        const int before = itemCount();
        DockEditorAddCommands::Services services;
        // Answers within the call, so the references to the current case are still valid. The
        // commands object outlives this round, but its prompt is not run again before the object
        // is replaced.
        services.promptURL = [&](QWidget*, auto answered) {
            answered(DockEditorAddCommands::NamedLink {c.name, c.link});
        };
        commands(services).addURLItem();
        if (!c.title) {
            EXPECT_EQ(itemCount(), before) << c.link.toStdString();
            // An empty alert text in the table means that no alert at all may appear.
            EXPECT_EQ(alertTitles(), c.alert.isEmpty() ? QStringList() : QStringList {c.alert});
            continue;
        }
        ASSERT_EQ(itemCount(), before + 1) << c.link.toStdString();
        EXPECT_EQ(lastItem(), expectedLike(lastItem(), DockItemKind::url, *c.title, c.target));
    }
    // The store fetched the icons of the new links.
    EXPECT_EQ(m_faviconTargets.size(), 4);
}

// The link dialogs do not hold the program: the item is added once they are answered, to the Mini-Dock
// edited when they opened, and nowhere when that Mini-Dock has gone meanwhile.
TEST_F(DockEditorAddCommandsTest, LinkDialogsAddOnlyOnceAnsweredAndOnlyWhileTheMiniDockIsThere)
{
    using NamedLink = DockEditorAddCommands::NamedLink;
    // Both prompts hand their callback to this one holder, so openCount covers whichever dialog
    // was opened and answerOpen needs no distinction.
    PendingAnswers<std::optional<NamedLink>> links;
    links.keepOpen();
    DockEditorAddCommands::Services services;
    services.promptURL = [&](QWidget*, auto answered) { links.take(std::move(answered)); };
    services.promptAppleMusicLink = [&](QWidget*, auto answered) { links.take(std::move(answered)); };
    DockEditorAddCommands& run = commands(services);
    const struct
    {
        const char* name;
        void (DockEditorAddCommands::*add)();
        QString link;
    } cases[] = {
        {"URL", &DockEditorAddCommands::addURLItem, QStringLiteral("https://x.org/docs")},
        {"Apple Music", &DockEditorAddCommands::addAppleMusicItem,
            QStringLiteral("https://music.apple.com/us/playlist/focus/pl.123")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = itemCount();
        (run.*c.add)();
        ASSERT_EQ(links.openCount(), 1);
        // The command has returned by now, but the item may only come with the answer.
        EXPECT_EQ(itemCount(), before);
        links.answerOpen(NamedLink {QStringLiteral("Named"), c.link});
        ASSERT_EQ(itemCount(), before + 1);
        EXPECT_EQ(lastItem().title, QStringLiteral("Named"));
        EXPECT_EQ(lastItem().target, c.link);
    }

    // The Mini-Dock goes while a dialog is open; another one is edited by then.
    run.addURLItem();
    ASSERT_EQ(links.openCount(), 1);
    // Replaces the stored settings, so the Mini-Dock the dialog was opened for no longer exists
    // when the answer comes.
    m_store->setSettings(settingsOf({dock(QStringLiteral("Other"), ScreenEdge::right)}));
    // The fixture must be pointed at the new Mini-Dock as well; otherwise the late answer would
    // not be tested against one that is open for editing.
    m_editable = storedDock();
    links.answerOpen(NamedLink {QStringLiteral("Late"), QStringLiteral("https://late.org/")});
    EXPECT_TRUE(items().isEmpty()) << "nothing goes to the Mini-Dock edited now";
}

TEST_F(DockEditorAddCommandsTest, AppleMusicLinks)
{
    // The kind is read from the link: a playlist path gives a playlist, and an album link with an
    // i parameter gives a song. The last case has "playlist" in its path but another host, which
    // is not enough. An unnamed link takes its title from its kind.
    const struct
    {
        QString name;
        QString link;
        std::optional<QString> title;
        MediaReferenceKind kind;
    } cases[] = {
        {QString(), QStringLiteral(" https://music.apple.com/us/playlist/focus/pl.123 "),
            QStringLiteral("Apple Music Playlist"), MediaReferenceKind::appleMusicPlaylist},
        {QStringLiteral(" Tune "), QStringLiteral("https://music.apple.com/us/album/x/1?i=2"),
            QStringLiteral("Tune"), MediaReferenceKind::appleMusicSong},
        {QString(), QStringLiteral("https://example.org/playlist"), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        m_alerts.clear();
        const int before = itemCount();
        DockEditorAddCommands::Services services;
        services.promptAppleMusicLink = [&](QWidget*, auto answered) {
            answered(DockEditorAddCommands::NamedLink {c.name, c.link});
        };
        commands(services).addAppleMusicItem();
        if (!c.title) {
            EXPECT_EQ(itemCount(), before);
            EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Invalid Apple Music Link")});
            continue;
        }
        // The target is the trimmed link, so the surrounding blanks of the first case must be gone
        // from the stored item.
        DockItem expected = expectedLike(lastItem(), DockItemKind::media, *c.title, c.link.trimmed());
        expected.mediaReferenceKind = c.kind;
        expected.mediaContentKind = MediaContentKind::audio;
        expected.mediaVolume = 1.0;
        EXPECT_EQ(lastItem(), expected);
        // A link has no file behind it. The comparison above can't show this, because it copies
        // the bookmark.
        EXPECT_FALSE(lastItem().bookmarkDataBase64.has_value());
    }
}

TEST_F(DockEditorAddCommandsTest, FinderSelectionImport)
{
    // No file manager of this desktop hands out its selection: the importer cannot be prepared.
    commands().addFinderSelectionItems();
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Add Finder Items")});
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("Lumarel could not prepare the Finder selection importer."));
    EXPECT_EQ(itemCount(), 1);

    // An importer that reads an empty selection asks for one.
    DockEditorAddCommands::Services empty;
    // No links and no error: the reading worked but found nothing, which must give another message
    // than a reader that is not available.
    empty.readFinderSelectionURLs = [] { return DockEditorAddCommands::FinderSelectionReading {}; };
    m_alerts.clear();
    commands(empty).addFinderSelectionItems();
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("No Finder Items Selected")});
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("Select one or more items in Finder, then try again."));

    // The third file does not exist and its path holds a detour through "x/..". It is expected as
    // plain three.txt, so the path is tidied before it is stored.
    const QList<QUrl> selected = {QUrl::fromLocalFile(makeFile(QStringLiteral("one.txt"))),
        QUrl::fromLocalFile(makeFolder(QStringLiteral("two"))),
        QUrl::fromLocalFile(m_files.filePath(QStringLiteral("x/../three.txt")))};
    DockEditorAddCommands::Services services;
    services.readFinderSelectionURLs = [&] {
        return DockEditorAddCommands::FinderSelectionReading {selected, {}};
    };
    m_alerts.clear();
    m_alerts.answerNext(0); // "Show in Content Editor"
    commands(services).addFinderSelectionItems();
    ASSERT_EQ(itemCount(), 4);
    EXPECT_EQ(items()[3].target, m_files.filePath(QStringLiteral("three.txt")));
    // The summary is the only alert, although one selected file is missing: the import does not
    // ask about path-only items as the single file command does.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QStringLiteral("Finder Items Added"));
    EXPECT_EQ(m_alerts.alerts()[0].informativeText, QStringLiteral("Added 3 selected Finder items to Work."));
    ASSERT_EQ(m_contentsEditorSelections.size(), 1);
    // Just the three new items are selected in the contents editor; the item at index 0 was there
    // before and stays out.
    EXPECT_EQ(m_contentsEditorSelections[0], (QSet<QUuid> {items()[1].id, items()[2].id, items()[3].id}));
    // The editor's own copy of the Mini-Dock must follow the store, or the contents editor would
    // open on a list without the new items.
    EXPECT_EQ(m_editable.items.size(), 4);

    services.readFinderSelectionURLs = [&] {
        return DockEditorAddCommands::FinderSelectionReading {{selected[0]}, {}};
    };
    m_alerts.clear();
    m_alerts.answerNext(1); // "Done"
    commands(services).addFinderSelectionItems();
    EXPECT_EQ(m_alerts.alerts()[0].informativeText, QStringLiteral("Added 1 selected Finder item to Work."));
    // Still 1 from the earlier import: "Done" does not open the contents editor again.
    EXPECT_EQ(m_contentsEditorSelections.size(), 1);
}

TEST_F(DockEditorAddCommandsTest, BrowserTabImport)
{
    // Google Chrome keeps no session file that can be read.
    commands().addBrowserTabItems(TabImportBrowser::googleChrome);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QStringLiteral("Could Not Add Tabs"));
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("Lumarel could not prepare the Google Chrome tab importer."));

    // The reader below captures this list by reference, so assigning new tabs changes what later
    // commands read, even though each of them holds its own copy of the services.
    QList<BrowserTabImportItem> tabs;
    DockEditorAddCommands::Services services;
    services.readBrowserTabs = [&](TabImportBrowser) {
        return DockEditorAddCommands::BrowserTabReading {tabs, {}};
    };

    m_alerts.clear();
    commands(services).addBrowserTabItems(TabImportBrowser::googleChrome);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("No Tabs Found")});
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("The front Google Chrome window does not contain any tabs Lumarel can add."));

    // There are tabs, but none with an address that can be added. That is a different alert from
    // the one for an empty window.
    tabs = {{QStringLiteral("Settings"), QStringLiteral("chrome://settings")},
        {QString(), QStringLiteral("about:blank")}};
    m_alerts.clear();
    commands(services).addBrowserTabItems(TabImportBrowser::googleChrome);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("No Supported Tabs")});
    EXPECT_EQ(itemCount(), 1);

    // Five tabs, four of them addable: titles and addresses are trimmed, the untitled ones are
    // named from their address, the upper-case HTTP scheme is accepted and about:blank is skipped.
    // The second a.org tab stays, so duplicates are not merged.
    tabs = {{QStringLiteral(" A "), QStringLiteral(" https://a.org/ ")},
        {QString(), QStringLiteral("https://b.org/x/y/z")},
        {QStringLiteral("Internal"), QStringLiteral("about:blank")},
        {QStringLiteral("A"), QStringLiteral("https://a.org/")}, {QString(), QStringLiteral("HTTP://c.org")}};
    m_alerts.clear();
    // The reading carries no browser name, so the message below uses the one of the browser asked
    // for.
    commands(services).addBrowserTabItems(TabImportBrowser::safari);
    ASSERT_EQ(itemCount(), 5);
    EXPECT_EQ(items()[1].title, QStringLiteral("A"));
    EXPECT_EQ(items()[2].title, QStringLiteral("b.org/…/z"));
    EXPECT_EQ(items()[3].target, QStringLiteral("https://a.org/"));
    EXPECT_EQ(items()[4].title, QStringLiteral("c.org"));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QStringLiteral("Tabs Added"));
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("Added 4 tabs from Safari to Work. 1 unsupported tab was skipped."));
    // Each new link's icon is fetched from the item stored.
    EXPECT_EQ(m_faviconTargets.size(), 4);
}

// Tabs read from the default browser's session: an untitled tab is named by its host, and the message
// names the browser that was read.
TEST_F(DockEditorAddCommandsTest, BrowserTabsReadFromTheDefaultBrowser)
{
    // The session is built by hand and passed to the program's own conversion, so the naming of
    // tabs is tested without any browser's files. The name stored with it is what the messages
    // must use.
    const BrowserSessions::Reading session {BrowserSessions::Status::read,
        {{{QString(), QStringLiteral("https://untitled.org/a/b/page.html")},
            {QString(), QStringLiteral("https://home.example.org/")},
            {QStringLiteral("Docs"), QStringLiteral("https://docs.org/")},
            // Titled with its own address: only an empty title is replaced.
            {QStringLiteral(" https://same.org/a/b/c.html "),
                QStringLiteral("https://same.org/a/b/c.html")}}},
        QStringLiteral("Firefox ESR")};
    DockEditorAddCommands::Services services;
    services.readBrowserTabs
        = [&](TabImportBrowser browser) { return BrowserTabImport::readBrowserTabs(browser, session); };
    commands(services).addBrowserTabItems(TabImportBrowser::safari);
    ASSERT_EQ(itemCount(), 5);
    EXPECT_EQ(items()[1].title, QStringLiteral("untitled.org/…/page.html"));
    EXPECT_EQ(items()[2].title, QStringLiteral("home.example.org"));
    EXPECT_EQ(items()[3].title, QStringLiteral("Docs"));
    // The address given as title is trimmed but not shortened to same.org/…/c.html, which shows
    // that a title with text in it is kept.
    EXPECT_EQ(items()[4].title, QStringLiteral("https://same.org/a/b/c.html"));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].informativeText, QStringLiteral("Added 4 tabs from Firefox ESR to Work."));

    // Nothing addable: the alert names the same browser.
    const BrowserSessions::Reading internal {BrowserSessions::Status::read,
        {{{QStringLiteral("Settings"), QStringLiteral("about:preferences")}}}, QStringLiteral("Firefox ESR")};
    services.readBrowserTabs
        = [&](TabImportBrowser browser) { return BrowserTabImport::readBrowserTabs(browser, internal); };
    m_alerts.clear();
    commands(services).addBrowserTabItems(TabImportBrowser::safari);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("No Supported Tabs")});
    EXPECT_EQ(m_alerts.alerts()[0].informativeText,
        QStringLiteral("The front Firefox ESR window only contains internal or unsupported URLs."));
    // Still the five items from before: the one tab of the second session has an about: address
    // and is not added.
    EXPECT_EQ(itemCount(), 5);
}

TEST_F(DockEditorAddCommandsTest, DisplayTitlesAndShortcutLinks)
{
    // A single path component is shown in full, and only with more of them does the ellipsis
    // replace the middle. Text without a host, such as a mailto address or plain words, is
    // returned unchanged.
    const struct
    {
        QString text;
        QString title;
    } titles[] = {
        {QStringLiteral("https://example.org"), QStringLiteral("example.org")},
        {QStringLiteral("https://example.org/docs"), QStringLiteral("example.org/docs")},
        {QStringLiteral("https://example.org/a/b/page.html"), QStringLiteral("example.org/…/page.html")},
        {QStringLiteral("mailto:me@example.org"), QStringLiteral("mailto:me@example.org")},
        {QStringLiteral("not a url"), QStringLiteral("not a url")},
    };
    for (const auto& c : titles)
        EXPECT_EQ(displayTitleForURLString(c.text), c.title) << c.text.toStdString();

    EXPECT_EQ(DockEditorAddCommands::shortcutRunURL(QStringLiteral("Log Day"))->toString(QUrl::FullyEncoded),
        QStringLiteral("shortcuts://run-shortcut?name=Log%20Day"));
    // The name travels as data: reserved characters cannot change what is run.
    for (const QString& name : {QStringLiteral("A&name=B+C#D"), QStringLiteral("Ünïcode / \"quoted\"")}) {
        const std::optional<QUrl> url = DockEditorAddCommands::shortcutRunURL(name);
        ASSERT_TRUE(url);
        // A round trip through the encoded text: unescaped, the first name would be read as a
        // second name parameter followed by a fragment, and the plus sign might turn into a blank.
        // The parser must give back the exact name.
        EXPECT_EQ(parseShortcutRunURL(QUrl(url->toString(QUrl::FullyEncoded))), name);
    }
}

TEST_F(DockEditorAddCommandsTest, ShortcutsImportKeepsOrderAndFolders)
{
    // The list alternates between the folders on purpose: B and D are in Work with C from Home
    // between them. Grouping must bring B and D together without changing the order within a
    // folder.
    const QList<UserShortcut> chosen = {shortcut(QStringLiteral("A"), std::nullopt, -1, 0),
        shortcut(QStringLiteral("B"), QStringLiteral("Work"), 0, 0),
        shortcut(QStringLiteral("C"), QStringLiteral("Home"), 1, 0),
        shortcut(QStringLiteral("D"), QStringLiteral("Work"), 0, 1)};
    QStringList asked;
    DockEditorAddCommands::Services services;
    // The shortcut is taken by value, so the coroutine's frame holds its own copy for as long as
    // the task runs.
    services.fetchShortcutIconPNGBase64 = [&](UserShortcut s) -> QCoro::Task<std::optional<QString>> {
        asked.append(s.name);
        co_return s.name == QLatin1String("B") ? std::optional<QString>(QStringLiteral("aWNvbg=="))
                                               : std::nullopt;
    };
    DockEditorAddCommands& add = commands(services);

    // The flag asks for folders to be kept. The import is a task, so the test has to wait for it
    // to finish before looking at the items.
    QCoro::waitFor(add.importShortcutsAsItems({chosen, true}));
    EXPECT_EQ(asked,
        (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    // One item from before plus three: A on its own, then Work with B and D, then Home with C.
    ASSERT_EQ(itemCount(), 4);
    const DockItem& a = items()[1];
    EXPECT_EQ(a.kind, DockItemKind::url);
    EXPECT_EQ(a.target, QStringLiteral("shortcuts://run-shortcut?name=A"));
    EXPECT_FALSE(a.customIconDataBase64.has_value());
    const DockItem& work = items()[2];
    EXPECT_EQ(work.kind, DockItemKind::folder);
    EXPECT_EQ(work.title, QStringLiteral("Work"));
    // A folder made for shortcuts stands for no directory on disk; its content is only in the
    // child items, which is why it opens as a flyout.
    EXPECT_EQ(work.target, QString());
    EXPECT_EQ(work.folderDisplayMode, DockItemFolderDisplayMode::flyout);
    ASSERT_EQ(work.childItems->size(), 2);
    // B is the one shortcut for which the service returned an icon. For the others no icon is set,
    // as the test of A shows.
    EXPECT_EQ(work.childItems->at(0).customIconDataBase64, QStringLiteral("aWNvbg=="));
    EXPECT_EQ(work.childItems->at(1).title, QStringLiteral("D"));
    EXPECT_EQ(items()[3].title, QStringLiteral("Home"));
    // Stored at once.
    EXPECT_FALSE(m_store->hasPendingSave());

    QCoro::waitFor(add.importShortcutsAsItems({chosen, false}));
    // The same four shortcuts without folders become four separate items after the existing four,
    // at index 4 to 7 in the order of the list.
    ASSERT_EQ(itemCount(), 8);
    EXPECT_EQ(items()[4].title, QStringLiteral("A"));
    EXPECT_EQ(items()[7].title, QStringLiteral("D"));
}

TEST_F(DockEditorAddCommandsTest, TheShortcutsPickerFillsInAndImports)
{
    DockEditorAddCommands::Services services;
    services.listUserShortcuts
        = [] { return QList<UserShortcut> {shortcut(QStringLiteral("Log Day"), std::nullopt, -1, 0)}; };
    services.fetchShortcutIconPNGBase64
        = [](UserShortcut) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    DockEditorAddCommands& add = commands(services);
    add.showAddShortcutsSheet();
    // The guarded pointer turns null once the sheet is deleted, which the last wait below relies
    // on.
    QPointer<AddShortcutsToDockSheet> sheet = add.shortcutsSheet();
    ASSERT_TRUE(sheet);
    // The sheet opens before the shortcuts have been listed. They arrive later through the event
    // loop, so the test must wait before selecting.
    EXPECT_TRUE(sheet->filteredShortcuts().isEmpty());
    // The limit of 60000 milliseconds is only reached on failure, as the wait ends as soon as the
    // condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !add.availableShortcuts().isEmpty(); }, 60000));
    ASSERT_EQ(sheet->filteredShortcuts().size(), 1);
    // Selection goes by id, not by the name shown.
    sheet->setSelected(QStringLiteral("Log Day-id"), true);
    sheet->addSelected();
    // addSelected only starts the import, and the item appears once the icon task has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemCount() == 2; }, 60000));
    EXPECT_EQ(lastItem().target, QStringLiteral("shortcuts://run-shortcut?name=Log%20Day"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 60000));
}

TEST_F(DockEditorAddCommandsTest, AppleScriptResults)
{
    DockEditorAddCommands& add = commands();
    // A blank name becomes "AppleScript", and the source is stored without its surrounding white
    // space. Passing no existing item means that a new one is appended.
    add.saveAppleScriptItem(QStringLiteral("   "), QStringLiteral(" say 1 \n"), false, std::nullopt);
    DockItem expected
        = expectedLike(lastItem(), DockItemKind::appleScript, QStringLiteral("AppleScript"), QString());
    expected.scriptSource = QStringLiteral("say 1");
    expected.appleScriptRunnerMode = AppleScriptRunnerMode::automatic;
    EXPECT_EQ(lastItem(), expected);
    EXPECT_EQ(m_scrollRequests, 1);

    // A name does not help when the source is only white space: the alert appears and the count
    // stays at 2, the item from the start and the script saved above.
    add.saveAppleScriptItem(QStringLiteral("X"), QStringLiteral("  \n "), false, std::nullopt);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Missing AppleScript")});
    EXPECT_EQ(itemCount(), 2);

    // An item read from a script file keeps its edited source in the item from now on.
    DockItem imported = items()[0];
    imported.kind = DockItemKind::appleScript;
    imported.bookmarkDataBase64 = QStringLiteral("Ym9va21hcms=");
    imported.appleScriptRunnerMode = AppleScriptRunnerMode::safeOsascript;
    // The store must hold the script item before it is edited, since saving with an existing item
    // updates that entry by its id.
    m_store->updateItem(storedDock().id, imported);
    add.saveAppleScriptItem(QStringLiteral("Edited"), QStringLiteral("beep"), false, imported);
    const DockItem& edited = items()[0];
    EXPECT_EQ(edited.id, imported.id);
    EXPECT_EQ(edited.title, QStringLiteral("Edited"));
    // With the source now held in the item, the target and bookmark of the script file have to go;
    // otherwise the item would still point at the old file. The runner mode set above is replaced
    // too.
    EXPECT_TRUE(edited.target.isEmpty());
    EXPECT_FALSE(edited.bookmarkDataBase64.has_value());
    EXPECT_EQ(edited.scriptSource, QStringLiteral("beep"));
    EXPECT_EQ(edited.appleScriptRunnerMode, AppleScriptRunnerMode::automatic);
}

TEST_F(DockEditorAddCommandsTest, AppletsConvertTheSavedItemOnlyWhileItExists)
{
    // A build that fails says why and changes nothing.
    DockEditorAddCommands::Services failing;
    failing.createApplet = [](QString, QString) -> QCoro::Task<DockEditorAddCommands::AppletBuild> {
        co_return DockEditorAddCommands::AppletBuild {{}, QStringLiteral("The applet folder is read-only.")};
    };
    // Building an applet is a task as well, so each of these calls is waited for before its result
    // is examined.
    QCoro::waitFor(commands(failing).saveAppleScriptAsApplet(
        QStringLiteral("beep"), QStringLiteral("Beeper"), std::nullopt));
    ASSERT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Create Applet")});
    EXPECT_TRUE(
        m_alerts.alerts()[0].informativeText.contains(QStringLiteral("The applet folder is read-only.")));
    EXPECT_EQ(itemCount(), 1);

    const QString applet = makeFolder(QStringLiteral("Script Applets/Beeper.app"));
    DockEditorAddCommands::Services services;
    // The builder ignores its arguments and returns a folder that already exists, so the resulting
    // item can get a bookmark.
    services.createApplet = [&](QString, QString) -> QCoro::Task<DockEditorAddCommands::AppletBuild> {
        co_return DockEditorAddCommands::AppletBuild {applet, {}};
    };

    // An AppleScript item inside a folder keeps its id, place and custom icon.
    DockItem script = item(QStringLiteral("Beep"), DockItemKind::appleScript, QStringLiteral(" "));
    script.target.clear();
    script.scriptSource = QStringLiteral("beep");
    script.appleScriptRunnerMode = AppleScriptRunnerMode::automatic;
    script.customIconDataBase64 = QStringLiteral("aWNvbg==");
    DockItem holder = item(QStringLiteral("Holder"), DockItemKind::folder, QStringLiteral(" "));
    holder.target.clear();
    // Placing the script inside a folder makes the conversion find it among child items and not
    // just at the top level.
    holder.childItems = QList<DockItem> {script};
    QList<DockItem> all = items();
    all.append(holder);
    m_store->setItems(storedDock().id, all);

    m_alerts.clear();
    QCoro::waitFor(commands(services).saveAppleScriptAsApplet(
        QStringLiteral("beep"), QStringLiteral("Beeper"), script.id));
    // Index 1 is the holder, appended after the first item. The child is still at its place in it,
    // now as an application.
    const DockItem converted = items()[1].childItems->at(0);
    EXPECT_EQ(converted.id, script.id);
    EXPECT_EQ(converted.kind, DockItemKind::application);
    EXPECT_EQ(converted.title, QStringLiteral("Beeper"));
    EXPECT_EQ(converted.target, applet);
    EXPECT_TRUE(converted.bookmarkDataBase64.has_value());
    // The script's own fields must not stay behind on an item that has become an application,
    // while the custom icon below belongs to the user and stays.
    EXPECT_FALSE(converted.scriptSource.has_value());
    EXPECT_FALSE(converted.appleScriptRunnerMode.has_value());
    EXPECT_EQ(converted.customIconDataBase64, QStringLiteral("aWNvbg=="));
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    // The item was deleted while the applet was being built: nothing is written, and the user is told.
    const QUuid gone = QUuid::createUuid();
    // A copy taken before the call, so the comparison afterwards covers all Mini-Docks and not
    // just the edited one.
    const AppSettings before = m_store->settings();
    QCoro::waitFor(
        commands(services).saveAppleScriptAsApplet(QStringLiteral("beep"), QStringLiteral("Beeper"), gone));
    EXPECT_EQ(m_store->settings().docks, before.docks);
    // The alert list was empty up to here, so this is the only message. The applet itself was
    // built, but it must not come back as a new item.
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Applet Not Added")});

    // A new applet item goes to the end.
    const int scrolls = m_scrollRequests;
    // Without an id the applet is a new item, and here a scroll request is expected, as for the
    // other adds.
    QCoro::waitFor(commands(services).saveAppleScriptAsApplet(
        QStringLiteral("beep"), QStringLiteral("AppleScript"), std::nullopt));
    EXPECT_EQ(lastItem(),
        expectedLike(lastItem(), DockItemKind::application, QStringLiteral("AppleScript"), applet));
    EXPECT_EQ(m_scrollRequests, scrolls + 1);
}

TEST_F(DockEditorAddCommandsTest, NewItemSheetsOpenAndAddNothingThemselves)
{
    DockEditorAddCommands& add = commands();
    add.startNewAppleScript();
    add.startNewSearch();
    // Both calls went to the counting hooks that commands() supplied. The commands pass straight
    // on to the hook and leave items and alerts alone.
    EXPECT_EQ(m_sheetsStarted, 2);
    EXPECT_TRUE(alertTitles().isEmpty());
    EXPECT_EQ(itemCount(), 1);

    int started = 0;
    DockEditorAddCommands::Services services;
    services.startNewShellScript = [&] { ++started; };
    // A hook given by the test is used in place of the counter. This call also replaces the object
    // behind the earlier reference, which is not used after it.
    commands(services).startNewShellScript();
    EXPECT_EQ(started, 1);
}

} // namespace
