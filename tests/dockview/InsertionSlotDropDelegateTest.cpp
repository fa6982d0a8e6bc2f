/*
 * Drives the drop delegates of a Mini-Dock directly, without widgets or a router, and checks where
 * a drop ends up. Three kinds of drag take different ways: files go through the shared
 * DockExternalDropState and arrive later in m_files; dragged Dock Items go to the provider
 * callback and become store moves according to the drag record; text and web links go to the same
 * callback as foreign data. A test puts its data on the drag pasteboard with enter(), then calls
 * validate, entered, updated and perform as a real drag would, and finally looks at the fixture's
 * lists and the hover state.
 */
#include "dockview/InsertionSlotDropDelegate.h"
#include "dockview/DockBackgroundAppendDropDelegate.h"
#include "dockview/DockContentState.h"

#include "DropTestSupport.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace lumarel::testing;

// One call of the store callback that moveDraggedItems() makes, so a palette dropped as a whole
// gives several of these.
struct StoreMove
{
    QUuid itemID;
    QUuid sourceDockID;
    QUuid targetDockID;
    std::optional<QUuid> beforeItemID;
    bool moveFlag;
};

// One delivery of the shared drop state. No beforeItemID means the files go to the end.
struct FileDelivery
{
    QList<QUrl> urls;
    std::optional<QUuid> beforeItemID;
};

class InsertionSlotTest : public ::testing::Test
{
protected:
    // The config is complete, id and items included, before the drop state and then the content
    // state are built on it.
    void SetUp() override
    {
        m_dockID = QUuid::createUuid();
        m_otherDockID = QUuid::createUuid();
        for (int i = 0; i < 3; ++i) {
            DockItem item;
            item.id = QUuid::createUuid();
            item.kind = DockItemKind::file;
            m_config.items.append(item);
        }
        m_config.id = m_dockID;
        // The second callback, for drops into folders, stays null because these tests have no
        // folder target.
        m_dropState = std::make_shared<DockExternalDropState>(
            [this](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
                m_files.append({urls, before});
            },
            nullptr, m_monitors, m_drag);
        m_state = std::make_unique<DockContentState>(m_config, m_dropState);
    }

    // What the panel does with a provider drop: internal drags become store moves by the record's
    // rule, other drops are recorded as they arrive.
    bool onDropProviders(
        const QList<ItemProviderPtr>& providers, const std::optional<QUuid>& before, bool internal)
    {
        // Recorded before the branch, so internal drops are listed here as well as in m_moves.
        m_providerDrops.append({providers.size(), before, internal});
        if (!internal)
            return !providers.isEmpty();
        // The ids to move come from the drag record and not from the providers, which is why the
        // record must still be filled at this point.
        const InternalItemDropResult result = moveDraggedItems(m_drag.record, m_dockID, before, std::nullopt,
            [this](const QUuid& id, const QUuid& source, const QUuid& target,
                const std::optional<QUuid>& beforeID, const std::optional<QUuid>&, bool moveFlag) {
                m_moves.append({id, source, target, beforeID, moveFlag});
                return true;
            });
        // The drag is finished once its items were handed over. A record left behind could make a
        // later drag look like this one.
        clearInternalItemDrag(m_drag.record);
        // The store callback above always answers true, so this says whether there was anything to
        // move.
        return result.anySucceeded;
    }

    // Builds the delegate for the slot in front of the given item, or for the end slot without
    // one. It points into the fixture's state, so delegates made here share one hover and one drop
    // state, as the slots of a panel do.
    InsertionSlotDropDelegate slot(const std::optional<QUuid>& before)
    {
        return InsertionSlotDropDelegate(m_drag, internalDragTypeIdentifier, before,
            m_state->slotHoverIndex(before), m_state.get(), m_dropState.get(),
            [this](const auto& providers, const auto& b, bool internal) {
                return onDropProviders(providers, b, internal);
            });
    }

    struct ProviderDrop
    {
        qsizetype providerCount;
        std::optional<QUuid> beforeItemID;
        bool internal;
    };

    // The drag state and the monitors are declared ahead of m_dropState, which is built on them,
    // and are therefore destroyed after it.
    DragState m_drag;
    SilentMouseUpMonitors m_monitors;
    QUuid m_dockID;
    QUuid m_otherDockID;
    LumarelConfig m_config;
    std::shared_ptr<DockExternalDropState> m_dropState;
    std::unique_ptr<DockContentState> m_state;
    QList<FileDelivery> m_files;
    QList<ProviderDrop> m_providerDrops;
    QList<StoreMove> m_moves;
};

TEST_F(InsertionSlotTest, DockItemDropOutcomeBySourceAndModifier)
{
    enum class Source
    {
        sameDock,
        otherDock,
        otherPalette,
        samePalette,
    };
    struct Case
    {
        const char* name;
        Source source;
        Qt::KeyboardModifiers atDrop;
        // The feedback while hovering follows the modifier alone, whereas moveFlag, what the store
        // is told, also depends on the source. They part for a palette with Option: the hover
        // shows a move, the store gets false.
        DropProposal hover;
        bool moveFlag;
        int itemCount; // items handed to the store
    };
    // The item count follows from the source: an item dragged out of another Mini-Dock's palette
    // brings all 5 entries along, but inside its own palette the dragged one moves alone.
    const Case cases[] = {
        {"within one Mini-Dock", Source::sameDock, Qt::NoModifier, DropProposal::copy, false, 1},
        {"within one Mini-Dock, Option", Source::sameDock, Qt::AltModifier, DropProposal::move, true, 1},
        {"from another Mini-Dock", Source::otherDock, Qt::NoModifier, DropProposal::copy, false, 1},
        {"from another Mini-Dock, Option", Source::otherDock, Qt::AltModifier, DropProposal::move, true, 1},
        {"from another Mini-Dock, Shift", Source::otherDock, Qt::ShiftModifier, DropProposal::move, true, 1},
        {"out of a palette, Option", Source::otherPalette, Qt::AltModifier, DropProposal::move, false, 5},
        {"out of a palette", Source::otherPalette, Qt::NoModifier, DropProposal::copy, false, 5},
        {"inside the palette", Source::samePalette, Qt::NoModifier, DropProposal::copy, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the record, the pasteboard and the list of handled drags
        // of the previous row have to go first.
        resetDragState(m_drag);
        m_moves.clear();
        QList<QUuid> palette;
        if (c.source == Source::otherPalette || c.source == Source::samePalette)
            for (int i = 0; i < 5; ++i)
                palette.append(QUuid::createUuid());
        // The middle entry of the palette is dragged, neither first nor last, so that a wrong
        // order of the moved items would be noticed.
        const QUuid dragged = palette.isEmpty() ? QUuid::createUuid() : palette.at(2);
        // The source is given by the dock id in the record; this Mini-Dock's own id makes it a
        // drag within the dock.
        const bool fromHere = c.source == Source::sameDock || c.source == Source::samePalette;
        const auto data = itemDrag(m_drag, dragged, fromHere ? m_dockID : m_otherDockID, palette);
        const DropInfo info = enter(m_drag, *data, c.atDrop);

        InsertionSlotDropDelegate target = slot(m_config.items.at(1).id);
        ASSERT_TRUE(target.validateDrop(info));
        target.dropEntered(info);
        EXPECT_EQ(target.dropUpdated(info), c.hover);
        ASSERT_TRUE(target.performDrop(info));

        // Fatal, because the checks after it index into the list.
        ASSERT_EQ(m_moves.size(), c.itemCount);
        for (const StoreMove& move : std::as_const(m_moves)) {
            EXPECT_EQ(move.moveFlag, c.moveFlag);
            EXPECT_EQ(move.targetDockID, m_dockID);
            EXPECT_EQ(move.beforeItemID, m_config.items.at(1).id);
        }
        if (c.itemCount == 5) {
            // The palette keeps its order: entry 0 is handed over first although entry 2 was the
            // one dragged.
            EXPECT_EQ(m_moves.at(0).itemID, palette.at(0));
        }
        EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
        // After the drop neither the indicator nor the hover index may remain, or the panel would
        // still show a gap for a drag that is over.
        EXPECT_FALSE(m_state->showInsertionIndicator());
        EXPECT_EQ(m_state->dragHoverIndex(), std::nullopt);
    }
}

TEST_F(InsertionSlotTest, OptionIsReadAtTheDropNotDuringTheHover)
{
    const auto data = itemDrag(m_drag, QUuid::createUuid(), m_otherDockID);
    const DropInfo info = enter(m_drag, *data);
    InsertionSlotDropDelegate target = slot(std::nullopt);
    target.dropEntered(info);
    EXPECT_EQ(target.dropUpdated(withModifiers(info, Qt::AltModifier)), DropProposal::move);
    // Option was held for the update and released before the drop. The store must get false, so
    // the delegate may not remember the modifiers of the hover.
    ASSERT_TRUE(target.performDrop(withModifiers(info, Qt::NoModifier)));
    ASSERT_EQ(m_moves.size(), 1);
    EXPECT_FALSE(m_moves.at(0).moveFlag);
    EXPECT_EQ(m_moves.at(0).beforeItemID, std::nullopt);
}

TEST_F(InsertionSlotTest, FinderFilesGoThroughTheSharedStateOnce)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"));
    // The same file twice in one drag; the delivery below holds it once.
    const auto data = fileDrag({file, file});
    const DropInfo info = enter(m_drag, *data);
    const QUuid before = m_config.items.at(1).id;
    InsertionSlotDropDelegate target = slot(before);

    ASSERT_TRUE(target.validateDrop(info));
    target.dropEntered(info);
    EXPECT_TRUE(m_dropState->isActive());
    EXPECT_EQ(m_dropState->beforeItemID(), before);
    EXPECT_EQ(m_state->dropTargetItemID(), before);
    // The slot in front of the item at index 1 has hover index 0.
    EXPECT_EQ(m_state->dragHoverIndex(), 0);
    EXPECT_EQ(target.dropUpdated(info), DropProposal::copy);

    EXPECT_TRUE(target.performDrop(info));
    // Files skip the provider callback. Going both ways would add them twice.
    EXPECT_TRUE(m_providerDrops.isEmpty());
    EXPECT_FALSE(m_state->showInsertionIndicator());
    // The indicator is gone as soon as performDrop() returns, but the files arrive in a later turn
    // of the event loop.
    ASSERT_TRUE(waitUntil([this] { return !m_files.isEmpty(); }));
    EXPECT_EQ(m_files.at(0).urls, QList<QUrl> {file});
    EXPECT_EQ(m_files.at(0).beforeItemID, before);

    // The same drag reported again (a second view, or the mouse-up) is not delivered twice.
    EXPECT_TRUE(target.performDrop(info));
    drainEvents(); // a second delivery would be queued by now
    EXPECT_EQ(m_files.size(), 1);
}

TEST_F(InsertionSlotTest, FileDragLeavingForgetsTheInsertionPoint)
{
    const auto data = fileDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    const DropInfo info = enter(m_drag, *data);
    InsertionSlotDropDelegate target = slot(m_config.items.at(2).id);
    target.dropEntered(info);
    ASSERT_TRUE(m_dropState->isActive());
    ASSERT_TRUE(m_dropState->isDragInProgress());
    // Taken as a reference value: the test asks that leaving does not change the monitors, not
    // whether there are any.
    const bool monitors = m_dropState->hasMouseUpMonitors();
    target.dropExited(info);
    EXPECT_FALSE(m_dropState->isActive());
    EXPECT_EQ(m_dropState->beforeItemID(), std::nullopt);
    // Leaving one slot is not the end of the drag: the rest of the shared state stays.
    EXPECT_TRUE(m_dropState->isDragInProgress());
    EXPECT_EQ(m_dropState->hasMouseUpMonitors(), monitors);
    EXPECT_FALSE(m_state->showInsertionIndicator());
    EXPECT_EQ(m_state->dropTargetItemID(), std::nullopt);
    EXPECT_EQ(m_state->dragHoverIndex(), std::nullopt);
}

TEST_F(InsertionSlotTest, EmptyMiniDockAppendsFiles)
{
    DockBackgroundAppendDropDelegate background(m_drag, internalDragTypeIdentifier, m_state.get(),
        m_dropState.get(), [this](const auto& providers, const auto& b, bool internal) {
            return onDropProviders(providers, b, internal);
        });
    const auto data = fileDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    const DropInfo info = enter(m_drag, *data);
    background.dropEntered(info);
    EXPECT_TRUE(m_dropState->isActive());
    // Active without an item to insert before: the shared state tells "append at the end" from "no
    // drag here" by isActive() alone.
    EXPECT_EQ(m_dropState->beforeItemID(), std::nullopt);
    EXPECT_TRUE(m_state->showInsertionIndicator());
    // The background is not a slot, so it shows the indicator without a hover index.
    EXPECT_EQ(m_state->dragHoverIndex(), std::nullopt);
    EXPECT_TRUE(background.performDrop(info));
    ASSERT_TRUE(waitUntil([this] { return !m_files.isEmpty(); }));
    EXPECT_EQ(m_files.at(0).beforeItemID, std::nullopt);
}

TEST_F(InsertionSlotTest, TextAndWebLinksGoToTheProvidersWithoutTheSharedState)
{
    const std::unique_ptr<QMimeData> drags[] = {textDrag(QStringLiteral("hello")),
        webLinkDrag(QStringLiteral("https://example.org/"), QStringLiteral("Example"))};
    for (const auto& data : drags) {
        // Both drags run in one fixture; clearing keeps the count of one below valid for the
        // second.
        m_providerDrops.clear();
        const DropInfo info = enter(m_drag, *data);
        const QUuid before = m_config.items.at(0).id;
        InsertionSlotDropDelegate target = slot(before);
        ASSERT_TRUE(target.validateDrop(info));
        target.dropEntered(info);
        // The shared state serves file drags. Text or a link must not start it, or it would wait
        // for files that do not come.
        EXPECT_FALSE(m_dropState->isDragInProgress());
        EXPECT_EQ(target.dropUpdated(info), DropProposal::copy);
        EXPECT_TRUE(target.performDrop(info));
        ASSERT_EQ(m_providerDrops.size(), 1);
        EXPECT_FALSE(m_providerDrops.at(0).internal);
        EXPECT_EQ(m_providerDrops.at(0).beforeItemID, before);
        // How many providers a drag yields depends on its data, so only their presence is checked.
        EXPECT_GT(m_providerDrops.at(0).providerCount, 0);
    }
}

TEST_F(InsertionSlotTest, ForeignDragEnteringClearsALeftoverRecordButUpdatesDoNot)
{
    // A record left over from an internal drag that never reported its end.
    beginInternalItemDrag(m_drag.record, QUuid::createUuid(), m_otherDockID, {});
    const auto data = textDrag(QStringLiteral("not an id"));
    const DropInfo info = enter(m_drag, *data);
    InsertionSlotDropDelegate target = slot(std::nullopt);
    // Updated is called ahead of entered on purpose, to show that an update leaves the record
    // alone and the entry is what clears it.
    target.dropUpdated(info);
    EXPECT_TRUE(m_drag.record.draggedItemID.has_value());
    target.dropEntered(info);
    EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
}

TEST_F(InsertionSlotTest, DragThatLostOurTypeIsStillRecognisedByItsText)
{
    const QUuid dragged = QUuid::createUuid();
    beginInternalItemDrag(m_drag.record, dragged, m_otherDockID, {});
    // Only the plain text survived, in lower case with a line break.
    const auto data = textDrag(dragged.toString(QUuid::WithoutBraces).toLower() + QStringLiteral("\n"));
    const DropInfo info = enter(m_drag, *data);
    InsertionSlotDropDelegate target = slot(std::nullopt);
    target.dropEntered(info);
    // The move shows that the drag counts as one of our items during the hover already, found by
    // comparing its text with the record.
    EXPECT_EQ(target.dropUpdated(withModifiers(info, Qt::AltModifier)), DropProposal::move);
    EXPECT_TRUE(target.performDrop(info));
    ASSERT_EQ(m_providerDrops.size(), 1);
    // Without this recognition the id would reach the callback as foreign text.
    EXPECT_TRUE(m_providerDrops.at(0).internal);
}

TEST_F(InsertionSlotTest, DragWithNoneOfTheSixTypesIsRefused)
{
    const auto data = imageOnlyDrag();
    const DropInfo info = enter(m_drag, *data);
    EXPECT_FALSE(slot(std::nullopt).validateDrop(info));
    // The callback would take anything, so a refusal can come only from validateDrop().
    DockBackgroundAppendDropDelegate background(m_drag, internalDragTypeIdentifier, m_state.get(),
        m_dropState.get(), [](const auto&, const auto&, bool) { return true; });
    EXPECT_FALSE(background.validateDrop(info));
}

TEST_F(InsertionSlotTest, DropWithoutFilesReportsNothingTaken)
{
    // A file drag whose files are gone by the drop: the shared state has nothing to deliver.
    const auto data = fileDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))});
    const DropInfo info = enter(m_drag, *data);
    InsertionSlotDropDelegate target = slot(std::nullopt);
    // The drop info was made before this and still refers to the data with the file. The drop
    // fails nevertheless, because the shared state takes its files from the pasteboard.
    m_drag.pasteboard.clear();
    // The answer has to be false, so that the source is not told its files were taken.
    EXPECT_FALSE(target.performDrop(info));
    drainEvents(); // a delivery would be queued by now
    EXPECT_TRUE(m_files.isEmpty());
}

} // namespace

} // namespace lumarel
