/*
 * Shows a ShellOutputBuffer as fixed-width text with a caret and a selection, decoding lines only
 * as they are needed. Nothing here watches the buffer, so refresh() has to follow a change to it;
 * it takes over the new line range, adjusts the scroll bars and keeps either the end or the same
 * top line in view. Caret and anchor hold line numbers counted from the start of the run and
 * columns as displayed, so dropped output does not shift them. clamped() brings such a position
 * back into the kept lines, and byteOffset() turns it into a place in the buffer when text is
 * copied.
 */
#include "shell/ShellOutputView.h"

#include "shell/ShellOutputBuffer.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

namespace lumarel {

namespace {

// forDisplay() and rawIndexForColumn() both use this; they have to agree on the stops or copied
// text would not match the highlighted columns.
constexpr int tabWidth = 8;
const QChar ellipsis(0x2026);

// Tabs become spaces up to the next stop and a carriage return before the newline goes, so that
// columns line up in the fixed-width font.
QString forDisplay(const QString& raw)
{
    QString shown;
    shown.reserve(raw.size());
    for (const QChar c : raw) {
        // After "ab" a tab adds 8 - 2 = 6 spaces; at column 8, already on a stop, it adds a full
        // 8.
        if (c == QLatin1Char('\t'))
            shown.append(QString(tabWidth - shown.size() % tabWidth, QLatin1Char(' ')));
        else
            shown.append(c);
    }
    if (shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    return shown;
}

// How many characters of `raw` lie before a shown column.
qsizetype rawIndexForColumn(const QString& raw, qsizetype column)
{
    qsizetype shown = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const qsizetype next
            = raw.at(i) == QLatin1Char('\t') ? shown + tabWidth - shown % tabWidth : shown + 1;
        // A column inside a tab counts the tab as lying before it. In "a<tab>b" the tab covers
        // columns 1 to 7: column 1 gives index 1, column 4 gives 2, and column 8 gives 2 as well,
        // just before the "b".
        if (next > column)
            return shown == column ? i : i + 1;
        shown = next;
    }
    return raw.size();
}

} // namespace

ShellOutputView::ShellOutputView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Painting and hit testing multiply columns by a single character width, which only works with
    // a fixed-width font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Null is allowed and leaves just the placeholder. The buffer is referred to, not copied, so it
// has to stay alive until another one or null is set.
void ShellOutputView::setBuffer(const ShellOutputBuffer* buffer)
{
    m_buffer = buffer;
    // Widths met in the previous buffer must not set the sideways range of this one.
    m_widest = 0;
    m_firstLine = buffer ? buffer->firstLine() : 0;
    // Line numbers do not begin at 0 once earlier output has been dropped, so both ends start at
    // the first kept line.
    m_anchor = m_caret = Position {m_firstLine, 0};
    verticalScrollBar()->setValue(0);
    refresh();
}

void ShellOutputView::setPlaceholderText(const QString& text)
{
    if (text == m_placeholder)
        return;
    m_placeholder = text;
    viewport()->update();
}

int ShellOutputView::lineHeight() const
{
    // At least 1, since rowsInSight() and positionAt() divide by it.
    return qMax(1, fontMetrics().lineSpacing());
}

int ShellOutputView::charWidth() const
{
    return qMax(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

int ShellOutputView::rowsInSight() const
{
    // Counts whole rows only. Loops that run from topLine() through topLine() + rowsInSight()
    // therefore visit one line more, which covers a row cut off at the bottom edge.
    return qMax(1, (viewport()->height() - 2 * margin) / lineHeight());
}

qint64 ShellOutputView::lastLine() const
{
    // An empty buffer still counts one empty line, so the last line is never before the first.
    return m_buffer ? m_buffer->firstLine() + m_buffer->lineCount() - 1 : 0;
}

qint64 ShellOutputView::topLine() const
{
    // The scroll bar counts from the first line as of the last refresh(), not from the buffer's
    // current one, which may have moved on since.
    return m_firstLine + verticalScrollBar()->value();
}

void ShellOutputView::refresh()
{
    QScrollBar* bar = verticalScrollBar();
    // Both values have to be read before m_firstLine and the ranges change. While everything fits,
    // the maximum is 0 and the bar counts as being at the end, so output that outgrows the view is
    // followed.
    const bool followEnd = bar->value() >= bar->maximum();
    const qint64 top = topLine();
    m_firstLine = m_buffer ? m_buffer->firstLine() : 0;
    m_shownTo = m_buffer ? m_buffer->keptTo() : 0;
    updateScrollBars();
    if (followEnd)
        bar->setValue(bar->maximum());
    else
        bar->setValue(int(qBound(qint64(0), top - m_firstLine, qint64(bar->maximum()))));
    // Setting a value the bar already has does not reach scrollContentsBy(), so new lines are
    // measured here too.
    measureLinesInSight();
    viewport()->update();
}

void ShellOutputView::measureLinesInSight()
{
    if (!m_buffer)
        return;
    // The widest line met so far sets how far the view scrolls sideways: measuring every line would
    // cost as much as laying them all out.
    qsizetype widest = m_widest;
    // Widths are taken in bytes, which needs no decoding. A cut line counts as shownLineBytes + 1,
    // the extra one being for its ellipsis.
    const qint64 top = topLine();
    const qint64 bottom = qMin(lastLine(), top + rowsInSight());
    for (qint64 line = top; line <= bottom; ++line)
        widest = qMax(widest, qMin(m_buffer->lineLength(line), shownLineBytes + 1));
    if (widest != m_widest) {
        // Stored before the ranges change: a scroll bar that appears resizes the viewport, which
        // leads back here through refresh(). The width only grows until setBuffer() resets it.
        m_widest = widest;
        updateScrollBars();
    }
}

void ShellOutputView::updateScrollBars()
{
    const qint64 lines = m_buffer ? m_buffer->lineCount() : 0;
    // With 100 lines and 30 rows the range is 0 to 70, and at 70 the last line sits on the last
    // whole row.
    const int rows = rowsInSight();
    QScrollBar* vertical = verticalScrollBar();
    // A line per step; the buffer's limit keeps the count well inside an int.
    vertical->setRange(0, int(qMin<qint64>(qMax<qint64>(0, lines - rows), INT_MAX)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    const qint64 width = qint64(m_widest) * charWidth() + 2 * margin;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(qMin<qint64>(qMax<qint64>(0, width - viewport()->width()), INT_MAX)));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(charWidth());
}

QString ShellOutputView::shownLine(qint64 line, qsizetype* decodedBytes) const
{
    if (!m_buffer)
        return {};
    const QByteArrayView bytes = m_buffer->line(line, shownLineBytes);
    // Added to, not set, so the caller has to start the count at zero.
    if (decodedBytes)
        *decodedBytes += bytes.size();
    // The last line may still be waiting for the rest of a character.
    QString shown
        = forDisplay(ShellOutputBuffer::decode(bytes, line != lastLine() || m_buffer->isFinished()));
    if (m_buffer->lineLength(line) > bytes.size())
        shown.append(ellipsis);
    return shown;
}

QString ShellOutputView::text() const
{
    if (!m_buffer)
        return {};
    // Ends where the last refresh() ended, even if the buffer has grown since. A character cut off
    // there becomes a replacement character only when the output is finished and shown to its end;
    // otherwise it is left out.
    return ShellOutputBuffer::decode(m_buffer->bytes(m_buffer->keptFrom(), m_shownTo),
        m_buffer->isFinished() && m_shownTo == m_buffer->keptTo());
}

QStringList ShellOutputView::visibleLines() const
{
    QStringList lines;
    // The single empty line of an empty buffer is not reported, as the placeholder is painted in
    // its place.
    if (!m_buffer || m_buffer->isEmpty())
        return lines;
    const qint64 top = topLine();
    const qint64 bottom = qMin(lastLine(), top + rowsInSight());
    for (qint64 line = top; line <= bottom; ++line)
        lines.append(shownLine(line));
    return lines;
}

void ShellOutputView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const int width = charWidth();
    const int xOffset = horizontalScrollBar()->value();
    m_lastPaintDecodedBytes = 0;
    if (!m_buffer || m_buffer->isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
        return;
    }
    // A selection made backwards has its anchor after the caret, so the ends are sorted first.
    const Position from = qMin(m_anchor, m_caret);
    const Position to = qMax(m_anchor, m_caret);
    // Only the columns in sight are drawn. Scrolled 25 pixels past the margin with characters 10
    // wide, drawing starts at column 2, whose x is -5.
    const qsizetype firstColumn = qMax(0, xOffset - margin) / width;
    // Two more than the division gives, for the columns cut off at the left and right edges.
    const qsizetype columns = viewport()->width() / width + 2;
    const qint64 top = topLine();
    const qint64 bottom = qMin(lastLine(), top + rowsInSight());
    for (qint64 line = top; line <= bottom; ++line) {
        qsizetype decoded = 0;
        const QString shown = shownLine(line, &decoded);
        m_lastPaintDecodedBytes += decoded;
        const int y = margin + int(line - top) * height;
        const int x = margin + int(firstColumn) * width - xOffset;
        const QString slice = shown.mid(firstColumn, columns);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(x, y + metrics.ascent(), slice);
        if (hasSelection() && from.line <= line && line <= to.line) {
            const qsizetype start = line == from.line ? from.column : 0;
            // A selection going on past the line takes its newline: one column more.
            const qsizetype end = line == to.line ? to.column : shown.size() + 1;
            // A selection that ends at column 0 of its last line has nothing to mark there.
            if (end > start) {
                const QRect band(margin + int(start) * width - xOffset, y, int(end - start) * width, height);
                painter.save();
                // The whole slice is drawn again from the same x in the highlight colour; the clip
                // keeps that to the selected columns, so the characters stay exactly in place.
                painter.setClipRect(band);
                painter.fillRect(band, palette().color(QPalette::Highlight));
                painter.setPen(palette().color(QPalette::HighlightedText));
                painter.drawText(x, y + metrics.ascent(), slice);
                painter.restore();
            }
        }
        if (hasFocus() && line == m_caret.line) {
            const int caretX = margin + int(m_caret.column) * width - xOffset;
            painter.fillRect(QRect(caretX, y, 1, height), palette().color(QPalette::Text));
        }
    }
}

void ShellOutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes how many rows fit, and with them the scroll range; a view at the end
    // stays at the end.
    refresh();
}

void ShellOutputView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    // Scrolling vertically brings in lines that may be wider than those met so far; scrolling
    // sideways does not.
    if (dy != 0)
        measureLinesInSight();
    viewport()->update();
}

// Lines can be dropped after a position was stored. One before the kept lines moves to the start
// of the first kept line, one past them to the end of the last, and otherwise only the column is
// limited.
ShellOutputView::Position ShellOutputView::clamped(Position position) const
{
    if (!m_buffer || position.line < m_buffer->firstLine())
        return Position {m_buffer ? m_buffer->firstLine() : 0, 0};
    if (position.line > lastLine())
        return Position {lastLine(), lineEndColumn(lastLine())};
    position.column = qBound<qsizetype>(0, position.column, lineEndColumn(position.line));
    return position;
}

qsizetype ShellOutputView::lineEndColumn(qint64 line) const
{
    // Decodes the line on each call. The ellipsis of a cut line counts as a column, so the caret
    // can stand behind it.
    return shownLine(line).size();
}

ShellOutputView::Position ShellOutputView::positionAt(const QPoint& point) const
{
    // Rounded down rather than towards zero, so that a point just above the text gives row -1 and
    // dragging there reaches the line above.
    const qint64 line = topLine() + qFloor(double(point.y() - margin) / lineHeight());
    const int x = point.x() - margin + horizontalScrollBar()->value();
    // Half a character is added to pick the nearer gap between characters: with a width of 10, x =
    // 14 gives column 1 and x = 15 gives column 2.
    const qsizetype column = qMax(0, (x + charWidth() / 2) / charWidth());
    return clamped(Position {line, column});
}

qint64 ShellOutputView::byteOffset(Position position) const
{
    if (!m_buffer)
        return 0;
    position = clamped(position);
    const qint64 start = m_buffer->lineStart(position.line);
    const QByteArrayView bytes = m_buffer->line(position.line, shownLineBytes);
    // Decoded without forDisplay(), because expanded tabs and the removed carriage return would no
    // longer match the buffer's bytes.
    const QString raw
        = ShellOutputBuffer::decode(bytes, position.line != lastLine() || m_buffer->isFinished());
    const qsizetype index = rawIndexForColumn(raw, position.column);
    // Past the shown part of a cut line: the whole line.
    if (index >= raw.size() && position.column >= lineEndColumn(position.line))
        return start + m_buffer->lineLength(position.line);
    // Encoding the part before the index again turns characters into bytes: column 1 of "éa" lies
    // 2 bytes after the start.
    return start + QStringView(raw).left(index).toUtf8().size();
}

QString ShellOutputView::selectedText() const
{
    if (!m_buffer || !hasSelection())
        return {};
    // The text is taken from the buffer's bytes, not from what is painted: tabs stay tabs, and a
    // cut line selected past its ellipsis comes out whole.
    const qint64 from = byteOffset(qMin(m_anchor, m_caret));
    const qint64 to = byteOffset(qMax(m_anchor, m_caret));
    // The selection may run past the end of its last line into the newline.
    const Position end = clamped(qMax(m_anchor, m_caret));
    const bool takesNewline
        = qMax(m_anchor, m_caret).column > lineEndColumn(end.line) && end.line < lastLine();
    return ShellOutputBuffer::decode(m_buffer->bytes(from, to + (takesNewline ? 1 : 0)));
}

void ShellOutputView::selectAll()
{
    if (!m_buffer)
        return;
    // Set directly instead of through moveCaret(), so the view does not scroll to the end.
    m_anchor = Position {m_buffer->firstLine(), 0};
    m_caret = Position {lastLine(), lineEndColumn(lastLine())};
    viewport()->update();
}

void ShellOutputView::copy() const
{
    // Without a selection the clipboard keeps what it holds.
    if (!hasSelection())
        return;
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(selectedText());
}

void ShellOutputView::moveCaret(Position position, bool keepAnchor)
{
    // Clamped before it is stored, so ensureVisible() is given a line that exists. Leaving the
    // anchor behind is what makes or extends a selection.
    m_caret = clamped(position);
    if (!keepAnchor)
        m_anchor = m_caret;
    ensureVisible(m_caret);
    viewport()->update();
}

void ShellOutputView::ensureVisible(Position position)
{
    QScrollBar* vertical = verticalScrollBar();
    // Scrolls no further than needed. With 30 rows and value 10, rows 10 to 39 are in sight; row
    // 45 sets the value to 45 - 30 + 1 = 16.
    const qint64 row = position.line - m_firstLine;
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + rowsInSight())
        vertical->setValue(int(row - rowsInSight() + 1));
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = margin + int(position.column) * charWidth();
    // The margin is kept in sight on both sides, so column 0 scrolls all the way back to 0.
    if (x - margin < horizontal->value())
        horizontal->setValue(x - margin);
    else if (x + margin > horizontal->value() + viewport()->width())
        horizontal->setValue(x + margin - viewport()->width());
}

void ShellOutputView::keyPressEvent(QKeyEvent* event)
{
    if (!m_buffer)
        return QAbstractScrollArea::keyPressEvent(event);
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    // Output may have been dropped since the caret was stored, so the moves start from a place
    // that still exists.
    const Position caret = clamped(m_caret);
    const qint64 first = m_buffer->firstLine();
    const qint64 last = lastLine();
    const int page = rowsInSight();
    struct Move
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Position to;
    };
    // Line ends count as one step: from column 0 the caret goes to the end of the line before, and
    // at the very start it stays.
    const Position previousChar = caret.column > 0 ? Position {caret.line, caret.column - 1}
        : caret.line > first                       ? Position {caret.line - 1, lineEndColumn(caret.line - 1)}
                                                   : caret;
    const Position nextChar = caret.column < lineEndColumn(caret.line)
        ? Position {caret.line, caret.column + 1}
        : caret.line < last ? Position {caret.line + 1, 0}
                            : caret;
    // Vertical moves ask for the same column and moveCaret() limits it to the new line. The
    // earlier column is not remembered: going from column 40 through a line of 10 columns
    // continues at column 10.
    const Move moves[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, previousChar},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, nextChar},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
            {qMax(first, caret.line - 1), caret.column}},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine,
            {qMin(last, caret.line + 1), caret.column}},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
            {qMax(first, caret.line - page), caret.column}},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
            {qMin(last, caret.line + page), caret.column}},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, {caret.line, 0}},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
            {caret.line, lineEndColumn(caret.line)}},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, {first, 0}},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, {last, lineEndColumn(last)}},
    };
    // Each target serves both forms of the key: the plain one drops the selection, the selecting
    // one keeps the anchor.
    for (const Move& move : moves) {
        if (event->matches(move.move))
            return moveCaret(move.to, false);
        if (event->matches(move.select))
            return moveCaret(move.to, true);
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ShellOutputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_buffer)
        return QAbstractScrollArea::mousePressEvent(event);
    // Marks a drag that began with the left button here; move and release events are passed to the
    // base class without it.
    m_selecting = true;
    moveCaret(positionAt(event->position().toPoint()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void ShellOutputView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging past an edge scrolls through ensureVisible(), but only as further mouse moves
    // arrive, as no timer drives it.
    moveCaret(positionAt(event->position().toPoint()), true);
}

void ShellOutputView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    QClipboard* clipboard = QApplication::clipboard();
    // Where the platform has a separate mouse selection, as X11 does, a finished drag fills it and
    // leaves the ordinary clipboard alone. A plain click selects nothing and so does not replace
    // it.
    if (clipboard && clipboard->supportsSelection() && hasSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ShellOutputView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &ShellOutputView::copy);
    // The action exists only while the menu is open, so this mainly shows the key; keyPressEvent()
    // handles it otherwise.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(tr("Select All"), this, &ShellOutputView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(m_buffer && !m_buffer->isEmpty());
    menu.exec(event->globalPos());
}

void ShellOutputView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only with focus, so gaining it needs a repaint.
    viewport()->update();
}

void ShellOutputView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Removes the caret; the selection stays highlighted, since painting it does not depend on
    // focus.
    viewport()->update();
}

} // namespace lumarel
