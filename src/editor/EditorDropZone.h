#pragma once

#include <QWidget>

namespace lumarel {

class DockEditorView;

// The strip under the item list that invites files and text; whatever lands here goes to the editor's
// drop handler. It looks the same whether or not something is dragged over it.
class EditorDropZone : public QWidget
{
    Q_OBJECT
public:
    explicit EditorDropZone(DockEditorView& editor, QWidget* parent = nullptr);

    static QString text();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DockEditorView& m_editor;
};

} // namespace lumarel
