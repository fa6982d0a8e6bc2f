/*
 * Keeps a private copy of the latest drag's data and numbers the drags, using one open flag to
 * tell a new drag from more events of the same one.
 */
#include "docks/DragPasteboard.h"

namespace lumarel {

DragPasteboard::DragPasteboard()
    : m_contents(std::make_unique<QMimeData>())
{ }

std::unique_ptr<QMimeData> DragPasteboard::copyOf(const QMimeData& data)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data.formats())
        copy->setData(format, data.data(format));
    return copy;
}

void DragPasteboard::dragEntered(const QMimeData& data)
{
    // Two enters, an update and an end raise the count by one; the next enter raises it again.
    if (!m_isDragOpen) {
        ++m_changeCount;
        m_isDragOpen = true;
    }
    m_contents = copyOf(data);
}

void DragPasteboard::dragUpdated(const QMimeData& data)
{
    // An update with no open drag counts as its start, so a drop whose entry went unseen still
    // gets its own number.
    if (!m_isDragOpen) {
        dragEntered(data);
        return;
    }
    m_contents = copyOf(data);
}

void DragPasteboard::dragEnded()
{
    m_isDragOpen = false;
}

std::optional<QString> DragPasteboard::plainTextOf(const QMimeData& data)
{
    if (!data.hasFormat(QStringLiteral("text/plain"))
        && !data.hasFormat(QStringLiteral("text/plain;charset=utf-8")))
        return std::nullopt;
    return data.text();
}

std::optional<QString> DragPasteboard::plainText() const
{
    return plainTextOf(*m_contents);
}

void DragPasteboard::clear()
{
    m_contents = std::make_unique<QMimeData>();
    m_isDragOpen = false;
}

} // namespace lumarel
