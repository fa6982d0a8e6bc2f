#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace lumarel::search_internal {

// The strings of a property list (XML or binary form) in document order: strings themselves,
// numbers as text (booleans "1" and "0"), dictionary keys before their values; dates and data give
// nothing. None when the bytes are not a property list.
std::optional<QStringList> propertyListStrings(const QByteArray& bytes);

} // namespace lumarel::search_internal
