#include "settings_ui/MiniDockSelectionConnector.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class MiniDockSelectionConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            m_docks.append(QUuid::createUuid());
        m_input.selectedDockID = m_docks[2];
        m_input.displayedDockIDs = m_docks;
        m_input.miniDockListFrame = QRectF(16, 100, 488, 400);
        m_input.dockItemListFrame = QRectF(560, 150, 480, 300);
    }

    // Rows 50 high from the list's top, the first at `firstRow`.
    void layOutRows(int firstRow)
    {
        m_input.miniDockRowFrames.clear();
        for (int i = firstRow; i < m_docks.size(); ++i)
            m_input.miniDockRowFrames.insert(m_docks[i], QRectF(16, 100 + (i - firstRow) * 50, 480, 50));
    }

    QList<QUuid> m_docks;
    MiniDockSelectionConnectorInput m_input;
};

TEST_F(MiniDockSelectionConnectorTest, NothingWithoutASelectionOrBeforeLayout)
{
    MiniDockSelectionConnectorInput none = m_input;
    none.selectedDockID.reset();
    EXPECT_FALSE(connectorGeometry(none).has_value());
    MiniDockSelectionConnectorInput unlaid = m_input;
    unlaid.dockItemListFrame = QRectF(560, 150, 0, 300);
    EXPECT_FALSE(connectorGeometry(unlaid).has_value());
}

TEST_F(MiniDockSelectionConnectorTest, StartsBesideTheSelectedRowOrAtTheEdgeItLeftBy)
{
    layOutRows(0);
    std::optional<ConnectorGeometry> g = connectorGeometry(m_input);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->startPoint, QPointF(496 + 5, 225)); // the row's right edge is left of the list's
    EXPECT_DOUBLE_EQ(g->bendX, (504 + 560) / 2.0);
    EXPECT_DOUBLE_EQ(g->itemEdgeX, 564);
    EXPECT_DOUBLE_EQ(g->itemListMidY, 300);
    // Selection scrolled off above the visible rows: the list's top edge.
    layOutRows(3);
    EXPECT_DOUBLE_EQ(connectorGeometry(m_input)->startPoint.y(), 100);
    // Below, or no rows at all: the bottom edge.
    m_input.selectedDockID = m_docks[4];
    m_input.miniDockRowFrames.remove(m_docks[4]);
    EXPECT_DOUBLE_EQ(connectorGeometry(m_input)->startPoint.y(), 500);
    m_input.miniDockRowFrames.clear();
    EXPECT_DOUBLE_EQ(connectorGeometry(m_input)->startPoint.y(), 500);
}

TEST_F(MiniDockSelectionConnectorTest, BarAndTicksFollowTheFirstAndLastItemInView)
{
    layOutRows(0);
    const QUuid first = QUuid::createUuid();
    const QUuid last = QUuid::createUuid();
    // No items: the line alone.
    std::optional<ConnectorGeometry> g = connectorGeometry(m_input);
    EXPECT_FALSE(g->hasItems);
    EXPECT_EQ(connectorPath(*g).elementCount(), 4);

    // One item in view: bar along it, both ticks.
    m_input.firstDockItemID = first;
    m_input.lastDockItemID = first;
    m_input.dockItemRowFrames.insert(first, QRectF(560, 150, 480, 46));
    g = connectorGeometry(m_input);
    EXPECT_TRUE(g->hasItems && g->firstItemVisible && g->lastItemVisible);
    EXPECT_DOUBLE_EQ(g->firstItemY, 150);
    EXPECT_DOUBLE_EQ(g->lastItemY, 196);

    // First scrolled out above, last not laid out: clamped bar, no ticks.
    m_input.lastDockItemID = last;
    m_input.dockItemRowFrames.insert(first, QRectF(560, 100, 480, 46));
    g = connectorGeometry(m_input);
    EXPECT_FALSE(g->firstItemVisible);
    EXPECT_DOUBLE_EQ(g->firstItemY, 150);
    EXPECT_FALSE(g->lastItemVisible);
    EXPECT_DOUBLE_EQ(g->lastItemY, 450);
}

} // namespace

} // namespace lumarel
