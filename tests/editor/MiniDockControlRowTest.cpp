#include "editor/MiniDockControlRow.h"
#include "ControlPanelFixture.h"
#include "editor/MiniDockEdgeMenu.h"

#include <QCheckBox>
#include <QPushButton>

namespace lumarel {

namespace {
class MiniDockControlRowTest : public ControlPanelFixture
{ };
} // namespace

TEST_F(MiniDockControlRowTest, ActiveSwitchEdgeMenuAndControlPanelButton)
{
    int opened = 0;
    MiniDockControlRow row(*m_bindings, [&] { ++opened; });
    EXPECT_FALSE(row.activeToggle()->isChecked());
    EXPECT_EQ(row.edgeMenu()->text(), QStringLiteral("Left"));

    // On: the store enables it; the other Mini-Dock on the right is untouched.
    row.activeToggle()->click();
    EXPECT_TRUE(storedEdited().isEnabled);
    EXPECT_TRUE(stored(QStringLiteral("Other")).isEnabled);

    // Onto the active Mini-Dock's edge: the two trade edges, and the preview is refreshed.
    row.edgeMenu()->entry(ScreenEdge::right)->trigger();
    EXPECT_EQ(storedEdited().edge, ScreenEdge::right);
    EXPECT_EQ(stored(QStringLiteral("Other")).edge, ScreenEdge::left);
    EXPECT_EQ(row.edgeMenu()->text(), QStringLiteral("Right"));
    ASSERT_EQ(m_previewCalls.size(), 1);

    // The same edge again changes nothing in the store but still refreshes the preview.
    row.edgeMenu()->entry(ScreenEdge::right)->trigger();
    EXPECT_EQ(m_previewCalls.size(), 2);

    row.activeToggle()->click();
    EXPECT_FALSE(storedEdited().isEnabled);

    row.controlPanelButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(MiniDockControlRowTest, TheReservedEdgeCannotBeChosen)
{
    MiniDockControlRow row(*m_bindings, {});
    QAction* bottom = row.edgeMenu()->entry(ScreenEdge::bottom);
    EXPECT_FALSE(bottom->isEnabled());
    // Even when triggered anyway, the store keeps the edge.
    m_bindings->chooseEdge(ScreenEdge::bottom);
    EXPECT_EQ(storedEdited().edge, ScreenEdge::left);
    EXPECT_EQ(m_editable.edge, ScreenEdge::left);
    EXPECT_EQ(row.edgeMenu()->text(), QStringLiteral("Left"));
}

} // namespace lumarel
