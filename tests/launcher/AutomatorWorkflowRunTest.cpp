/*
 * Opens Automator workflow items through the launcher and checks that the tool's runs, the
 * recorded history and the alerts tell the same story. A shell script stands in for the tool and
 * is started as a real process, so results arrive through the event loop and must be waited for.
 * The tests follow a workflow's lookup through its saved path, its bookmark and a search by name
 * that asks first. Workflows are made under a temporary home folder, apart from the folder that
 * holds the tool and its log.
 */
#include "launcher/LauncherFixture.h"
#include "model/DockItemTree.h"
#include "platform/Bookmarks.h"
#include "platform/ToolPaths.h"
#include "store/SettingsStore.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumarel {

namespace {

using Entry = AutomationHistoryService::HistoryEntry;

// Stands in for the automator tool: logs the workflow it was given and ends as the workflow's name asks.
const char* const fakeTool = R"(#!/bin/sh
printf '%s\n' "$1" >> "$(dirname "$0")/runs.log"
case "$1" in
  *Failing*) echo "The action “Run Shell Script” encountered an error." >&2; exit 1 ;;
  *Silent*) exit 4 ;;
esac
echo finished
)";

class AutomatorRunTest : public LauncherFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(tools.isValid());
        toolPath = tools.filePath(QStringLiteral("automator"));
        QFile tool(toolPath);
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(fakeTool);
        tool.close();
        // The tool is started as a program, so it needs the execute bit, which a newly written
        // file does not have.
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ToolPaths::setPathForTesting(ItemLauncher::automatorToolName, toolPath);
    }
    void TearDown() override { ToolPaths::setPathForTesting(ItemLauncher::automatorToolName, {}); }

    // A workflow bundle (a folder) at `relative` below HOME.
    QString makeWorkflow(const QString& relative)
    {
        const QString path = home.home() + QLatin1Char('/') + relative;
        // Creates the missing parent folders too, so one call is enough for a nested place such as
        // "Desktop/Z/Deep/Resize.workflow".
        QDir().mkpath(path);
        return path;
    }

    // The item is called "Resize" whatever the target's file name is, which is why the alerts
    // quote "Resize" even for Failing.workflow.
    DockItem workflowItem(const QString& target)
    {
        return makeItem(DockItemKind::automatorWorkflow, QStringLiteral("Resize"), target);
    }

    QList<Entry> automatorHistory() const { return history(AutomationHistoryService::automatorHistoryKey); }

    QStringList toolRuns() const
    {
        QFile log(tools.filePath(QStringLiteral("runs.log")));
        // The log is created by the first run, so a missing file means that the tool has not run.
        // Later runs add to it, so a test sees all of its runs in order.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Takes a longer history as the sign that the run is over, so it suits only runs that record
    // an entry, and only while the history is below its limit of 25; a full one no longer grows. A
    // failed ASSERT leaves this helper but not the calling test.
    void runAndWait(const DockItem& item)
    {
        // Read before opening the item, otherwise an entry recorded during open() would already be
        // counted and the wait would never end.
        const qsizetype before = automatorHistory().size();
        launcher.open(item);
        ASSERT_TRUE(waitUntil([&] { return automatorHistory().size() > before; }, 10000));
        drainEvents(); // what the run queued after recording it
    }

    TempHome home;
    QTemporaryDir tools;
    QString toolPath;
};

TEST_F(AutomatorRunTest, SuccessfulRunIsRecordedQuietly)
{
    const QString workflow = makeWorkflow(QStringLiteral("Flows/Resize.workflow"));
    // The blanks and the line break around the target must be trimmed: the tool and the history
    // both get the bare path.
    runAndWait(workflowItem(QStringLiteral("  ") + workflow + QStringLiteral("\n")));
    EXPECT_EQ(toolRuns(), QStringList {workflow});
    const QList<Entry> entries = automatorHistory();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().itemName, QStringLiteral("Resize"));
    EXPECT_EQ(entries.first().path, workflow);
    EXPECT_EQ(entries.first().success, true);
    EXPECT_EQ(entries.first().message, QStringLiteral("Completed successfully."));
    EXPECT_FALSE(entries.first().command.has_value());
    // The tool printed "finished", but a successful run does not keep that in the history.
    EXPECT_FALSE(entries.first().output.has_value());
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

TEST_F(AutomatorRunTest, FailedRunsAreRecordedAndShown)
{
    // Each name selects a branch of the fake tool. Failing writes to the error output, and that
    // text becomes the description; Silent writes nothing, so its exit status 4 is put into words
    // instead.
    const struct
    {
        const char* workflow;
        QString description;
    } cases[] = {
        {"Failing.workflow", QStringLiteral("The action “Run Shell Script” encountered an error.")},
        {"Silent.workflow", QStringLiteral("The workflow ended with exit status 4.")},
    };
    for (const auto& c : cases) {
        // Alerts pile up across cases, and the check below expects exactly one.
        alerts.clear();
        const QString workflow = makeWorkflow(QString::fromLatin1(c.workflow));
        runAndWait(workflowItem(workflow));
        // The history is newest first, so this is the entry of the current case although earlier
        // ones are still there.
        const Entry entry = automatorHistory().first();
        EXPECT_EQ(entry.success, false);
        EXPECT_EQ(entry.message, c.description);
        EXPECT_EQ(entry.path, workflow);
        ASSERT_EQ(alerts.alerts().size(), 1) << c.workflow;
        EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("Automator Workflow Failed"));
        EXPECT_EQ(alerts.alerts().first().informativeText,
            QStringLiteral("“Resize” could not complete.\n\n") + c.description);
        EXPECT_EQ(alerts.alerts().first().style, Alert::Style::warning);
    }
}

TEST_F(AutomatorRunTest, MissingToolFailsWithItsOwnText)
{
    // Names a file that does not exist. The workflow itself does, so the failure comes from the
    // tool and not from the lookup.
    ToolPaths::setPathForTesting(ItemLauncher::automatorToolName, tools.filePath(QStringLiteral("none")));
    runAndWait(workflowItem(makeWorkflow(QStringLiteral("Resize.workflow"))));
    const Entry entry = automatorHistory().first();
    EXPECT_EQ(entry.success, false);
    EXPECT_EQ(entry.message,
        QStringLiteral(
            "Automator workflows cannot run on this computer: the automator tool is not installed."));
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("Automator Workflow Failed"));
}

TEST_F(AutomatorRunTest, WorkflowFoundNowhereIsRecordedAndShown)
{
    // A workflow with another name, so that the search has something to find but must not settle
    // for it.
    makeWorkflow(QStringLiteral("Desktop/Other.workflow"));
    // A blank target and a path that does not exist end the same way: an entry without a path,
    // since no file was found, and an alert of the milder informational style.
    for (const QString& target : {QStringLiteral("  "), QStringLiteral("/gone/Resize.workflow")}) {
        alerts.clear();
        runAndWait(workflowItem(target));
        const Entry entry = automatorHistory().first();
        EXPECT_EQ(entry.success, false);
        EXPECT_EQ(entry.message, QStringLiteral("Lumarel could not find “Resize” at its saved location."));
        EXPECT_FALSE(entry.path.has_value());
        ASSERT_EQ(alerts.alerts().size(), 1);
        EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("Workflow Not Found"));
        EXPECT_EQ(alerts.alerts().first().style, Alert::Style::informational);
    }
    EXPECT_TRUE(toolRuns().isEmpty());
}

TEST_F(AutomatorRunTest, BookmarkFindsAMovedWorkflowWithoutAsking)
{
    const QString workflow = makeWorkflow(QStringLiteral("Archive/Resize.workflow"));
    DockItem item = workflowItem(QStringLiteral("/gone/Resize.workflow"));
    // The bookmark is made from the workflow's present place while the target names a path that
    // does not exist, so a run of the right file shows that the bookmark was followed.
    item.bookmarkDataBase64
        = QString::fromLatin1(Bookmarks::bookmarkData(workflow, Bookmarks::Options::none).data->toBase64());
    runAndWait(item);
    EXPECT_EQ(toolRuns(), QStringList {workflow});
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

TEST_F(AutomatorRunTest, WorkflowFoundByNameIsRunOnlyAfterAskingAndItsPlaceIsRemembered)
{
    const QString found = makeWorkflow(QStringLiteral("Documents/Work/Resize.workflow"));
    DockItem item = workflowItem(QStringLiteral("/gone/Resize.workflow"));

    QTemporaryDir data;
    SettingsStore store(SettingsStore::Options {data.path(), &defaults.defaults(), &clock, QString()});
    AppSettings settings = store.settings();
    ASSERT_FALSE(settings.docks.isEmpty());
    // The item has to be in the store before it is opened, because its new place is later looked
    // up there by the item's ID.
    settings.docks.first().items.append(item);
    ASSERT_TRUE(store.setSettings(settings));
    // Replaces the fixture's launcher with one that has the store, so that it can save where the
    // workflow was found.
    launcher = ItemLauncher(launcherServices(&store));

    // Declined: nothing runs, nothing is recorded, the item keeps its place.
    alerts.answerNext(1);
    launcher.open(item);
    // runAndWait would not do here, since a declined run records nothing. The question itself is
    // the sign to wait for.
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts().isEmpty(); }, 10000));
    drainEvents(); // the answer was taken within the question; what it queued runs now
    EXPECT_TRUE(toolRuns().isEmpty());
    EXPECT_TRUE(automatorHistory().isEmpty());
    EXPECT_EQ(DockItemTree::find(item.id, store.settings().docks.first().items)->target, item.target);

    // The alert must name the file it found, so that the user can judge it. The order of the
    // buttons explains the answer given above: index 1 is Cancel.
    const Alert question = alerts.alerts().first();
    EXPECT_TRUE(question.informativeText.contains(found));
    EXPECT_EQ(question.buttons, (QStringList {QStringLiteral("Run"), QStringLiteral("Cancel")}));

    // Accepted: runs the found file and remembers where it is.
    runAndWait(item);
    // `item` is a copy that still carries the old target, so the same search takes place again.
    // The log holds one line because the declined attempt never started the tool.
    EXPECT_EQ(toolRuns(), QStringList {found});
    EXPECT_EQ(automatorHistory().first().path, found);
    // Looked up again by ID, as the new place is written to the store and not to the local copy.
    const DockItem* stored = DockItemTree::find(item.id, store.settings().docks.first().items);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->target, found);
    ASSERT_TRUE(stored->bookmarkDataBase64.has_value());
    // The bookmark is renewed along with the target; otherwise a later lookup could still be led
    // to the old place.
    EXPECT_EQ(DockItem::resolveBookmark(*stored)->url, QUrl::fromLocalFile(found));
}

TEST_F(AutomatorRunTest, SearchLooksInDesktopFirstAndSkipsHiddenAndBundledFiles)
{
    const QString desktop = home.home() + QStringLiteral("/Desktop");
    const QString documents = home.home() + QStringLiteral("/Documents");
    // The order counts: the first folder with a match wins.
    const QStringList roots {desktop, documents};
    const QString name = QStringLiteral("Resize.workflow");

    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots), std::nullopt);
    // Five near misses: inside a hidden folder, a hidden name, inside an application bundle,
    // inside another workflow bundle, and a name that differs only in case.
    makeWorkflow(QStringLiteral("Desktop/.hidden/Resize.workflow"));
    makeWorkflow(QStringLiteral("Desktop/.Resize.workflow"));
    makeWorkflow(QStringLiteral("Desktop/Tools.app/Resize.workflow"));
    makeWorkflow(QStringLiteral("Desktop/Old.workflow/Resize.workflow"));
    makeWorkflow(QStringLiteral("Desktop/resize.workflow"));
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots), std::nullopt);

    // Links are not followed (they could lead in circles).
    QDir().mkpath(documents);
    // Lies outside both roots, so only the link to its parent folder could lead to it. The second
    // link points from the desktop back to itself.
    const QString elsewhere = makeWorkflow(QStringLiteral("Elsewhere/Resize.workflow"));
    ASSERT_TRUE(QFile::link(QFileInfo(elsewhere).absolutePath(), desktop + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(desktop, desktop + QStringLiteral("/loop")));
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots), std::nullopt);

    const QString inDocuments = makeWorkflow(QStringLiteral("Documents/A/Resize.workflow"));
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots), inDocuments);
    // Three levels down on the desktop, against two in Documents, yet it wins: the order of the
    // roots comes before depth.
    const QString onDesktop = makeWorkflow(QStringLiteral("Desktop/Z/Deep/Resize.workflow"));
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots), onDesktop);

    // The bounds stop the search rather than let it run on.
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots, 1000, 2), inDocuments);
    // The two bounds work differently. A depth of 2, as above, cuts off
    // Desktop/Z/Deep/Resize.workflow at level 3 but still reaches Documents/A/Resize.workflow at
    // level 2. A count of 3 ends the whole search: it is used up before either match and does not
    // start again for Documents.
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(name, roots, 3, 12), std::nullopt);
    EXPECT_EQ(ItemLauncher::findWorkflowInUserFolders(QString(), roots), std::nullopt);
}

TEST_F(AutomatorRunTest, EditOpensTheWorkflowInAutomatorOrItsDefaultApplication)
{
    const QString workflow = makeWorkflow(QStringLiteral("Resize.workflow"));
    // The path is a real workflow, but the item's kind is `file`, and the kind decides: the
    // request is ignored without an alert.
    launcher.editInAutomator(makeItem(DockItemKind::file, QStringLiteral("Resize"), workflow));
    drainEvents(); // what the refusal would have queued
    EXPECT_TRUE(effects().isEmpty());

    launcher.editInAutomator(workflowItem(workflow));
    // No Automator is installed in the fake yet, so the workflow goes to the workspace, which
    // opens it with its default application.
    ASSERT_TRUE(waitUntil([&] { return !workspace.opened().isEmpty(); }));
    EXPECT_EQ(workspace.opened(), QList<QUrl> {QUrl::fromLocalFile(workflow)});

    // Once the bundle is known, the same request launches that application and hands it the
    // workflow as a URL.
    applications.installBundle(
        QStringLiteral("com.apple.Automator"), QStringLiteral("/usr/share/applications/a.desktop"));
    launcher.editInAutomator(workflowItem(workflow));
    ASSERT_TRUE(waitUntil([&] { return !applications.launches().isEmpty(); }));
    EXPECT_EQ(
        applications.launches().first().applicationPath, QStringLiteral("/usr/share/applications/a.desktop"));
    EXPECT_EQ(applications.launches().first().urls, QList<QUrl> {QUrl::fromLocalFile(workflow)});

    launcher.editInAutomator(workflowItem(QStringLiteral("/gone/Missing.workflow")));
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts().isEmpty(); }));
    EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("Workflow Not Found"));
    // Editing is not a run: even the failed lookup shows its alert without leaving an entry in the
    // history.
    EXPECT_TRUE(automatorHistory().isEmpty());
    EXPECT_TRUE(toolRuns().isEmpty());
}

} // namespace

} // namespace lumarel
