#pragma once

#include <QString>

namespace lumarel {

// Why a search could not start. `text()` is the sentence the user sees.
struct GrepSearchRunnerError
{
    enum class Kind
    {
        invalidRegex,
        unreadableRoot,
        emptyQuery,
        missingRoot,
    };

    Kind kind = Kind::emptyQuery;
    QString payload; // the compile error's description, or the folder's path

    QString text() const;
    bool operator==(const GrepSearchRunnerError&) const = default;
};

} // namespace lumarel
