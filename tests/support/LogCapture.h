/*
 * Swaps its own sink into SystemLog and puts the earlier one back on destruction. Captured lines
 * aren't passed on to the earlier sink. Nested captures must end in reverse order for the right
 * sink to return.
 */
#pragma once

#include "platform/SystemLog.h"

#include <QStringList>

namespace lumarel {

// Captures every SystemLog line while alive.
class LogCapture
{
public:
    LogCapture()
    {
        m_previous = SystemLog::setSink([this](const QString& line) { m_lines.append(line); });
    }
    ~LogCapture() { SystemLog::setSink(std::move(m_previous)); }

    const QStringList& lines() const { return m_lines; }
    bool contains(const QString& fragment) const
    {
        for (const QString& line : m_lines)
            if (line.contains(fragment))
                return true;
        return false;
    }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    SystemLog::Sink m_previous;
};

} // namespace lumarel
