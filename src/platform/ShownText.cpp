/*
 * Shortens text to at most `limit` UTF-16 units including the ellipsis: 500 keeps 499, or 498 at a
 * split pair.
 */
#include "platform/ShownText.h"

#include <algorithm>

namespace lumarel {

QString shownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype kept = std::max<qsizetype>(limit - 1, 0);
    // Never half a surrogate pair.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

} // namespace lumarel
