#pragma once

#include "model/GrepSearchConfiguration.h"
#include "search/GrepSearchEntry.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// A file-name pattern: "*" any run of characters, "?" any one character, everything else itself;
// the whole name must match, letters regardless of case.
class GrepSearchGlob
{
public:
    explicit GrepSearchGlob(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QRegularExpression m_regex;
};

// The filters of one configuration, compiled once for a whole scan.
class GrepSearchFilter
{
public:
    explicit GrepSearchFilter(const GrepSearchConfiguration& configuration);

    // Whether the entry takes part in the search.
    bool passesFileFilters(const GrepSearchEntry& entry) const;
    // Whether the walk is not to go below the entry (bundles of a selected kind are one entry).
    bool shouldSkipDescendants(const GrepSearchEntry& entry) const;

private:
    GrepSearchConfiguration m_configuration;
    std::optional<GrepSearchGlob> m_include;
    std::optional<GrepSearchGlob> m_exclude;
};

bool passesFileFilters(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);
bool matchesFileTypeFilters(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);
bool matchesScriptContentModes(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);
bool shouldSkipDescendants(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);

// The preview of a hit on line `index`: the line trimmed, or with `contextCount` lines around it, one
// row each ("> " marks the hit, "  " the others, then the line number and ": ").
// A line longer than `previewLineLength` shows that many characters, cut with an ellipsis: the hit line
// around `matchStart` (where its match starts), the others from their start.
QString makeMatchPreview(
    qsizetype index, const QStringList& lines, qint64 contextCount, qsizetype matchStart = 0);
constexpr qsizetype previewLineLength = 400;

} // namespace lumarel
