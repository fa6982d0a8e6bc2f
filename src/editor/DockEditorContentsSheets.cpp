/*
 * Keeps two sheets in step with the editor's state. Each `sheetStateChanged` runs `follow()`,
 * which compares the wanted state with the open sheets, closes what no longer fits and opens what
 * is lacking. In the other direction, a sheet that finishes by itself resets the state that had
 * opened it. Sheets closed from here are disconnected first, so that the two directions do not
 * answer each other.
 */
#include "editor/DockEditorContentsSheets.h"

#include "editor/DockEditorView.h"
#include "editor/DockHierarchyEditorView.h"
#include "editor/MediaEditorView.h"
#include "media/MediaItemServices.h"
#include "store/SettingsStore.h"

namespace lumarel {

DockEditorContentsSheets::DockEditorContentsSheets(DockEditorView& editor, MediaItemServices* media)
    : QObject(&editor)
    , m_editor(editor)
    , m_mediaServices(media)
{
    connect(&m_editor, &DockEditorView::sheetStateChanged, this, &DockEditorContentsSheets::follow);
    // State set before this object existed sent no signal to it, so it is read once here.
    follow();
}

DockEditorContentsSheets::~DockEditorContentsSheets()
{
    // Sheets still open go with the editor, the media one through its Cancel path.
    if (m_media) {
        // Disconnected before `reject()`, or the `finished` handler would change the editor's
        // state while all this is being torn down.
        m_media->disconnect(this);
        m_media->reject();
    }
    // The sheets are children of the editor and not of this object, so they are deleted
    // explicitly; a pointer that is already null does no harm.
    delete m_contents.data();
    delete m_media.data();
}

DockHierarchyEditorView* DockEditorContentsSheets::contentsEditor() const
{
    return m_contents;
}

MediaEditorView* DockEditorContentsSheets::mediaEditor() const
{
    return m_media;
}

void DockEditorContentsSheets::follow()
{
    followContents();
    followMedia();
}

void DockEditorContentsSheets::followContents()
{
    const bool wanted = m_editor.isShowingHierarchyEditor();
    // A new session id while the sheet is open closes the old sheet, and the code below then
    // builds its successor in the same pass.
    if (m_contents && (!wanted || m_contentsSession != m_editor.hierarchyEditorSessionID())) {
        // Closed by the editor (or replaced by a new session): the flag is the editor's already.
        DockHierarchyEditorView* old = m_contents;
        m_contents = nullptr;
        // Without this, closing the old sheet would clear the flag that the new session needs.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // A state change that concerns neither flag nor session ends here and leaves the open sheet
    // alone.
    if (!wanted || m_contents)
        return;
    const LumarelConfig dock = m_editor.storedEditedDock().value_or(m_editor.editableDock());
    DockEditorView* editor = &m_editor;
    m_contentsSession = m_editor.hierarchyEditorSessionID();
    m_contents = new DockHierarchyEditorView(
        m_editor.settingsStore(), m_editor.drag(), dock, m_editor.hierarchyEditorInitialSelection(),
        [editor] { editor->showControlPanel(); }, &m_editor);
    m_contents->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_contents, &QDialog::finished, this, [this] {
        // Forgotten before the flag is cleared: should the setter lead back into `follow()`, it
        // finds no sheet to close.
        m_contents = nullptr;
        m_editor.setIsShowingHierarchyEditor(false);
    });
    m_contents->open();
}

void DockEditorContentsSheets::followMedia()
{
    const std::optional<DockItem>& item = m_editor.editingMediaItem();
    // Items are compared by id, so new contents for the same item keep the sheet and what was
    // typed into it.
    if (m_media && (!item || item->id != m_mediaItemID)) {
        MediaEditorView* old = m_media;
        m_media = nullptr;
        old->disconnect(this);
        old->reject();
    }
    if (!item || m_media)
        return;
    m_mediaItemID = item->id;
    DockEditorView* editor = &m_editor;
    // The edit goes to the store first, and the working copy is then taken from the store, so the
    // editor shows what was really kept.
    const auto save = [editor](const DockItem& edited) {
        editor->settingsStore().applyItemEdit({ItemEdit::Kind::replace, editor->editableDock().id, edited});
        if (const std::optional<LumarelConfig> stored = editor->storedEditedDock())
            editor->setEditableDock(*stored);
    };
    m_media
        = new MediaEditorView(*item, save, MediaEditorView::Services {m_mediaServices.data(), {}}, &m_editor);
    m_media->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_media, &QDialog::finished, this, [this] {
        m_media = nullptr;
        m_editor.setEditingMediaItem(std::nullopt);
    });
    m_media->open();
}

} // namespace lumarel
