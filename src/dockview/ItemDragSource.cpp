/*
 * Runs the drag of a dock item from start to end: it fills the shared drag record, builds the MIME
 * data and the preview picture, then blocks in Qt's drag loop until the drag is over. The record
 * and the pasteboard in DragState are set up before the loop and reset after it, because receivers
 * consult them during the drop. A palette drags as a whole, which changes both the record and the
 * picture.
 */
#include "dockview/ItemDragSource.h"

#include "docks/DragState.h"
#include "launcher/SymbolImages.h"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace lumarel {

namespace {

// pointSizeF() is -1 for a font sized in pixels, so a fixed size steps in then. A 10 point
// application font gives 11 points here.
QFont headlineFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.1 : 11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont title2Font()
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.6 : 17);
    return font;
}

// A rounded plate in the window colour, slightly translucent, like the material under a label.
QPixmap plate(
    const QSizeF& size, double radius, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw)
{
    // The pixmap is allocated in device pixels and then told its ratio, so painting goes on in
    // logical units: a 100 x 40 plate at ratio 2 has 200 x 80 pixels.
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the corners outside the rounded path are not
    // painted later.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = QApplication::palette().color(QPalette::Window);
    background.setAlphaF(0.92);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    painter.fillPath(path, background);
    draw(painter);
    return pixmap;
}

} // namespace

std::unique_ptr<QMimeData> ItemDragSource::makeItemDragData(InternalItemDragRecord& record,
    const DockItem& item, const LumarelConfig& config, const QUuid& currentDockID,
    const MediaDragURLProvider& mediaURL)
{
    // Stays empty for an ordinary Mini-Dock. For a palette it lists all item ids, the dragged one
    // included, while the MIME data below still names only the dragged item.
    QList<QUuid> carried;
    if (config.isPalette)
        for (const DockItem& each : config.items)
            carried.append(each.id);
    beginInternalItemDrag(record, item.id, currentDockID, carried);

    std::unique_ptr<QMimeData> data = makeInternalItemDragMimeData({item.id});
    // An empty provider is checked first, since calling it would throw; it counts as having no
    // file to offer.
    if (const std::optional<QUrl> url = mediaURL ? mediaURL(item) : std::nullopt) {
        // The media file for other programs; our own targets see the Dock Item type first.
        data->setData(QStringLiteral("text/uri-list"), url->toEncoded() + "\r\n");
    }
    return data;
}

QPixmap ItemDragSource::dragPreview(const DockItem& item, const LumarelConfig& config, qreal devicePixelRatio)
{
    const QColor textColor = QApplication::palette().color(QPalette::WindowText);
    if (config.isPalette) {
        const QString text = QStringLiteral("%1 items").arg(config.items.size());
        const QFont symbolFont = title2Font();
        const QFont textFont = headlineFont();
        // The symbol is a square as high as a line of the larger font, so it usually sets the
        // height of the plate.
        const double symbolSide = QFontMetricsF(symbolFont).height();
        const QFontMetricsF metrics(textFont);
        const double textWidth = metrics.horizontalAdvance(text);
        const double contentHeight = std::max(symbolSide, metrics.height());
        // Padding, symbol, gap, text, padding. With a symbol side of 20, a text width of 50 and a
        // text height of 14 this gives 14 + 20 + 8 + 50 + 14 = 106 by 10 + 20 + 10 = 40.
        const QSizeF size(14 + symbolSide + 8 + textWidth + 14, 10 + contentHeight + 10);
        return plate(size, 12, devicePixelRatio, [&](QPainter& painter) {
            const QColor tint = QApplication::palette().color(QPalette::Highlight);
            SymbolImages::paint(painter,
                QRectF(14, 10 + (contentHeight - symbolSide) / 2, symbolSide, symbolSide),
                QStringLiteral("square.stack.3d.up.fill"), tint);
            painter.setFont(textFont);
            painter.setPen(textColor);
            // The extra unit of width leaves room for rounding, so that the last glyph is not cut
            // off.
            painter.drawText(QRectF(14 + symbolSide + 8, 10, textWidth + 1, contentHeight),
                Qt::AlignLeft | Qt::AlignVCenter, text);
        });
    }
    const QFont font = headlineFont();
    const QFontMetricsF metrics(font);
    // The plate grows with the title, which is neither shortened nor wrapped: a title 80 wide and
    // 16 high gives 104 x 32.
    const QSizeF size(12 + metrics.horizontalAdvance(item.title) + 12, 8 + metrics.height() + 8);
    return plate(size, 10, devicePixelRatio, [&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(QRectF(12, 8, size.width() - 24 + 1, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, item.title);
    });
}

void ItemDragSource::startDrag(DragState& drag, QWidget* source, const DockItem& item,
    const LumarelConfig& config, const QUuid& currentDockID, const MediaDragURLProvider& mediaURL)
{
    // Fills the record as well as the data, so both are ready before a receiver can see the drag.
    std::unique_ptr<QMimeData> data = makeItemDragData(drag.record, item, config, currentDockID, mediaURL);
    // Has to come before execDrag, which takes the data over and leaves `data` empty.
    drag.pasteboard.dragEntered(*data);
    // A drop into the same panel rebuilds it, `source` included.
    const qreal ratio = source ? source->devicePixelRatioF() : 1;
    // Blocks until the drag ends. `source`, `item` and `config` are not used after this call,
    // since a drop may change what they refer to; `drag` is, and must outlive it.
    execDrag(std::move(data), dragPreview(item, config, ratio), ratio);
    // Drops are handled inside exec; after it the record describes no running drag and must not be
    // trusted by a later drop from elsewhere.
    clearInternalItemDrag(drag.record);
    drag.pasteboard.dragEnded();
}

void ItemDragSource::execDrag(std::unique_ptr<QMimeData> data, const QPixmap& preview, qreal devicePixelRatio)
{
    auto* drag = new QDrag(qApp);
    if (!preview.isNull()) {
        drag->setPixmap(preview);
        // The hot spot is in logical units while width() counts device pixels: 208 pixels at ratio
        // 2 give 52, the middle of a plate 104 wide.
        drag->setHotSpot(QPoint(
            int(preview.width() / devicePixelRatio / 2), int(preview.height() / devicePixelRatio / 2)));
    }
    // QDrag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    // Receivers may copy or move, with copy as the default. The action they settle on is ignored.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    drag->deleteLater();
}

} // namespace lumarel
