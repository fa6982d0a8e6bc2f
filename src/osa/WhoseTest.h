#pragma once

#include "osa/Value.h"

#include <QString>

#include <functional>

namespace lumarel::osa {

// A `whose` test as a reference carries it: a record {property, operator, value} comparing one property
// of each element ("=", "!=", "<", "<=", ">", ">=", "contains", "does not contain", "starts with",
// "ends with", "is in", "is not in"), or {operator: "and"/"or"/"not", operands: tests}.

// Whether an element passes the test; `propertyOf` reads the element's property by the test's word.
// Text compares ignoring case, as the language does by default.
bool whoseTestMatches(const Value& test, const std::function<Value(const QString& property)>& propertyOf);
// The test as the script wrote it: `name = "Work" and visible = true`.
QString whoseTestText(const Value& test);

} // namespace lumarel::osa
