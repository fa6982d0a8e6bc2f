#pragma once

#include "model/GrepSearchConfiguration.h"
#include "search/internal/NeedleSearch.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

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
    // Where the first match in the string starts (UTF-16 index), or -1.
    qsizetype matchStart(QStringView text) const;

    struct LineHit
    {
        qint64 lineIndex = 0; // 0-based
        size_t start = 0; // the line's bytes
        size_t end = 0;
        size_t match = 0; // where the match starts in a line too long to show whole, else the line's start
    };
    // Lines longer than this many bytes are matched a stretch at a time, each stretch overlapping the one
    // before by `matchOverlapBytes`, so that no line of any length is decoded whole. A match longer than
    // the overlap that crosses from one stretch into the next is not found.
    static constexpr size_t matchStretchBytes = size_t(1) << 20;
    static constexpr size_t matchOverlapBytes = size_t(1) << 16;
    // A line up to this many bytes is shown whole in a preview, so the place of its match is not sought.
    static constexpr size_t wholeLineBytes = 400;
    // The matching lines of a file's bytes, first to last, at most `maximumHits`. False when the bytes
    // are not valid UTF-8 (then there is no text, and no hits) or the scan was cancelled. Unless it
    // stopped at `maximumHits`, `lineBreaks` (when given) is set to the number of line breaks in the bytes.
    bool scanBytes(const unsigned char* data, size_t size, size_t maximumHits,
        const std::atomic<bool>* cancelled, std::vector<LineHit>& hits, qint64* lineBreaks = nullptr);

    // As scanBytes, for the bytes of a large mapped file: a stretch of whole lines of about
    // `segmentBytes` at a time, each stretch's pages handed back to the system once it is matched, so
    // that a file of any size holds little more than one stretch in memory.
    static constexpr size_t segmentBytes = size_t(1) << 20;
    bool scanMappedBytes(const unsigned char* data, size_t size, size_t maximumHits,
        const std::atomic<bool>* cancelled, std::vector<LineHit>& hits);

    // As scanMappedBytes, for a file of `size` bytes read a stretch of whole lines at a time into
    // `buffer` (`capacity` bytes, the first `filled` of them the file's start), so that each stretch is
    // matched while it is fresh in the cache. `read(offset, into, count)` reads the file's bytes at
    // offset: how many it read, or -1 on an error. Nothing when a line does not fit the buffer (then no
    // hits are kept and the file is to be matched whole). `lineBreaks`, when given, receives the number of
    // line breaks in the bytes when all of them were matched (not when the hits reached the maximum).
    using ReadAt = std::function<ssize_t(size_t offset, unsigned char* into, size_t count)>;
    std::optional<bool> scanStretches(unsigned char* buffer, size_t capacity, size_t filled, size_t size,
        const ReadAt& read, size_t maximumHits, const std::atomic<bool>* cancelled,
        std::vector<LineHit>& hits, qint64* lineBreaks = nullptr);

    // Whether the bytes in [begin, end), read through `buffer`, are valid UTF-8; false on an error or when
    // cancelled.
    static bool bytesAreText(const ReadAt& read, size_t begin, size_t end, unsigned char* buffer,
        size_t capacity, const std::atomic<bool>* cancelled);

    // Whether scans may pass quiet bytes 32 at a time where the processor can (the default); tests turn it
    // off to check the pass that takes 16 at a time.
    static void allowWideVectors(bool allowed);

    // Case and diacritics folded away: decomposed, non-spacing marks dropped, case folded.
    static QString fold(QStringView text);

private:
    enum class Mode
    {
        regex,
        exact,
        folded,
    };

    std::optional<bool> scanLongLinePiece(unsigned char* buffer, size_t& filled, size_t& size, size_t& base,
        size_t& firstLineStart, qint64& lines, size_t maximumHits, const std::atomic<bool>* cancelled,
        std::vector<LineHit>& hits, std::vector<std::pair<size_t, size_t>>& unchecked,
        const std::function<bool(size_t)>& advance);

    // Where the first match in the line starts, in bytes; nothing when the line holds none.
    std::optional<size_t> lineMatch(const unsigned char* data, size_t start, size_t end) const;
    // As lineMatch for an ASCII query, from the characters' folded forms without decoding the line, given
    // the needle's next byte hit at or after the line's start; false when a character's form is not known
    // that way (then lineMatch answers).
    bool foldedLineMatch(
        const unsigned char* data, size_t start, size_t end, size_t needleAt, std::optional<size_t>& match);

    std::vector<LineHit> m_segmentHits;
    std::vector<unsigned char> m_folded; // a line as an ASCII query sees it folded
    // For an ASCII query, whether each character of the first plane folds apart from its bytes: two bits
    // each, 1 apart, 2 not, 0 not yet known. Made on the first scan.
    std::unique_ptr<uint8_t[]> m_apart;
    // The characters of m_apart most met in European text, a bit each when known apart, for the quick
    // pass to look up 32 at a time.
    std::array<uint8_t, 32> m_quickApart = {};
    Mode m_mode = Mode::exact;
    QString m_query; // exact: as entered; folded: folded
    QRegularExpression m_regex;
    NeedleSearch m_needle; // exact: the query's bytes; folded and ASCII: the folded query's bytes
    std::array<uint64_t, 2> m_needleBytes = {}; // folded and ASCII: the needle's bytes in either case
    bool m_needleUsable = false; // folded: whether a byte search can find ASCII-only lines
    bool m_canMatch = true; // false when no single line can ever match (the query spans lines)
};

} // namespace lumarel::search_internal
