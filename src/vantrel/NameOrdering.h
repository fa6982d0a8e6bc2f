#pragma once

#include <QString>

namespace lumarel::vantrel {

// The order file managers show names in: case-insensitive, runs of digits by their value, in the
// user's locale. Names that differ only in case compare as equal.
int localizedStandardCompare(const QString& a, const QString& b);

} // namespace lumarel::vantrel
