/*
 * Checks that sheets opened from an editor follow the editor's state, and the state follows the
 * sheets. Setting state on the editor makes a sheet appear once events have been processed, and
 * the sheet's own buttons clear that state again, with "Done" on the media sheet also saving to
 * the store. So the tests change state, let events run and only then look for a visible sheet.
 */
#include "editor/DockEditorViewFixture.h"
#include "editor/DockHierarchyEditorView.h"
#include "editor/MediaEditorView.h"
#include "support/EventLoop.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

class DockEditorContentsSheetsTest : public DockEditorViewFixture
{
protected:
    // The store is filled before the editor is made from the dock's id. The media item is put
    // second, so items.last() finds it in the tests.
    void SetUp() override
    {
        DockEditorViewFixture::SetUp();
        m_media = makeItem(QStringLiteral("Song"), DockItemKind::media, QStringLiteral("/nowhere/song.wav"));
        m_media.mediaReferenceKind = MediaReferenceKind::localFile;
        m_media.mediaContentKind = MediaContentKind::audio;
        m_dock = makeDock(QStringLiteral("Alpha"), ScreenEdge::left,
            {makeItem(QStringLiteral("One"), DockItemKind::file, QStringLiteral("/tmp/one")), m_media});
        makeStoreWith(settingsWith({m_dock}));
        makeEditor(m_dock.id);
        drainEvents();
    }

    // The editor goes first, while what the base fixture set up is still there.
    void TearDown() override
    {
        m_editor.reset();
        DockEditorViewFixture::TearDown();
    }

    // Gives the sheet on screen or null, so it also serves as a yes-or-no check. Hidden sheets are
    // passed over because a closed one may remain a child until it is deleted.
    DockHierarchyEditorView* contents() const
    {
        for (DockHierarchyEditorView* sheet : m_editor->findChildren<DockHierarchyEditorView*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    MediaEditorView* media() const
    {
        for (MediaEditorView* sheet : m_editor->findChildren<MediaEditorView*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    LumarelConfig m_dock;
    DockItem m_media;
};

} // namespace

TEST_F(DockEditorContentsSheetsTest, ContentsSheetFollowsItsFlagAndHandsOverToTheControlPanel)
{
    EXPECT_FALSE(contents());
    m_editor->openContentsEditor({m_media.id});
    drainEvents();
    DockHierarchyEditorView* sheet = contents();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->dockID(), m_dock.id);
    EXPECT_EQ(sheet->selectedItemIDs(), QSet<QUuid> {m_media.id});
    EXPECT_TRUE(sheet->isModal());

    // A second request with another selection builds a new sheet.
    m_editor->openContentsEditor({});
    drainEvents();
    ASSERT_TRUE(contents());
    EXPECT_NE(contents(), sheet);
    EXPECT_TRUE(contents()->selectedItemIDs().isEmpty());

    // "Control Panel" closes the sheet and opens the Control Panel a turn later.
    contents()->controlPanelButton()->click();
    // The handover spans turns of the event loop, so it is polled until the panel's flag is set
    // and the sheet is gone; neither alone shows that it finished.
    EXPECT_TRUE(waitUntil([&] { return m_editor->isShowingMiniDockSettings() && !contents(); }));
    EXPECT_FALSE(m_editor->isShowingHierarchyEditor());
    EXPECT_TRUE(m_editor->isShowingMiniDockSettings());
    EXPECT_FALSE(contents());

    // "Done" clears the flag.
    m_editor->setIsShowingMiniDockSettings(false);
    m_editor->openContentsEditor({});
    drainEvents();
    ASSERT_TRUE(contents());
    contents()->doneButton()->click();
    drainEvents();
    EXPECT_FALSE(m_editor->isShowingHierarchyEditor());
    EXPECT_FALSE(contents());
}

TEST_F(DockEditorContentsSheetsTest, MediaSheetSavesThroughTheStoreAndClearsItsItem)
{
    m_editor->setEditingMediaItem(m_media);
    drainEvents();
    ASSERT_TRUE(media());
    EXPECT_EQ(media()->item().id, m_media.id);
    media()->clipRangeToggle()->setChecked(false);
    // Spaces around the title are trimmed on saving, so "  Tune " becomes "Tune". The volume 0.5
    // has an exact binary form, which makes the plain equality check below dependable.
    media()->setTitle(QStringLiteral("  Tune "));
    media()->setVolume(0.5);
    media()->doneButton()->click();
    drainEvents();
    EXPECT_FALSE(m_editor->editingMediaItem());
    EXPECT_FALSE(media());
    const DockItem stored = storedDock(m_dock.id).items.last();
    EXPECT_EQ(stored.title, "Tune");
    EXPECT_EQ(stored.mediaVolume, 0.5);
    EXPECT_EQ(m_editor->editableDock().items.last().title, "Tune") << "the working copy follows";

    // Cancel changes nothing; clearing the item from the editor closes the sheet.
    m_editor->setEditingMediaItem(storedDock(m_dock.id).items.last());
    drainEvents();
    ASSERT_TRUE(media());
    media()->setTitle(QStringLiteral("Other"));
    media()->cancelButton()->click();
    drainEvents();
    EXPECT_FALSE(m_editor->editingMediaItem());
    // The stored title is still "Tune", so the "Other" typed into the cancelled sheet was dropped.
    EXPECT_EQ(storedDock(m_dock.id).items.last().title, "Tune");

    m_editor->setEditingMediaItem(storedDock(m_dock.id).items.last());
    drainEvents();
    ASSERT_TRUE(media());
    // Closes the sheet from the editor's side, with no button pressed.
    m_editor->setEditingMediaItem(std::nullopt);
    drainEvents();
    EXPECT_FALSE(media());
}
