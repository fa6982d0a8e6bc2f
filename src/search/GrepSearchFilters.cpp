/*
 * Decides which entries of a folder walk take part in a search, which directories the walk stays
 * out of, and what text is shown for a hit. A GrepSearchFilter compiles the name patterns once,
 * then puts each entry through the name tests, the email mode and at last the type filters and
 * content modes, where passing either of the two is enough. These decisions rest on the entry's
 * name, path and type; the shell script test alone opens the file.
 */
#include "search/GrepSearchFilters.h"

#include "search/GrepSearchReaders.h"

#include <algorithm>

namespace lumarel {

namespace {

bool has(const GrepSearchConfiguration& configuration, GrepSearchFileTypeFilter filter)
{
    return configuration.fileTypeFilters.count(filter) > 0;
}

} // namespace

// Escaping comes first, so that the pattern's own characters lose their special meaning and only
// the two wildcards get one back: "a*.t?t" is escaped to "a\*\.t\?t" and becomes "^a.*\.t.t$".
// Putting the wildcards in before escaping would turn them into literal text.
GrepSearchGlob::GrepSearchGlob(const QString& pattern)
{
    QString escaped = QRegularExpression::escape(pattern);
    escaped.replace(QLatin1String("\\*"), QLatin1String(".*"));
    escaped.replace(QLatin1String("\\?"), QLatin1String("."));
    m_regex = QRegularExpression(QLatin1Char('^') + escaped + QLatin1Char('$'),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    m_regex.optimize();
}

bool GrepSearchGlob::matches(const QString& name) const
{
    return m_regex.match(name).hasMatch();
}

GrepSearchFilter::GrepSearchFilter(const GrepSearchConfiguration& configuration)
    : m_configuration(configuration)
{
    // An empty m_include lets every name through, which is what a blank pattern or "*" asks for,
    // so neither costs a match per entry.
    const QString include = configuration.filePattern.trimmed();
    if (!include.isEmpty() && include != QLatin1String("*"))
        m_include.emplace(include);
    const QString exclude = configuration.excludePattern.trimmed();
    if (!exclude.isEmpty())
        m_exclude.emplace(exclude);
}

// The first failed test rejects the entry, and the order goes from cheap to dear: the name, then
// the email test, which may walk the path, then the type filters, which may read the start of the
// file.
bool GrepSearchFilter::passesFileFilters(const GrepSearchEntry& entry) const
{
    if (!m_configuration.includesHiddenFiles && entry.name.startsWith(QLatin1Char('.')))
        return false;
    if (m_include && !m_include->matches(entry.name))
        return false;
    if (m_exclude && m_exclude->matches(entry.name))
        return false;
    switch (m_configuration.emailMode) {
    case GrepSearchEmailMode::include:
        break;
    case GrepSearchEmailMode::exclude:
        if (isEmailFile(entry))
            return false;
        break;
    case GrepSearchEmailMode::only:
        if (!isEmailFile(entry))
            return false;
        break;
    }
    // The content modes can add an entry the type filters refused, but not remove one they took. A
    // script whose mode is `ignore` still passes when its type filter is on; searchableContent
    // then gives nothing for it.
    return matchesFileTypeFilters(entry, m_configuration)
        || matchesScriptContentModes(entry, m_configuration);
}

bool GrepSearchFilter::shouldSkipDescendants(const GrepSearchEntry& entry) const
{
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    return lumarel::shouldSkipDescendants(entry, m_configuration);
}

bool passesFileFilters(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    return GrepSearchFilter(configuration).passesFileFilters(entry);
}

bool matchesFileTypeFilters(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    if (has(configuration, GrepSearchFileTypeFilter::allTextFiles) && entry.isRegularFile)
        return true;
    if (has(configuration, GrepSearchFileTypeFilter::appleScript)) {
        if (entry.isRegularFile)
            return entry.hasExtension({QLatin1String("applescript"), QLatin1String("scpt")});
        if (entry.isDirectory && entry.hasExtension({QLatin1String("scptd"), QLatin1String("app")}))
            return true;
    }
    if (has(configuration, GrepSearchFileTypeFilter::automator)) {
        if (entry.isRegularFile)
            return entry.hasExtension({QLatin1String("wflow")});
        if (entry.isDirectory
            && entry.hasExtension({QLatin1String("workflow"), QLatin1String("action"), QLatin1String("app")}))
            return true;
    }
    if (has(configuration, GrepSearchFileTypeFilter::shortcuts) && entry.isRegularFile
        && entry.hasExtension({QLatin1String("shortcut")}))
        return true;
    if (has(configuration, GrepSearchFileTypeFilter::shellScripts) && entry.isRegularFile) {
        if (entry.hasExtension({QLatin1String("sh"), QLatin1String("bash"), QLatin1String("zsh"),
                QLatin1String("command"), QLatin1String("tool")}))
            return true;
        // Only files without a listed extension are opened: "deploy" passes if it begins with
        // "#!/bin/sh".
        return hasShellShebang(entry.path);
    }
    return false;
}

bool matchesScriptContentModes(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    if (configuration.matchMode == GrepSearchMatchMode::names)
        return false;
    const bool allText = has(configuration, GrepSearchFileTypeFilter::allTextFiles);
    if (isAppleScriptFile(entry)) {
        switch (configuration.appleScriptContentMode) {
        case GrepSearchAppleScriptContentMode::ignore:
            return false;
        case GrepSearchAppleScriptContentMode::only:
            return true;
        // `allText` matters for bundles: with only allTextFiles on, "Tool.scptd" is a directory
        // and fails matchesFileTypeFilters, yet is accepted here.
        case GrepSearchAppleScriptContentMode::search:
            return allText || has(configuration, GrepSearchFileTypeFilter::appleScript);
        }
    }
    if (isAutomatorWorkflowFile(entry)) {
        switch (configuration.workflowContentMode) {
        case GrepSearchWorkflowContentMode::ignore:
            return false;
        case GrepSearchWorkflowContentMode::only:
            return true;
        case GrepSearchWorkflowContentMode::search:
            return allText || has(configuration, GrepSearchFileTypeFilter::automator);
        }
    }
    if (isShortcutFile(entry)) {
        switch (configuration.shortcutContentMode) {
        case GrepSearchShortcutContentMode::ignore:
            return false;
        case GrepSearchShortcutContentMode::only:
            return true;
        case GrepSearchShortcutContentMode::search:
            return allText || has(configuration, GrepSearchFileTypeFilter::shortcuts);
        }
    }
    return false;
}

// A bundle taken as one entry must not be walked too, or the files inside it would be searched
// again on their own. With none of the three filters on, as when only allTextFiles is chosen,
// bundles are walked like other directories.
bool shouldSkipDescendants(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    if (!entry.isDirectory)
        return false;
    if (has(configuration, GrepSearchFileTypeFilter::appleScript))
        return entry.hasExtension({QLatin1String("app"), QLatin1String("scptd")});
    if (has(configuration, GrepSearchFileTypeFilter::automator))
        return entry.hasExtension({QLatin1String("workflow"), QLatin1String("action"), QLatin1String("app")});
    if (has(configuration, GrepSearchFileTypeFilter::shortcuts))
        return entry.hasExtension({QLatin1String("shortcut")});
    return false;
}

namespace {

// The part of a line a preview shows, never more than `previewLineLength` characters of it.
QString shownPart(const QString& line, qsizetype focus)
{
    if (line.size() <= previewLineLength)
        return line;
    focus = std::clamp<qsizetype>(focus, 0, line.size());
    // A quarter of the window goes before the focus. In a line of 1000 with the focus at 500 the
    // window is 400 to 800; with the focus at 950 it would start at 850, so the next line pulls it
    // back to 600 and keeps it full.
    qsizetype from = focus - std::min<qsizetype>(focus, previewLineLength / 4);
    from = std::min(from, line.size() - previewLineLength);
    // A surrogate pair is not split.
    if (from > 0 && line.at(from).isLowSurrogate())
        ++from;
    qsizetype to = std::min(line.size(), from + previewLineLength);
    if (to < line.size() && line.at(to).isLowSurrogate())
        --to;
    QString shown;
    shown.reserve(to - from + 2);
    if (from > 0)
        shown.append(QChar(0x2026));
    shown.append(QStringView(line).sliced(from, to - from));
    if (to < line.size())
        shown.append(QChar(0x2026));
    return shown;
}

} // namespace

QString makeMatchPreview(qsizetype index, const QStringList& lines, qint64 contextCount, qsizetype matchStart)
{
    if (index < 0 || index >= lines.size())
        return {};
    if (contextCount < 1)
        return shownPart(lines.at(index), matchStart).trimmed();
    // Both ends are held within the list: with index 1, a context of 3 and 10 lines, the rows run
    // from 0 to 4 and are numbered 1 to 5.
    const qsizetype first = std::max<qsizetype>(index - qsizetype(std::min<qint64>(contextCount, index)), 0);
    const qsizetype last = qsizetype(std::min<qint64>(qint64(index) + contextCount, lines.size() - 1));
    QString preview;
    for (qsizetype k = first; k <= last; ++k) {
        if (k > first)
            preview.append(QLatin1Char('\n'));
        preview.append(k == index ? QLatin1Char('>') : QLatin1Char(' '));
        preview.append(QLatin1Char(' '));
        preview.append(QString::number(k + 1));
        preview.append(QLatin1String(": "));
        preview.append(shownPart(lines.at(k), k == index ? matchStart : 0));
    }
    return preview;
}

} // namespace lumarel
