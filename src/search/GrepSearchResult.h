#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace lumarel {

// One hit of a search: a file's name (line 0) or one of its lines.
struct GrepSearchResult
{
    QUuid id;
    QUrl fileURL;
    qint64 lineNumber = 0;
    QString preview;

    bool operator==(const GrepSearchResult&) const = default;
};

inline size_t qHash(const GrepSearchResult& result, size_t seed = 0)
{
    return qHashMulti(seed, result.id, result.fileURL, result.lineNumber, result.preview);
}

} // namespace lumarel

// Lists of results grow by moving their memory, not by copying each result.
Q_DECLARE_TYPEINFO(lumarel::GrepSearchResult, Q_RELOCATABLE_TYPE);
