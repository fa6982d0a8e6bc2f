#include "launcher/LauncherFixture.h"
#include "launcher/LauncherItemActivity.h"
#include "launcher/ShortcutRunURL.h"
#include "platform/Bookmarks.h"
#include "platform/NotificationCenter.h"
#include "support/ModelBuilders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace lumarel {

namespace {

// One row of the table below. The item is a function, so it is built inside the running test and
// not while googletest registers the table.
struct DispatchCase
{
    const char* name;
    std::function<DockItem()> item;
    // In the order they happen; an empty list means that opening the item does nothing.
    QStringList expected;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DispatchCase. Failures then show the row's name instead of the raw bytes of the struct.
void PrintTo(const DispatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a folder item from the three properties the folder rows vary: the opener, the presence of
// children and the display mode. Without children, childItems is left as makeItem made it.
DockItem folder(std::optional<DockItemOpenWith> openWith, bool withChildren,
    std::optional<DockItemFolderDisplayMode> mode = std::nullopt)
{
    DockItem made
        = makeItem(DockItemKind::folder, QStringLiteral("Projects"), QStringLiteral("/tmp/projects"));
    made.openWith = openWith;
    made.folderDisplayMode = mode;
    // What the child is does not matter to the rows; they only need a list that is not empty.
    if (withChildren)
        made.childItems
            = QList<DockItem> {makeItem(DockItemKind::file, QStringLiteral("Child"), QStringLiteral("/a"))};
    return made;
}

// LauncherFixture brings the googletest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add a second copy of that base.
class DispatchTest : public LauncherFixture, public ::testing::WithParamInterface<DispatchCase>
{ };

TEST_P(DispatchTest, ActsOnTheItemByItsKind)
{
    appleScripts.autoOutcome = RunOutcome::success(QStringLiteral("done"));
    launcher.open(GetParam().item());
    // The result is ignored on purpose: after a timeout the comparison below fails and prints the
    // effects that did happen.
    waitUntil([&] { return effects() == GetParam().expected; });
    EXPECT_EQ(effects(), GetParam().expected);
}

// The folder rows fix an order of precedence. The automation display mode comes first: the row
// with that mode, a child and the finder opener still gives "automationMenu:Projects". Children
// come next and beat an opener, as the bbedit row shows. Only a folder without children goes to
// its opener, and a missing or default opener shows the folder menu. A workflow whose target is
// only spaces counts as missing. The names become test names, so each must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, DispatchTest,
    ::testing::Values(DispatchCase {"Application",
                          [] {
                              return makeItem(
                                  DockItemKind::application, "Editor", "/usr/share/applications/ed.desktop");
                          },
                          {"launch:/usr/share/applications/ed.desktop"}},
        DispatchCase {"File", [] { return makeItem(DockItemKind::file, "Notes", "/tmp/notes.txt"); },
            {"open:file:///tmp/notes.txt"}},
        DispatchCase {"FileAsAutoFolder",
            [] {
                // The automation display mode is honoured on a file item too: the result is the
                // menu, and the file itself is not opened.
                DockItem made = makeItem(DockItemKind::file, "Scripts", "/tmp/scripts.txt");
                made.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
                return made;
            },
            {"automationMenu:Scripts"}},
        DispatchCase {"FolderAutoFolderWithChildren",
            [] { return folder(DockItemOpenWith::finder, true, DockItemFolderDisplayMode::automationMenu); },
            {"automationMenu:Projects"}},
        DispatchCase {"FolderChildrenWinOverOpener", [] { return folder(DockItemOpenWith::bbedit, true); },
            {"folderMenu:Projects"}},
        DispatchCase {
            "FolderWithoutOpener", [] { return folder(std::nullopt, false); }, {"folderMenu:Projects"}},
        DispatchCase {"FolderDefaultOpener", [] { return folder(DockItemOpenWith::default_, false); },
            {"folderMenu:Projects"}},
        DispatchCase {"FolderFlyoutMode",
            [] { return folder(std::nullopt, false, DockItemFolderDisplayMode::flyout); },
            {"folderMenu:Projects"}},
        DispatchCase {"FolderShownInFileManager", [] { return folder(DockItemOpenWith::finder, false); },
            {"reveal:file:///tmp/projects"}},
        DispatchCase {"FolderOpenedWithCodeEditor", [] { return folder(DockItemOpenWith::xcode, false); },
            {"launchWith:/Applications/Xcode.app:file:///tmp/projects"}},
        DispatchCase {"WebLink",
            [] { return makeItem(DockItemKind::url, "Site", "https://example.com/a?b=c"); },
            {"open:https://example.com/a?b=c"}},
        DispatchCase {"MailLink",
            [] { return makeItem(DockItemKind::url, "Mail", "mailto:someone@example.com"); },
            {"open:mailto:someone@example.com"}},
        DispatchCase {"Separator", [] { return makeItem(DockItemKind::separator, "", ""); }, {}},
        DispatchCase {
            "Unsupported", [] { return makeItem(DockItemKind::unsupported, "Odd", "/tmp/odd"); }, {}},
        DispatchCase {"AppleScript",
            [] {
                // The script is carried in the item itself, so no target is given.
                DockItem made = makeItem(DockItemKind::appleScript, "Hello");
                made.scriptSource = QStringLiteral("return 1");
                return made;
            },
            {"applescript:isolated"}},
        DispatchCase {
            "ShellScript", [] { return makeItem(DockItemKind::shellScript, "List", "ls"); }, {"shell:List"}},
        DispatchCase {
            "Search", [] { return makeItem(DockItemKind::grepSearch, "Find", "/tmp"); }, {"search:Find"}},
        DispatchCase {"MissingWorkflow",
            [] { return makeItem(DockItemKind::automatorWorkflow, "Flow", "   "); },
            {"alert:Workflow Not Found"}},
        DispatchCase {"Clipping", [] { return makeItem(DockItemKind::clipping, "Sig", "Best regards"); },
            {"clipping:Best regards"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- URL items

TEST_F(LauncherFixture, UrlThatDoesNotParseDoesNothingAndKeepsTheUnreadMark)
{
    // Three ways to be invalid: an empty string, a space in the host and an IPv6 bracket that is
    // never closed.
    for (const QString& target :
        {QStringLiteral(""), QStringLiteral("https://exa mple.com/"), QStringLiteral("http://[::1")}) {
        DockItem link = makeItem(DockItemKind::url, QStringLiteral("Bad"), target);
        // Monitoring is on, so the empty readMarks below can only be due to the rejected address
        // and not to an unmonitored link.
        link.websiteChangeMonitoringEnabled = true;
        launcher.open(link);
    }
    drainEvents(); // what the opens would have queued
    EXPECT_TRUE(effects().isEmpty()) << effects().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(services.readMarks.isEmpty());
}

TEST_F(LauncherFixture, MonitoredShortcutLinkLosesItsUnreadMarkAndRunsTheShortcut)
{
    // The %20 in the link must be decoded before the shortcut is run: the expected effect names
    // "Make GIF", with a space.
    DockItem link = makeItem(
        DockItemKind::url, QStringLiteral("Run"), QStringLiteral("shortcuts://run-shortcut?name=Make%20GIF"));
    link.websiteChangeMonitoringEnabled = true;
    launcher.open(link);
    ASSERT_TRUE(waitUntil([&] { return !effects().isEmpty(); }));
    // Running a shortcut does not bypass the unread mark: the link is marked as read once, by its
    // id.
    EXPECT_EQ(services.readMarks, QList<QUuid> {link.id});
    EXPECT_EQ(effects(), QStringList {QStringLiteral("shortcut:Make GIF")});
}

TEST_F(LauncherFixture, UnmonitoredLinkLeavesTheUnreadMarksAlone)
{
    DockItem link
        = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.com/"));
    link.websiteChangeMonitoringEnabled = false;
    launcher.open(link);
    EXPECT_TRUE(services.readMarks.isEmpty());
    // Shows that the link really was opened, so the empty list of read marks does not come from an
    // open that did nothing.
    EXPECT_EQ(workspace.opened().size(), 1);
}

TEST_F(LauncherFixture, FailedShortcutShowsItsAlert)
{
    // The text of the failed outcome has to reach the alert unchanged; the title is the launcher's
    // own.
    services.shortcutOutcome = RunOutcome::failure(QStringLiteral("The shortcut “Make GIF” was not found."));
    launcher.open(makeItem(DockItemKind::url, QStringLiteral("Run"),
        QStringLiteral("shortcuts://run-shortcut?name=Make%20GIF")));
    // Must be an ASSERT, because first() below may not be called on an empty list.
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts().isEmpty(); }));
    const Alert& alert = alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Shortcut Could Not Run"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("The shortcut “Make GIF” was not found."));
    // The title does not contain "Failed", so the alert is informational by the rule that
    // FailureAlertTest checks.
    EXPECT_EQ(alert.style, Alert::Style::informational);
}

TEST_F(LauncherFixture, ShortcutsLinkWithoutANameIsOpenedAsALink)
{
    // A "name" without an equals sign gives no shortcut name, so the link falls through to the
    // ordinary opening of addresses.
    launcher.open(
        makeItem(DockItemKind::url, QStringLiteral("Run"), QStringLiteral("shortcuts://run-shortcut?name")));
    waitUntil([&] { return !effects().isEmpty(); });
    EXPECT_EQ(effects(), QStringList {QStringLiteral("open:shortcuts://run-shortcut?name")});
}

// Tells two results apart: nullopt means that the link is not a request to run a named shortcut,
// while an empty string means that it is one whose name is empty. The launcher treats a link
// without a name as an ordinary one.
TEST(ShortcutRunURLTest, FindsTheNameOfRunShortcutLinksOnly)
{
    // The scheme, the host and the key match in any letter case. Of several names the first wins,
    // so "name=A%20B&name=C" gives "A B". Percent escapes are decoded but a plus sign stays, so
    // "a+b" does not become "a b". The last row has the right host and name and still fails,
    // because its scheme is https.
    const struct
    {
        const char* url;
        std::optional<QString> name;
    } cases[] = {
        {"shortcuts://run-shortcut?name=Resize", QStringLiteral("Resize")},
        {"SHORTCUTS://Run-Shortcut?NAME=Resize", QStringLiteral("Resize")},
        {"shortcuts://run-shortcut?input=x&name=A%20B&name=C", QStringLiteral("A B")},
        {"shortcuts://run-shortcut?name=a+b", QStringLiteral("a+b")},
        {"shortcuts://run-shortcut?name=", QStringLiteral("")},
        {"shortcuts://run-shortcut?name", std::nullopt},
        {"shortcuts://run-shortcut", std::nullopt},
        {"shortcuts://open-shortcut?name=Resize", std::nullopt},
        {"https://run-shortcut?name=Resize", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseShortcutRunURL(QUrl(QString::fromLatin1(c.url))), c.name) << c.url;
}

// ---- Opening files with the chosen application

struct OpenWithCase
{
    const char* name;
    std::optional<DockItemOpenWith> openWith;
    // Matters only together with the opener "other"; the Default row sets a path to show that it
    // is ignored there.
    std::optional<QString> applicationPath;
    QStringList expected;
};

void PrintTo(const OpenWithCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenWithTest : public LauncherFixture, public ::testing::WithParamInterface<OpenWithCase>
{ };

TEST_P(OpenWithTest, HonoursTheChosenOpener)
{
    DockItem file = makeItem(DockItemKind::file, QStringLiteral("Doc"), QStringLiteral("/tmp/doc.txt"));
    file.openWith = GetParam().openWith;
    file.openWithApplicationPath = GetParam().applicationPath;
    launcher.open(file);
    // There is no wait here, so opening a file has to record its effect before open returns.
    EXPECT_EQ(effects(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Openers, OpenWithTest,
    ::testing::Values(OpenWithCase {"Absent", std::nullopt, std::nullopt, {"open:file:///tmp/doc.txt"}},
        OpenWithCase {"Default", DockItemOpenWith::default_, QStringLiteral("/x.desktop"),
            {"open:file:///tmp/doc.txt"}},
        OpenWithCase {"FileManager", DockItemOpenWith::finder, std::nullopt, {"reveal:file:///tmp/doc.txt"}},
        OpenWithCase {"TextEditor", DockItemOpenWith::bbedit, std::nullopt,
            {"launchWith:/Applications/BBEdit.app:file:///tmp/doc.txt"}},
        OpenWithCase {"CodeEditor", DockItemOpenWith::xcode, std::nullopt,
            {"launchWith:/Applications/Xcode.app:file:///tmp/doc.txt"}},
        OpenWithCase {"OtherByPath", DockItemOpenWith::other,
            QStringLiteral("/usr/share/applications/gimp.desktop"),
            {"launchWith:/usr/share/applications/gimp.desktop:file:///tmp/doc.txt"}},
        OpenWithCase {"OtherWithoutApplication", DockItemOpenWith::other, QStringLiteral(""),
            {"open:file:///tmp/doc.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherFixture, BookmarksWinOverSavedPaths)
{
    QTemporaryDir dir;
    const QString moved = dir.filePath(QStringLiteral("moved.txt"));
    const QString application = dir.filePath(QStringLiteral("viewer.desktop"));
    // The bookmarks are made from these two paths, so both files are created first.
    for (const QString& path : {moved, application}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Dock items keep bookmarks as base64 text, so the raw data is encoded the same way here.
    const auto bookmark = [](const QString& path) {
        return QString::fromLatin1(Bookmarks::bookmarkData(path, Bookmarks::Options::none).data->toBase64());
    };

    // Both saved paths differ from the places the bookmarks point to, so the expected effect can
    // only come from the bookmarks. The file and its application are resolved separately, and each
    // has to prefer its own bookmark.
    DockItem file = makeItem(DockItemKind::file, QStringLiteral("Doc"), QStringLiteral("/old/place.txt"));
    file.bookmarkDataBase64 = bookmark(moved);
    file.openWith = DockItemOpenWith::other;
    file.openWithApplicationPath = QStringLiteral("/old/viewer.desktop");
    file.openWithApplicationBookmarkDataBase64 = bookmark(application);
    launcher.open(file);
    EXPECT_EQ(effects(),
        QStringList {QStringLiteral("launchWith:") + application + QLatin1Char(':')
            + QUrl::fromLocalFile(moved).toString()});

    // A bookmark that no longer resolves falls back to the saved path.
    QFile::remove(application);
    // Calls the resolver directly: only the choice between bookmark and path is of interest now,
    // and a further open would add to the recorded effects.
    EXPECT_EQ(ItemLauncher::resolveOpenWithApplicationURL(file), QUrl::fromLocalFile("/old/viewer.desktop"));
    // Text that cannot be decoded is treated like a bookmark that does not resolve: the saved path
    // is used.
    file.openWithApplicationBookmarkDataBase64 = QStringLiteral("not base64!");
    EXPECT_EQ(ItemLauncher::resolveOpenWithApplicationURL(file), QUrl::fromLocalFile("/old/viewer.desktop"));
}

TEST_F(LauncherFixture, FailedOpenWithAnApplicationIsOnlyLogged)
{
    // Makes the next launch fail with this reason, which must appear at the end of the log line.
    applications.failNext(QStringLiteral("no such program"));
    DockItem file = makeItem(DockItemKind::file, QStringLiteral("Doc"), QStringLiteral("/tmp/doc.txt"));
    file.openWith = DockItemOpenWith::bbedit;
    launcher.open(file);
    // Waits for the first part of the message only and ignores the result. If the rest differs,
    // the full check below fails and prints the whole log.
    waitUntil([&] { return log.contains(QStringLiteral("Lumarel could not open /tmp/doc.txt")); });
    EXPECT_TRUE(alerts.alerts().isEmpty());
    // The log names the application by the last part of its path, "BBEdit.app", and the document
    // by its full path.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Lumarel could not open /tmp/doc.txt with BBEdit.app: no such program")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

// Unlike a failed opener for a document, which is only logged, a failed application item is shown
// to the user.
TEST_F(LauncherFixture, ApplicationThatCannotBeOpenedIsReported)
{
    applications.failNext(QStringLiteral("The application “Mail” could not be found."));
    launcher.open(makeItem(
        DockItemKind::application, QStringLiteral("Mail"), QStringLiteral("/System/Applications/Mail.app")));
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts().isEmpty(); }));
    const Alert& alert = alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Application Could Not Open"));
    // The launcher's own sentence uses the item's title; the reason follows unchanged after a
    // blank line.
    EXPECT_EQ(alert.informativeText,
        QStringLiteral("Lumarel could not open “Mail”.\n\nThe application “Mail” could not be found."));
}

TEST_F(LauncherFixture, OpeningLumarelItselfShowsItsSettingsInsteadOfStartingASecondCopy)
{
    // The launcher has to recognise itself in two forms: the path of the running executable and
    // its installed desktop entry.
    const QString self = QCoreApplication::applicationFilePath();
    for (const QString& target :
        {self, QStringLiteral("/usr/share/applications/com.orlendt.lumarel.desktop")}) {
        launcher.open(makeItem(DockItemKind::application, QStringLiteral("Lumarel"), target));
    }
    // One request is expected for each of the two targets. The launch list is checked afterwards,
    // so a launch made while waiting is noticed as well.
    waitUntil([&] { return settingsRequests == 2; });
    EXPECT_EQ(settingsRequests, 2);
    EXPECT_TRUE(applications.launches().isEmpty());
}

TEST_F(LauncherFixture, OpenAllSkipsSeparatorsAndShowsFolderMenusInTurn)
{
    // A list of nothing but separators has no effect at all, not even an empty menu.
    launcher.openAll(
        {makeItem(DockItemKind::separator, QString()), makeItem(DockItemKind::separator, QString())});
    EXPECT_TRUE(effects().isEmpty());

    // The effects must follow the order of the list: first the file, then the folder's menu, with
    // nothing recorded for the separator between them.
    launcher.openAll({makeItem(DockItemKind::file, QStringLiteral("A"), QStringLiteral("/tmp/a")),
        makeItem(DockItemKind::separator, QString()), folder(std::nullopt, false)});
    EXPECT_EQ(effects(),
        (QStringList {QStringLiteral("open:file:///tmp/a"), QStringLiteral("folderMenu:Projects")}));
}

// The kind decides, not the look of the target: a script item with a path such as "/tmp/x.sh" is
// not revealed. An unsupported item is revealed although opening it does nothing. Workflow and
// media items with an empty target are left alone.
TEST_F(LauncherFixture, RevealShowsFilesOfFileKindsOnly)
{
    const struct
    {
        DockItemKind kind;
        const char* target;
        bool revealed;
    } cases[] = {
        {DockItemKind::url, "/tmp/x", false},
        {DockItemKind::separator, "/tmp/x", false},
        {DockItemKind::appleScript, "/tmp/x.scpt", false},
        {DockItemKind::shellScript, "/tmp/x.sh", false},
        {DockItemKind::grepSearch, "/tmp", false},
        {DockItemKind::clipping, "/tmp/x", false},
        {DockItemKind::application, "/tmp/x.desktop", true},
        {DockItemKind::file, "/tmp/x", true},
        {DockItemKind::folder, "/tmp/x", true},
        {DockItemKind::unsupported, "/tmp/x", true},
        {DockItemKind::automatorWorkflow, "/tmp/x.workflow", true},
        {DockItemKind::media, "/tmp/x.mp3", true},
        {DockItemKind::automatorWorkflow, "", false},
        {DockItemKind::media, "", false},
    };
    for (const auto& c : cases) {
        // The fake's list grows over the whole table, so each row is judged by the difference it
        // makes.
        const qsizetype before = workspace.revealed().size();
        launcher.revealInFinder(makeItem(c.kind, QStringLiteral("T"), QString::fromLatin1(c.target)));
        // Stops the test on a mismatch; otherwise last() below could return the entry of an
        // earlier row or run on an empty list.
        ASSERT_EQ(workspace.revealed().size() - before, c.revealed ? 1 : 0)
            << rawValue(c.kind).toStdString() << " " << c.target;
        if (c.revealed) {
            EXPECT_EQ(workspace.revealed().last(),
                QList<QUrl> {QUrl::fromLocalFile(QString::fromLatin1(c.target))});
        }
    }
    // Holds for the whole table: revealing must never fall back to opening.
    EXPECT_TRUE(workspace.opened().isEmpty());
}

// The match is on the exact word "Failed", capital F included: "Automation Failed" is a warning,
// while "Run failed" and "FAILED" stay informational.
TEST(FailureAlertTest, WarningOnlyWhenTheTitleContainsFailed)
{
    const struct
    {
        const char* title;
        Alert::Style style;
    } cases[] = {
        {"Automation Failed", Alert::Style::warning},
        {"AppleScript Failed", Alert::Style::warning},
        {"Lumarel Search Failed", Alert::Style::warning},
        {"Folder Not Found", Alert::Style::informational},
        {"Missing AppleScript", Alert::Style::informational},
        {"Shortcut Could Not Run", Alert::Style::informational},
        {"Run failed", Alert::Style::informational},
        {"FAILED", Alert::Style::informational},
    };
    // This is a plain TEST without the fixture, so it builds its own fakes. They are declared
    // before the launcher that uses them and therefore outlive it.
    FakeLauncherServices fakes;
    FakeAlertPresenter& alerts = fakes.desktop.alerts;
    const ItemLauncher launcher(fakes.services());
    for (const auto& c : cases)
        launcher.showFailureAlert(QString::fromLatin1(c.title), QStringLiteral("Why"));
    // One alert per row, in the order of the calls; the loop below relies on this when it uses one
    // index for both lists.
    ASSERT_EQ(alerts.alerts().size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < alerts.alerts().size(); ++i) {
        const Alert& alert = alerts.alerts().at(i);
        EXPECT_EQ(alert.style, cases[i].style) << cases[i].title;
        EXPECT_EQ(alert.messageText, QString::fromLatin1(cases[i].title));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Why"));
        EXPECT_EQ(alert.buttons, QStringList {QStringLiteral("OK")});
    }
}

// openAll uses the launcher passed to it, while revealInFinder takes no launcher and uses the one
// given to the constructor.
TEST_F(LauncherFixture, TheItemActionsGoThroughTheLauncherTheyAreGiven)
{
    LauncherItemActions actions(launcher);
    const DockItem doc = makeItem(DockItemKind::file, QStringLiteral("Doc"), QStringLiteral("/tmp/doc.txt"));
    const DockItem separator = makeItem(DockItemKind::separator, QString());
    actions.openAll({doc, separator}, launcher);
    actions.revealInFinder(doc);
    EXPECT_EQ(workspace.opened(), QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/tmp/doc.txt"))});
    EXPECT_EQ(
        workspace.revealed(), QList<QList<QUrl>> {{QUrl::fromLocalFile(QStringLiteral("/tmp/doc.txt"))}});

    // A plain launcher opens nothing; the actions still skip separators and ask it for the rest.
    LauncherService plain;
    actions.openAll({doc, separator}, plain);
    // Still the one file from the first openAll. The count would be 2 if the actions had used the
    // launcher from their constructor instead of the plain one.
    EXPECT_EQ(workspace.opened().size(), 1);
}

} // namespace

} // namespace lumarel
