#pragma once

#include "model/DockItem.h"
#include "settings_ui/PaintedRowsAccessibility.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QUuid>

#include <optional>

class QPropertyAnimation;

namespace lumarel {

class DockEditorView;
class EditorItemListModel;
class EditorItemRowDelegate;
class InlineRenameTextField;

// The editor's item list: one painted row per top-level item, rows dragged to reorder, Dock Items
// dropped on a row (before it) or below the rows (at the end), anything else handed to the editor's
// drop handler. Reports its frame and its visible rows' frames in the settings view's coordinates.
class EditorItemListView : public QListView
{
    Q_OBJECT
public:
    EditorItemListView(DockEditorView& editor, QWidget* coordinateSpace, QWidget* parent = nullptr);

    EditorItemListModel* listModel() const { return m_model; }
    EditorItemRowDelegate* rowDelegate() const { return m_delegate; }
    InlineRenameTextField* renameField() const { return m_renameField; }
    // The row of an item in viewport coordinates; empty when it is not listed.
    QRect rowRect(const QUuid& itemID) const;

    // Scrolls the end of the list into view over 0.15 s.
    void scrollToEnd();
    // The inline rename field follows the editor's rename state.
    void syncRenameField();
    // Reports the list's and the visible rows' frames that changed since the last report.
    void reportFrames();
    void scheduleFrameReport();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    const DockItem* itemAtPoint(const QPoint& point, QRect* rowRect = nullptr) const;
    void startRowDrag(const DockItem& item);
    void handleDrag(QDropEvent* event, bool drop);
    void clearRowTarget();
    QList<PaintedRowsAccessibility::Button> accessibleButtons(int row);
    QRect accessibleMenuButtonRect(const QUuid& itemID) const;

    DockEditorView& m_editor;
    QPointer<QWidget> m_coordinateSpace;
    EditorItemListModel* m_model = nullptr;
    EditorItemRowDelegate* m_delegate = nullptr;
    InlineRenameTextField* m_renameField = nullptr;
    QPropertyAnimation* m_scrollAnimation = nullptr;
    std::optional<QUuid> m_pressedItemID;
    QPoint m_pressPosition;
    std::optional<QUuid> m_rowTarget;
    bool m_frameReportScheduled = false;
    std::optional<QRectF> m_reportedListFrame;
    QHash<QUuid, QRectF> m_reportedRowFrames;
};

} // namespace lumarel
