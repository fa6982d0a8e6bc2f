#include "vantrel/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <QVariant>

#include <cmath>

namespace lumarel::vantrel {

namespace {

// 2001-01-01T00:00:00Z in seconds since the Unix epoch.
constexpr qint64 referenceEpoch = 978307200;

QByteArray finish(QByteArray text, const JsonWriteOptions& options)
{
    // A slash can only stand inside a string in JSON text, so this touches strings alone.
    if (options.escapeSlashes)
        text.replace("/", "\\/");
    if (options.layout == JsonLayout::pretty && text.endsWith('\n'))
        text.chop(1);
    return text;
}

QJsonDocument::JsonFormat formatOf(const JsonWriteOptions& options)
{
    return options.layout == JsonLayout::pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
}

} // namespace

QByteArray serializeJson(const QJsonObject& object, const JsonWriteOptions& options)
{
    return finish(QJsonDocument(object).toJson(formatOf(options)), options);
}

QByteArray serializeJson(const QJsonArray& array, const JsonWriteOptions& options)
{
    return finish(QJsonDocument(array).toJson(formatOf(options)), options);
}

QJsonValue encodeDate(const QDateTime& date, DateForm form)
{
    if (form == DateForm::iso8601)
        return iso8601Text(date);
    return double(date.toMSecsSinceEpoch() - referenceEpoch * 1000) / 1000.0;
}

std::optional<QDateTime> decodeDate(const QJsonValue& value, DateForm form)
{
    if (form == DateForm::referenceSeconds) {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        const double ms = std::round(value.toDouble() * 1000.0);
        if (std::abs(ms) > 1e17)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(ms) + referenceEpoch * 1000, QTimeZone::utc());
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The internet form only: a date, "T", a time and a zone ("Z" or an offset).
    if (text.size() < 20 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date.toUTC();
}

QString iso8601Text(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

JsonReader::JsonReader(const QJsonObject& object, QString recordName)
    : m_object(object)
    , m_record(std::move(recordName))
{ }

void JsonReader::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = m_record + QStringLiteral(": ") + reason;
}

void JsonReader::wrongType(const QString& key, const char* expected)
{
    fail(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

std::optional<QJsonValue> JsonReader::required(const QString& key)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        fail(QStringLiteral("\"%1\" is missing").arg(key));
        return std::nullopt;
    }
    return value;
}

std::optional<QJsonValue> JsonReader::optional(const QString& key)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

namespace {

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // A whole number written with a fraction part ("3.0") still counts; 2^63 and beyond do not.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<QString> JsonReader::string(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        wrongType(key, "text");
        return std::nullopt;
    }
    return value->toString();
}

std::optional<QString> JsonReader::optionalString(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        wrongType(key, "text");
        return std::nullopt;
    }
    return value->toString();
}

std::optional<qint64> JsonReader::integer(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    const auto result = integerOf(*value);
    if (!result)
        wrongType(key, "an integer");
    return result;
}

std::optional<qint64> JsonReader::optionalInteger(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    const auto result = integerOf(*value);
    if (!result)
        wrongType(key, "an integer");
    return result;
}

std::optional<double> JsonReader::number(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble()) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    return value->toDouble();
}

std::optional<double> JsonReader::optionalNumber(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble()) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    return value->toDouble();
}

std::optional<bool> JsonReader::boolean(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        wrongType(key, "true or false");
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<QJsonObject> JsonReader::object(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        wrongType(key, "an object");
        return std::nullopt;
    }
    return value->toObject();
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        wrongType(key, "an object");
        return std::nullopt;
    }
    return value->toObject();
}

std::optional<QJsonArray> JsonReader::array(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        wrongType(key, "a list");
        return std::nullopt;
    }
    return value->toArray();
}

std::optional<QDateTime> JsonReader::date(const QString& key, DateForm form)
{
    const auto value = required(key);
    if (!value)
        return std::nullopt;
    const auto result = decodeDate(*value, form);
    if (!result)
        wrongType(key, "a date");
    return result;
}

std::optional<QDateTime> JsonReader::optionalDate(const QString& key, DateForm form)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    const auto result = decodeDate(*value, form);
    if (!result)
        wrongType(key, "a date");
    return result;
}

std::optional<QUuid> JsonReader::uuid(const QString& key)
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    const auto result = uuidFromText(*text);
    if (!result)
        wrongType(key, "a UUID");
    return result;
}

Result<QJsonObject> parseJsonObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + error.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    return document.object();
}

} // namespace lumarel::vantrel
