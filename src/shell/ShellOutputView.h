#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

namespace lumarel {

class ShellOutputBuffer;

// A read-only view of a run's output that reads the run's own buffer: it paints only the lines in
// sight and decodes only those, so it keeps up with any amount of output. Lines longer than
// `shownLineBytes` are shown cut. Text can be selected with the mouse and the keyboard and copied.
class ShellOutputView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // A longer line shows its first bytes, then an ellipsis.
    static constexpr qsizetype shownLineBytes = 4096;
    static constexpr int margin = 10;

    explicit ShellOutputView(QWidget* parent = nullptr);

    // The buffer must outlive the view, or be replaced first.
    void setBuffer(const ShellOutputBuffer* buffer);
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return m_placeholder; }

    // Catches up with the buffer; when the view showed the last line it goes on showing it.
    void refresh();

    // The kept output as far as the last refresh.
    QString text() const;
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // The lines in sight as they are painted, and how many bytes the last paint decoded.
    QStringList visibleLines() const;
    qint64 lastPaintDecodedBytes() const { return m_lastPaintDecodedBytes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A place in the text: a line counted from the start of the run and a column of its shown text.
    struct Position
    {
        qint64 line = 0;
        qsizetype column = 0;
        auto operator<=>(const Position&) const = default;
    };

    QString shownLine(qint64 line, qsizetype* decodedBytes = nullptr) const;
    qint64 lastLine() const;
    qint64 topLine() const;
    int rowsInSight() const;
    int lineHeight() const;
    int charWidth() const;
    void updateScrollBars();
    void measureLinesInSight();
    Position clamped(Position position) const;
    Position positionAt(const QPoint& point) const;
    qint64 byteOffset(Position position) const;
    qsizetype lineEndColumn(qint64 line) const;
    void moveCaret(Position position, bool keepAnchor);
    void ensureVisible(Position position);

    const ShellOutputBuffer* m_buffer = nullptr;
    QString m_placeholder;
    Position m_anchor;
    Position m_caret;
    qint64 m_lastPaintDecodedBytes = 0;
    qint64 m_firstLine = 0; // the buffer's first line at the last refresh
    qint64 m_shownTo = 0; // the end of the output at the last refresh
    qsizetype m_widest = 0; // in bytes, of the lines that have been in sight
    bool m_selecting = false;
};

} // namespace lumarel
