/*
 * Runs export, import, share and restore through the settings view's transfer actions, with real
 * files in a temporary folder and prepared answers in place of dialogs. A test builds a view,
 * queues the answers its action will ask for, runs the action, and then looks at the files, the
 * store, the recorded alerts and the status shown. Answers have to be queued before the action
 * starts, unless the test holds the panel open. Imports are coroutines and are waited for, while
 * the other actions are checked as soon as they return or their open panel is answered.
 */
#include "settings_ui/SettingsViewFixture.h"

#include "settings_ui/ImportExportRow.h"
#include "settings_ui/SettingsTransferActions.h"
#include "store/DockTransferPackage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace lumarel;

namespace {

class SettingsTransferTest : public SettingsViewFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. A failed ASSERT here makes GoogleTest skip the test
        // body, so no test works with an invalid export folder.
        SettingsViewFixture::SetUp();
        ASSERT_TRUE(m_exports.isValid());
    }

    // Looks the actions up through the current view at each call, so it follows a view replaced by
    // makeView(). It must not be used once m_view has been reset.
    SettingsTransferActions& actions() { return *m_view->transferActions(); }
    // Builds the path without creating anything. The name may contain a subfolder, as in "Team
    // Dock-1/team-dock.lumarel".
    QString exportPath(const QString& name) const { return QDir(m_exports.path()).filePath(name); }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing export shows up as a failed
        // check of its contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Needs at least one recorded alert, since last() may not be called on an empty list. Choice
    // alerts are not found here, as m_panels records them.
    const Alert& lastAlert() const { return m_alerts.alerts().last(); }

    // QDir sorts by name unless told otherwise. The restore test depends on this when it takes the
    // first name for the older backup.
    QStringList backupNames() const { return QDir(backupsFolder()).entryList({QStringLiteral("*.lumarel")}); }

    // Three Mini-Docks; Work holds a script, a bookmark and an environment.
    void makeThreeDocks()
    {
        // The slash and the colon cannot stay in an export's file name, which the test of a single
        // export checks.
        LumarelConfig work = dock(QStringLiteral("Work/Home: A"), ScreenEdge::left, true);
        DockItem script
            = item(QStringLiteral("Deploy"), DockItemKind::shellScript, QStringLiteral("/bin/true"));
        // This text and the bookmark below serve as markers: an export must contain them and a
        // share must not.
        script.shellScriptEnvironment = QStringLiteral("TOKEN=secret");
        DockItem file
            = item(QStringLiteral("Notes"), DockItemKind::file, QStringLiteral("/home/u/notes.txt"));
        file.bookmarkDataBase64 = QStringLiteral("Ym9va21hcms=");
        DockItem folder = item(QStringLiteral("Tools"), DockItemKind::folder);
        // The AppleScript lies inside a folder, so the import warning lists it only if nested
        // items are searched too.
        folder.childItems = QList<DockItem> {item(QStringLiteral("Say Hi"), DockItemKind::appleScript)};
        // The share test finds the script at index 0 and the file at index 1, so this order has to
        // stay.
        work.items = {script, file, folder, item(QStringLiteral("News"))};
        makeView(settingsOf({work, dock(QStringLiteral("Play"), ScreenEdge::right),
            dock(QStringLiteral("Spare"), ScreenEdge::left)}));
    }

    // The folder and its contents are deleted with the fixture. GoogleTest makes a new fixture for
    // each test, so files do not carry over.
    QTemporaryDir m_exports;
};

TEST_F(SettingsTransferTest, SettingsExportedAndImportedBackReplaceTheSettingsAfterABackup)
{
    makeThreeDocks();
    const AppSettings exported = m_store->settings();
    m_panels.answerNext(exportPath(QStringLiteral("all.lumarel")));
    actions().exportSettings();
    ASSERT_EQ(m_panels.panels().size(), 1);
    EXPECT_EQ(m_panels.panels().first().proposedName, m_store->makeBackupFileName());
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Settings exported"));
    ASSERT_EQ(m_workspace.revealed().size(), 1);
    EXPECT_EQ(
        m_workspace.revealed().first().first().toLocalFile(), exportPath(QStringLiteral("all.lumarel")));

    // Leaves two docks and no selection, so the three docks and the selected first one seen later
    // must come from the import.
    m_store->deleteMiniDock(m_store->settings().docks.first().id);
    m_view->setSelectedDockID(std::nullopt);
    // Taken after the deletion, so that the one extra backup counted at the end is the import's
    // own.
    const QStringList backupsBefore = backupNames();
    m_alerts.answerNext(0); // "Import"
    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("all.lumarel"))));

    const Alert& confirmation = m_alerts.alerts().last();
    EXPECT_EQ(confirmation.messageText, QStringLiteral("Import these Lumarel settings?"));
    EXPECT_TRUE(confirmation.informativeText.startsWith(
        QStringLiteral("This will replace your current Lumarel settings.")));
    // The script in the dock and the one in its folder are both named. The list ends the text, so
    // the file and the link are not listed after them.
    EXPECT_TRUE(confirmation.informativeText.endsWith(QStringLiteral(
        "run code on your computer when clicked:\n• Shell Script: Deploy\n• AppleScript: Say Hi")));
    EXPECT_EQ(confirmation.buttons, (QStringList {QStringLiteral("Import"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m_store->settings().docks.size(), 3);
    EXPECT_EQ(m_view->selectedDockID(), m_store->settings().docks.first().id);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Settings imported"));
    // The settings it replaced were kept first.
    EXPECT_EQ(backupNames().size(), backupsBefore.size() + 1);
}

TEST_F(SettingsTransferTest, OneMiniDockExportedAndImportedComesBackAsACopyWithItsScriptsNamed)
{
    makeThreeDocks();
    // A copy, because the import below changes the store's list of docks.
    const LumarelConfig work = m_store->settings().docks.first();
    m_view->setSelectedDockID(work.id);
    // The slash and the colon each became a space.
    EXPECT_EQ(actions().defaultMiniDockExportName(), QStringLiteral("Work Home  A"));

    // The index 0 picks "Export Mini-Dock" from the panel's two choices; 1 would share it with
    // previews.
    m_panels.answerNext(exportPath(QStringLiteral("Work Home  A.lumarel")), 0);
    actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
    const TransferPanelPresenter::Panel& panel = m_panels.panels().last();
    EXPECT_EQ(panel.title, QStringLiteral("Export or Share Mini-Dock"));
    EXPECT_EQ(panel.proposedName, QStringLiteral("Work Home  A.lumarel"));
    EXPECT_EQ(panel.accessoryChoices,
        (QStringList {QStringLiteral("Export Mini-Dock"), QStringLiteral("Share Mini-Dock with Previews")}));
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Mini-Dock exported"));
    // An export for oneself keeps everything.
    const QByteArray data = readAll(exportPath(QStringLiteral("Work Home  A.lumarel")));
    EXPECT_TRUE(data.contains("TOKEN=secret"));
    EXPECT_TRUE(data.contains("Ym9va21hcms="));

    m_alerts.answerNext(0);
    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("Work Home  A.lumarel"))));
    const Alert& confirmation = lastAlert();
    EXPECT_EQ(confirmation.messageText, QStringLiteral("Import this Lumarel Mini-Dock?"));
    EXPECT_EQ(confirmation.informativeText,
        QStringLiteral("This will add one Mini-Dock to your current Lumarel setup.\n\n"
                       "These items run code on your computer when clicked:\n"
                       "• Shell Script: Deploy\n• AppleScript: Say Hi"));
    const QList<LumarelConfig>& docks = m_store->settings().docks;
    ASSERT_EQ(docks.size(), 4);
    // The original is still there, so the imported dock gets a new id and "-1" after its name. The
    // slash and colon are back because the name comes from the file's contents, not from its file
    // name.
    EXPECT_NE(docks.last().id, work.id);
    EXPECT_EQ(docks.last().name, QStringLiteral("Work/Home: A-1"));
    EXPECT_EQ(m_view->selectedDockID(), docks.last().id);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("1 Mini-Dock(s) imported"));
}

TEST_F(SettingsTransferTest, AllMiniDocksExportToUniqueFilesAndImportAsThree)
{
    makeView(settingsOf({dock(QStringLiteral("Work"), ScreenEdge::left),
        dock(QStringLiteral("Work"), ScreenEdge::right), dock(QStringLiteral("a|b"), ScreenEdge::left)}));
    QFile taken(exportPath(QStringLiteral("Work.lumarel")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    // Opening and closing leaves an empty file that occupies the name, so the two docks called
    // Work have to become "Work 2" and "Work 3".
    taken.close();
    m_alerts.answerNext(0); // "Export All…"
    m_panels.answerNext(m_exports.path());
    m_view->setSelectedDockID(m_store->settings().docks.first().id);
    // With all three modifiers held, the action asks about all Mini-Docks instead of opening the
    // panel for the selected one.
    actions().exportOrShareSelectedMiniDock(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);

    EXPECT_EQ(m_alerts.alerts().first().messageText, QStringLiteral("Export or share all Mini-Docks?"));
    EXPECT_EQ(m_alerts.alerts().first().buttons,
        (QStringList {
            QStringLiteral("Export All…"), QStringLiteral("Share All…"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m_panels.panels().last().title, QStringLiteral("Choose Export Folder"));
    // The four files are the occupied one and three exports. QDir::Name minds case, so "a b" comes
    // after the names with a capital W, and a space sorts before a dot, which puts "Work 2" before
    // "Work.lumarel".
    EXPECT_EQ(QDir(m_exports.path()).entryList(QDir::Files, QDir::Name),
        (QStringList {QStringLiteral("Work 2.lumarel"), QStringLiteral("Work 3.lumarel"),
            QStringLiteral("Work.lumarel"), QStringLiteral("a b.lumarel")}));
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Exported 3 Mini-Docks"));
    EXPECT_TRUE(m_workspace.revealed().isEmpty());

    // Three exports in one transfer file.
    DockTransferPackage package;
    package.docks = m_store->settings().docks;
    QFile three(exportPath(QStringLiteral("three.lumarel")));
    ASSERT_TRUE(three.open(QIODevice::WriteOnly));
    three.write(package.encode().value());
    // Closing writes out the buffered data, which the import could otherwise miss.
    three.close();
    m_alerts.answerNext(0);
    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("three.lumarel"))));
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("Import these Lumarel Mini-Docks?"));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("This will add 3 Mini-Docks to your current Lumarel setup."));
    // Three docks join the three already there, and the last one added becomes the selection.
    // Importing whole settings selects the first dock instead.
    EXPECT_EQ(m_store->settings().docks.size(), 6);
    EXPECT_EQ(m_view->selectedDockID(), m_store->settings().docks.last().id);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("3 Mini-Dock(s) imported"));
}

TEST_F(SettingsTransferTest, ModifiersOtherThanAllThreeOpenTheSavePanel)
{
    makeThreeDocks();
    m_view->setSelectedDockID(m_store->settings().docks.first().id);
    m_panels.cancelNext();
    // Two of the three modifiers are not enough to reach the question about all Mini-Docks, so no
    // alert appears.
    actions().exportOrShareSelectedMiniDock(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    ASSERT_EQ(m_panels.panels().size(), 1);
    EXPECT_EQ(m_panels.panels().first().title, QStringLiteral("Export or Share Mini-Dock"));

    // Without a selection the export button is disabled. Calling its action directly is harmless
    // too: the count stays at the one panel opened above.
    m_view->setSelectedDockID(std::nullopt);
    EXPECT_FALSE(m_view->importExportRow()->exportMiniDockButton()->isEnabled());
    EXPECT_TRUE(m_view->importExportRow()->importButton()->isEnabled());
    actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
    EXPECT_EQ(m_panels.panels().size(), 1);
}

TEST_F(SettingsTransferTest, CancellingKeepsAnEarlierStatusAndChangesNothing)
{
    makeThreeDocks();
    m_view->setSelectedDockID(m_store->settings().docks.first().id);
    const AppSettings before = m_store->settings();
    // A valid transfer file, so that the import gets as far as the confirmation that is then
    // cancelled.
    DockTransferPackage package;
    package.docks = {before.docks.first()};
    QFile file(exportPath(QStringLiteral("one.lumarel")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package.encode().value());
    file.close();

    // Each entry queues just the answers its own action uses up, so nothing is left over to answer
    // the next one. The first three cancel a file panel, the fourth the import confirmation, and
    // the last two leave the export of all Mini-Docks at its question and at its folder panel.
    const std::function<void()> cancelled[] = {
        [&] {
            m_panels.cancelNext();
            actions().exportSettings();
        },
        [&] {
            m_panels.cancelNext();
            actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
        },
        [&] {
            m_panels.cancelNext();
            actions().chooseImportFile();
        },
        [&] {
            m_alerts.answerNext(1); // "Cancel" in the confirmation
            QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("one.lumarel"))));
        },
        [&] {
            m_alerts.answerNext(2); // "Cancel" in the all-Mini-Docks question
            actions().exportOrShareAllMiniDocks();
        },
        [&] {
            // "Export All…" is chosen first, so the cancel comes one step later, in the folder
            // panel.
            m_alerts.answerNext(0);
            m_panels.cancelNext();
            actions().exportOrShareAllMiniDocks();
        },
    };
    for (std::size_t index = 0; index < std::size(cancelled); ++index) {
        SCOPED_TRACE(index);
        // Set again before each case, so that a status lost in one case does not make the
        // following ones fail as well.
        m_view->showTransferStatus(QStringLiteral("Settings exported"));
        cancelled[index]();
        // A cancel reports nothing: neither a success of its own nor the end of the earlier one.
        EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Settings exported"));
        EXPECT_TRUE(m_view->importExportRow()->statusIndicator()->isVisibleTo(m_view.get()));
    }
    EXPECT_EQ(m_store->settings(), before);
    // The one file left is the transfer file written above, so no cancelled export has created
    // anything.
    EXPECT_EQ(QDir(m_exports.path()).entryList(QDir::Files), QStringList {QStringLiteral("one.lumarel")});
    EXPECT_TRUE(m_workspace.revealed().isEmpty());
}

TEST_F(SettingsTransferTest, UnreadableOrForeignFilesAreRefusedWithTheReason)
{
    makeThreeDocks();
    const AppSettings before = m_store->settings();
    QFile other(exportPath(QStringLiteral("other.json")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Valid JSON that is neither settings nor a Mini-Dock export, so it is refused for its content
    // and not for its syntax.
    other.write(R"({"hello": "world"})");
    other.close();
    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("other.json"))));
    // The refusal is the only alert: the user is not asked to confirm an import that cannot work.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("Import Failed"));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("Lumarel could not import that file.\n\n"
                       "This file is not a valid Lumarel settings backup or Mini-Dock export."));

    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("missing.lumarel"))));
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("Import Failed"));
    // Just the opening is compared, because the reason that follows for a missing file is not
    // fixed by this test.
    EXPECT_TRUE(
        lastAlert().informativeText.startsWith(QStringLiteral("Lumarel could not import that file.\n\n")));
    EXPECT_EQ(m_store->settings(), before);
}

TEST_F(SettingsTransferTest, ShareWritesAFolderWithoutBookmarksOrEnvironmentAndSaysSo)
{
    makeThreeDocks();
    const LumarelConfig work = m_store->settings().docks.first();
    m_view->setSelectedDockID(work.id);
    m_panels.answerNext(exportPath(QStringLiteral("Team Dock.lumarel")), 1);
    actions().exportOrShareSelectedMiniDock(Qt::NoModifier);

    const QString folder = exportPath(QStringLiteral("Team Dock"));
    // The chosen file name without its suffix becomes a folder, and no file of that name is
    // written beside it.
    EXPECT_EQ(QDir(m_exports.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("Team Dock")});
    // Inside the folder the names are in lower case with a hyphen for the space: one picture for
    // each of the three edges and the transfer file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
        (QStringList {QStringLiteral("team-dock-bottom.png"), QStringLiteral("team-dock-left.png"),
            QStringLiteral("team-dock-right.png"), QStringLiteral("team-dock.lumarel")}));
    const StoreResult<DockTransferPackage> shared
        = DockTransferPackage::decode(readAll(QDir(folder).filePath(QStringLiteral("team-dock.lumarel"))));
    ASSERT_TRUE(shared.ok());
    ASSERT_EQ(shared.value().docks.size(), 1);
    const QList<DockItem>& items = shared.value().docks.first().items;
    // What is private to this computer is removed, the script's environment and the file's
    // bookmark, while the file's path stays.
    EXPECT_FALSE(items.at(0).shellScriptEnvironment.has_value());
    EXPECT_FALSE(items.at(1).bookmarkDataBase64.has_value());
    EXPECT_EQ(items.at(1).target, QStringLiteral("/home/u/notes.txt"));
    EXPECT_EQ(m_view->lastTransferStatus(),
        QStringLiteral("Mini-Dock shared without its bookmarks and environment values"));
    ASSERT_EQ(m_workspace.revealed().size(), 1);
    EXPECT_EQ(m_workspace.revealed().first().first().toLocalFile(), folder);
    // The store's own copy is untouched.
    EXPECT_EQ(m_store->settings().docks.first(), work);

    // A second share of the same name gets a folder of its own; nothing to strip: the plain text.
    m_view->setSelectedDockID(m_store->settings().docks.at(1).id);
    m_panels.answerNext(exportPath(QStringLiteral("Team Dock.lumarel")), 1);
    actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
    // The folder name is taken, so this share gets "-1" after it, while the file inside keeps its
    // plain name.
    EXPECT_TRUE(QFileInfo(exportPath(QStringLiteral("Team Dock-1/team-dock.lumarel"))).isFile());
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Mini-Dock shared"));
}

TEST_F(SettingsTransferTest, ShareAllMakesOneFolderPerMiniDockAndShowsTheFolder)
{
    makeView(settingsOf(
        {dock(QStringLiteral("Work"), ScreenEdge::left), dock(QStringLiteral("Work"), ScreenEdge::right)}));
    m_alerts.answerNext(1); // "Share All…"
    m_panels.answerNext(m_exports.path());
    actions().exportOrShareAllMiniDocks();
    EXPECT_EQ(m_panels.panels().last().title, QStringLiteral("Select Folder for Shared Mini-Docks"));
    // Folders of equal name are told apart by "-1", unlike exported files, which get " 2". The
    // transfer file is called work.lumarel in the second folder as well.
    EXPECT_EQ(QDir(m_exports.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList {QStringLiteral("Work"), QStringLiteral("Work-1")}));
    EXPECT_TRUE(QFileInfo(exportPath(QStringLiteral("Work-1/work.lumarel"))).isFile());
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("All Mini-Docks shared"));
    ASSERT_EQ(m_workspace.revealed().size(), 1);
    EXPECT_EQ(m_workspace.revealed().first().first().toLocalFile(), m_exports.path());
}

// The folder panel of "Share All…" does not hold the program: nothing is written before a folder is chosen,
// the Mini-Docks shared are those there by then, and a window closed meanwhile shares nothing.
TEST_F(SettingsTransferTest, ShareAllSharesOnlyOnceAFolderIsChosen)
{
    makeView(settingsOf(
        {dock(QStringLiteral("Home"), ScreenEdge::left), dock(QStringLiteral("Work"), ScreenEdge::right)}));
    // Holds the panel's callback back until answerOpen(), so the test can act while the panel is
    // still open.
    m_panels.answers.keepOpen();
    m_alerts.answerNext(1); // "Share All…"
    actions().exportOrShareAllMiniDocks();
    ASSERT_EQ(m_panels.answers.openCount(), 1);
    EXPECT_TRUE(QDir(m_exports.path()).isEmpty());

    // Home is deleted between the opening of the panel and its answer. A list of docks taken at
    // the start would still write a folder for it.
    m_store->deleteMiniDock(m_store->settings().docks.first().id);
    m_panels.answers.answerOpen(TransferPanelPresenter::PanelResult {m_exports.path()});
    EXPECT_EQ(QDir(m_exports.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("Work")});
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("All Mini-Docks shared"));

    m_alerts.answerNext(1);
    actions().exportOrShareAllMiniDocks();
    ASSERT_EQ(m_panels.answers.openCount(), 1);
    // The view goes while its folder panel is open, so the answer below reaches a callback whose
    // window no longer exists.
    m_view.reset();
    // A new folder is needed, because the export folder already holds "Work" from the first share.
    const QString later = exportPath(QStringLiteral("later"));
    ASSERT_TRUE(QDir().mkpath(later));
    m_panels.answers.answerOpen(TransferPanelPresenter::PanelResult {later});
    EXPECT_TRUE(QDir(later).isEmpty());
}

// Share All ends without an error when its folder panel is cancelled, so its status appears then too;
// nothing is written.
TEST_F(SettingsTransferTest, ShareAllCancelledInItsFolderPanelStillReportsItsStatus)
{
    makeView(settingsOf({dock(QStringLiteral("Work"), ScreenEdge::left)}));
    m_alerts.answerNext(1); // "Share All…"
    m_panels.cancelNext();
    actions().exportOrShareAllMiniDocks();
    EXPECT_EQ(m_panels.panels().last().title, QStringLiteral("Select Folder for Shared Mini-Docks"));
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("All Mini-Docks shared"));
    EXPECT_TRUE(QDir(m_exports.path()).isEmpty());
    EXPECT_TRUE(m_workspace.revealed().isEmpty());
}

// A Mini-Dock deleted while the export or share panel is open is neither exported nor shared: the user is
// told it could not be found, no file is written and nothing is revealed or reported.
TEST_F(SettingsTransferTest, AMiniDockDeletedWhileItsPanelIsOpenIsNotExported)
{
    // The accessory index selects the action, 0 for export and 1 for share, and with it the title
    // of the failure alert.
    const struct
    {
        const char* name;
        int accessoryIndex;
        QString title;
    } cases[] = {
        {"export", 0, QStringLiteral("Export Failed")},
        {"share", 1, QStringLiteral("Share Failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test, so the second needs a dock to delete again. The alerts are
        // cleared for the same reason: exactly one is expected per case.
        makeView(settingsOf({dock(QStringLiteral("Home"), ScreenEdge::left),
            dock(QStringLiteral("Work"), ScreenEdge::right)}));
        const QUuid work = m_store->settings().docks.last().id;
        m_view->setSelectedDockID(work);
        m_alerts.clear();
        m_panels.answers.keepOpen();
        actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
        ASSERT_EQ(m_panels.answers.openCount(), 1);
        // The dock goes while the panel is open. The answer then names a file for a dock that the
        // store no longer has.
        m_store->deleteMiniDock(work);
        m_panels.answers.answerOpen(TransferPanelPresenter::PanelResult {
            exportPath(QStringLiteral("Work.lumarel")), c.accessoryIndex});
        ASSERT_EQ(m_alerts.alerts().size(), 1);
        EXPECT_EQ(lastAlert().messageText, c.title);
        EXPECT_EQ(lastAlert().informativeText, QStringLiteral("Mini dock could not be found."));
        // The export folder is shared by both cases, so this also relies on the first one having
        // written nothing.
        EXPECT_TRUE(QDir(m_exports.path()).isEmpty());
        EXPECT_TRUE(m_workspace.revealed().isEmpty());
        EXPECT_FALSE(m_view->lastTransferStatus().has_value());
    }
}

TEST_F(SettingsTransferTest, WithoutSharingServiceShareFailsWithItsMessage)
{
    // The second argument makes a view without the sharing service.
    makeView(settingsOf({dock(QStringLiteral("Work"), ScreenEdge::left)}), false);
    m_view->setSelectedDockID(m_store->settings().docks.first().id);
    m_panels.answerNext(exportPath(QStringLiteral("Work.lumarel")), 1);
    actions().exportOrShareSelectedMiniDock(Qt::NoModifier);
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("Share Failed"));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("Lumarel could not share the Mini-Dock because AppDelegate is unavailable."));

    // Sharing all Mini-Docks fails in the same way, with a message in the plural.
    m_alerts.answerNext(1);
    actions().exportOrShareAllMiniDocks();
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("Lumarel could not share the Mini-Docks because AppDelegate is unavailable."));
    EXPECT_FALSE(m_view->lastTransferStatus().has_value());
}

TEST_F(SettingsTransferTest, RestoreOffersBackupsNewestFirstAndKeepsTheCurrentSettingsFirst)
{
    makeView(settingsOf({dock(QStringLiteral("First"), ScreenEdge::left)}));
    actions().restoreFromBackup();
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("No Backups Found"));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("Lumarel has not created any automatic settings backups yet."));
    // With no backups there is nothing to choose from, so the message replaces the choice alert.
    EXPECT_TRUE(m_panels.choiceAlerts().isEmpty());

    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    // Moves the clock on, so that the two backups are made at different times. A dock is added
    // after each backup: the first holds one dock, the second two, and the current settings three.
    m_clock.advance(120);
    m_store->makeNewMiniDock(std::nullopt, true);
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    m_clock.advance(120);
    m_store->makeNewMiniDock(std::nullopt, true);
    ASSERT_EQ(m_store->settings().docks.size(), 3);
    const QStringList before = backupNames();
    ASSERT_EQ(before.size(), 2);

    // Button 1 is "Cancel", so the choice of the first backup beside it must have no effect.
    m_panels.chooseNext(1, 0); // "Cancel"
    m_view->showTransferStatus(QStringLiteral("Settings exported"));
    actions().restoreFromBackup();
    ASSERT_EQ(m_panels.choiceAlerts().size(), 1);
    // These names refer into the recorded list. The next restoreFromBackup() appends to that list
    // and may move its contents, so they are read before it.
    const auto& [alert, choices] = m_panels.choiceAlerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Restore Lumarel Backup"));
    EXPECT_EQ(alert.buttons, (QStringList {QStringLiteral("Restore"), QStringLiteral("Cancel")}));
    // The names sort from older to newer, so the offered list is the reverse of the folder's.
    EXPECT_EQ(choices, (QStringList {before.at(1), before.at(0)}));
    EXPECT_EQ(m_store->settings().docks.size(), 3);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Settings exported"))
        << "a cancel reports nothing";

    // Choice 1 in the offered list is before.at(0), the backup made while there was one dock.
    m_panels.chooseNext(0, 1); // the older backup: one Mini-Dock
    actions().restoreFromBackup();
    EXPECT_EQ(m_store->settings().docks.size(), 1);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Backup restored"));
    // The settings as they were just before stay restorable.
    EXPECT_EQ(backupNames().size(), 3);

    // "Restore" is pressed with no backup chosen, which ends in an error instead of falling back
    // to some entry.
    m_panels.chooseNext(0, -1);
    actions().restoreFromBackup();
    EXPECT_EQ(lastAlert().messageText, QStringLiteral("Restore Failed"));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("Lumarel could not determine which backup was selected."));
}

TEST_F(SettingsTransferTest, StatusStaysTenSecondsAfterTheLatestSuccess)
{
    makeThreeDocks();
    m_view->showTransferStatus(QStringLiteral("Settings exported"));
    EXPECT_TRUE(m_view->importExportRow()->statusIndicator()->isVisibleTo(m_view.get()));
    EXPECT_EQ(m_view->importExportRow()->statusIndicator()->toolTip(), QStringLiteral("Settings exported"));
    EXPECT_EQ(
        m_view->importExportRow()->statusIndicator()->accessibleName(), QStringLiteral("Settings exported"));
    // The second status starts at 6 seconds, so it is still shown at 15.999 and gone at 16. Had
    // the first one's ten seconds counted, it would have vanished at 10.
    m_viewClock.advance(6);
    m_view->showTransferStatus(QStringLiteral("Mini-Dock exported"));
    m_viewClock.advance(9.999);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("Mini-Dock exported"));
    m_viewClock.advance(0.001);
    EXPECT_FALSE(m_view->lastTransferStatus().has_value());
    EXPECT_FALSE(m_view->importExportRow()->statusIndicator()->isVisibleTo(m_view.get()));
}

} // namespace

namespace {

TEST_F(SettingsTransferTest, AnEmptyMiniDockExportAddsNothingAndKeepsTheSelection)
{
    makeThreeDocks();
    // The middle dock is selected, so a jump to the first dock, as after importing settings, or to
    // the last, as after importing Mini-Docks, would be noticed.
    const QUuid selected = m_store->settings().docks.at(1).id;
    m_view->setSelectedDockID(selected);
    QFile empty(exportPath(QStringLiteral("empty.lumarel")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // A well-formed collection without docks is accepted: it is confirmed and reported with a
    // count of 0 and is not treated as a foreign file.
    empty.write(R"({"docks": [], "kind": "dockCollection"})");
    empty.close();
    m_alerts.answerNext(0);
    QCoro::waitFor(actions().importTransferFile(exportPath(QStringLiteral("empty.lumarel"))));
    EXPECT_EQ(lastAlert().informativeText,
        QStringLiteral("This will add 0 Mini-Docks to your current Lumarel setup."));
    EXPECT_EQ(m_store->settings().docks.size(), 3);
    EXPECT_EQ(m_view->selectedDockID(), selected);
    EXPECT_EQ(m_view->lastTransferStatus(), QStringLiteral("0 Mini-Dock(s) imported"));
}

} // namespace
