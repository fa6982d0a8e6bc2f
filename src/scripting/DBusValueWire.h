#pragma once

#include "platform/Result.h"
#include "scripting/ScriptValue.h"
#include "scripting/ScriptValueCodec.h"

#include <QDBusVariant>
#include <QVariant>

namespace lumarel {

// Values on the bus: a value is a variant holding the struct (s tag, v payload) of ScriptValueCodec;
// lists are `av`, records `a{sv}`, references the struct (s form, s key, v data, v container).
namespace DBusValueWire {

// What QtDBus delivered for one `v` argument (a QDBusVariant, a QDBusArgument or a plain value),
// checked and decoded. Nothing is read past the limits.
Result<ScriptValue> decode(const QVariant& received, const ScriptValueCodec::Limits& limits = {});
// The plain tree of what was received, before the values are checked.
Result<QVariant> toTree(const QVariant& received, const ScriptValueCodec::Limits& limits = {});

QDBusVariant encode(const ScriptValue& value);

} // namespace DBusValueWire

} // namespace lumarel
