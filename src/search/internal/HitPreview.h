#pragma once

#include "search/internal/TextMatcher.h"

#include <QString>

namespace lumarel::search_internal {

// The preview of a hit in a file's bytes: the hit line trimmed, or with `contextCount` lines around it,
// one row each ("> " marks the hit, "  " the others, then the line number and ": "). Only the part of
// each line a preview shows is decoded (a long line is cut around the match), so its size is bounded
// whatever the lines.
QString bytePreview(const unsigned char* p, size_t n, const TextMatcher::LineHit& hit, qint64 contextCount);

} // namespace lumarel::search_internal
