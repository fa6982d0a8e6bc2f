/*
 * Draws one cell of a dock and turns hovering, clicks and long presses on it into speech, menus
 * and actions. The constructor works out icon, badge and application path once from the inputs,
 * while running, unread and script state are asked of the services at each paint. The geometry
 * functions depend only on their arguments and serve both painting and paintBounds, so anything
 * drawn farther out has to widen the bounds too. The label is kept in stages, as broken lines,
 * placed layout and finished picture, and const methods refill these stores while painting.
 */
#include "dockview/DockItemView.h"

#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationBundle.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockContentLayout.h"
#include "dockview/DockItemIcons.h"
#include "dockview/SpokenLabel.h"
#include "launcher/ItemActivityState.h"
#include "launcher/PixelAlignedImage.h"
#include "launcher/SymbolImages.h"
#include "platform/DiskPath.h"
#include "platform/PointerState.h"
#include "platform/RequiredService.h"
#include "platform/ShownText.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace lumarel {

namespace {

// The fourth number is the alpha out of 255; colours without one are opaque.
const QColor primaryColor(255, 255, 255);
const QColor secondaryColor(255, 255, 255, 150);
const QColor linkBlue(10, 132, 255);
const QColor runningGreen(52, 199, 89);
const QColor unreadRed(255, 59, 48);
const QColor highlightColor(255, 255, 255, 26);

QColor accentColor()
{
    return QColor(10, 132, 255);
}

// A soft shadow under a rounded shape, drawn as a few widening translucent outlines.
void paintShadow(QPainter& painter, const QRectF& rect, double radius, double blur, double dy, int alpha)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The fraction is dropped and at least one layer stays: a blur of 1.5 draws a single layer.
    const int steps = std::max(1, int(blur));
    for (int i = steps; i >= 1; --i) {
        const double grow = double(i);
        // The layers overlap, so each gets only a share of the alpha. With blur 4 and alpha 84
        // there are four layers of 84 / 5 = 16, faint at the rim and darkest near the shape.
        painter.setBrush(QColor(0, 0, 0, std::max(1, alpha / (steps + 1))));
        painter.drawRoundedRect(
            rect.adjusted(-grow, -grow + dy, grow, grow + dy), radius + grow, radius + grow);
    }
    painter.restore();
}

} // namespace

// Icon and badge are built from m_inputs, because the parameter has already been moved from. This
// needs m_inputs to be declared before them in the class, as members are initialised in that
// order.
DockItemView::DockItemView(Inputs inputs, Services services)
    : m_inputs(std::move(inputs))
    , m_services(services)
    , m_icon(resolveDockItemIcon(m_inputs.item))
    , m_badge(m_inputs.item, badgeSize(m_inputs.iconSize))
{
    // These three are used later without a null test, so they are required here. Actions, activity
    // and the context menu are optional and tested where they are used.
    requireService(m_services.applicationState, "An item view", "running applications");
    requireService(m_services.speech, "An item view", "speech");
    requireService(m_services.pointer, "An item view", "pointer");
    if (m_inputs.item.kind == DockItemKind::application) {
        // What runs is what the item opens: for built-in content, the installed equivalent.
        m_applicationPath = applicationItemPath(m_inputs.item).value_or(m_inputs.item.target);
        // When the bundle does not open, the identifier stays unset and the running check has only
        // the path to go by.
        if (const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(m_applicationPath))
            m_bundleIdentifier = bundle->bundleIdentifier;
    }
}

void DockItemView::send(ItemAction::Kind kind) const
{
    // Without an action handler the request is dropped silently.
    if (m_services.actions)
        m_services.actions->perform({kind, m_inputs.item, m_inputs.currentDockID});
}

PointerState& DockItemView::pointer() const
{
    return *m_services.pointer;
}

// A file dragged over an application or folder enlarges the cell to a minimum and never shrinks
// it: a folder at scale 1.0 goes to 1.25, one already at 1.4 stays there. Separators ignore
// magnification altogether.
double DockItemView::effectiveScale() const
{
    if (m_inputs.item.kind == DockItemKind::separator)
        return 1.0;
    if (m_isCompatibleFileDragTargeted) {
        if (m_inputs.item.kind == DockItemKind::application)
            return std::max(m_inputs.scale, 1.75);
        if (m_inputs.item.kind == DockItemKind::folder)
            return std::max(m_inputs.scale, 1.25);
    }
    return m_inputs.scale;
}

void DockItemView::handleHover(bool hovering)
{
    // Speaks only on the change from outside to inside; repeated hover events over the same cell
    // stay silent.
    if (hovering && !m_isHovering && m_inputs.speakLabelsOnHover) {
        m_services.speech->speak(spokenLabel(m_inputs.item));
    }
    m_isHovering = hovering;
    if (m_inputs.onHoverChanged)
        m_inputs.onHoverChanged(hovering || m_isCompatibleFileDragTargeted);
}

// Reports the new drag state from the argument joined with the stored hover; it does not set
// m_isCompatibleFileDragTargeted itself.
void DockItemView::handleDropTargetingChange(bool targeted)
{
    if (m_inputs.onHoverChanged)
        m_inputs.onHoverChanged(m_isHovering || targeted);
}

void DockItemView::handlePrimaryClick()
{
    // The click that belongs to the gesture which opened the menu is swallowed, and only that one:
    // both marks go together, so a long press does not eat the next real click as well.
    if (m_longPressOpenedMenu || m_suppressNextPrimaryClick) {
        m_longPressOpenedMenu = false;
        m_suppressNextPrimaryClick = false;
        return;
    }
    const Qt::KeyboardModifiers modifiers = pointer().modifierFlags();
    // A click with Control held opens nothing.
    if (modifiers.testFlag(Qt::ControlModifier))
        return;
    // With Alt held, an item that has no file to show is not ignored: it falls through and opens
    // as usual.
    if (modifiers.testFlag(Qt::AltModifier) && canRevealInFinder()) {
        send(ItemAction::Kind::revealInFinder);
        return;
    }
    send(ItemAction::Kind::open);
}

bool DockItemView::showItemContextMenu(const QPoint& globalPosition)
{
    // Copied: the menu may rebuild the panel, and with it this view, while it is open.
    const ContextMenuPresenter show = m_services.contextMenu;
    if (!show)
        return false;
    if (m_inputs.onMenuWillOpen)
        m_inputs.onMenuWillOpen();
    // The members are written before show(), since the view may no longer exist when it returns.
    // From there on only the local copies are used, and new code after the call must do the same.
    m_suppressNextPrimaryClick = true;
    m_isHovering = false;
    const auto onMenuDidClose = m_inputs.onMenuDidClose;
    show(*this, globalPosition);
    // Called straight after show(), so the presenter has to return only once the menu is closed.
    if (onMenuDidClose)
        onMenuDidClose();
    return true;
}

bool DockItemView::handleLongPress(const QPoint& globalPosition)
{
    // Checked before the mark is set: without a presenter no menu opens, and a mark left behind
    // would swallow the next real click.
    if (!m_services.contextMenu)
        return false;
    m_longPressOpenedMenu = true;
    return showItemContextMenu(globalPosition);
}

// Applications, files and folders answer true without a look at the disk; only unsupported items
// are checked for an existing file. The remaining kinds are listed by name, so a compiler that
// warns about unhandled enumerators points here when a kind is added.
bool DockItemView::canRevealInFinder(const DockItem& item)
{
    switch (item.kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
        return true;
    case DockItemKind::media:
        return item.isLocalMediaFile();
    case DockItemKind::unsupported:
        // A bookmark that resolves settles the answer, even when its file is gone; the target is
        // consulted only when there is no resolved bookmark.
        if (const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item))
            return resolved->url.isLocalFile() && QFileInfo::exists(resolved->url.toLocalFile());
        return isAbsoluteDiskPath(item.target) && QFileInfo::exists(item.target);
    case DockItemKind::url:
    case DockItemKind::separator:
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
    case DockItemKind::grepSearch:
    case DockItemKind::automatorWorkflow:
    case DockItemKind::clipping:
        break;
    }
    return false;
}

bool DockItemView::isRunningApplicationItem() const
{
    if (m_inputs.item.kind != DockItemKind::application)
        return false;
    return m_services.applicationState->isRunning(m_bundleIdentifier, m_applicationPath);
}

// Either a matching bundle identifier or a matching path is enough. The path is brought to
// standard form on both sides, so two spellings of one place compare equal where standardizedPath
// unites them.
bool DockItemView::isPairedWithShownDock(const std::optional<QString>& bundleIdentifier,
    const QString& target, const QList<LumarelConfig>& allDocks, const QSet<QUuid>& activeDockIDs)
{
    const QString targetPath = ApplicationStateService::standardizedPath(target);
    for (const LumarelConfig& dock : allDocks) {
        // A disabled dock still counts while it is among the active ones.
        if (!dock.isEnabled && !activeDockIDs.contains(dock.id))
            continue;
        if (bundleIdentifier && dock.pairedApplicationBundleIdentifier == *bundleIdentifier)
            return true;
        if (dock.pairedApplicationPath
            && ApplicationStateService::standardizedPath(*dock.pairedApplicationPath) == targetPath)
            return true;
    }
    return false;
}

QColor DockItemView::pairedIndicatorColor() const
{
    // paint() compares the colour with this exact black to add a pale backing, so another dark
    // shade here would lose it.
    return isPairedWithShownDock(
               m_bundleIdentifier, m_inputs.item.target, m_inputs.allDocks, m_inputs.activeDockIDs)
        ? QColor(Qt::black)
        : runningGreen;
}

DockItemView::EdgeIndicator DockItemView::edgeIndicator() const
{
    // A shortcuts link fails this test and then the application test as well, so it ends without
    // an indicator.
    if (m_inputs.item.kind == DockItemKind::url
        && !m_inputs.item.target.toLower().startsWith(QLatin1String("shortcuts://")))
        return EdgeIndicator::link;
    if (isRunningApplicationItem())
        return EdgeIndicator::runningApplication;
    return EdgeIndicator::none;
}

bool DockItemView::isLabelVisible() const
{
    if (m_inputs.item.kind == DockItemKind::separator)
        return false;
    // Accessibility mode overrides the hover bubble and keeps the label shown all the time.
    if (m_inputs.labelMode == DockLabelMode::hoverBubble && !m_inputs.accessibilityMode)
        return m_isHovering || m_isCompatibleFileDragTargeted;
    return true;
}

QString DockItemView::labelText() const
{
    return shownText(spokenLabel(m_inputs.item));
}

bool DockItemView::showsRunningScriptBadge() const
{
    // Without an activity service no script counts as running.
    return m_services.activity && m_services.activity->isScriptRunning(m_inputs.item.id);
}

bool DockItemView::showsUnreadPageDot() const
{
    return m_services.activity && m_services.activity->hasUnreadWebPageChange(m_inputs.item.id);
}

// ---- Geometry

double DockItemView::badgeSize(double s)
{
    // The minimum of 14 holds up to an icon size of 50; at 100 the badge is 28.
    return std::max(s * 0.28, 14.0);
}

// Anchored by its bottom right corner, which reaches 8 percent of the icon size past the frame. At
// size 50 the diameter is 18, so the badge runs from 14 inside the right edge to 4 outside it.
QRectF DockItemView::openWithBadgeRect(const QRectF& frame, double s)
{
    const double d = DockItemOpenWithBadge::diameter(badgeSize(s));
    const QPointF corner = frame.bottomRight() + QPointF(s * 0.08, s * 0.08);
    return QRectF(corner.x() - d, corner.y() - d, d, d);
}

// Reaches past the right edge but stays above the bottom one: at size 50 the dot is 9 wide, ends 2
// to the right of the frame and 2 above its bottom.
QRectF DockItemView::unreadDotRect(const QRectF& frame, double s)
{
    const double d = std::max(s * 0.18, 9.0);
    const QPointF corner = frame.bottomRight() + QPointF(s * 0.04, -s * 0.04);
    return QRectF(corner.x() - d, corner.y() - d, d, d);
}

// Centred on the top left corner, so half its width lies outside: at size 48 it is 12 wide and
// sticks out by 6.
QRectF DockItemView::runningScriptBadgeRect(const QRectF& frame, double s)
{
    const double b = s * 0.25;
    return QRectF(frame.left() - b / 2, frame.top() - b / 2, b, b);
}

// The line runs across the dock's direction: upright at the bottom edge, level at the sides. Its
// length is half the icon size but at least 12.
QRectF DockItemView::separatorLineRect(const QRectF& frame, ScreenEdge edge, double s)
{
    const double length = std::max(s * 0.5, 12.0);
    const QSizeF size = edge == ScreenEdge::bottom ? QSizeF(2, length) : QSizeF(length, 2);
    return QRectF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
        size.height());
}

// The distance is measured from the frame to the far side of the glyph, on the side that faces the
// screen edge. For a running application at size 48 the glyph is 7.2 and the distance 5 + 3 = 8,
// so on the left it spans from 8 to 0.8 outside the frame. No indicator gives an empty rectangle.
QRectF DockItemView::edgeIndicatorRect(
    EdgeIndicator indicator, const QRectF& frame, ScreenEdge edge, double s)
{
    double glyph = 0;
    double distance = 0;
    switch (indicator) {
    case EdgeIndicator::none:
        return {};
    case EdgeIndicator::link:
        glyph = std::max(s * 0.17, 9.0);
        distance = std::max(s * 0.1, 5.0) + 7;
        break;
    case EdgeIndicator::runningApplication:
        glyph = std::max(s * 0.15, 7.0);
        distance = std::max(s * 0.1, 5.0) + 3;
        break;
    }
    switch (edge) {
    case ScreenEdge::left:
        return QRectF(frame.left() - distance, frame.center().y() - glyph / 2, glyph, glyph);
    case ScreenEdge::right:
        return QRectF(frame.right() + distance - glyph, frame.center().y() - glyph / 2, glyph, glyph);
    case ScreenEdge::bottom:
        break;
    }
    return QRectF(frame.center().x() - glyph / 2, frame.bottom() + distance - glyph, glyph, glyph);
}

double DockItemView::lift(double e)
{
    // An application under a drag, at 1.75 or more, rises by 4; a folder at its minimum of 1.25
    // stays level.
    return e > 1.5 ? 4 : 0;
}

double DockItemView::opacity(double e)
{
    // Only cells shrunk below their normal size are dimmed.
    return e < 1.0 ? 0.88 : 1.0;
}

// At the bottom the limit follows the icon size, because labels there sit side by side: size 48
// would give 84 and gets the minimum of 96, size 100 gets 136. Beside a vertical dock the limit is
// fixed.
double DockItemView::labelMaximumWidth(ScreenEdge edge, double s, bool accessibilityMode)
{
    if (edge == ScreenEdge::bottom)
        return accessibilityMode ? std::max(s + 140, 220.0) : std::max(s + 36, 96.0);
    return accessibilityMode ? 520 : 360;
}

QRectF DockItemView::labelBubbleRect(
    const QRectF& frame, ScreenEdge edge, double s, bool accessibilityMode, const QSizeF& bubble)
{
    // Only the width is limited; the height passes through, since the text has already been broken
    // to fit.
    const double width = std::min(bubble.width(), labelMaximumWidth(edge, s, accessibilityMode));
    switch (edge) {
    case ScreenEdge::left:
        return QRectF(
            frame.left() + s + 24, frame.center().y() - bubble.height() / 2, width, bubble.height());
    case ScreenEdge::right:
        return QRectF(
            frame.right() - s - 24 - width, frame.center().y() - bubble.height() / 2, width, bubble.height());
    case ScreenEdge::bottom:
        break;
    }
    // This is the distance from the top of the frame up to the top of the bubble, so a taller
    // bubble grows down towards the icon.
    const double up = accessibilityMode ? s + 24 : 72;
    return QRectF(frame.center().x() - width / 2, frame.top() - up, width, bubble.height());
}

QFont DockItemView::labelFont(bool accessibilityMode)
{
    QFont font;
    font.setPixelSize(accessibilityMode ? 24 : 12);
    font.setWeight(QFont::Medium);
    return font;
}

DockItemView::LabelLayout DockItemView::labelLayout(const QRectF& frame) const
{
    // Keyed on the frame alone: code that changes the item, edge, icon size or accessibility mode
    // must also clear the stored layout, or the old one keeps being used.
    if (!m_placedLabel.layout || m_placedLabel.frame != frame)
        m_placedLabel = {frame, makeLabelLayout(frame)};
    return *m_placedLabel.layout;
}

DockItemView::LabelLayout DockItemView::makeLabelLayout(const QRectF& frame) const
{
    LabelLayout layout;
    layout.font = labelFont(m_inputs.accessibilityMode);
    const QFontMetricsF metrics(layout.font);
    const bool isURL = m_inputs.item.kind == DockItemKind::url;
    const double glyphSize = isURL ? 11 : 0;
    // A link's label gives up 16 on the left: 11 for the glyph and 5 for the gap.
    const double glyphSpace = isURL ? glyphSize + 5 : 0;
    if (isURL)
        layout.glyphSymbol = m_inputs.item.target.toLower().startsWith(QLatin1String("shortcuts://"))
            ? QStringLiteral("square.3.layers.3d.top.filled")
            : QStringLiteral("link");

    const double maximum = labelMaximumWidth(m_inputs.edge, m_inputs.iconSize, m_inputs.accessibilityMode);
    // The 20 is the padding of 10 on both sides. A bottom label at size 48 leaves 96 - 20 = 76 for
    // text, or 60 for a link. The lower limit of one average character keeps the line width above
    // zero.
    const double textLimit = std::max(maximum - 20 - glyphSpace, metrics.averageCharWidth());

    // At most two lines, broken at words where they are too long, the rest elided.
    const QString label = labelText();
    // Breaking text is the costly part and does not depend on the position, so the lines are
    // reused while the frame moves and redone only for a new text or limit.
    if (m_labelLines.text != label || m_labelLines.limit != textLimit) {
        QString text = label;
        // QTextLayout breaks at the line separator, not at "\n". The swap is one character for
        // one, so the offsets used below stay valid.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout textLayout(text, layout.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        textLayout.setTextOption(option);
        textLayout.beginLayout();
        QStringList lines;
        double textWidth = 0;
        while (lines.size() < 2) {
            QTextLine line = textLayout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textLimit);
            QString piece = text.mid(line.textStart(), line.textLength());
            // When text is left over after the second line, that line is made again from
            // everything that remains and cut with an ellipsis. Separators turn into spaces there,
            // so that it stays on one line.
            if (lines.size() == 1 && line.textStart() + line.textLength() < text.size())
                piece = metrics.elidedText(
                    text.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' ')),
                    Qt::ElideRight, textLimit);
            // Drops the separator or spaces at the break, which would otherwise widen the bubble
            // and push centred text aside.
            while (piece.endsWith(QChar::LineSeparator) || piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            lines.append(piece);
            textWidth = std::max(textWidth, std::min(metrics.horizontalAdvance(piece), textLimit));
        }
        textLayout.endLayout();
        // An empty label still gets one empty line, so the bubble keeps the height of a line.
        if (lines.isEmpty())
            lines.append(QString());
        m_labelLines = {label, textLimit, lines, textWidth};
    }
    layout.lines = m_labelLines.lines;
    const double textWidth = m_labelLines.width;

    const double textHeight = metrics.lineSpacing() * double(layout.lines.size());
    // The 20 and 12 added here are the paddings of 10 and 6 per side taken off again just below;
    // the two must change together. A link with text 40 wide gets a bubble of 40 + 16 + 20 = 76.
    const QSizeF bubbleSize(textWidth + glyphSpace + 20, std::max(textHeight, glyphSize) + 12);
    layout.bubble
        = labelBubbleRect(frame, m_inputs.edge, m_inputs.iconSize, m_inputs.accessibilityMode, bubbleSize);
    const QRectF content = layout.bubble.adjusted(10, 6, -10, -6);
    if (isURL)
        layout.glyph = QRectF(content.left(), content.center().y() - glyphSize / 2, glyphSize, glyphSize);
    layout.text = QRectF(content.left() + glyphSpace, content.center().y() - textHeight / 2,
        content.width() - glyphSpace, textHeight);
    return layout;
}

QRectF DockItemView::paintBounds(const QRectF& frame) const
{
    QRectF bounds = iconPaintBounds(frame);
    if (isLabelVisible())
        bounds |= labelLayout(frame).bubble.adjusted(-8, -8, 8, 8);
    return bounds;
}

// Allows for the indicator, highlight and script badge whether or not they are showing, so these
// can come and go without changing the bounds. The scale does change them, so a repaint after a
// scale change has to cover the old and the new area.
QRectF DockItemView::iconPaintBounds(const QRectF& frame) const
{
    const double s = m_inputs.iconSize;
    const double e = effectiveScale();
    // The magnified, lifted icon with its badges reaching past the corners.
    const QRectF icon = frame.adjusted(-s * 0.08, -s * 0.08, s * 0.08, s * 0.08);
    // Follows the transform in paint(): scaled about the centre of the frame, then moved up by the
    // lift, which is not scaled.
    QRectF bounds(frame.center() - QPointF(icon.width() * e / 2, icon.height() * e / 2 + lift(e)),
        QSizeF(icon.width() * e, icon.height() * e));
    // The hover highlight, the running-script badge and the indicator beside the frame.
    const double beside = std::max(s * 0.1, 5.0) + 7 + std::max(s * 0.17, 9.0);
    bounds |= frame.adjusted(-std::max(beside, s * 0.125 + 3), -s * 0.125 - 3, beside, beside);
    return bounds.adjusted(-2, -2, 2, 2);
}

// ---- Drawing

void DockItemView::paintLabel(QPainter& painter, const LabelLayout& label) const
{
    // Room for the shadow around the bubble.
    constexpr double margin = 6;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    LabelPicture& picture = m_labelPicture;
    // The position is not part of the key: a bubble that merely moves is copied, while new lines,
    // another size or a screen with another pixel ratio draw it afresh.
    if (picture.pixmap.isNull() || picture.lines != label.lines || picture.bubble != label.bubble.size()
        || picture.pixelRatio != ratio) {
        const QSizeF size = label.bubble.size() + QSizeF(2 * margin, 2 * margin);
        // toSize() rounds to the nearest pixel and may round down; the extra pixel each way keeps
        // the edge from being cut.
        QPixmap pixmap((size * ratio).toSize() + QSize(1, 1));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the bubble to (6, 6) in the picture, and glyph and text along with it; the
        // drawPixmap call below takes the same margin off again.
        const QPointF shift = QPointF(margin, margin) - label.bubble.topLeft();
        LabelLayout local = label;
        local.bubble.translate(shift);
        local.glyph.translate(shift);
        local.text.translate(shift);
        paintLabelBubble(p, local);
        p.end();
        picture = {label.lines, label.bubble.size(), ratio, pixmap};
    }
    painter.drawPixmap(label.bubble.topLeft() - QPointF(margin, margin), picture.pixmap);
}

void DockItemView::paintLabelBubble(QPainter& painter, const LabelLayout& label) const
{
    // With blur 4 the shadow reaches 4 past the bubble, inside the margin of 6 in paintLabel. A
    // larger blur needs a larger margin there, or it ends in a hard edge.
    paintShadow(painter, label.bubble, 10, 4, 0, 84);
    QPainterPath bubble;
    bubble.addRoundedRect(label.bubble, 10, 10);
    painter.fillPath(bubble, QColor(44, 44, 50, 235));
    painter.setPen(QPen(QColor(255, 255, 255, 38), 1));
    painter.drawPath(bubble);
    if (!label.glyphSymbol.isEmpty())
        SymbolImages::paint(painter, label.glyph, label.glyphSymbol, secondaryColor);
    // Text leans towards the icon: left beside a left dock, right beside a right one, centred
    // above a bottom one.
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (m_inputs.edge == ScreenEdge::left)
        alignment = Qt::AlignLeft;
    else if (m_inputs.edge == ScreenEdge::right)
        alignment = Qt::AlignRight;
    painter.setFont(label.font);
    painter.setPen(primaryColor);
    // The same line spacing that makeLabelLayout used for the text height, so the lines fill
    // label.text exactly.
    const double lineHeight = QFontMetricsF(label.font).lineSpacing();
    for (qsizetype i = 0; i < label.lines.size(); ++i)
        painter.drawText(QRectF(label.text.left(), label.text.top() + lineHeight * double(i),
                             label.text.width(), lineHeight),
            alignment | Qt::AlignVCenter, label.lines.at(i));
}

void DockItemView::paintHighlight(QPainter& painter, const QRectF& frame)
{
    // Filled once per size and copied after: the hovered cell repaints every frame of a sweep.
    static QImage picture;
    const std::optional<QRect> pixels = pixelAlignedRect(painter, frame);
    // Without a matching pixel rectangle a copied picture cannot line up, so the shape is filled
    // directly.
    if (!pixels || pixels->isEmpty()) {
        QPainterPath highlight;
        highlight.addRoundedRect(frame, 12, 12);
        painter.fillPath(highlight, highlightColor);
        return;
    }
    // One picture serves all views, so cells of different sizes hovered in turn make it be redrawn
    // each time.
    if (picture.size() != pixels->size()) {
        picture = QImage(pixels->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the corners outside the rounded shape would
        // show them.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Converts the radius of 12 to picture pixels: a frame 48 wide that covers 96 pixels needs
        // 24.
        const double radius = 12 * double(pixels->width()) / frame.width();
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(picture.rect()), radius, radius);
        p.fillPath(highlight, highlightColor);
    }
    drawPixelAligned(painter, frame, picture);
}

void DockItemView::paint(QPainter& painter, const QRectF& frame) const
{
    const double s = m_inputs.iconSize;
    const double e = effectiveScale();
    // Every cell of a frame comes here: only the antialiasing is put back after, and the parts that change
    // more keep their own save (a whole save and restore of the painter costs more than a small icon).
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing);

    // Behind the frame: the edge indicator and the hover highlight.
    const EdgeIndicator indicator = edgeIndicator();
    if (indicator == EdgeIndicator::link) {
        SymbolImages::paint(
            painter, edgeIndicatorRect(indicator, frame, m_inputs.edge, s), QStringLiteral("link"), linkBlue);
    } else if (indicator == EdgeIndicator::runningApplication) {
        const QRectF rect = edgeIndicatorRect(indicator, frame, m_inputs.edge, s);
        const QColor color = pairedIndicatorColor();
        if (color == Qt::black) // kept legible on the dark material
            SymbolImages::paint(painter, rect.adjusted(-1, -1, 1, 1), QStringLiteral("diamond.fill"),
                QColor(255, 255, 255, 150));
        SymbolImages::paint(painter, rect, QStringLiteral("diamond.fill"), color);
    }
    if (m_isHovering || m_isCompatibleFileDragTargeted)
        paintHighlight(painter, frame);

    // The icon, magnified about its centre, lifted and faded. Only the transform and the opacity change
    // here, and only they are put back after (a whole save and restore costs more than a small icon).
    const QTransform world = painter.worldTransform();
    const qreal opacityBefore = painter.opacity();
    // Multiplied rather than set, so that a dock which is itself being faded keeps its own
    // opacity.
    painter.setOpacity(opacityBefore * opacity(e));
    // The calls apply to the drawing in reverse: the centre goes to the origin, is scaled there
    // and is put back higher by the lift. The lift stands outside the scaling and so stays 4 at
    // any size.
    painter.translate(frame.center() - QPointF(0, lift(e)));
    painter.scale(e, e);
    painter.translate(-frame.center());
    if (m_inputs.item.kind == DockItemKind::separator) {
        QColor line = primaryColor;
        line.setAlphaF(0.55);
        painter.fillRect(separatorLineRect(frame, m_inputs.edge, s), line);
    } else {
        m_icon.paint(painter, frame, primaryColor);
        m_badge.paint(painter, openWithBadgeRect(frame, s));
        // Drawn after the open-with badge, so the dot lies on top where the two overlap at the
        // lower right corner.
        if (showsUnreadPageDot()) {
            const QRectF dot = unreadDotRect(frame, s);
            painter.save();
            painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
            painter.setBrush(unreadRed);
            painter.drawEllipse(dot);
            painter.restore();
        }
    }
    // Put back before the label and the script badge, which are therefore neither magnified,
    // lifted nor faded with the icon.
    painter.setWorldTransform(world);
    painter.setOpacity(opacityBefore);

    if (isLabelVisible())
        paintLabel(painter, labelLayout(frame));

    if (showsRunningScriptBadge()) {
        const QRectF badge = runningScriptBadgeRect(frame, s);
        // A blur of 1.5 gives one layer with alpha 90 / 2 = 45, moved down by 1.
        paintShadow(painter, badge, badge.width() / 2, 1.5, 1, 90);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawEllipse(badge);
        painter.restore();
        // The triangle fills 48 percent of the badge and is moved right by 8 percent of its own
        // size, because its weight lies to the left and it would look off centre.
        const double glyph = badge.width() * 0.48;
        SymbolImages::paint(painter,
            QRectF(
                badge.center().x() - glyph / 2 + glyph * 0.08, badge.center().y() - glyph / 2, glyph, glyph),
            QStringLiteral("play.fill"), Qt::white);
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

} // namespace lumarel
