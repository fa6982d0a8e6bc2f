/*
 * Searches the items of every dock in the settings by testing one joined, folded text per item
 * against the folded query, and copies each hit into a flat result.
 */
#include "docks/DockSearch.h"

#include "model/SettingsCoding.h"

#include <QLocale>

namespace lumarel {

namespace {

// Lower case by the rules of the user's locale, in the canonical composed form so that a
// decomposed "é" matches a composed one.
QString folded(const QString& text)
{
    return QLocale().toLower(text).normalized(QString::NormalizationForm_C);
}

} // namespace

size_t qHash(const DockSearchResult& result, size_t seed)
{
    // Hashes the same seven fields that the defaulted operator== compares, so equal results get
    // equal hashes.
    return qHashMulti(seed, result.id, result.dockID, result.dockName, result.itemID, result.itemTitle,
        rawValue(result.itemKind), result.itemTarget);
}

QList<DockSearchResult> searchDockItems(const QString& query, const AppSettings& settings)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString needle = folded(trimmed);

    QList<DockSearchResult> results;
    for (const LumarelConfig& dock : settings.docks) {
        for (const DockItem& item : dock.items) {
            // Joining the fields with spaces lets a query span neighbouring ones: "work pla" finds
            // an item titled "Plan" in a dock named "Work".
            const QString haystack = folded(dock.name + QLatin1Char(' ') + item.title + QLatin1Char(' ')
                + item.target + QLatin1Char(' ') + rawValue(item.kind));
            if (!haystack.contains(needle))
                continue;
            results.append(DockSearchResult {
                uuidText(dock.id) + QLatin1Char('-') + uuidText(item.id),
                dock.id,
                dock.name,
                item.id,
                item.title,
                item.kind,
                item.target,
            });
        }
    }
    return results;
}

} // namespace lumarel
