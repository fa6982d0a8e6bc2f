#include "editor/EditorDropZone.h"

#include "editor/DockEditorView.h"
#include "editor/EditorDropInfo.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace lumarel {

EditorDropZone::EditorDropZone(DockEditorView& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setAcceptDrops(true);
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString EditorDropZone::text()
{
    return tr("Drop Finder items or text here to add them to this Mini-Dock");
}

void EditorDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.08f);
    painter.fillPath(path, accent);
    accent.setAlphaF(0.3f);
    painter.setPen(QPen(accent, 1));
    painter.drawPath(path);
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void EditorDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_editor.acceptsDrop(*event->mimeData(), EditorDropInfo::of(*event)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_editor.acceptsDrop(*event->mimeData(), EditorDropInfo::of(*event)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorDropZone::dropEvent(QDropEvent* event)
{
    if (m_editor.handleEditorDrop(*event->mimeData(), EditorDropInfo::of(*event)))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace lumarel
