#pragma once

#include "model/DockItem.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace lumarel {

class DockEditorView;

// Paints one row of the editor's item list: icon with its open-with badge, title (or the room for the
// rename field), kind text, bookmark marker, folder-mode button and row-menu button, with the drag
// states. Icons and folder tests are kept per item, so scrolling a long list reads nothing twice.
class EditorItemRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 46;

    // Where the parts of a row lie.
    struct RowGeometry
    {
        QRect content;
        QRect icon;
        QRect title;
        QRect detail;
        QRect folderButton; // empty when the row has none
        QRect menuButton;
    };

    EditorItemRowDelegate(DockEditorView& editor, QObject* parent = nullptr);

    RowGeometry geometry(const QRect& rowRect, const DockItem& item) const;
    bool hasFolderButton(const DockItem& item) const;
    static QString folderButtonTitle(const DockItem& item);
    static QString folderButtonSymbol(const DockItem& item);
    static QString folderButtonHelp(const DockItem& item);

    QFont titleFont() const;
    QFont captionFont() const;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void forgetCaches();

private:
    QPixmap iconFor(const DockItem& item, qreal devicePixelRatio, const QColor& symbolColor) const;

    DockEditorView& m_editor;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QHash<QString, bool> m_folderTargets;
};

} // namespace lumarel
