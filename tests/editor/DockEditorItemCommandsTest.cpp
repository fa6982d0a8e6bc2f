/*
 * Runs the item commands of the Mini-Dock editor and then reads the store, the alerts and the
 * recorded calls to see what they did. A test first puts its items into the edited Mini-Dock with
 * stored(), then gets a command object from commands() with the hooks it wants to watch. Answers
 * for panels and prompts are either queued before the command runs or held open and given later,
 * which lets a test delete the item, its Mini-Dock or the commands in between. Results are looked
 * up again by id, since the items a test holds are copies.
 */
#include "EditorFixture.h"

#include "editor/DockEditorItemCommands.h"
#include "editor/DockEditorRowMenu.h"
#include "platform/AddPanelFolderMemory.h"

#include "support/PendingAnswers.h"
#include "support/TempHome.h"

#include <QCoro/QCoroFuture>
#include <QImage>
#include <QMenu>
#include <QPromise>
#include <QTest>

using namespace lumarel;

namespace {

using Action = DockEditorRowMenu::Action;

// Turns a menu into a list of titles with a dash for each divider, so that one string comparison
// covers the entries, their order and the places of the dividers.
QStringList titlesOf(const DockItem& item)
{
    QStringList titles;
    for (const DockEditorRowMenu::Entry& entry : DockEditorRowMenu::entriesFor(item))
        titles.append(entry.action == Action::divider ? QStringLiteral("—") : entry.title);
    return titles;
}

class DockEditorItemCommandsTest : public EditorFixture
{
protected:
    // The item sheets a test does not give note which item they were opened for.
    DockEditorItemCommands& commands(DockEditorItemCommands::Services services = {})
    {
        // Only empty hooks are filled, so a hook given by the test stays in place. The loop goes
        // over pointers because it has to change the members of services themselves, before they
        // are moved into the commands below.
        for (auto* hook : {&services.editAppleScriptItem, &services.editShellScriptItem,
                 &services.editGrepSearchItem, &services.editMediaItem})
            if (!*hook)
                *hook = [this](const DockItem& it) { m_sheetsOpened.append(it.id); };
        // Assigning destroys the command object of an earlier call, so a reference returned before
        // is no longer valid after the next commands(). Tests that need the same object again use
        // *m_commands.
        m_commands = std::make_unique<DockEditorItemCommands>(context(), std::move(services));
        return *m_commands;
    }
    // Ids in the order in which the sheets were asked for. It belongs to the fixture and not to
    // the commands, so it keeps growing when commands() replaces the object.
    QList<QUuid> m_sheetsOpened;
    // Puts the item at the top level of the edited Mini-Dock (after "First").
    DockItem stored(DockItem made)
    {
        m_store->appendItem(m_editable.id, made);
        m_store->flush();
        // m_editable is a copy and does not follow the store by itself. Without reading it again,
        // constLast() below would give the item that was last before the append.
        for (const LumarelConfig& dock : m_store->settings().docks)
            if (dock.id == m_editable.id)
                m_editable = dock;
        // Gives back the item as the settings hold it, not the argument, so later comparisons of
        // whole items start from what was really stored.
        return m_editable.items.constLast();
    }
    // Looks at the top level only, not into childItems. Null means that no item has the id, which
    // is how a test sees that an item was removed; elsewhere the result is dereferenced at once,
    // so the item has to be there.
    const DockItem* find(const QUuid& id) const
    {
        for (const DockItem& it : items())
            if (it.id == id)
                return &it;
        return nullptr;
    }

    // Owned here so that a test can reset it while a dialog is open, which plays the editor being
    // closed.
    std::unique_ptr<DockEditorItemCommands> m_commands;
};

TEST_F(DockEditorItemCommandsTest, MenuEntriesFollowTheKind)
{
    // The common end of the menu for items without a custom icon. The URL item below has one, so
    // its row spells out the end with "Restore Default Icon" in it.
    const QString tail
        = QStringLiteral("—|Choose Custom Icon…|—|Add Separator Above|Add Separator Below|—|Remove");
    // Left out of the expected menus of the search and the separator, the two kinds here that
    // offer no copy into a folder.
    const QString toFolder = QStringLiteral("Add Copy to Existing Folder…|Create Folder with This Item…|");
    DockItem script = item(QStringLiteral("S"), DockItemKind::appleScript);
    DockItem web = item(QStringLiteral("W"), DockItemKind::url);
    web.customIconDataBase64 = QStringLiteral("aWNvbg==");
    DockItem shell = item(QStringLiteral("Sh"), DockItemKind::shellScript);
    DockItem search = item(QStringLiteral("F"), DockItemKind::grepSearch);
    DockItem app
        = item(QStringLiteral("A"), DockItemKind::application, makeFolder(QStringLiteral("Tool.app")));
    DockItem autoFolder = item(QStringLiteral("D"), DockItemKind::folder, QStringLiteral(" "));
    // With no path at all, this folder is still expected to offer the folder modes and "Reveal in
    // Finder".
    autoFolder.target.clear();
    autoFolder.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    // The kind is file but the target is a real directory, and the expected menu has the folder
    // modes all the same. A change that offers them by kind alone would fail here.
    DockItem projectFolder
        = item(QStringLiteral("P"), DockItemKind::file, makeFolder(QStringLiteral("Project")));
    projectFolder.openWith = DockItemOpenWith::bbedit;
    DockItem emptyClip = item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral(" "));
    emptyClip.target.clear();
    DockItem clip = item(QStringLiteral("M"), DockItemKind::media, QStringLiteral("/tmp/m.mp3"));
    clip.mediaStartTime = 2.0;
    DockItem separator = item(QString(), DockItemKind::separator);

    // Each row pairs an item with its whole menu joined by "|". The folder rows show that the
    // modes on offer leave out the current one: the automation menu folder can become a Lumarel or
    // BBEdit project folder, while the BBEdit project can become an Auto Folder or a Finder
    // folder.
    const struct
    {
        DockItem item;
        QString titles;
    } cases[] = {
        {script, QStringLiteral("Run|Edit AppleScript…|Reload Script from File…|Rename|") + toFolder + tail},
        {web,
            QStringLiteral("Open URL|Edit URL…|") + toFolder
                + QStringLiteral(
                    "Refresh Icon|—|Choose Custom Icon…|Restore Default Icon|—|Add Separator Above|"
                    "Add Separator Below|—|Remove")},
        {shell, QStringLiteral("Open|Run|Edit Shell Script…|Rename|") + toFolder + tail},
        {search, QStringLiteral("Open|Run Search|Edit Lumarel Search…|Rename|") + tail},
        {app,
            QStringLiteral("Open|Rename|") + toFolder + QStringLiteral("Reveal in Finder|Refresh Bookmark|")
                + tail},
        {autoFolder,
            QStringLiteral("Open|Rename|") + toFolder
                + QStringLiteral(
                    "Use as Lumarel Folder|Use as BBEdit Project Folder|Reveal in Finder|Refresh Bookmark|")
                + tail},
        {projectFolder,
            QStringLiteral("Open|Rename|") + toFolder
                + QStringLiteral(
                    "Use as Lumarel Auto Folder|Use as Finder Folder|Reveal in Finder|Refresh Bookmark|")
                + tail},
        {emptyClip,
            QStringLiteral(
                "Insert Clipping at Cursor Position|Edit Clipping…|Copy Clipping to Clipboard|Rename|")
                + toFolder + tail},
        {clip,
            QStringLiteral("Open|Rename|") + toFolder + QStringLiteral("Edit Media…|Export Media Clip…|")
                + tail},
        {separator, QStringLiteral("Open|Rename|") + tail},
    };
    // The item's title is added to a failure because it is what tells the rows apart; the
    // separator has an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(titlesOf(c.item).join(QLatin1Char('|')), c.titles) << c.item.title.toStdString();

    const QList<DockEditorRowMenu::Entry> clipEntries = DockEditorRowMenu::entriesFor(emptyClip);
    // Counting from zero, entry 2 is "Copy Clipping to Clipboard". It stays in the menu but is
    // disabled, since the clipping has no text to copy.
    EXPECT_FALSE(clipEntries[2].enabled);
    // The last entry is "Remove", as the expected titles above show.
    EXPECT_TRUE(DockEditorRowMenu::entriesFor(separator).constLast().destructive);

    // The widget menu names every entry for screen readers.
    QMenu* menu = DockEditorRowMenu::makeMenu(web, commands(), nullptr);
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Item Actions"));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Open URL"));
    // The menu was made with a null parent, so no parent widget will delete it and the test has
    // to.
    delete menu;
}

TEST_F(DockEditorItemCommandsTest, FolderModesNeverHoldTogether)
{
    DockItem folder
        = stored(item(QStringLiteral("F"), DockItemKind::folder, makeFolder(QStringLiteral("F"))));
    // The folder starts with an application of its own. Turning on the auto mode has to clear both
    // this value and the path, or the folder would hold two ways of opening at once.
    folder.openWith = DockItemOpenWith::other;
    folder.openWithApplicationPath = QStringLiteral("/opt/x.desktop");
    m_store->updateItem(storedDock().id, folder);
    DockEditorItemCommands& run = commands();

    // Every toggle gets the item as stored at that moment, so the calls build on each other: auto
    // mode on, then project mode on with auto mode off, then project mode off.
    run.toggleAutoFolderMode(*find(folder.id));
    EXPECT_EQ(find(folder.id)->folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
    EXPECT_FALSE(find(folder.id)->openWith.has_value());
    EXPECT_FALSE(find(folder.id)->openWithApplicationPath.has_value());

    run.toggleBBEditProjectFolderMode(*find(folder.id));
    EXPECT_EQ(find(folder.id)->openWith, DockItemOpenWith::bbedit);
    EXPECT_EQ(find(folder.id)->folderDisplayMode, DockItemFolderDisplayMode::flyout);

    // The same toggle again turns project mode off, which leaves openWith empty and does not bring
    // back the application from the start.
    run.toggleBBEditProjectFolderMode(*find(folder.id));
    EXPECT_FALSE(find(folder.id)->openWith.has_value());

    // A package is no folder target: nothing changes.
    const DockItem app
        = stored(item(QStringLiteral("A"), DockItemKind::application, makeFolder(QStringLiteral("A.app"))));
    run.toggleAutoFolderMode(app);
    EXPECT_EQ(*find(app.id), app);
}

TEST_F(DockEditorItemCommandsTest, OpenRevealSeparatorsAndRemove)
{
    const DockItem web
        = stored(item(QStringLiteral("W"), DockItemKind::url, QStringLiteral("https://example.org/")));
    // The space in the host makes this address invalid for QUrl.
    const DockItem bad
        = stored(item(QStringLiteral("B"), DockItemKind::url, QStringLiteral("http://exa mple")));
    DockItem newer = stored(item(QStringLiteral("N"), DockItemKind::unsupported, QStringLiteral("x")));
    const DockItem script = stored(item(QStringLiteral("S"), DockItemKind::shellScript, QStringLiteral("x")));
    QList<QUuid> launched;
    DockEditorItemCommands::Services services;
    services.openItem = [&](const DockItem& it) { launched.append(it.id); };
    DockEditorItemCommands& run = commands(services);

    // The five items take three routes. The good address and the first item, a file, go to the
    // workspace; the script goes to the openItem hook; the bad address and the unsupported item
    // only raise an alert. The lists below also check the order of the calls.
    run.openEditorItem(web);
    run.openEditorItem(bad);
    run.openEditorItem(newer);
    run.openEditorItem(script);
    run.openEditorItem(items()[0]);
    EXPECT_EQ(m_workspace.opened(),
        (QList<QUrl> {QUrl(QStringLiteral("https://example.org/")),
            QUrl::fromLocalFile(QStringLiteral("/tmp/first.txt"))}));
    EXPECT_EQ(
        alertTitles(), (QStringList {QStringLiteral("Invalid URL"), QStringLiteral("Unsupported Item")}));
    EXPECT_EQ(launched, QList<QUuid> {script.id});
    run.revealItemInFinder(items()[0]);
    EXPECT_EQ(m_workspace.revealed().size(), 1);

    // Taken before the changes: the first item and the four stored above make 5. Two separators
    // come in and one item goes, so the last check expects 6; a separator inserted next to the
    // removed item would make it 7.
    const int count = static_cast<int>(items().size());
    // True puts the separator below the item and false above it. The script is the last item, so
    // its separator becomes the new last one, while the one for the address takes index 1 and
    // pushes the address to 2.
    run.insertSeparatorNextToItem(script, true);
    EXPECT_EQ(items().constLast().kind, DockItemKind::separator);
    run.insertSeparatorNextToItem(web, false);
    EXPECT_EQ(items()[1].kind, DockItemKind::separator);
    EXPECT_EQ(items()[2].id, web.id);
    run.removeEditorItem(web);
    EXPECT_EQ(find(web.id), nullptr);
    // Gone from the Mini-Dock: no separator is inserted.
    run.insertSeparatorNextToItem(web, true);
    EXPECT_EQ(static_cast<int>(items().size()), count + 1);
}

TEST_F(DockEditorItemCommandsTest, EditURLStoresTheItemAndFetchesTheNewAddressIcon)
{
    DockItem web = item(QStringLiteral("Old"), DockItemKind::url, QStringLiteral("https://old.org/"));
    // An icon of the old address, there so that the checks can see it dropped once the address
    // changes.
    web.faviconDataBase64 = QStringLiteral("b2xk");
    web = stored(web);
    // Forgets fetches noted while the item was added, so that the last target seen in the loop can
    // only come from an edit.
    m_faviconTargets.clear();

    struct Case
    {
        QString name;
        QString link;
        QString title; // empty: unchanged
        QString alert;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("  https://new.org/a/b/c  "), QStringLiteral("new.org/…/c"), {}},
        {QStringLiteral(" Mine "), QStringLiteral("https://new.org/"), QStringLiteral("Mine"), {}},
        {QStringLiteral("X"), QStringLiteral(" "), {}, {}},
        {QStringLiteral("X"), QStringLiteral("http://bad host"), {}, QStringLiteral("Invalid URL")},
    };
    for (const Case& c : cases) {
        m_alerts.clear();
        const DockItem before = *find(web.id);
        DockEditorItemCommands::Services services;
        // Answers within the call, so the edit is over when editURLItem returns and the checks can
        // follow directly.
        services.promptEditURL = [&](const DockItem& shown, QWidget*, auto answered) {
            EXPECT_EQ(shown.target, before.target);
            answered(DockEditorItemCommands::NamedLink {c.name, c.link});
        };
        // New commands for each case, because the hook refers to this pass's c and before, which
        // end with the pass.
        commands(services).editURLItem(before);
        EXPECT_EQ(alertTitles(), c.alert.isEmpty() ? QStringList() : QStringList {c.alert});
        if (c.title.isEmpty()) {
            EXPECT_EQ(*find(web.id), before);
            continue;
        }
        EXPECT_EQ(find(web.id)->title, c.title);
        EXPECT_EQ(find(web.id)->target, c.link.trimmed());
        EXPECT_FALSE(find(web.id)->faviconDataBase64.has_value());
        EXPECT_EQ(m_faviconTargets.constLast(), c.link.trimmed());
        // The editor's own copy has to match the store after an edit, or a later command would
        // work on old items.
        EXPECT_EQ(m_editable.items, items());
    }

    // Gone meanwhile.
    const DockItem gone = item(QStringLiteral("G"), DockItemKind::url);
    DockEditorItemCommands::Services services;
    services.promptEditURL = [](const DockItem&, QWidget*, auto answered) {
        answered(DockEditorItemCommands::NamedLink {{}, QStringLiteral("https://x.org")});
    };
    m_alerts.clear();
    commands(services).editURLItem(gone);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Edit Failed")});
}

// The edit-URL and clipping dialogs do not hold the program: what was typed is stored once they are
// answered; an item deleted meanwhile is left alone with "Edit Failed", and commands gone meanwhile
// store nothing.
TEST_F(DockEditorItemCommandsTest, DialogsStoreOnlyOnceAnsweredAndLeaveAGoneItemAlone)
{
    using NamedLink = DockEditorItemCommands::NamedLink;
    // These keep the callbacks of the prompts. After keepOpen() a prompt stays open until
    // answerOpen() is called, and the test makes its changes between the two.
    PendingAnswers<std::optional<NamedLink>> links;
    PendingAnswers<std::optional<QString>> texts;
    links.keepOpen();
    texts.keepOpen();
    DockEditorItemCommands::Services services;
    services.promptEditURL
        = [&](const DockItem&, QWidget*, auto answered) { links.take(std::move(answered)); };
    services.promptClippingText
        = [&](const DockItem&, QWidget*, auto answered) { texts.take(std::move(answered)); };
    const DockItem web
        = stored(item(QStringLiteral("W"), DockItemKind::url, QStringLiteral("https://w.org/")));
    const DockItem clip = stored(item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral("old")));
    // Opens both prompts for the items as they are stored now and checks that one of each is
    // waiting. An ASSERT in here leaves only the lambda, not the test.
    const auto ask = [&](DockEditorItemCommands& run) {
        run.editURLItem(*find(web.id));
        run.editClippingItem(*find(clip.id));
        ASSERT_EQ(links.openCount(), 1);
        ASSERT_EQ(texts.openCount(), 1);
    };

    ask(commands(services));
    // The prompts are open but not answered, so the stored items must still be as they were.
    EXPECT_EQ(find(web.id)->target, QStringLiteral("https://w.org/"));
    EXPECT_EQ(find(clip.id)->target, QStringLiteral("old"));
    links.answerOpen(NamedLink {QStringLiteral("Mine"), QStringLiteral("https://new.org/")});
    texts.answerOpen(QStringLiteral("new"));
    EXPECT_EQ(find(web.id)->title, QStringLiteral("Mine"));
    EXPECT_EQ(find(web.id)->target, QStringLiteral("https://new.org/"));
    EXPECT_EQ(find(clip.id)->target, QStringLiteral("new"));

    // Both items are deleted while their dialogs are open.
    ask(*m_commands);
    const QList<DockItem> before = items();
    // Keeps only the first item, so both items with open prompts are gone. The editor's copy is
    // read again on the next line and no longer lists them either.
    m_store->setItems(storedDock().id, {before.constFirst()});
    m_editable = storedDock();
    m_alerts.clear();
    links.answerOpen(NamedLink {QStringLiteral("Late"), QStringLiteral("https://late.org/")});
    texts.answerOpen(QStringLiteral("late"));
    // One alert for each of the two answers. The item list is compared as a whole below, so an
    // answer that put its item back would show.
    EXPECT_EQ(alertTitles(), (QStringList {QStringLiteral("Edit Failed"), QStringLiteral("Edit Failed")}));
    EXPECT_EQ(items(), QList<DockItem> {before.constFirst()});

    // The commands (their editor) go while the dialogs are open.
    m_store->setItems(storedDock().id, before);
    m_editable = storedDock();
    ask(*m_commands);
    // The callbacks held by links and texts outlive the object that made them, so they have to
    // notice that it is gone before they use it. No alert is expected, since the editor that would
    // show it is closed.
    m_commands.reset();
    m_alerts.clear();
    links.answerOpen(NamedLink {QStringLiteral("Later"), QStringLiteral("https://later.org/")});
    texts.answerOpen(QStringLiteral("later"));
    EXPECT_TRUE(alertTitles().isEmpty());
    EXPECT_EQ(items(), before);
}

// A script deletes the Mini-Dock itself while a dialog about one of its items is open: the editor keeps
// its last copy, in which the item is still found, but the answer must not vanish silently.
TEST_F(DockEditorItemCommandsTest, AnAnswerForAMiniDockDeletedMeanwhileSaysSoAndChangesNothing)
{
    using NamedLink = DockEditorItemCommands::NamedLink;
    PendingAnswers<std::optional<NamedLink>> links;
    PendingAnswers<std::optional<QString>> texts;
    links.keepOpen();
    texts.keepOpen();
    DockEditorItemCommands::Services services;
    services.promptEditURL
        = [&](const DockItem&, QWidget*, auto answered) { links.take(std::move(answered)); };
    services.promptClippingText
        = [&](const DockItem&, QWidget*, auto answered) { texts.take(std::move(answered)); };
    const DockItem web
        = stored(item(QStringLiteral("W"), DockItemKind::url, QStringLiteral("https://w.org/")));
    const DockItem clip = stored(item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral("old")));
    DockEditorItemCommands& run = commands(services);
    run.editURLItem(web);
    run.editClippingItem(clip);

    // This second Mini-Dock is the one that must be left at the end. The next line reads the
    // edited Mini-Dock again, so that the deletion hits the one with the two items and not the new
    // one.
    const LumarelConfig other = editNewDock(QStringLiteral("Other"));
    m_editable = storedDock();
    m_store->deleteMiniDock(m_editable.id);
    m_alerts.clear();
    links.answerOpen(NamedLink {QStringLiteral("Late"), QStringLiteral("https://late.org/")});
    texts.answerOpen(QStringLiteral("late"));
    // No prompt is involved here: the icon is set directly on an item whose Mini-Dock is gone,
    // which gives the third alert.
    run.setItemCustomIcon(QStringLiteral("aWNvbg=="), clip.id);

    struct Expected
    {
        const char* title;
        const char* message;
    };
    // In the order of the calls above: the URL answer, the clipping answer, the icon. Each names
    // its own kind of item, so swapped messages would fail.
    const Expected expected[] = {{"Edit Failed", "The URL item no longer exists in this Mini-Dock."},
        {"Edit Failed", "The Clipping no longer exists in this Mini-Dock."},
        {"Icon Update Failed", "The dock item no longer exists."}};
    // Has to stop the test on a wrong count, since the loop reads the alerts by index.
    ASSERT_EQ(m_alerts.alerts().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m_alerts.alerts().at(i).messageText, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(m_alerts.alerts().at(i).informativeText, QString::fromUtf8(expected[i].message));
        EXPECT_EQ(m_alerts.alerts().at(i).buttons, QStringList {QStringLiteral("OK")});
    }
    ASSERT_EQ(m_store->settings().docks.size(), 1) << "nothing brings the Mini-Dock back";
    EXPECT_EQ(m_store->settings().docks.constFirst().id, other.id);
}

TEST_F(DockEditorItemCommandsTest, AFaviconArrivingAfterAnEditOnlySetsTheIcon)
{
    // QPromise can be moved but not copied, so it is shared: the running fetch holds it and the
    // test finishes it later through this list.
    QList<std::shared_ptr<QPromise<std::optional<QString>>>> pending;
    // Each fetch adds its promise and then waits, which leaves it to the test when and in what
    // order fetches end. The capture is used only before the wait, because a coroutine does not
    // keep the captures of its lambda alive.
    m_store->setFaviconFetch([&](const QString&) -> QCoro::Task<std::optional<QString>> {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        pending.append(promise);
        co_return co_await promise->future();
    });
    const DockItem web
        = stored(item(QStringLiteral("W"), DockItemKind::url, QStringLiteral("https://w.org/")));
    commands().refreshItemIcon(web);
    ASSERT_EQ(pending.size(), 2); // the add's fetch, then the refresh

    // Renamed and given an icon while the fetch runs.
    DockItem renamed = *find(web.id);
    // If the arriving icon were written together with the item as it was when the fetch began, the
    // title would fall back to "W" and the custom icon would be lost.
    renamed.title = QStringLiteral("Renamed");
    renamed.customIconDataBase64 = QStringLiteral("Y3VzdG9t");
    m_store->updateItem(storedDock().id, renamed);

    // The result alone does not end the future; finish() is what lets the waiting fetch go on.
    pending[1]->addResult(std::optional<QString>(QStringLiteral("ZmF2")));
    pending[1]->finish();
    // The fetch resumes through the event loop, so the test has to run it. The 60000 ms are only
    // an upper limit: the wait ends as soon as the icon is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(web.id)->faviconDataBase64.has_value(); }, 60000));
    EXPECT_EQ(find(web.id)->title, QStringLiteral("Renamed"));
    EXPECT_EQ(find(web.id)->customIconDataBase64, QStringLiteral("Y3VzdG9t"));
    // The first fetch is still waiting. It is ended without an icon so that none is left open when
    // the test is over.
    pending[0]->addResult(std::nullopt);
    pending[0]->finish();
}

TEST_F(DockEditorItemCommandsTest, ClippingsAndIcons)
{
    const DockItem clip = stored(item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral("old")));
    QStringList copied;
    DockEditorItemCommands::Services services;
    // The spaces and the line break must come through as typed. Clipping text is not trimmed,
    // unlike the name and link of a URL item.
    services.promptClippingText
        = [](const DockItem&, QWidget*, auto answered) { answered(QStringLiteral(" new \n")); };
    services.copyToClipboard = [&](const QString& text) { copied.append(text); };
    DockEditorItemCommands& run = commands(services);

    run.editClippingItem(clip);
    EXPECT_EQ(find(clip.id)->target, QStringLiteral(" new \n"));
    run.copyClippingToClipboard(*find(clip.id));
    // Same id as the stored clipping but without text. Copying it must not reach the clipboard, so
    // the list still has the one entry from the call before.
    DockItem empty = clip;
    empty.target.clear();
    run.copyClippingToClipboard(empty);
    EXPECT_EQ(copied, QStringList {QStringLiteral(" new \n")});

    // A custom icon from an image file, then the default icon again; nothing else changes.
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString picture = m_files.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(image.save(picture));
    // Named like a picture but holding text, so a check of the file name alone would let it
    // through.
    const QString notPicture = makeFile(QStringLiteral("not.png"), "text");
    TempHome home; // the icon library lives in the data folder
    // Queued answers are used up in order: the first chooseCustomIcon gets the text file and
    // raises the alert, the second gets the real picture.
    m_dialogs.opens.queued = {{notPicture}, {picture}};
    run.chooseCustomIcon(clip);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Use Icon")});
    EXPECT_FALSE(find(clip.id)->customIconDataBase64.has_value());
    run.chooseCustomIcon(clip);
    ASSERT_TRUE(find(clip.id)->customIconDataBase64.has_value());
    EXPECT_EQ(m_dialogs.openPanels[0].title, QStringLiteral("Choose Custom Icon"));

    const DockItem withIcon = *find(clip.id);
    run.setItemCustomIcon(std::nullopt, clip.id);
    // Built from the item with its icon, less that one field. Comparing whole items shows that
    // going back to the default icon touches nothing else.
    DockItem expected = withIcon;
    expected.customIconDataBase64.reset();
    EXPECT_EQ(*find(clip.id), expected);

    m_alerts.clear();
    // A new random id belongs to no item, so even removing an icon has to report the failure.
    run.setItemCustomIcon(std::nullopt, QUuid::createUuid());
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Icon Update Failed")});
}

TEST_F(DockEditorItemCommandsTest, ChosenIconFilesOverThePixelCapAreRefusedBeforeDecoding)
{
    const DockItem clip = stored(item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral("text")));
    DockEditorItemCommands& run = commands();
    TempHome home;

    // One bit a pixel keeps the file and the test small; the pixel count is still over the cap.
    QImage wide(4097, 4096, QImage::Format_Mono);
    wide.fill(1);
    const QString widePath = m_files.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(widePath));
    // The three files are turned down for different reasons. The GIF's frame has 651,776 pixels
    // but its screen 26,530,593, so a check of the frame size alone would miss what a reader has
    // to allocate. The folder only carries the name of a picture.
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"png over the pixel cap", widePath},
        // 26 bytes declaring a 1273×512 frame on a 1273×20841 screen, which a plain reader fills.
        {"gif whose screen is over the cap",
            makeFile(QStringLiteral("screen.gif"),
                QByteArray::fromHex("474946383961f90469516b41002c00000000017e00024401003b"))},
        {"folder", makeFolder(QStringLiteral("picture.png"))},
    };
    // Each case queues just its own path and starts without alerts, so the one alert found belongs
    // to it. None of them may leave an icon on the clipping.
    for (const auto& c : cases) {
        m_alerts.clear();
        m_dialogs.opens.queued = {{c.path}};
        run.chooseCustomIcon(clip);
        EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Use Icon")}) << c.name;
        EXPECT_FALSE(find(clip.id)->customIconDataBase64.has_value()) << c.name;
    }
}

TEST_F(DockEditorItemCommandsTest, RefreshBookmarkKeepsTheTitleAndRelinksThroughAPanel)
{
    const QString file = makeFile(QStringLiteral("Docs/report.txt"));
    DockItem doc = item(QStringLiteral("My Report"), DockItemKind::file, file);
    doc = stored(doc);
    DockEditorItemCommands& run = commands();

    // The file is where the item says, so the bookmark is made without asking and no panel opens.
    // The item keeps its own title and does not take the file's name.
    run.refreshItemBookmark(doc);
    EXPECT_TRUE(find(doc.id)->bookmarkDataBase64.has_value());
    EXPECT_EQ(find(doc.id)->title, QStringLiteral("My Report"));
    EXPECT_TRUE(m_dialogs.openPanels.isEmpty());

    // The file moved: the user picks it again.
    const QString moved = makeFile(QStringLiteral("Moved/report.txt"));
    // The file in the new place was made separately and the old one is deleted, so the stored path
    // leads nowhere and the command has to ask.
    QFile::remove(file);
    m_dialogs.opens.queued.append({moved});
    // Passes the item as stored now, with the bookmark made by the first refresh; doc itself is
    // the copy from before it.
    run.refreshItemBookmark(*find(doc.id));
    ASSERT_EQ(m_dialogs.openPanels.size(), 1);
    EXPECT_EQ(m_dialogs.openPanels[0].message,
        QStringLiteral("Select the same item again to refresh its bookmark."));
    EXPECT_TRUE(m_dialogs.openPanels[0].canChooseFiles);
    EXPECT_EQ(find(doc.id)->target, moved);
    EXPECT_EQ(find(doc.id)->title, QStringLiteral("My Report"));
    // The folder of the picked file is remembered in the user defaults, not the file itself.
    EXPECT_EQ(AddPanelFolderMemory(m_defaults).lastFileFolderURL(), QFileInfo(moved).absolutePath());

    // Video media offers movies only; a cancelled panel changes nothing.
    DockItem video
        = item(QStringLiteral("V"), DockItemKind::media, m_files.filePath(QStringLiteral("gone.mp4")));
    video.mediaContentKind = MediaContentKind::video;
    video = stored(video);
    run.refreshItemBookmark(video);
    EXPECT_TRUE(
        m_dialogs.openPanels.constLast().nameFilters.constFirst().startsWith(QStringLiteral("Movies")));
    EXPECT_EQ(*find(video.id), video);
}

// What happens while an item's panel is open, which no longer holds the program.
enum class Meanwhile
{
    nothing,
    itemRemoved,
    miniDockDeleted,
    editorClosed,
};

// An open panel changes nothing until it is answered; then it acts on the item as it is stored then,
// unless the item, its Mini-Dock or the editor is gone by then: the answer is left alone, without
// writing anything. A custom icon chosen for an item removed meanwhile, or one of a Mini-Dock deleted
// meanwhile, says so: the item is looked up only when its icon is set.
TEST_F(DockEditorItemCommandsTest, PanelsActOnlyOnceAnsweredAndOnlyOnAnItemStillThere)
{
    TempHome home; // the icon library lives in the data folder
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString picture = m_files.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(image.save(picture));
    const QString moved = makeFile(QStringLiteral("Moved/report.txt"));
    const auto web = [this] {
        return item(QStringLiteral("Site"), DockItemKind::url, QStringLiteral("https://example.org/"));
    };
    const auto lostFile = [this] {
        return item(
            QStringLiteral("Report"), DockItemKind::file, m_files.filePath(QStringLiteral("gone.txt")));
    };
    // One row for each command that opens a panel. The loop below runs every row against every
    // value of Meanwhile, so a new command needs only a row here and no test of its own.
    const struct
    {
        const char* name;
        std::function<DockItem()> make;
        // A pointer to the member function, so that the loop can call any of the four commands on
        // the current object.
        void (DockEditorItemCommands::*run)(const DockItem&);
        // The answer of the panel for the numbered attempt, and whether its work is done.
        std::function<QString(int)> answer;
        // True if the command asks with a save panel, which is answered with one path; an open
        // panel is answered with a list of paths.
        bool saves;
        std::function<bool(int, const QUuid&)> done;
        // The alert when the item or its Mini-Dock was removed meanwhile; none: nothing is said.
        QStringList removedAlert = {};
    } cases[] = {
        {"Choose Custom Icon", web, &DockEditorItemCommands::chooseCustomIcon, [&](int) { return picture; },
            false,
            [&](int, const QUuid& id) {
                // Kept in one list so that both iterators below come from the same one. An item
                // that is missing counts as not done, so this also works after the item or its
                // Mini-Dock was removed.
                const QList<DockItem> now = itemsOf(m_editable.id);
                return std::any_of(now.cbegin(), now.cend(),
                    [&](const DockItem& it) { return it.id == id && it.customIconDataBase64.has_value(); });
            },
            {QStringLiteral("Icon Update Failed")}},
        {"Refresh Bookmark", lostFile, &DockEditorItemCommands::refreshItemBookmark,
            [&](int) { return moved; }, false,
            [&](int, const QUuid& id) {
                const QList<DockItem> now = itemsOf(m_editable.id);
                return std::any_of(now.cbegin(), now.cend(),
                    [&](const DockItem& it) { return it.id == id && it.target == moved; });
            }},
        {"Add Copy to Existing Folder", web, &DockEditorItemCommands::addItemCopyToExistingFolder,
            [&](int attempt) { return makeFolder(QStringLiteral("Copies %1").arg(attempt)); }, false,
            [&](int attempt, const QUuid&) {
                // This command leaves the item as it is, so only the written file can show that it
                // ran.
                return QFileInfo::exists(
                    m_files.filePath(QStringLiteral("Copies %1/Site.webloc").arg(attempt)));
            }},
        {"Create Folder with This Item", web, &DockEditorItemCommands::createFolderWithItem,
            [&](int attempt) { return m_files.filePath(QStringLiteral("Made %1").arg(attempt)); }, true,
            [&](int attempt, const QUuid&) {
                return QFileInfo::exists(m_files.filePath(QStringLiteral("Made %1").arg(attempt)));
            }},
    };
    m_dialogs.opens.keepOpen();
    m_dialogs.saves.keepOpen();
    // Counts all runs, four for each command, and keeps folder names from clashing. The third
    // command has attempts 9 to 12, so its first run uses "Copies 9" and cannot find a file left
    // by another run.
    int attempt = 0;
    for (const auto& c : cases)
        for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::itemRemoved,
                 Meanwhile::miniDockDeleted, Meanwhile::editorClosed}) {
            SCOPED_TRACE(std::string(c.name) + " / case " + std::to_string(int(meanwhile)));
            ++attempt;
            // A new Mini-Dock for each run, since the run before may have deleted its own.
            const QUuid dockID = editNewDock(QStringLiteral("Panel")).id;
            const DockItem target = stored(c.make());
            // stored() adds to the edited Mini-Dock, so this makes sure that the item went into
            // the new one. The removals below go by dockID and would miss it otherwise.
            ASSERT_EQ(m_editable.id, dockID);
            // Made anew for each run because the editorClosed case destroys the commands.
            DockEditorItemCommands& run = commands();
            m_alerts.clear();
            (run.*c.run)(target);
            // Exactly one panel in all. It also shows that the answers of earlier runs left no
            // panel open.
            ASSERT_EQ(m_dialogs.opens.openCount() + m_dialogs.saves.openCount(), 1);
            EXPECT_FALSE(c.done(attempt, target.id)) << "nothing happens while the panel is open";

            if (meanwhile == Meanwhile::itemRemoved)
                m_store->removeItem(dockID, target.id);
            if (meanwhile == Meanwhile::miniDockDeleted)
                m_store->deleteMiniDock(dockID);
            // From here on run refers to a destroyed object. The code below goes through the
            // dialogs and the store and does not use it again.
            if (meanwhile == Meanwhile::editorClosed)
                m_commands.reset();
            // Taken after the removal and before the answer, so any difference found later was
            // written by the answer, such as a removed item coming back.
            const QList<DockItem> before = itemsOf(dockID);
            if (c.saves)
                m_dialogs.saves.answerOpen(c.answer(attempt));
            else
                m_dialogs.opens.answerOpen({c.answer(attempt)});

            if (meanwhile == Meanwhile::nothing) {
                EXPECT_TRUE(c.done(attempt, target.id));
            } else {
                EXPECT_FALSE(c.done(attempt, target.id));
                EXPECT_EQ(itemsOf(dockID), before);
            }
            // A closed editor does not count as gone here: no alert is expected then, not even
            // from the icon command, which is the only row with a removedAlert.
            const bool gone = meanwhile == Meanwhile::itemRemoved || meanwhile == Meanwhile::miniDockDeleted;
            EXPECT_EQ(alertTitles(), gone ? c.removedAlert : QStringList());
        }
}

TEST_F(DockEditorItemCommandsTest, WritingItemsIntoFolders)
{
    const QString target = makeFolder(QStringLiteral("Out"));
    DockItem web = item(QStringLiteral("Site"), DockItemKind::url, QStringLiteral("https://example.org/"));
    // Both icons are set so that the folder item made later can be checked for leftovers of the
    // URL item.
    web.faviconDataBase64 = QStringLiteral("ZmF2");
    web.customIconDataBase64 = QStringLiteral("aWNvbg==");
    web = stored(web);
    DockEditorItemCommands& run = commands();

    // The same folder is chosen twice. The second copy must not overwrite the first, so it gets a
    // number: "Site.webloc", then "Site 2.webloc".
    m_dialogs.opens.queued = {{target}, {target}};
    run.addItemCopyToExistingFolder(web);
    run.addItemCopyToExistingFolder(web);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Site.webloc")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Site 2.webloc")));
    // Adding a copy only writes a file; the stored item must be the same in every field.
    EXPECT_EQ(*find(web.id), web);
    EXPECT_EQ(AddPanelFolderMemory(m_defaults).lastFolderURL(), target);
    EXPECT_EQ(m_dialogs.openPanels[0].prompt, QStringLiteral("Add Copy"));

    // A new folder holding the item replaces the item by a folder item with the same id.
    const QString created = target + QStringLiteral("/Site Folder");
    m_dialogs.saves.queued.append(created);
    run.createFolderWithItem(web);
    EXPECT_EQ(m_dialogs.savePanels[0].proposedName, QStringLiteral("Site Folder"));
    EXPECT_TRUE(QFileInfo::exists(created + QStringLiteral("/Site.webloc")));
    const DockItem& folder = *find(web.id);
    // Starts from an empty item and sets only what a folder item should have, so an icon left over
    // from the URL item would make the comparison fail.
    DockItem expected;
    expected.id = web.id;
    expected.title = QStringLiteral("Site Folder");
    expected.kind = DockItemKind::folder;
    expected.target = created;
    // The bookmark's contents cannot be known beforehand, so they are taken from the result. That
    // would hide a missing bookmark, which is why its presence is checked on its own below.
    expected.bookmarkDataBase64 = folder.bookmarkDataBase64;
    expected.folderDisplayMode = DockItemFolderDisplayMode::flyout;
    // An empty list, which is not the same as no list: the new folder item must have its
    // childItems set.
    expected.childItems = QList<DockItem> {};
    EXPECT_TRUE(folder.bookmarkDataBase64.has_value());
    EXPECT_EQ(folder, expected);

    // The name is taken now: nothing changes.
    m_dialogs.saves.queued.append(created);
    // A different item, because web has already been turned into the folder. It must keep its kind
    // and content when the folder cannot be made.
    const DockItem shell = stored(item(QStringLiteral("Sh"), DockItemKind::shellScript, QStringLiteral("x")));
    run.createFolderWithItem(shell);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Create Folder")});
    EXPECT_EQ(*find(shell.id), shell);

    // A folder of Dock Items has no file form: no empty folder is left behind and its children stay.
    DockItem collection = item(QStringLiteral("Tools"), DockItemKind::folder, QStringLiteral(" "));
    // With no path and one child, this folder exists only as an item in the Mini-Dock.
    collection.target.clear();
    collection.childItems = QList<DockItem> {item(QStringLiteral("Child"))};
    collection = stored(collection);
    m_alerts.clear();
    m_dialogs.saves.queued.append(target + QStringLiteral("/Tools Folder"));
    run.createFolderWithItem(collection);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Create Folder")});
    // Looks at the disk as well as the alert: a command that made the folder first and failed
    // afterwards would leave it behind.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Tools Folder")));
    EXPECT_EQ(*find(collection.id), collection);
    m_alerts.clear();
    // The same folder item is also refused as a copy into an existing folder, with the alert of
    // that command.
    m_dialogs.opens.queued.append({target});
    run.addItemCopyToExistingFolder(collection);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Could Not Add Item")});
}

TEST_F(DockEditorItemCommandsTest, ItemSheetsOpenForTheirItems)
{
    const DockItem script = stored(item(QStringLiteral("S"), DockItemKind::appleScript, QStringLiteral("x")));
    const DockItem media
        = stored(item(QStringLiteral("M"), DockItemKind::media, QStringLiteral("/tmp/x.mp3")));
    // With no hooks given, commands() puts in those that note the item's id. Each call here makes
    // a new object, but the ids all end up in the one list of the fixture.
    commands().editAppleScriptItem(script);
    commands().editMediaItem(media);
    // A sheet of another kind is not opened for an item.
    commands().editShellScriptItem(script);
    // The shell script sheet was asked for with an AppleScript item. It adds no id and raises no
    // alert, so the call has no visible effect.
    EXPECT_EQ(m_sheetsOpened, (QList<QUuid> {script.id, media.id}));
    EXPECT_TRUE(alertTitles().isEmpty());

    QList<QUuid> renamed;
    DockEditorItemCommands::Services services;
    services.beginInlineRename = [&](const DockItem& it) { renamed.append(it.id); };
    // Takes the item by value, so the coroutine has a copy of its own to change. It never waits,
    // so the reloaded item can be checked right after the action, without running the event loop.
    services.reloadAppleScriptItem = [](DockItem it) -> QCoro::Task<std::optional<DockItem>> {
        it.scriptSource = QStringLiteral("reloaded");
        co_return it;
    };
    DockEditorItemCommands& run = commands(services);
    // Goes through the menu's dispatch and not the command methods, so this checks that each
    // action reaches its own command: rename only calls the hook, while reload stores the item
    // that the hook gives back.
    DockEditorRowMenu::perform(Action::rename, script, run);
    DockEditorRowMenu::perform(Action::reloadScript, script, run);
    EXPECT_EQ(renamed, QList<QUuid> {script.id});
    EXPECT_EQ(find(script.id)->scriptSource, QStringLiteral("reloaded"));
}

} // namespace
