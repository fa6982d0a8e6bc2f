/*
 * Checks the Mini-Dock editor and its control panel sheet by clicking their real widgets and
 * reading the flags back. A test builds an editor with makeEditor(), opens the sheet from the
 * control row or directly, and leaves it by a footer button. The fixture's m_previewCalls records
 * each call of setEditingDock, so its last entry tells which Mini-Dock is previewed, or that none
 * is.
 */
#include "ControlPanelFixture.h"
#include "docks/DragState.h"
#include "editor/ControlPanelFooter.h"
#include "editor/DockEditorView.h"
#include "editor/LiveEditingCard.h"
#include "editor/MiniDockControlRow.h"
#include "editor/MiniDockItemCountLabel.h"
#include "editor/NewMiniDockDefaultsRow.h"
#include "media/MediaItemServices.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"
#include "support/SilentPlayer.h"

#include <QCheckBox>
#include <QPushButton>

namespace lumarel {

namespace {
class DockEditorControlPanelTest : public ControlPanelFixture
{
protected:
    std::unique_ptr<DockEditorView> makeEditor()
    {
        // The services hold pointers to fixture members, so the editor must go before the fixture
        // does. Each test keeps it in a local unique_ptr, which ends with the test body.
        DockEditorServices services {m_drag};
        services.settingsStore = m_store.get();
        services.alerts = &m_alerts;
        services.userDefaults = &m_defaults;
        services.setEditingDock = [this](const std::optional<QUuid>& id, bool show) {
            m_previewCalls.append({id, show});
        };
        services.visibleHeight = [] { return std::optional<double>(1000.0); };
        services.runningApplicationIDs = [] { return QSet<QString>(); };
        services.mediaServices = &m_media;
        services.openURL = [](const QUrl&) {};
        services.makeDockItemFromDroppedText
            = [](const QString&, std::function<void(std::optional<DockItem>)> made) { made(std::nullopt); };
        return std::make_unique<DockEditorView>(storedEdited(), nullptr, nullptr, nullptr, services);
    }

    FakeAlertPresenter m_alerts;
    FakeWorkspace m_workspace;
    FakeFileDialogs m_dialogs;
    // Built from pointers to the three fakes declared above it. Members are constructed in
    // declaration order and destroyed in reverse, so keep it below them.
    MediaItemServices m_media {MediaItemServices::Services {
        &m_workspace, &m_alerts, &m_dialogs, [] { return std::make_unique<SilentPlayer>(); }}};
    DragState m_drag;
};
} // namespace

// The control row opens the sheet with the confirmation cleared; the sheet's preview runs while it is open
// and "Done" hands the flag back.
TEST_F(DockEditorControlPanelTest, ControlRowOpensTheControlPanelAndDoneClosesIt)
{
    auto editor = makeEditor();
    MiniDockControlRow* row = editor->findChild<MiniDockControlRow*>();
    ASSERT_TRUE(row);
    ASSERT_TRUE(editor->findChild<MiniDockItemCountLabel*>());
    EXPECT_EQ(editor->findChild<MiniDockItemCountLabel*>()->text(), QStringLiteral("Mini-Dock Items: 2"));

    // Set to true first, so that the later check for false shows that opening cleared it and not
    // that it had never been set.
    editor->setDidSaveNewMiniDockDefaults(true);
    row->controlPanelButton()->click();
    EXPECT_TRUE(editor->isShowingMiniDockSettings());
    EXPECT_FALSE(editor->didSaveNewMiniDockDefaults());
    ControlPanelSheet* sheet = editor->controlPanelSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // last() needs a list that is not empty, so this must stop the test before the next line.
    ASSERT_FALSE(m_previewCalls.isEmpty());
    EXPECT_EQ(m_previewCalls.last(), (PreviewCall {storedEdited().id, true}));

    sheet->newMiniDockDefaultsRow()->defaultsButton()->click();
    EXPECT_TRUE(editor->didSaveNewMiniDockDefaults());

    // A change in the sheet shows in the editor's own row at once.
    sheet->liveEditingCard()->activeToggle()->click();
    EXPECT_TRUE(row->activeToggle()->isChecked());
    EXPECT_TRUE(editor->editableDock().isEnabled);

    sheet->footer()->doneButton()->click();
    EXPECT_FALSE(editor->isShowingMiniDockSettings());
    EXPECT_EQ(m_previewCalls.last(), (PreviewCall {std::nullopt, false}));
}

TEST_F(DockEditorControlPanelTest, EditContentsHandsTheSheetOverToTheContentsEditor)
{
    auto editor = makeEditor();
    editor->showControlPanel();
    ASSERT_TRUE(editor->controlPanelSheet());
    editor->controlPanelSheet()->footer()->editContentsButton()->click();
    EXPECT_FALSE(editor->isShowingMiniDockSettings());
    // The sheet's flag is off right after the click, but the contents editor is only expected once
    // settle() has run.
    settle();
    EXPECT_TRUE(editor->isShowingHierarchyEditor());
    EXPECT_EQ(m_previewCalls.last(), (PreviewCall {std::nullopt, false}));
}

} // namespace lumarel
