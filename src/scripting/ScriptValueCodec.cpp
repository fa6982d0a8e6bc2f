#include "scripting/ScriptValueCodec.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumarel {

namespace ScriptValueCodec {

namespace {

struct FormName
{
    ObjectReference::Form form;
    const char* name;
};

constexpr FormName formNames[] = {
    {ObjectReference::Form::application, "application"},
    {ObjectReference::Form::property, "property"},
    {ObjectReference::Form::index, "index"},
    {ObjectReference::Form::name, "name"},
    {ObjectReference::Form::id, "id"},
    {ObjectReference::Form::every, "every"},
    {ObjectReference::Form::range, "range"},
    {ObjectReference::Form::relative, "relative"},
    {ObjectReference::Form::filter, "filter"},
};

struct TagName
{
    ScriptValue::Type type;
    const char* name;
};

constexpr TagName tagNames[] = {
    {ScriptValue::Type::missing, "missing"},
    {ScriptValue::Type::text, "text"},
    {ScriptValue::Type::integer, "integer"},
    {ScriptValue::Type::real, "real"},
    {ScriptValue::Type::boolean, "boolean"},
    {ScriptValue::Type::list, "list"},
    {ScriptValue::Type::record, "record"},
    {ScriptValue::Type::file, "file"},
    {ScriptValue::Type::date, "date"},
    {ScriptValue::Type::enumeration, "enumeration"},
    {ScriptValue::Type::reference, "reference"},
};

constexpr qsizetype maximumKeyLength = 256;

const QStringList filterComparisons {QStringLiteral("="), QStringLiteral("!="), QStringLiteral("<"),
    QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("contains"),
    QStringLiteral("does not contain"), QStringLiteral("starts with"), QStringLiteral("ends with"),
    QStringLiteral("is in"), QStringLiteral("is not in")};

// {property, operator, value} or {operator: and/or/not, operands: [tests]}; `not` takes one test.
bool isFilterTest(const ScriptValue& test)
{
    if (test.type != ScriptValue::Type::record)
        return false;
    const ScriptValue* op = test.field(QStringLiteral("operator"));
    if (!op || !op->isText())
        return false;
    if (const ScriptValue* operands = test.field(QStringLiteral("operands"))) {
        const bool logical = op->text == QLatin1String("and") || op->text == QLatin1String("or")
            || op->text == QLatin1String("not");
        if (!logical || operands->type != ScriptValue::Type::list || operands->list.isEmpty()
            || (op->text == QLatin1String("not") && operands->list.size() != 1) || test.record.size() != 2)
            return false;
        return std::all_of(operands->list.begin(), operands->list.end(), isFilterTest);
    }
    const ScriptValue* property = test.field(QStringLiteral("property"));
    return property && property->isText() && !property->text.isEmpty() && test.field(QStringLiteral("value"))
        && test.record.size() == 3 && filterComparisons.contains(op->text);
}

class Decoder
{
public:
    explicit Decoder(const Limits& limits)
        : m_limits(limits)
    { }

    Result<ScriptValue> value(const QVariant& node, int depth)
    {
        if (depth > m_limits.maximumDepth)
            return fail(QStringLiteral("The value is nested too deeply."));
        if (++m_values > m_limits.maximumValues)
            return fail(QStringLiteral("The value holds too many values."));
        if (node.typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("A value must be a pair of a type tag and its contents."));
        const QVariantList pair = node.toList();
        if (pair.size() != 2 || pair[0].typeId() != QMetaType::QString)
            return fail(QStringLiteral("A value must be a pair of a type tag and its contents."));
        const QString tag = pair[0].toString();
        const QVariant& payload = pair[1];
        ScriptValue result;
        if (tag == QLatin1String("missing"))
            return result;
        if (tag == QLatin1String("text")) {
            Result<QString> text = string(payload, tag);
            if (!text)
                return fail(text.error());
            return ScriptValue::fromText(*text);
        }
        if (tag == QLatin1String("integer")) {
            const std::optional<qint64> number = integer(payload);
            if (!number)
                return fail(QStringLiteral("An integer value must hold a 64-bit integer."));
            return ScriptValue::fromInteger(*number);
        }
        if (tag == QLatin1String("real")) {
            double number = 0;
            if (payload.typeId() == QMetaType::Double)
                number = payload.toDouble();
            else if (const std::optional<qint64> whole = integer(payload))
                number = double(*whole);
            else
                return fail(QStringLiteral("A real value must hold a number."));
            if (!std::isfinite(number))
                return fail(QStringLiteral("A real value must be finite."));
            return ScriptValue::fromReal(number);
        }
        if (tag == QLatin1String("boolean")) {
            if (payload.typeId() != QMetaType::Bool)
                return fail(QStringLiteral("A boolean value must hold true or false."));
            return ScriptValue::fromBoolean(payload.toBool());
        }
        if (tag == QLatin1String("file")) {
            Result<QString> path = string(payload, tag);
            if (!path)
                return fail(path.error());
            if (path->isEmpty() || path->contains(QChar(0)))
                return fail(QStringLiteral("A file value must hold a path."));
            result.type = ScriptValue::Type::file;
            result.text = *path;
            return result;
        }
        if (tag == QLatin1String("date")) {
            Result<QString> text = string(payload, tag);
            if (!text)
                return fail(text.error());
            const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
            if (!date.isValid() || text->size() > 64)
                return fail(QStringLiteral("A date value must hold an ISO 8601 date and time."));
            result.type = ScriptValue::Type::date;
            result.date = date;
            return result;
        }
        if (tag == QLatin1String("enumeration")) {
            Result<QString> text = string(payload, tag);
            if (!text)
                return fail(text.error());
            if (text->isEmpty() || text->size() > maximumKeyLength)
                return fail(QStringLiteral("An enumeration value must hold a short name."));
            result.type = ScriptValue::Type::enumeration;
            result.text = *text;
            return result;
        }
        if (tag == QLatin1String("list")) {
            if (payload.typeId() != QMetaType::QVariantList)
                return fail(QStringLiteral("A list value must hold a list of values."));
            result.type = ScriptValue::Type::list;
            const QVariantList entries = payload.toList();
            result.list.reserve(entries.size());
            for (const QVariant& entry : entries) {
                Result<ScriptValue> item = value(entry, depth + 1);
                if (!item)
                    return item;
                result.list.append(std::move(*item));
            }
            return result;
        }
        if (tag == QLatin1String("record")) {
            if (payload.typeId() != QMetaType::QVariantMap)
                return fail(QStringLiteral("A record value must hold named values."));
            result.type = ScriptValue::Type::record;
            const QVariantMap fields = payload.toMap();
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                if (it.key().isEmpty() || it.key().size() > maximumKeyLength)
                    return fail(QStringLiteral("A record's field names must be short names."));
                Result<ScriptValue> field = value(it.value(), depth + 1);
                if (!field)
                    return field;
                result.record.append({it.key(), std::move(*field)});
            }
            return result;
        }
        if (tag == QLatin1String("reference")) {
            Result<ObjectReference> decoded = reference(payload, depth);
            if (!decoded)
                return fail(decoded.error());
            return ScriptValue::fromReference(std::move(*decoded));
        }
        return fail(QStringLiteral("Unknown value type \"%1\".").arg(tag.left(maximumKeyLength)));
    }

private:
    Result<QString> string(const QVariant& payload, const QString& tag)
    {
        if (payload.typeId() != QMetaType::QString)
            return fail(QStringLiteral("A %1 value must hold text.").arg(tag));
        const QString text = payload.toString();
        m_text += text.size();
        if (text.size() > m_limits.maximumTextLength || m_text > m_limits.maximumTotalText)
            return fail(QStringLiteral("The value holds too much text."));
        return text;
    }

    static std::optional<qint64> integer(const QVariant& payload)
    {
        switch (payload.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::UInt:
            return payload.toLongLong();
        case QMetaType::ULongLong: {
            const qulonglong value = payload.toULongLong();
            if (value > qulonglong(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return qint64(value);
        }
        default:
            return std::nullopt;
        }
    }

    Result<ObjectReference> reference(const QVariant& payload, int depth)
    {
        if (payload.typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("A reference must hold its form, key, data and container."));
        const QVariantList parts = payload.toList();
        if (parts.size() != 4 || parts[0].typeId() != QMetaType::QString
            || parts[1].typeId() != QMetaType::QString)
            return fail(QStringLiteral("A reference must hold its form, key, data and container."));
        std::optional<ObjectReference::Form> form;
        for (const FormName& known : formNames)
            if (parts[0].toString() == QLatin1String(known.name))
                form = known.form;
        if (!form)
            return fail(QStringLiteral("Unknown reference form \"%1\".")
                            .arg(parts[0].toString().left(maximumKeyLength)));
        ObjectReference reference;
        reference.form = *form;
        reference.key = parts[1].toString();
        if (reference.key.size() > maximumKeyLength)
            return fail(QStringLiteral("A reference's key must be a short name."));
        Result<ScriptValue> data = value(parts[2], depth + 1);
        if (!data)
            return fail(data.error());
        reference.data = std::move(*data);
        Result<ScriptValue> container = value(parts[3], depth + 1);
        if (!container)
            return fail(container.error());
        if (container->isReference())
            reference.container = container->reference;
        else if (!container->isMissing())
            return fail(QStringLiteral("A reference's container must be a reference or missing value."));

        const ScriptValue& d = reference.data;
        const bool needsKey = reference.form != ObjectReference::Form::application;
        if (needsKey == reference.key.isEmpty())
            return fail(needsKey ? QStringLiteral("A reference must name what it picks from.")
                                 : QStringLiteral("An application reference has no key."));
        bool dataFits = true;
        switch (reference.form) {
        case ObjectReference::Form::application:
            dataFits = d.isMissing() && !reference.container;
            break;
        case ObjectReference::Form::property:
        case ObjectReference::Form::every:
            dataFits = d.isMissing();
            break;
        case ObjectReference::Form::index:
            dataFits = d.type == ScriptValue::Type::integer;
            break;
        case ObjectReference::Form::name:
            dataFits = d.isText();
            break;
        case ObjectReference::Form::id:
            dataFits = d.type != ScriptValue::Type::list && d.type != ScriptValue::Type::record
                && !d.isReference() && !d.isMissing();
            break;
        case ObjectReference::Form::range:
            dataFits = d.type == ScriptValue::Type::list && d.list.size() == 2;
            break;
        case ObjectReference::Form::filter:
            dataFits = isFilterTest(d);
            break;
        case ObjectReference::Form::relative:
            dataFits = (d.isText() || d.type == ScriptValue::Type::enumeration)
                && (d.text == QLatin1String("before") || d.text == QLatin1String("after"));
            break;
        }
        if (!dataFits)
            return fail(QStringLiteral("The data of a %1 reference does not fit its form.")
                            .arg(formName(reference.form)));
        return reference;
    }

    const Limits& m_limits;
    qsizetype m_values = 0;
    qsizetype m_text = 0;
};

QVariant pair(ScriptValue::Type type, const QVariant& payload)
{
    return QVariantList {tagOf(type), payload};
}

} // namespace

QString tagOf(ScriptValue::Type type)
{
    for (const TagName& known : tagNames)
        if (known.type == type)
            return QLatin1String(known.name);
    return QStringLiteral("missing");
}

QString formName(ObjectReference::Form form)
{
    for (const FormName& known : formNames)
        if (known.form == form)
            return QLatin1String(known.name);
    return QStringLiteral("application");
}

Result<ScriptValue> decode(const QVariant& tree, const Limits& limits)
{
    return Decoder(limits).value(tree, 0);
}

QVariant encode(const ScriptValue& value)
{
    switch (value.type) {
    case ScriptValue::Type::missing:
        return pair(value.type, QString());
    case ScriptValue::Type::text:
    case ScriptValue::Type::file:
    case ScriptValue::Type::enumeration:
        return pair(value.type, value.text);
    case ScriptValue::Type::integer:
        return pair(value.type, value.integer);
    case ScriptValue::Type::real:
        return pair(value.type, value.real);
    case ScriptValue::Type::boolean:
        return pair(value.type, value.boolean);
    case ScriptValue::Type::date:
        return pair(value.type, value.date.toString(Qt::ISODateWithMs));
    case ScriptValue::Type::list: {
        QVariantList entries;
        entries.reserve(value.list.size());
        for (const ScriptValue& entry : value.list)
            entries.append(encode(entry));
        return pair(value.type, entries);
    }
    case ScriptValue::Type::record: {
        QVariantMap fields;
        for (const auto& field : value.record)
            fields.insert(field.first, encode(field.second));
        return pair(value.type, fields);
    }
    case ScriptValue::Type::reference: {
        const ObjectReference& reference = *value.reference;
        const QVariant container = reference.container
            ? encode(ScriptValue::fromReference(*reference.container))
            : encode(ScriptValue::missingValue());
        return pair(value.type,
            QVariantList {formName(reference.form), reference.key, encode(reference.data), container});
    }
    }
    return pair(ScriptValue::Type::missing, QString());
}

} // namespace ScriptValueCodec

} // namespace lumarel
