#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

namespace lumarel {

class DockEditorView;
class DockHierarchyEditorView;
class MediaEditorView;
class MediaItemServices;

// Presents the Mini-Dock editor's Contents sheet and media item sheet from its state: the Contents editor
// while `isShowingHierarchyEditor` is set (a new session id builds a new one), the media editor while
// `editingMediaItem` holds an item. A sheet that closes itself clears its flag again.
class DockEditorContentsSheets : public QObject
{
    Q_OBJECT
public:
    DockEditorContentsSheets(DockEditorView& editor, MediaItemServices* media);
    ~DockEditorContentsSheets() override;

    DockHierarchyEditorView* contentsEditor() const;
    MediaEditorView* mediaEditor() const;

private:
    void follow();
    void followContents();
    void followMedia();

    DockEditorView& m_editor;
    QPointer<MediaItemServices> m_mediaServices;
    QPointer<DockHierarchyEditorView> m_contents;
    QUuid m_contentsSession;
    QPointer<MediaEditorView> m_media;
    QUuid m_mediaItemID;
};

} // namespace lumarel
