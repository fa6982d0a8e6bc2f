#pragma once

#include "model/GrepSearchConfiguration.h"
#include "search/internal/NeedleSearch.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstddef>
#include <vector>

namespace lumarel::search_internal {

// The match rule of one search, for names, drawn-out text and file bytes. A copy compiles its own
// expression, so that each reading thread matches with an object of its own.
class TextMatcher
{
public:
    explicit TextMatcher(const GrepSearchConfiguration& configuration);
    TextMatcher(const TextMatcher& other);
    TextMatcher& operator=(const TextMatcher&) = delete;

    // Whether the whole string (a name or one line) holds a match.
    bool matches(QStringView text) const;

    struct LineHit
    {
        qint64 lineIndex = 0; // 0-based
        size_t start = 0; // the line's bytes
        size_t end = 0;
    };
    // The matching lines of a file's bytes, first to last, at most `maximumHits`. False when the bytes
    // are not valid UTF-8 (then there is no text, and no hits) or the scan was cancelled.
    bool scanBytes(const unsigned char* data, size_t size, size_t maximumHits,
        const std::atomic<bool>* cancelled, std::vector<LineHit>& hits);

    // Case and diacritics folded away: decomposed, non-spacing marks dropped, case folded.
    static QString fold(QStringView text);

private:
    enum class Mode
    {
        regex,
        exact,
        folded,
    };

    bool lineMatches(const unsigned char* data, size_t start, size_t end) const;

    Mode m_mode = Mode::exact;
    QString m_query; // exact: as entered; folded: folded
    QRegularExpression m_regex;
    NeedleSearch m_needle; // exact: the query's bytes; folded and ASCII: the folded query's bytes
    bool m_needleUsable = false; // folded: whether a byte search can find ASCII-only lines
    bool m_canMatch = true; // false when no single line can ever match (the query spans lines)
};

} // namespace lumarel::search_internal
