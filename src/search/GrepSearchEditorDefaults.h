#pragma once

#include "model/ItemSearchOptions.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>

namespace lumarel {

class UserDefaults;

// The values the search-item editor edits, also remembered as the starting point of the next new
// search item (JSON, keys as the field names, "name" for the item's name).
struct GrepSearchEditorDefaults : ItemSearchOptions
{
    QString name;
    QString rootPath;
    QString rootBookmarkDataBase64;

    // "Lumarel Search" in the home folder, every file, contents, 100 results, 3 lines of context.
    static GrepSearchEditorDefaults factory();

    QByteArray toJson() const;
    // None when the data is not such a record.
    static std::optional<GrepSearchEditorDefaults> fromJson(const QByteArray& data);

    bool operator==(const GrepSearchEditorDefaults&) const = default;
};

// Where the values of the last new search item are remembered (JSON bytes as a data value).
inline const QString lastNewLumarelSearchDefaultsKey = QStringLiteral("Lumarel.lastNewLumarelSearchDefaults");

// The remembered record, or the built-in one when nothing readable is stored; never writes.
GrepSearchEditorDefaults loadLastSearchDefaults(const UserDefaults& defaults);
// Replaces the remembered record.
void saveGrepSearchEditorDefaults(UserDefaults& defaults, const GrepSearchEditorDefaults& record);

} // namespace lumarel
