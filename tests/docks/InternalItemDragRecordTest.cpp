#include "docks/InternalItemDragRecord.h"

#include "docks/DragState.h"
#include "model/DockItemTree.h"
#include "model/LumarelConfig.h"
#include "model/SettingsCoding.h"
#include "support/ModelBuilders.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

class InternalItemDragRecordTest : public ::testing::Test
{
protected:
    DragState m_drag;
};

TEST_F(InternalItemDragRecordTest, BeginAndClear)
{
    const QUuid item = QUuid::createUuid();
    const QUuid dock = QUuid::createUuid();
    m_drag.record.optionHeldAtDrop = true;
    beginInternalItemDrag(m_drag.record, item, dock, {item});
    const InternalItemDragRecord& record = m_drag.record;
    EXPECT_EQ(record.draggedItemID, item);
    EXPECT_EQ(record.sourceDockID, dock);
    EXPECT_EQ(record.paletteItemIDs, QList<QUuid> {item});
    EXPECT_FALSE(record.optionHeldAtDrop);

    setOptionHeldAtDrop(m_drag.record, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(record.optionHeldAtDrop);
    setOptionHeldAtDrop(m_drag.record, Qt::ControlModifier);
    EXPECT_FALSE(record.optionHeldAtDrop);

    clearInternalItemDrag(m_drag.record);
    EXPECT_FALSE(record.draggedItemID);
    EXPECT_FALSE(record.sourceDockID);
    EXPECT_TRUE(record.paletteItemIDs.isEmpty());
}

TEST_F(InternalItemDragRecordTest, ActiveWhenDragCarriesTypeOrIdAsText)
{
    const QUuid item = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    const QString upper = uuidText(item);
    const struct
    {
        bool recorded;
        bool carriesType;
        std::optional<QString> text;
        bool expected;
    } cases[] = {
        {false, true, upper, false},
        {true, true, std::nullopt, true},
        {true, false, std::nullopt, false},
        {true, false, upper, true},
        {true, false, upper.toLower() + QStringLiteral("\n"), true},
        {true, false, QStringLiteral("  ") + upper + QStringLiteral(" \t"), true},
        {true, false, upper + QStringLiteral(",") + upper, false},
        {true, false, QUuid::createUuid().toString(), false},
        {true, false, QString(), false},
    };
    for (const auto& c : cases) {
        clearInternalItemDrag(m_drag.record);
        if (c.recorded)
            beginInternalItemDrag(m_drag.record, item, QUuid::createUuid(), {});
        EXPECT_EQ(isInternalItemDragActive(m_drag.record, c.carriesType, c.text), c.expected)
            << c.recorded << c.carriesType << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST_F(InternalItemDragRecordTest, ActiveReadsTheDragPasteboardOfItsOwnState)
{
    const QUuid item = QUuid::createUuid();
    beginInternalItemDrag(m_drag.record, item, QUuid::createUuid(), {});
    QMimeData data;
    data.setText(uuidText(item).toLower() + QLatin1Char('\n'));
    m_drag.pasteboard.dragEntered(data);
    EXPECT_TRUE(isInternalItemDragActive(m_drag, false));
    // Another drag state knows nothing of this drag, nor this one of the other's pasteboard.
    DragState other;
    EXPECT_FALSE(isInternalItemDragActive(other, true));
    other.pasteboard.dragEntered(data);
    EXPECT_FALSE(isInternalItemDragActive(other, false));

    data.setText(QStringLiteral("something else"));
    m_drag.pasteboard.dragUpdated(data);
    EXPECT_FALSE(isInternalItemDragActive(m_drag, false));
}

TEST_F(InternalItemDragRecordTest, IdsForDropLeaveAPaletteOnlyAsAWhole)
{
    const QUuid palette = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QUuid dragged = QUuid::createUuid();
    const QList<QUuid> paletteItems {QUuid::createUuid(), dragged, QUuid::createUuid()};
    const struct
    {
        std::optional<QUuid> item;
        std::optional<QUuid> source;
        QList<QUuid> paletteIDs;
        QUuid target;
        QList<QUuid> expectedIDs;
        bool expectedCarries;
    } cases[] = {
        {dragged, palette, paletteItems, other, paletteItems, true},
        {dragged, palette, paletteItems, palette, {dragged}, false},
        {dragged, palette, {}, other, {dragged}, false},
        {dragged, palette, {}, palette, {dragged}, false},
        // Without a recorded source every target counts as another Mini-Dock.
        {dragged, std::nullopt, paletteItems, palette, paletteItems, true},
        {std::nullopt, std::nullopt, {}, palette, {}, false},
    };
    for (const auto& c : cases) {
        InternalItemDragRecord& record = m_drag.record;
        record = InternalItemDragRecord {};
        record.draggedItemID = c.item;
        record.sourceDockID = c.source;
        record.paletteItemIDs = c.paletteIDs;
        EXPECT_EQ(draggedItemIDsForDrop(m_drag.record, c.target), c.expectedIDs);
        EXPECT_EQ(dragCarriesPaletteItems(m_drag.record, c.target), c.expectedCarries);
    }
}

TEST_F(InternalItemDragRecordTest, DragDataCarriesTheIdsAsText)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();

    const std::unique_ptr<QMimeData> single = makeInternalItemDragMimeData({first});
    EXPECT_TRUE(carriesInternalType(single.get()));
    EXPECT_EQ(single->data(internalDragTypeIdentifier), uuidText(first).toUtf8());
    EXPECT_EQ(single->text(), uuidText(first));

    const std::unique_ptr<QMimeData> several = makeInternalItemDragMimeData({first, second});
    EXPECT_EQ(several->data(internalDragTypeIdentifier), uuidText(first).toUtf8());
    EXPECT_EQ(several->text(), uuidText(first) + QLatin1Char(',') + uuidText(second));

    const std::unique_ptr<QMimeData> none = makeInternalItemDragMimeData({});
    EXPECT_TRUE(carriesInternalType(none.get()));
    EXPECT_TRUE(none->data(internalDragTypeIdentifier).isEmpty());

    QMimeData plain;
    plain.setText(uuidText(first));
    EXPECT_FALSE(carriesInternalType(&plain));
    EXPECT_FALSE(carriesInternalType(nullptr));
    EXPECT_EQ(paletteDragSuggestedName(5), QStringLiteral("Copy 5 Palette Items"));
}

// The store's move as the receivers rely on it: within one Mini-Dock, or with the flag, the item
// moves; otherwise a copy with fresh ids goes in and the source stays.
class FakeItemStore
{
public:
    QList<LumarelConfig> docks;
    QList<bool> flagsSeen;

    bool moveItem(const QUuid& itemID, const QUuid& sourceID, const QUuid& targetID,
        const std::optional<QUuid>& beforeID, const std::optional<QUuid>&, bool moveFlag)
    {
        flagsSeen.append(moveFlag);
        LumarelConfig* source = find(sourceID);
        LumarelConfig* target = find(targetID);
        if (!source || !target)
            return false;
        const qsizetype index = indexOf(*source, itemID);
        if (index < 0)
            return false;
        DockItem moving = source->items.at(index);
        if (!moveFlag && sourceID != targetID) {
            moving = DockItemTree::copyWithNewIDs(moving);
        } else {
            source->items.removeAt(index);
        }
        qsizetype at = beforeID ? indexOf(*target, *beforeID) : -1;
        if (at < 0)
            at = target->items.size();
        target->items.insert(at, moving);
        return true;
    }

    MoveItemFunction mover()
    {
        return [this](const QUuid& item, const QUuid& source, const QUuid& target,
                   const std::optional<QUuid>& before, const std::optional<QUuid>& folder,
                   bool flag) { return moveItem(item, source, target, before, folder, flag); };
    }

    LumarelConfig* find(const QUuid& id)
    {
        for (LumarelConfig& dock : docks)
            if (dock.id == id)
                return &dock;
        return nullptr;
    }

    static qsizetype indexOf(const LumarelConfig& dock, const QUuid& id)
    {
        for (qsizetype i = 0; i < dock.items.size(); ++i)
            if (dock.items.at(i).id == id)
                return i;
        return -1;
    }

    QStringList titles(const QUuid& dockID)
    {
        QStringList out;
        for (const DockItem& item : find(dockID)->items)
            out.append(item.title);
        return out;
    }
};

LumarelConfig makeDock(const QString& prefix, int count, bool isPalette)
{
    LumarelConfig dock = makeMiniDock(prefix);
    dock.isPalette = isPalette;
    for (int i = 0; i < count; ++i)
        dock.items.append(
            DockItem::makeURLItem(prefix + QString::number(i), QStringLiteral("https://example.com")));
    return dock;
}

TEST_F(InternalItemDragRecordTest, MoveCopyAndPaletteRule)
{
    enum class Target
    {
        same,
        other,
    };
    const struct
    {
        const char* label;
        bool sourceIsPalette;
        Target target;
        bool option;
        QStringList sourceAfter;
        QStringList otherAfter;
        bool freshIDs; // what arrived in the other Mini-Dock has new ids
        bool expectedFlag;
    } cases[] = {
        {"within one Mini-Dock, plain", false, Target::same, false, {"S1", "S0", "S2", "S3", "S4"}, {"O0"},
            false, false},
        {"within one Mini-Dock, Option", false, Target::same, true, {"S1", "S0", "S2", "S3", "S4"}, {"O0"},
            false, true},
        {"to another Mini-Dock, plain: copy", false, Target::other, false, {"S0", "S1", "S2", "S3", "S4"},
            {"S1", "O0"}, true, false},
        {"to another Mini-Dock, Option: move", false, Target::other, true, {"S0", "S2", "S3", "S4"},
            {"S1", "O0"}, false, true},
        {"palette to another, plain: all copied", true, Target::other, false, {"S0", "S1", "S2", "S3", "S4"},
            {"S0", "S1", "S2", "S3", "S4", "O0"}, true, false},
        {"palette to another, Option: still copied", true, Target::other, true,
            {"S0", "S1", "S2", "S3", "S4"}, {"S0", "S1", "S2", "S3", "S4", "O0"}, true, false},
        {"inside the palette: only the dragged item moves", true, Target::same, true,
            {"S1", "S0", "S2", "S3", "S4"}, {"O0"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeItemStore store;
        const LumarelConfig source = makeDock(QStringLiteral("S"), 5, c.sourceIsPalette);
        const LumarelConfig other = makeDock(QStringLiteral("O"), 1, false);
        store.docks = {source, other};
        const QUuid dragged = source.items.at(1).id;

        QList<QUuid> paletteIDs;
        if (source.isPalette)
            for (const DockItem& item : source.items)
                paletteIDs.append(item.id);
        beginInternalItemDrag(m_drag.record, dragged, source.id, paletteIDs);
        setOptionHeldAtDrop(m_drag.record, c.option ? Qt::AltModifier : Qt::NoModifier);

        const QUuid targetID = c.target == Target::same ? source.id : other.id;
        const QUuid beforeID = c.target == Target::same ? source.items.at(0).id : other.items.at(0).id;
        const InternalItemDropResult result
            = moveDraggedItems(m_drag.record, targetID, beforeID, std::nullopt, store.mover());

        EXPECT_TRUE(result.anySucceeded);
        EXPECT_EQ(store.titles(source.id), c.sourceAfter);
        EXPECT_EQ(store.titles(other.id), c.otherAfter);
        for (bool flag : store.flagsSeen)
            EXPECT_EQ(flag, c.expectedFlag);
        if (c.target == Target::other) {
            const DockItem& arrived = store.find(other.id)->items.at(0);
            const bool sameID = FakeItemStore::indexOf(source, arrived.id) >= 0;
            EXPECT_EQ(!sameID, c.freshIDs);
        }
        // The receiver clears the record, not this step.
        EXPECT_EQ(m_drag.record.draggedItemID, dragged);
    }
}

TEST_F(InternalItemDragRecordTest, DropWithoutRecordedSourceMovesNothing)
{
    int calls = 0;
    const MoveItemFunction count = [&calls](const QUuid&, const QUuid&, const QUuid&,
                                       const std::optional<QUuid>&, const std::optional<QUuid>&, bool) {
        ++calls;
        return true;
    };
    m_drag.record.draggedItemID = QUuid::createUuid();
    const InternalItemDropResult result
        = moveDraggedItems(m_drag.record, QUuid::createUuid(), std::nullopt, std::nullopt, count);
    EXPECT_FALSE(result.anySucceeded);
    EXPECT_EQ(calls, 0);

    beginInternalItemDrag(m_drag.record, QUuid::createUuid(), QUuid::createUuid(), {});
    const MoveItemFunction fail = [](const QUuid&, const QUuid&, const QUuid&, const std::optional<QUuid>&,
                                      const std::optional<QUuid>&, bool) { return false; };
    const InternalItemDropResult failed
        = moveDraggedItems(m_drag.record, QUuid::createUuid(), std::nullopt, std::nullopt, fail);
    EXPECT_FALSE(failed.anySucceeded);
    EXPECT_EQ(failed.itemIDs.size(), 1);
}

} // namespace
} // namespace lumarel
