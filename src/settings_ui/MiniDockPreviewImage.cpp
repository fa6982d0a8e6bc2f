/*
 * Draws a Mini-Dock as a picture, a rounded panel of icons with a title bubble for each item, and
 * can write it as a PNG. Rendering first fixes the canvas size, then places a measured frame on it
 * against the dock's edge, and the side or bottom painter lays out panel, icons and bubbles inside
 * that frame. Sizes are in logical units; the image's device pixel ratio scales them to pixels.
 * Measuring and drawing must cut the items at the same limit, or the canvas and its contents would
 * disagree.
 */
#include "settings_ui/MiniDockPreviewImage.h"

#include "store/AtomicFile.h"

#include "dockview/DockItemIcons.h"
#include "launcher/SymbolImages.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace lumarel {

namespace {

using M = MiniDockPreviewMetrics;

// Only for measuring the frame; the bubbles themselves are drawn in the smaller bubbleFont().
QFont titleMeasureFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

// Shared by sideBubbleWidth() and paintBubble(), so that a bubble is sized with the font its title
// is drawn in.
QFont bubbleFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QList<DockItem> drawnItems(const LumarelConfig& dock)
{
    return dock.items.mid(0, M::previewItemsLimit);
}

bool isLink(const DockItem& item)
{
    return item.kind == DockItemKind::url;
}

bool isShortcutLink(const DockItem& item)
{
    return isLink(item) && item.target.toLower().startsWith(QLatin1String("shortcuts://"));
}

void paintShadowed(QPainter& painter, const QPainterPath& path, const QColor& fill, double shadowOpacity,
    double radius, double offsetY)
{
    // A soft shadow from a few widening translucent copies of the shape.
    const int steps = 4;
    // A pen is centred on the outline, so a width of twice `grow` reaches `grow` outwards. With
    // radius 8 the reaches are 8, 6, 4 and 2: all four overlap near the shape and only one at the
    // rim, which makes the shadow fade. Each has a quarter of the opacity, so together they come
    // close to the full value. The fill comes last to cover the inner halves.
    for (int step = steps; step >= 1; --step) {
        const double grow = radius * step / steps;
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(shadowOpacity / steps);
        QPainterPath copy = QTransform().translate(0, offsetY).map(path);
        painter.setPen(QPen(shadow, grow * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(copy);
    }
    painter.fillPath(path, fill);
    QColor stroke(0, 0, 0);
    stroke.setAlphaF(0.08);
    painter.setPen(QPen(stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

void paintBubble(QPainter& painter, const QRectF& rect, const DockItem& item, Qt::Alignment alignment)
{
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    QColor fill(255, 255, 255);
    fill.setAlphaF(0.96);
    paintShadowed(painter, capsule, fill, 0.12, 3, 1);

    const QRectF content = rect.adjusted(9, 5, -9, -5);
    const QFont font = bubbleFont();
    const QFontMetricsF metrics(font);
    double symbolWidth = 0;
    if (isLink(item))
        symbolWidth = metrics.height() + 5;
    const double textWidth = std::max(0.0, content.width() - symbolWidth);
    // The extra unit gives the text slack against rounding; a title wider than the space takes all
    // of it.
    const double neededWidth = std::min(textWidth, metrics.horizontalAdvance(item.title) + 1);
    // Symbol and title are aligned as one block, so a link's symbol stays next to its text. Left
    // alignment keeps the starting x.
    double x = content.left();
    if (alignment & Qt::AlignRight)
        x = content.right() - neededWidth - symbolWidth;
    else if (alignment & Qt::AlignHCenter)
        x = content.center().x() - (neededWidth + symbolWidth) / 2;
    QColor secondary(0, 0, 0);
    secondary.setAlphaF(0.55);
    if (isLink(item)) {
        SymbolImages::paint(painter,
            QRectF(x, content.center().y() - metrics.height() / 2, metrics.height(), metrics.height()),
            isShortcutLink(item) ? QStringLiteral("square.3.layers.3d.top.filled") : QStringLiteral("link"),
            secondary);
        x += symbolWidth;
    }
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    // At most two lines, cut with an ellipsis after that.
    const QRectF textRect(x, content.top(), neededWidth, content.height());
    QString text = item.title;
    // Used only if the title on one line is wider than two text widths. With 80 available, a title
    // of 150 is drawn whole and one of 170 is cut to 160 less an average character.
    const QString twoLines
        = metrics.elidedText(text, Qt::ElideRight, neededWidth * 2 - metrics.averageCharWidth());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::TextWordWrap | (alignment & Qt::AlignHorizontal_Mask),
        metrics.horizontalAdvance(text) > neededWidth * 2 ? twoLines : text);
}

void paintPanel(QPainter& painter, const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, M::dockCornerRadius, M::dockCornerRadius);
    QColor fill(255, 255, 255);
    fill.setAlphaF(0.94);
    paintShadowed(painter, path, fill, 0.14, 8, 3);
}

void paintIcon(QPainter& painter, const QRectF& rect, const DockItem& item)
{
    resolveDockItemIcon(item).paint(painter, rect, QColor(60, 60, 67));
}

QSizeF bottomPanelSize(int count)
{
    // `count` cells have one gap fewer between them; the max keeps an empty dock from getting a
    // negative gap.
    const double cells = count * M::bottomBubbleWidth + std::max(0, count - 1) * M::bottomItemSpacing;
    return {cells + 2 * M::dockPadding, M::bottomBubbleHeight + 8 + M::iconSize + 2 * M::dockPadding};
}

// Draws into `frame` (the measured size, placed on the canvas).
void paintSide(QPainter& painter, const QRectF& frame, const QList<DockItem>& items, bool left)
{
    const int count = int(items.size());
    const double stack = count * M::iconSize + std::max(0, count - 1) * M::iconSpacing;
    const QSizeF panel(
        count ? M::iconSize + 2 * M::dockPadding : 2 * M::dockPadding, stack + 2 * M::dockPadding);
    double bubblesWidth = 0;
    for (const DockItem& item : items)
        bubblesWidth = std::max(bubblesWidth, sideBubbleWidth(item));
    const double rowWidth = panel.width() + (count ? 10 + bubblesWidth : 0);
    const double top = frame.center().y() - panel.height() / 2;
    // On the left the row runs panel then bubbles from the frame's left side; on the right it is
    // mirrored, which puts the panel's right side on the frame's.
    const double rowLeft = left ? frame.left() : frame.right() - rowWidth;
    const double panelLeft = left ? rowLeft : rowLeft + rowWidth - panel.width();
    paintPanel(painter, QRectF(QPointF(panelLeft, top), panel));
    for (int index = 0; index < count; ++index) {
        const double y = top + M::dockPadding + index * (M::iconSize + M::iconSpacing);
        paintIcon(painter, QRectF(panelLeft + M::dockPadding, y, M::iconSize, M::iconSize), items[index]);
        const double width = sideBubbleWidth(items[index]);
        // Bubbles differ in width, so on the right each starts at its own x and ends 10 before the
        // panel, keeping the near ends in line.
        const double x = left ? panelLeft + panel.width() + 10 : panelLeft - 10 - width;
        paintBubble(painter, QRectF(x, y, width, M::verticalBubbleHeight), items[index],
            left ? Qt::AlignLeft : Qt::AlignRight);
    }
}

void paintBottom(QPainter& painter, const QRectF& frame, const QList<DockItem>& items)
{
    const int count = int(items.size());
    const QSizeF panel = bottomPanelSize(count);
    // Anchored to the frame's bottom and centred across it, as the frame is taller than the panel.
    const QRectF panelRect(frame.center().x() - panel.width() / 2, frame.bottom() - panel.height(),
        panel.width(), panel.height());
    paintPanel(painter, panelRect);
    for (int index = 0; index < count; ++index) {
        const double x
            = panelRect.left() + M::dockPadding + index * (M::bottomBubbleWidth + M::bottomItemSpacing);
        const double y = panelRect.top() + M::dockPadding;
        paintBubble(painter, QRectF(x, y, M::bottomBubbleWidth, M::bottomBubbleHeight), items[index],
            Qt::AlignHCenter);
        // Centres the icon under its bubble, 8 below it, matching the height in bottomPanelSize().
        paintIcon(painter,
            QRectF(x + (M::bottomBubbleWidth - M::iconSize) / 2, y + M::bottomBubbleHeight + 8, M::iconSize,
                M::iconSize),
            items[index]);
    }
}

} // namespace

double sideBubbleWidth(const DockItem& item)
{
    const double title = QFontMetricsF(bubbleFont()).horizontalAdvance(item.title);
    // A link whose title is 40 wide gets 40 + 16 + 28 = 84; a plain title of 10 would get 38 and
    // is raised to 54. The upper limit must not drop below 54, since std::clamp needs ordered
    // bounds.
    return std::clamp(title + (isLink(item) ? 16 : 0) + 28, 54.0, M::verticalBubbleWidth);
}

QSizeF measureMiniDockPreviewSize(const LumarelConfig& dock)
{
    // An empty dock is measured as if it had one item, and items past the limit add nothing. Three
    // items at the bottom give 24 + 330 + 72 = 426 wide.
    const int n = std::clamp(int(dock.items.size()), 1, M::previewItemsLimit);
    if (dock.edge == ScreenEdge::bottom)
        return {(n - 1) * 12.0 + 110.0 * n + 36 + 36, 196};
    double sideWidth = 254;
    if (!dock.items.isEmpty()) {
        const QFontMetricsF metrics(titleMeasureFont());
        double widest = 0;
        for (const DockItem& item : drawnItems(dock))
            widest = std::max(widest, metrics.horizontalAdvance(item.title));
        const double t = widest + 26;
        // Short titles share one width and long ones are capped: a widest title of 40 gives 66 and
        // so 220, 100 gives 126 + 148 = 274, and 200 is held to 150 + 148 = 298.
        sideWidth = t <= 72 ? 220 : std::min(t, 150.0) + 148;
    }
    return {sideWidth, (n - 1) * 10.0 + 42.0 * n + 60 + 24 + 36};
}

QSizeF miniDockPreviewCanvasSize(const LumarelConfig& dock)
{
    // The measured frame is taller than the drawn panel; only the panel itself widens the canvas, which
    // twelve bottom cells do.
    const int count = int(drawnItems(dock).size());
    if (dock.edge == ScreenEdge::bottom)
        return {std::max(1200.0, bottomPanelSize(count).width()), 140};
    const double stack = count * M::iconSize + std::max(0, count - 1) * M::iconSpacing;
    // The height starts at 720 and grows only when the icon stack with its padding needs more.
    return {std::max(360.0, measureMiniDockPreviewSize(dock).width()),
        std::max(720.0, stack + 2 * M::dockPadding)};
}

QImage renderMiniDockPreviewImage(const LumarelConfig& dock, const std::optional<ScreenEdge>& edge)
{
    // The override goes into a copy before any measuring, so canvas, frame and painter all follow
    // the same edge and the caller's dock stays as it was.
    LumarelConfig copy = dock;
    if (edge)
        copy.edge = *edge;
    const QSizeF canvas = miniDockPreviewCanvasSize(copy);
    const QSizeF measured = measureMiniDockPreviewSize(copy);
    QImage image((canvas * M::renderScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter is created, so that it draws in logical units on the enlarged
    // image.
    image.setDevicePixelRatio(M::renderScale);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<DockItem> items = drawnItems(copy);
    switch (copy.edge) {
    case ScreenEdge::left:
        paintSide(
            painter, QRectF(QPointF(0, (canvas.height() - measured.height()) / 2), measured), items, true);
        break;
    case ScreenEdge::right:
        paintSide(painter,
            QRectF(QPointF(canvas.width() - measured.width(), (canvas.height() - measured.height()) / 2),
                measured),
            items, false);
        break;
    case ScreenEdge::bottom:
        // The frame may start above the canvas: at 196 high on a canvas of 140 its top is -56, but
        // its bottom still meets the canvas's, where the panel is anchored.
        paintBottom(painter,
            QRectF(QPointF((canvas.width() - measured.width()) / 2, canvas.height() - measured.height()),
                measured),
            items);
        break;
    }
    painter.end();
    return image;
}

StoreResult<void> writeMiniDockPreviewImage(
    const LumarelConfig& dock, const std::optional<ScreenEdge>& edge, const QString& path)
{
    const StoreError failure {QStringLiteral("Lumarel.Share"), 3002,
        QCoreApplication::translate("MiniDockPreviewImage", "Preview image could not be generated."), {}, {}};
    const QImage image = renderMiniDockPreviewImage(dock, edge);
    // Encodes in memory first, so a failed rendering or encoding returns before the file at `path`
    // is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return failure;
    // A write that fails says why, as the file system has it.
    return AtomicFile::write(path, png, false);
}

} // namespace lumarel
