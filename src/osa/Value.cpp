#include "osa/Value.h"

#include <algorithm>

namespace lumarel::osa {

struct Value::Compound
{
    List items;
    std::vector<std::pair<QString, Value>> fields;
    int depth = 1;
};

namespace {

int childDepth(const Value& v)
{
    return v.kind() == ValueClass::List || v.kind() == ValueClass::Record ? v.depth() : 0;
}

} // namespace

Value Value::integer(std::int64_t v)
{
    Value r;
    r.m_kind = ValueClass::Integer;
    r.m_int = v;
    return r;
}

Value Value::real(double v)
{
    Value r;
    r.m_kind = ValueClass::Real;
    r.m_real = v;
    return r;
}

Value Value::boolean(bool v)
{
    Value r;
    r.m_kind = ValueClass::Boolean;
    r.m_int = v ? 1 : 0;
    return r;
}

Value Value::text(QString v)
{
    Value r;
    r.m_kind = ValueClass::Text;
    r.m_text = std::move(v);
    return r;
}

Value Value::missing()
{
    Value r;
    r.m_kind = ValueClass::MissingValue;
    return r;
}

Value Value::list(List items)
{
    Value r;
    r.m_kind = ValueClass::List;
    r.m_compound = std::make_shared<Compound>();
    int depth = 0;
    for (const Value& item : items)
        depth = std::max(depth, childDepth(item));
    r.m_compound->depth = depth + 1;
    r.m_compound->items = std::move(items);
    return r;
}

Value Value::record(std::vector<std::pair<QString, Value>> fields)
{
    Value r;
    r.m_kind = ValueClass::Record;
    r.m_compound = std::make_shared<Compound>();
    int depth = 0;
    for (const auto& field : fields)
        depth = std::max(depth, childDepth(field.second));
    r.m_compound->depth = depth + 1;
    r.m_compound->fields = std::move(fields);
    return r;
}

Value Value::file(QString posixPath)
{
    Value r;
    r.m_kind = ValueClass::File;
    r.m_text = std::move(posixPath);
    return r;
}

Value Value::date(double secondsSinceEpoch)
{
    Value r;
    r.m_kind = ValueClass::Date;
    r.m_real = secondsSinceEpoch;
    return r;
}

Value Value::alias(QString posixPath)
{
    Value r;
    r.m_kind = ValueClass::Alias;
    r.m_text = std::move(posixPath);
    return r;
}

Value Value::classNamed(QString name)
{
    Value r;
    r.m_kind = ValueClass::Class;
    r.m_text = std::move(name);
    return r;
}

Value Value::constant(QString name)
{
    Value r;
    r.m_kind = ValueClass::Constant;
    r.m_text = std::move(name);
    return r;
}

Value Value::reference(std::shared_ptr<const ObjectSpecifier> specifier)
{
    Value r;
    r.m_kind = ValueClass::Reference;
    r.m_specifier = std::move(specifier);
    return r;
}

Value Value::script()
{
    Value r;
    r.m_kind = ValueClass::Script;
    return r;
}

List& Value::items() const
{
    return m_compound->items;
}

std::size_t Value::count() const
{
    if (m_kind == ValueClass::List)
        return m_compound->items.size();
    if (m_kind == ValueClass::Record)
        return m_compound->fields.size();
    return 0;
}

std::vector<std::pair<QString, Value>>& Value::fields() const
{
    return m_compound->fields;
}

const Value* Value::field(const QString& label) const
{
    if (m_kind != ValueClass::Record)
        return nullptr;
    for (const auto& f : m_compound->fields) {
        if (f.first.compare(label, Qt::CaseInsensitive) == 0)
            return &f.second;
    }
    return nullptr;
}

int Value::depth() const
{
    if (!m_compound)
        return 0;
    // Storage shared with a list that grew deeper since may report less; callers treat this as a floor.
    int depth = m_compound->depth;
    return depth;
}

void Value::growDepth(int childDepth) const
{
    if (m_compound)
        m_compound->depth = std::max(m_compound->depth, childDepth + 1);
}

Value Value::deepCopy() const
{
    if (m_kind == ValueClass::List) {
        List items;
        items.reserve(m_compound->items.size());
        for (const Value& item : m_compound->items)
            items.push_back(item.deepCopy());
        return list(std::move(items));
    }
    if (m_kind == ValueClass::Record) {
        std::vector<std::pair<QString, Value>> fields;
        fields.reserve(m_compound->fields.size());
        for (const auto& f : m_compound->fields)
            fields.emplace_back(f.first, f.second.deepCopy());
        return record(std::move(fields));
    }
    return *this;
}

bool Value::sameStorage(const Value& other) const
{
    return m_compound && m_compound == other.m_compound;
}

bool Value::holds(const Value& container) const
{
    if (!m_compound || !container.m_compound)
        return false;
    if (m_compound == container.m_compound)
        return true;
    for (const Value& item : m_compound->items) {
        if (item.holds(container))
            return true;
    }
    for (const auto& f : m_compound->fields) {
        if (f.second.holds(container))
            return true;
    }
    return false;
}

} // namespace lumarel::osa
