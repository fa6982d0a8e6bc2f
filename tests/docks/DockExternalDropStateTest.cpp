#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"

#include "FakeMouseUpMonitors.h"
#include "support/EventLoop.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

using Scope = MouseUpMonitors::Scope;

// A new drag from outside carrying `list` as its text/uri-list.
void startDragOn(DragPasteboard& pasteboard, const QByteArray& list)
{
    pasteboard.dragEnded();
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), list);
    pasteboard.dragEntered(data);
}

QStringList paths(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls)
        out.append(url.toLocalFile());
    return out;
}

struct Delivery
{
    QStringList paths;
    std::optional<QUuid> before;
    std::optional<QUuid> folder;
};

class DockExternalDropStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = std::make_unique<DockExternalDropState>(
            [this](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
                deliveries.append({paths(urls), before, std::nullopt});
            },
            [this](const QList<QUrl>& urls, const QUuid& folder) {
                deliveries.append({paths(urls), std::nullopt, folder});
            },
            monitors, m_drag);
    }
    void startDrag(const QByteArray& list) { startDragOn(m_drag.pasteboard, list); }

    DragState m_drag;
    FakeMouseUpMonitors monitors;
    std::unique_ptr<DockExternalDropState> state;
    QList<Delivery> deliveries;
};

TEST(DragPasteboardFileURLsTest, ReadsFileURLsThenPlainPaths)
{
    const struct
    {
        const char* label;
        QByteArray list;
        QStringList expected;
    } cases[] = {
        {"file URLs", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", {"/tmp/a.txt", "/tmp/b c.txt"}},
        {"web URLs are not files", "https://example.com/\r\n", {}},
        {"file URLs win over paths", "# comment\r\n/tmp/plain\r\nfile:///tmp/a\r\n", {"/tmp/a"}},
        {"plain paths when no file URL", "/tmp/one\n/tmp/two/\n", {"/tmp/one", "/tmp/two"}},
        {"standardized and unique", "file:///tmp/x/../a\r\nfile:///tmp/./a\r\nfile:///tmp//a/\r\n",
            {"/tmp/a"}},
        {"nothing", "", {}},
    };
    DragPasteboard pasteboard;
    for (const auto& c : cases) {
        startDragOn(pasteboard, c.list);
        EXPECT_EQ(paths(dragPasteboardFileURLs(pasteboard)), c.expected) << c.label;
    }
}

TEST(DragPasteboardFileURLsTest, UniqueStandardizedKeepsFirstOccurrences)
{
    const QList<QUrl> urls {QUrl(QStringLiteral("file:///b")), QUrl(QStringLiteral("https://example.com/a")),
        QUrl(QStringLiteral("file:///a/")), QUrl(QStringLiteral("file:///b/.")),
        QUrl(QStringLiteral("file:///a"))};
    EXPECT_EQ(
        paths(uniqueStandardizedFileURLs(urls)), (QStringList {QStringLiteral("/b"), QStringLiteral("/a")}));
}

TEST(DragPasteboardFileURLsTest, RemembersTheTwentyMostRecentDrags)
{
    DragState drag;
    for (qint64 count = 1; count <= 21; ++count)
        rememberHandledDragChangeCount(drag, count);
    const QList<qint64>& counts = drag.handledDragChangeCounts;
    ASSERT_EQ(counts.size(), 20);
    EXPECT_EQ(counts.first(), 2);
    EXPECT_EQ(counts.last(), 21);
}

TEST_F(DockExternalDropStateTest, NewStateIsIdle)
{
    EXPECT_FALSE(state->beforeItemID());
    EXPECT_FALSE(state->isActive());
    EXPECT_FALSE(state->isDragInProgress());
    EXPECT_FALSE(state->targetedFolderItemID());
    EXPECT_TRUE(state->pendingURLs().isEmpty());
    EXPECT_FALSE(state->hasCompletedCurrentDrag());
    EXPECT_EQ(monitors.count(), 0);
}

TEST_F(DockExternalDropStateTest, TargetingReadsTheDragAndInstallsMonitorsOnce)
{
    startDrag("file:///tmp/a\r\nfile:///tmp/a\r\nfile:///tmp/b\r\n");
    int changes = 0;
    QObject::connect(state.get(), &DockExternalDropState::changed, [&changes] { ++changes; });
    const QUuid before = QUuid::createUuid();
    state->activateInsertion(before);
    EXPECT_EQ(
        paths(state->pendingURLs()), (QStringList {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}));
    EXPECT_EQ(state->beforeItemID(), before);
    EXPECT_TRUE(state->isActive());
    EXPECT_TRUE(state->isDragInProgress());
    EXPECT_EQ(monitors.count(Scope::global), 1);
    EXPECT_EQ(monitors.count(Scope::local), 1);
    EXPECT_EQ(changes, 1);

    const QUuid folder = QUuid::createUuid();
    state->targetFolder(folder);
    EXPECT_FALSE(state->isActive());
    EXPECT_FALSE(state->beforeItemID());
    EXPECT_EQ(state->targetedFolderItemID(), folder);
    EXPECT_EQ(monitors.count(), 2);

    // Back over a slot: the folder is no longer the target.
    state->activateInsertion(std::nullopt);
    EXPECT_FALSE(state->targetedFolderItemID());
    EXPECT_TRUE(state->isActive());

    state->reset();
    EXPECT_FALSE(state->isDragInProgress());
    EXPECT_TRUE(state->pendingURLs().isEmpty());
    EXPECT_EQ(monitors.count(), 0);
}

TEST_F(DockExternalDropStateTest, DropReportedTwiceIsDeliveredOnceAndLater)
{
    startDrag("file:///tmp/a\r\nfile:///tmp/b\r\n");
    const QUuid before = QUuid::createUuid();
    state->activateInsertion(before);
    EXPECT_TRUE(state->deliverDrop(before));
    // Never inside the delivering call.
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_TRUE(state->hasCompletedCurrentDrag());
    EXPECT_FALSE(state->isDragInProgress());
    EXPECT_EQ(monitors.count(), 0);

    // The same drop through the other path, and a stray mouse-up.
    EXPECT_TRUE(state->deliverDrop(before));
    monitors.release(Scope::global);
    drainEvents();
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].paths, (QStringList {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}));
    EXPECT_EQ(deliveries[0].before, before);
}

TEST_F(DockExternalDropStateTest, MouseUpDeliversToWhatIsTargeted)
{
    const QUuid folder = QUuid::createUuid();
    const QUuid before = QUuid::createUuid();
    const struct
    {
        const char* label;
        std::function<void(DockExternalDropState&)> target;
        Scope scope;
        bool delivered;
        std::optional<QUuid> expectedBefore;
        std::optional<QUuid> expectedFolder;
    } cases[] = {
        {"folder", [folder](DockExternalDropState& s) { s.targetFolder(folder); }, Scope::global, true,
            std::nullopt, folder},
        {"slot", [before](DockExternalDropState& s) { s.activateInsertion(before); }, Scope::local, true,
            before, std::nullopt},
        {"entered, nothing targeted yet", [](DockExternalDropState& s) { s.beginExternalDrag(); },
            Scope::global, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        deliveries.clear();
        startDrag("file:///tmp/dropped\r\n");
        c.target(*state);
        monitors.release(c.scope);
        drainEvents();
        if (!c.delivered) {
            EXPECT_TRUE(deliveries.isEmpty());
            state->reset();
            continue;
        }
        ASSERT_EQ(deliveries.size(), 1);
        EXPECT_EQ(deliveries[0].paths, QStringList {QStringLiteral("/tmp/dropped")});
        EXPECT_EQ(deliveries[0].before, c.expectedBefore);
        EXPECT_EQ(deliveries[0].folder, c.expectedFolder);
        EXPECT_FALSE(state->isDragInProgress());
        EXPECT_EQ(monitors.count(), 0);
    }
}

TEST_F(DockExternalDropStateTest, DropWithoutFilesDeliversNothing)
{
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    m_drag.pasteboard.dragEntered(text);
    state->activateInsertion(std::nullopt);
    EXPECT_FALSE(state->deliverDrop(std::nullopt));
    EXPECT_FALSE(state->isDragInProgress());
    EXPECT_FALSE(state->hasCompletedCurrentDrag());
    EXPECT_EQ(monitors.count(), 0);
    drainEvents();
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(DockExternalDropStateTest, DropWithoutEnteringReadsThePasteboard)
{
    startDrag("file:///tmp/late\r\n");
    const QUuid folder = QUuid::createUuid();
    EXPECT_TRUE(state->deliverDropIntoFolder(folder));
    drainEvents();
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].folder, folder);
}

TEST_F(DockExternalDropStateTest, AlreadyDeliveredDragIsRefusedAcrossPanels)
{
    // Two panels see the same drag; the second delivery finds the change count taken.
    DockExternalDropState other(
        [this](const QList<QUrl>& urls, const std::optional<QUuid>&) {
            deliveries.append({paths(urls), {}, {}});
        },
        nullptr, monitors, m_drag);
    startDrag("file:///tmp/a\r\n");
    state->activateInsertion(std::nullopt);
    other.activateInsertion(std::nullopt);
    EXPECT_TRUE(state->deliverDrop(std::nullopt));
    EXPECT_TRUE(other.deliverDrop(std::nullopt));
    EXPECT_TRUE(other.hasCompletedCurrentDrag());
    drainEvents();
    EXPECT_EQ(deliveries.size(), 1);

    // A new drag of the same file is a new drag.
    startDrag("file:///tmp/a\r\n");
    state->activateInsertion(std::nullopt);
    EXPECT_FALSE(state->hasCompletedCurrentDrag());
    EXPECT_TRUE(state->deliverDrop(std::nullopt));
    drainEvents();
    EXPECT_EQ(deliveries.size(), 2);
}

TEST_F(DockExternalDropStateTest, OnlyTheTwentyMostRecentDeliveriesAreRefused)
{
    const qint64 firstCount = m_drag.pasteboard.changeCount() + 1;
    for (int i = 0; i < 21; ++i) {
        startDrag("file:///tmp/a\r\n");
        state->activateInsertion(std::nullopt);
        ASSERT_TRUE(state->deliverDrop(std::nullopt));
    }
    drainEvents();
    EXPECT_EQ(deliveries.size(), 21);
    EXPECT_FALSE(m_drag.handledDragChangeCounts.contains(firstCount));
    EXPECT_TRUE(m_drag.handledDragChangeCounts.contains(firstCount + 1));
}

TEST_F(DockExternalDropStateTest, CallbackRunsAfterTheStateIsGone)
{
    startDrag("file:///tmp/a\r\n");
    state->activateInsertion(std::nullopt);
    EXPECT_TRUE(state->deliverDrop(std::nullopt));
    state.reset();
    EXPECT_EQ(monitors.count(), 0);
    drainEvents();
    EXPECT_EQ(deliveries.size(), 1);
}

TEST_F(DockExternalDropStateTest, MonitorsAreRemovedWithTheState)
{
    startDrag("file:///tmp/a\r\n");
    state->activateInsertion(std::nullopt);
    EXPECT_EQ(monitors.count(), 2);
    state.reset();
    EXPECT_EQ(monitors.count(), 0);
}

} // namespace
} // namespace lumarel
