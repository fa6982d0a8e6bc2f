#include "scripting/ScriptValue.h"

namespace lumarel {

ScriptValue ScriptValue::fromText(const QString& text)
{
    ScriptValue value;
    value.type = Type::text;
    value.text = text;
    return value;
}

ScriptValue ScriptValue::fromInteger(qint64 integer)
{
    ScriptValue value;
    value.type = Type::integer;
    value.integer = integer;
    return value;
}

ScriptValue ScriptValue::fromReal(double real)
{
    ScriptValue value;
    value.type = Type::real;
    value.real = real;
    return value;
}

ScriptValue ScriptValue::fromBoolean(bool boolean)
{
    ScriptValue value;
    value.type = Type::boolean;
    value.boolean = boolean;
    return value;
}

ScriptValue ScriptValue::fromList(QList<ScriptValue> values)
{
    ScriptValue value;
    value.type = Type::list;
    value.list = std::move(values);
    return value;
}

ScriptValue ScriptValue::fromReference(ObjectReference reference)
{
    ScriptValue value;
    value.type = Type::reference;
    value.reference = std::make_shared<const ObjectReference>(std::move(reference));
    return value;
}

const ScriptValue* ScriptValue::field(const QString& key) const
{
    for (const auto& entry : record)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool ScriptValue::operator==(const ScriptValue& other) const
{
    if (type != other.type)
        return false;
    switch (type) {
    case Type::missing:
        return true;
    case Type::text:
    case Type::file:
    case Type::enumeration:
        return text == other.text;
    case Type::integer:
        return integer == other.integer;
    case Type::real:
        return real == other.real;
    case Type::boolean:
        return boolean == other.boolean;
    case Type::date:
        return date == other.date;
    case Type::list:
        return list == other.list;
    case Type::record:
        return record == other.record;
    case Type::reference:
        if (!reference || !other.reference)
            return reference == other.reference;
        return *reference == *other.reference;
    }
    return false;
}

ObjectReference ObjectReference::make(
    Form form, QString key, ScriptValue data, std::shared_ptr<const ObjectReference> container)
{
    ObjectReference reference;
    reference.form = form;
    reference.key = std::move(key);
    reference.data = std::move(data);
    reference.container = std::move(container);
    return reference;
}

bool ObjectReference::operator==(const ObjectReference& other) const
{
    if (form != other.form || key != other.key || !(data == other.data))
        return false;
    if (isInApplication() || other.isInApplication())
        return isInApplication() && other.isInApplication();
    return *container == *other.container;
}

} // namespace lumarel
