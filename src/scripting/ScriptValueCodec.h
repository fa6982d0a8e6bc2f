#pragma once

#include "platform/Result.h"
#include "scripting/ScriptValue.h"

#include <QString>
#include <QVariant>

namespace lumarel {

// Values and references as they travel: each value is a pair [tag, payload] in a tree of plain values
// (lists, string-keyed maps, text, integers, reals, booleans). Everything that arrives from outside is
// checked here before any command sees it: unknown tags, wrong payloads, too deep or too large trees are
// refused with a reason, never trusted.
//
//   ["text", s] ["integer", x] ["real", d] ["boolean", b] ["missing", anything] ["file", absolute path]
//   ["date", ISO-8601 text] ["enumeration", s] ["list", [value…]] ["record", {key: value…}]
//   ["reference", [form, key, data value, container value]]  container: a reference or missing
namespace ScriptValueCodec {

struct Limits
{
    int maximumDepth = 32; // values inside values (lists, records, reference data and containers)
    qsizetype maximumValues = 100000; // values in one tree
    qsizetype maximumTextLength = 1 << 20; // characters of one text
    qsizetype maximumTotalText = 8 << 20; // characters of all texts together
};

Result<ScriptValue> decode(const QVariant& tree, const Limits& limits = {});
QVariant encode(const ScriptValue& value);

QString tagOf(ScriptValue::Type type);
QString formName(ObjectReference::Form form);

} // namespace ScriptValueCodec

} // namespace lumarel
