#pragma once

#include "osa/Value.h"

#include <QString>

#include <optional>

namespace lumarel::osa {

// The value as script source: "text" quoted, {1, 2}, {label:value}, 3.5, missing value, file "…".
QString sourceText(const Value& value);
// The same, cut with an ellipsis near `maxLength` characters: what an error message shows of a value.
QString sourceText(const Value& value, qsizetype maxLength);
// The value as script source, or nothing when that holds more than `maxLength` characters. The length is
// counted as the value is rendered and the rendering stops at the bound, so a value far larger costs no
// more than the bound.
std::optional<QString> sourceTextWithin(const Value& value, qsizetype maxLength);
// The descriptor's description text: 'utxt'("Hello"), 'long'(1), [ … ], { 'usrf':[ … ] }.
QString descriptorText(const Value& value);
// The readable form of the command-line tool: text unquoted, lists as a, b.
QString readableText(const Value& value);
// readableText, or nothing when that holds more than `maxLength` characters (counted as sourceTextWithin).
std::optional<QString> readableTextWithin(const Value& value, qsizetype maxLength);
// A real as AppleScript writes it: 3.5, 2.0, 1.0E+4, 1.0E-5.
QString formatReal(double value);
// A date as the language writes it: its date string, " at " and its time string (local time).
QString dateText(double secondsSinceEpoch);
// A text as a string literal, with " and \ escaped.
QString quotedText(const QString& text);
QString quotedText(QStringView text);

} // namespace lumarel::osa
