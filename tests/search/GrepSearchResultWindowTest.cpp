/*
 * Checks the windows that show a search's results, without running a search: the tests play its
 * part by appending results to a session, counting files and finishing it. The window follows the
 * session's changes, its model groups the results by file, and the buttons act on the session, the
 * clipboard or a fake workspace that records what it was asked to do. A controller keeps the
 * windows by session id and owns them, while the sessions live on independently of them.
 */
#include "search/ui/GrepSearchResultWindow.h"
#include "search/SearchFixture.h"
#include "search/ui/GrepSearchResultModel.h"
#include "search/ui/GrepSearchResultWindowController.h"
#include "support/FakeWorkspace.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace lumarel::test {
namespace {

// No task is attached, so the session stays running until a test cancels or finishes it. Two calls
// give sessions with the same title but different ids.
std::shared_ptr<GrepSearchSession> makeSession(const QString& title = QStringLiteral("Notes"))
{
    return std::make_shared<GrepSearchSession>(
        title, QStringLiteral(" todo "), QUrl::fromLocalFile(QStringLiteral("/home/u")));
}

// Each result gets a new id, so two with the same path and line can still be told apart when one
// is selected.
GrepSearchResult result(const QString& path, qint64 line, const QString& preview = QStringLiteral("x"))
{
    return {QUuid::createUuid(), QUrl::fromLocalFile(path), line, preview};
}

TEST(GrepSearchResultWindowController, KeepsOneWindowPerSession)
{
    FakeWorkspace workspace;
    GrepSearchResultWindowController controller(workspace);
    const auto first = makeSession();
    const auto second = makeSession();
    controller.show(first);
    // Showing a session again must reuse its window, so the count below stays at one.
    controller.show(first);
    EXPECT_EQ(controller.windowCount(), 1);
    GrepSearchResultWindow* window = controller.window(first->id());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(window->size(), QSize(860, 560));
    // The title is the same as that of the first session, so a second window proves that they are
    // told apart by session.
    controller.show(second);
    EXPECT_EQ(controller.windowCount(), 2);

    // Closing forgets the window and leaves the search running; showing again opens a new one.
    window->close();
    // No event loop runs in this test, so the deferred deletion of the closed window has to be
    // carried out by hand. `window` dangles afterwards and must not be used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.windowCount(), 1);
    EXPECT_FALSE(controller.window(first->id()));
    EXPECT_TRUE(first->isRunning());
    controller.show(first);
    EXPECT_TRUE(controller.window(first->id()));
}

TEST(GrepSearchResultWindowController, TakesEveryWindowWithIt)
{
    FakeWorkspace workspace;
    // A `QPointer` turns null when its object is destroyed, which lets the test look at the
    // windows after the controller is gone.
    QList<QPointer<GrepSearchResultWindow>> windows;
    // The sessions are held out here so that they outlive the controller: the windows then go
    // because of it and not because their sessions ended.
    QList<std::shared_ptr<GrepSearchSession>> sessions;
    {
        GrepSearchResultWindowController controller(workspace);
        for (int i = 0; i < 20; ++i) {
            sessions.append(makeSession());
            controller.show(sessions.last());
            windows.append(controller.window(sessions.last()->id()));
        }
    }
    for (const QPointer<GrepSearchResultWindow>& window : windows)
        EXPECT_TRUE(window.isNull());
}

TEST(GrepSearchResultWindow, FollowsTheSessionState)
{
    FakeWorkspace workspace;
    auto session = makeSession();
    GrepSearchResultWindow window(session, workspace);
    EXPECT_EQ(window.statusText(), QStringLiteral("Searching"));
    EXPECT_TRUE(window.showsPlaceholder());
    EXPECT_EQ(window.placeholderText(), QStringLiteral("Searching..."));
    EXPECT_EQ(window.lastButton()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(window.copyButton()->isEnabled());

    // The same button cancels while the search runs and closes the matter as "OK" afterwards. The
    // click reaches the session first, and the window's texts change in answer to the session's
    // new state.
    window.lastButton()->click();
    EXPECT_EQ(session->state(), GrepSearchSession::State::cancelled());
    EXPECT_EQ(window.statusText(), QStringLiteral("Cancelled"));
    EXPECT_EQ(window.placeholderText(), QStringLiteral("No matches found."));
    EXPECT_EQ(window.lastButton()->text(), QStringLiteral("OK"));

    // A failure shows its reason, not only "Failed".
    auto failing = makeSession();
    GrepSearchResultWindow failed(failing, workspace);
    failing->finishGrepSearchSession(
        GrepSearchSession::State::failed(QStringLiteral("Could not read /home/u.")));
    EXPECT_EQ(failed.statusText(), QStringLiteral("Failed"));
    EXPECT_EQ(failed.failureText(), QStringLiteral("Could not read /home/u."));
    EXPECT_EQ(failed.placeholderText(), QStringLiteral("No matches found."));
    // The first window was cancelled, and a cancelled search has no failure text.
    EXPECT_TRUE(window.failureText().isEmpty());
}

TEST(GrepSearchResultWindow, GroupsResultsByFileAndActsOnTheSelection)
{
    FakeWorkspace workspace;
    auto session = makeSession();
    GrepSearchResultWindow window(session, workspace);
    const GrepSearchResult a1 = result(QStringLiteral("/d/a.txt"), 1);
    const GrepSearchResult b1 = result(QStringLiteral("/d/b.txt"), 4);
    const GrepSearchResult a2 = result(QStringLiteral("/d/a.txt"), 9);
    // The results of `a.txt` are split over two deliveries with `b.txt` between them. The later
    // one has to join the existing group instead of opening a third. The limit of 100 is far off
    // and trims nothing.
    session->appendGrepSearchResults({a1, b1}, 100);
    session->appendGrepSearchResults({a2}, 100);
    session->addScannedFiles(7);
    GrepSearchResultModel* model = window.model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->groups()[0].fileURL.toLocalFile(), QStringLiteral("/d/a.txt"));
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);
    EXPECT_EQ(model->index(1, 0, model->index(0, 0)).data().toString(), QStringLiteral("Line 9"));
    EXPECT_FALSE(window.showsPlaceholder());
    EXPECT_TRUE(window.copyButton()->isEnabled());

    EXPECT_FALSE(window.revealButton()->isEnabled());
    EXPECT_FALSE(window.openButton()->isEnabled());
    // The selection is made by id, since the row of a result depends on the grouping.
    window.selectResult(b1.id);
    ASSERT_TRUE(window.selectedResult());
    EXPECT_TRUE(window.revealButton()->isEnabled());
    window.revealButton()->click();
    window.openButton()->click();
    ASSERT_EQ(workspace.revealed().size(), 1);
    // Each reveal is recorded as a list of its own, while opened files are recorded in one flat
    // list.
    EXPECT_EQ(workspace.revealed().first(), QList<QUrl> {b1.fileURL});
    EXPECT_EQ(workspace.opened(), QList<QUrl> {b1.fileURL});

    // A file row is not a result: nothing to reveal.
    window.resultView()->selectionModel()->setCurrentIndex(
        model->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(window.selectedResult());
    EXPECT_FALSE(window.openButton()->isEnabled());
}

TEST(GrepSearchResultWindow, CopiesResultsAsIndentedText)
{
    const QList<GrepSearchResultModel::Group> groups = {
        {QUrl::fromLocalFile(QStringLiteral("/d/a.txt")),
            {result(QStringLiteral("/d/a.txt"), 0, QStringLiteral("Name: a.txt")),
                result(QStringLiteral("/d/a.txt"), 2, QStringLiteral("  1: one\n> 2: two\n  3: three"))}},
        {QUrl::fromLocalFile(QStringLiteral("/d/b.txt")),
            {result(QStringLiteral("/d/b.txt"), 5, QStringLiteral("hit"))}},
    };
    EXPECT_EQ(GrepSearchResultModel::copyText(groups),
        QStringLiteral("/d/a.txt\n\tName match:\n\t\t\tName: a.txt\n\tLine 2:\n\t\t\t1: one\n\t\t> 2: "
                       "two\n\t\t\t3: three"
                       "\n\n/d/b.txt\n\tLine 5:\n\t\t\thit"));

    FakeWorkspace workspace;
    auto session = makeSession();
    GrepSearchResultWindow window(session, workspace);
    session->appendGrepSearchResults(groups[1].results, 10);
    // The test selects nothing first, so the button has to copy the whole list.
    window.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/d/b.txt\n\tLine 5:\n\t\t\thit"));
}

} // namespace
} // namespace lumarel::test
