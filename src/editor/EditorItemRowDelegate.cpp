#include "editor/EditorItemRowDelegate.h"

#include "dockview/DockItemIcons.h"
#include "dockview/DockItemOpenWithBadge.h"
#include "editor/DockEditorView.h"
#include "editor/EditorItemListModel.h"
#include "launcher/SymbolImages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QPainter>
#include <QPainterPath>

namespace lumarel {

namespace {

constexpr int iconSide = 24;
constexpr int menuSide = 20;

QString hashOf(const std::optional<QString>& text)
{
    if (!text)
        return QStringLiteral("-");
    return QString::number(qHash(*text), 16) + QLatin1Char(':') + QString::number(text->size());
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

bool showsBadge(const DockItem& item)
{
    if (item.kind == DockItemKind::folder
        && item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return true;
    return item.openWith && *item.openWith != DockItemOpenWith::default_;
}

} // namespace

EditorItemRowDelegate::EditorItemRowDelegate(DockEditorView& editor, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_editor(editor)
{ }

QFont EditorItemRowDelegate::titleFont() const
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

QFont EditorItemRowDelegate::captionFont() const
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

bool EditorItemRowDelegate::hasFolderButton(const DockItem& item) const
{
    if (item.kind == DockItemKind::folder)
        return true;
    if (item.target.isEmpty())
        return false;
    const auto found = m_folderTargets.constFind(item.target);
    if (found != m_folderTargets.cend())
        return *found;
    const bool result = isFolderTarget(item);
    m_folderTargets.insert(item.target, result);
    return result;
}

QString EditorItemRowDelegate::folderButtonTitle(const DockItem& item)
{
    if (item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return tr("Lumarel Auto Folder");
    return item.target.isEmpty() ? tr("Lumarel Folder") : tr("Finder Folder");
}

QString EditorItemRowDelegate::folderButtonSymbol(const DockItem& item)
{
    return item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu
        ? QStringLiteral("folder.badge.gearshape.fill")
        : QStringLiteral("folder");
}

QString EditorItemRowDelegate::folderButtonHelp(const DockItem& item)
{
    if (item.folderDisplayMode != DockItemFolderDisplayMode::automationMenu)
        return tr("Use as Lumarel Auto Folder");
    return tr("Use as %1").arg(item.target.isEmpty() ? tr("Lumarel Folder") : tr("Finder Folder"));
}

EditorItemRowDelegate::RowGeometry EditorItemRowDelegate::geometry(
    const QRect& rowRect, const DockItem& item) const
{
    RowGeometry g;
    g.content = rowRect.adjusted(8, 2, -8, -2);
    g.icon = QRect(g.content.left(), g.content.center().y() - iconSide / 2, iconSide, iconSide);
    const int textLeft = g.icon.right() + 1 + 10;
    g.title = QRect(textLeft, g.content.top() + 1, g.content.right() - textLeft + 1, 18);
    g.detail = QRect(textLeft, g.title.bottom() + 1 + 3, g.content.right() - textLeft + 1, menuSide);
    g.menuButton = QRect(g.content.right() - menuSide + 1, g.detail.top(), menuSide, menuSide);
    if (hasFolderButton(item)) {
        const QFontMetrics caption(captionFont());
        int x = g.detail.left() + caption.horizontalAdvance(itemSubtitle(item)) + 6;
        if (item.bookmarkDataBase64)
            x += caption.horizontalAdvance(QStringLiteral("· Bookmark")) + 6;
        const int width = 12 + 4 + caption.horizontalAdvance(folderButtonTitle(item));
        const int limit = g.menuButton.left() - 8;
        g.folderButton = QRect(std::min(x, limit - width), g.detail.top() + 2, width, menuSide - 4);
    }
    return g;
}

QSize EditorItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width() > 0 ? option.rect.width() : 400, rowHeight};
}

QPixmap EditorItemRowDelegate::iconFor(
    const DockItem& item, qreal devicePixelRatio, const QColor& symbolColor) const
{
    const QString key = item.id.toString() + QLatin1Char('|') + QString::number(int(item.kind))
        + QLatin1Char('|') + item.target + QLatin1Char('|') + hashOf(item.customIconDataBase64)
        + QLatin1Char('|') + hashOf(item.faviconDataBase64) + QLatin1Char('|')
        + item.shellScriptIconName.value_or(QString()) + QLatin1Char('|')
        + QString::number(int(item.mediaContentKind.value_or(MediaContentKind::audio))) + QLatin1Char('|')
        + QString::number(int(item.folderDisplayMode.value_or(DockItemFolderDisplayMode::flyout)))
        + QLatin1Char('|')
        + QString::number(int(item.shellScriptInterpreter.value_or(ShellScriptInterpreter::bash)))
        + QLatin1Char('|')
        + QString::number(int(item.mediaReferenceKind.value_or(MediaReferenceKind::localFile)))
        + QLatin1Char('|') + QString::number(devicePixelRatio);
    const auto found = m_icons.constFind(key);
    if (found != m_icons.cend())
        return *found;
    const QPixmap pixmap
        = resolveDockItemIcon(item).pixmap(QSize(iconSide, iconSide), symbolColor, devicePixelRatio);
    m_icons.insert(key, pixmap);
    return pixmap;
}

void EditorItemRowDelegate::forgetCaches()
{
    m_icons.clear();
    m_folderTargets.clear();
}

void EditorItemRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const EditorItemListModel*>(index.model());
    const DockItem* item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return;
    const RowGeometry g = geometry(option.rect, *item);
    const QPalette& palette = option.palette;
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::Text);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const bool isDropTarget = m_editor.dropTargetEditorItemID() == item->id;
    const bool isDragged = m_editor.draggedEditorItemID() == item->id;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isDropTarget) {
        QPainterPath background;
        background.addRoundedRect(QRectF(option.rect.adjusted(2, 2, -2, -2)), 6, 6);
        painter->fillPath(background, withAlpha(accent, 0.08));
        // The insertion bar: the dragged item goes before this row.
        painter->fillRect(QRect(option.rect.left() + 4, option.rect.top(), option.rect.width() - 8, 3),
            withAlpha(accent, 0.85));
    }
    painter->setOpacity(isDragged ? 0.55 : 1.0);

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(g.icon, iconFor(*item, ratio, text));
    if (showsBadge(*item)) {
        const DockItemOpenWithBadge badge(*item, 12);
        if (badge.isVisible()) {
            const double diameter = DockItemOpenWithBadge::diameter(12);
            badge.paint(*painter,
                QRectF(g.icon.right() + 1 + 3 - diameter, g.icon.bottom() + 1 + 3 - diameter, diameter,
                    diameter));
        }
    }

    if (m_editor.editingItemID() != item->id) {
        QRect title = g.title;
        if (item->kind == DockItemKind::url) {
            SymbolImages::paint(
                *painter, QRectF(title.left(), title.top() + 3, 11, 11), QStringLiteral("link"), secondary);
            title.setLeft(title.left() + 11 + 5);
        }
        painter->setFont(titleFont());
        painter->setPen(text);
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(titleFont()).elidedText(item->title, Qt::ElideRight, title.width()));
    }

    const QFont caption = captionFont();
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondary);
    QRect detail = g.detail;
    detail.setRight(g.menuButton.left() - 8);
    if (!g.folderButton.isEmpty())
        detail.setRight(std::min(detail.right(), g.folderButton.left() - 6));
    QString detailText = itemSubtitle(*item);
    if (item->bookmarkDataBase64)
        detailText += QStringLiteral("  · Bookmark");
    painter->drawText(detail, Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(detailText, Qt::ElideRight, std::max(0, detail.width())));

    if (!g.folderButton.isEmpty()) {
        const QColor buttonColor = accent;
        SymbolImages::paint(*painter, QRectF(g.folderButton.left(), g.folderButton.center().y() - 6, 12, 12),
            folderButtonSymbol(*item), buttonColor);
        painter->setPen(buttonColor);
        painter->drawText(
            g.folderButton.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, folderButtonTitle(*item));
    }
    SymbolImages::paint(
        *painter, QRectF(g.menuButton).adjusted(2, 2, -2, -2), QStringLiteral("ellipsis.circle"), secondary);
    painter->restore();
}

} // namespace lumarel
