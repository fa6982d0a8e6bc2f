#include "vantrel/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimeZone>
#include <QVariant>

#include <cmath>
#include <cstring>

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

template <typename Convert>
auto JsonReader::converted(std::optional<QJsonValue> value, const QString& key, const char* expected,
    Convert convert) -> decltype(convert(QJsonValue()))
{
    if (!value)
        return std::nullopt;
    auto result = convert(*value);
    if (!result)
        wrongType(key, expected);
    return result;
}

namespace {

auto stringOf(const QJsonValue& value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

auto numberOf(const QJsonValue& value)
{
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

auto booleanOf(const QJsonValue& value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

auto objectOf(const QJsonValue& value)
{
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

auto arrayOf(const QJsonValue& value)
{
    return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
}

} // namespace

std::optional<QString> JsonReader::string(const QString& key)
{
    return converted(required(key), key, "text", stringOf);
}

std::optional<QString> JsonReader::optionalString(const QString& key)
{
    return converted(optional(key), key, "text", stringOf);
}

std::optional<qint64> JsonReader::integer(const QString& key)
{
    return converted(required(key), key, "an integer", integerOf);
}

std::optional<qint64> JsonReader::optionalInteger(const QString& key)
{
    return converted(optional(key), key, "an integer", integerOf);
}

std::optional<double> JsonReader::number(const QString& key)
{
    return converted(required(key), key, "a number", numberOf);
}

std::optional<double> JsonReader::optionalNumber(const QString& key)
{
    return converted(optional(key), key, "a number", numberOf);
}

std::optional<bool> JsonReader::boolean(const QString& key)
{
    return converted(required(key), key, "true or false", booleanOf);
}

std::optional<QJsonObject> JsonReader::object(const QString& key)
{
    return converted(required(key), key, "an object", objectOf);
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString& key)
{
    return converted(optional(key), key, "an object", objectOf);
}

std::optional<QJsonArray> JsonReader::array(const QString& key)
{
    return converted(required(key), key, "a list", arrayOf);
}

std::optional<QDateTime> JsonReader::date(const QString& key, DateForm form)
{
    return converted(
        required(key), key, "a date", [form](const QJsonValue& value) { return decodeDate(value, form); });
}

std::optional<QDateTime> JsonReader::optionalDate(const QString& key, DateForm form)
{
    return converted(
        optional(key), key, "a date", [form](const QJsonValue& value) { return decodeDate(value, form); });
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

namespace {

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

// As QJsonDocument writes a string: the short escapes where JSON has them, other control characters as
// \u00xx, everything else as UTF-8.
void appendStringLiteral(QByteArray& out, QStringView text, bool escapeSlashes)
{
    out.reserve(out.size() + text.size() + text.size() / 8 + 2);
    out.append('"');
    QStringEncoder utf8(QStringEncoder::Utf8);
    const QChar* p = text.data();
    const QChar* const end = p + text.size();
    // Runs of plain characters are converted in pieces, so the buffer grows by a piece at most.
    constexpr qsizetype piece = 1 << 20;
    while (p < end) {
        const QChar* run = p;
        const QChar* const runEnd = end - p > piece ? p + piece : end;
        while (run < runEnd) {
            const char16_t c = run->unicode();
            if (c < 0x20 || c == u'"' || c == u'\\' || (escapeSlashes && c == u'/'))
                break;
            ++run;
        }
        if (run > p) {
            const qsizetype before = out.size();
            out.resize(before + utf8.requiredSpace(run - p));
            char* const written = utf8.appendToBuffer(out.data() + before, QStringView(p, run));
            out.truncate(written - out.constData());
            p = run;
            continue;
        }
        const char16_t c = p->unicode();
        ++p;
        out.append('\\');
        switch (c) {
        case u'"':
        case u'\\':
        case u'/':
            out.append(char(c));
            break;
        case u'\b':
            out.append('b');
            break;
        case u'\f':
            out.append('f');
            break;
        case u'\n':
            out.append('n');
            break;
        case u'\r':
            out.append('r');
            break;
        case u'\t':
            out.append('t');
            break;
        default:
            out.append("u00");
            out.append(hexDigit(c >> 4));
            out.append(hexDigit(c & 0xf));
        }
    }
    out.append('"');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text of a JSON string literal's inside (between its quotes); nothing when it is not valid.
std::optional<QString> decodeStringLiteral(QByteArrayView inside)
{
    // An escape never takes fewer bytes than the units it stands for.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text(utf8.requiredSpace(inside.size()), Qt::Uninitialized);
    QChar* written = text.data();
    const char* p = inside.data();
    const char* const end = p + inside.size();
    while (p < end) {
        const void* found = std::memchr(p, '\\', size_t(end - p));
        const char* const escape = found ? static_cast<const char*>(found) : end;
        for (const char* c = p; c < escape; ++c)
            if (static_cast<unsigned char>(*c) < 0x20)
                return std::nullopt;
        written = utf8.appendToBuffer(written, QByteArrayView(p, escape));
        if (utf8.hasError())
            return std::nullopt;
        p = escape;
        if (p == end)
            break;
        if (end - p < 2)
            return std::nullopt;
        const char kind = p[1];
        p += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            *written++ = QLatin1Char(kind);
            break;
        case 'b':
            *written++ = u'\b';
            break;
        case 'f':
            *written++ = u'\f';
            break;
        case 'n':
            *written++ = u'\n';
            break;
        case 'r':
            *written++ = u'\r';
            break;
        case 't':
            *written++ = u'\t';
            break;
        case 'u': {
            if (end - p < 4)
                return std::nullopt;
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(p[i]);
                if (digit < 0)
                    return std::nullopt;
                unit = unit * 16 + unsigned(digit);
            }
            p += 4;
            *written++ = QChar(char16_t(unit));
            break;
        }
        default:
            return std::nullopt;
        }
    }
    text.truncate(written - text.constData());
    return text;
}

// Where the string literal that opens at `quote` closes: the next quote not escaped by a backslash.
qsizetype closingQuote(const QByteArray& json, qsizetype quote)
{
    const char* const data = json.constData();
    qsizetype from = quote + 1;
    for (;;) {
        const void* found = std::memchr(data + from, '"', size_t(json.size() - from));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char*>(found) - data;
        qsizetype backslashes = 0;
        while (at - backslashes - 1 > quote && data[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at;
        from = at + 1;
    }
}

} // namespace

LargeJsonTexts::LargeJsonTexts()
    : m_token(QStringLiteral("LumarelLargeText:") + uuidText(QUuid::createUuid()) + QLatin1Char(':'))
{ }

QString LargeJsonTexts::placeholder(qsizetype index) const
{
    return m_token + QString::number(index);
}

QString LargeJsonTexts::keep(const QString& text)
{
    if (text.size() < threshold)
        return text;
    m_texts.push_back(text);
    return placeholder(qsizetype(m_texts.size()) - 1);
}

QByteArray LargeJsonTexts::spliceInto(const QByteArray& json, bool escapeSlashes) const
{
    if (m_texts.empty())
        return json;
    const QByteArray token = m_token.toUtf8();
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype at = json.indexOf(token); at > 0; at = json.indexOf(token, at + 1)) {
        qsizetype end = at + token.size();
        while (end < json.size() && json.at(end) >= '0' && json.at(end) <= '9')
            ++end;
        bool ok = false;
        const qsizetype index = json.mid(at + token.size(), end - at - token.size()).toLongLong(&ok);
        if (!ok || index < 0 || index >= qsizetype(m_texts.size()) || json.at(at - 1) != '"'
            || end >= json.size() || json.at(end) != '"')
            continue;
        out.append(json.constData() + copied, at - 1 - copied);
        appendStringLiteral(out, m_texts[size_t(index)], escapeSlashes);
        copied = end + 1;
    }
    out.append(json.constData() + copied, json.size() - copied);
    return out;
}

Result<QByteArray> LargeJsonTexts::takeOutOf(const QByteArray& json)
{
    QByteArray out;
    qsizetype copied = 0;
    const qsizetype firstKept = qsizetype(m_texts.size());
    for (qsizetype quote = json.indexOf('"'); quote >= 0;) {
        const qsizetype close = closingQuote(json, quote);
        // An unclosed literal is left for the parser to report.
        if (close < 0)
            break;
        const qsizetype next = json.indexOf('"', close + 1);
        if (close - quote - 1 >= threshold) {
            // A key is followed by its colon.
            qsizetype after = close + 1;
            while (after < json.size()
                && (json.at(after) == ' ' || json.at(after) == '\n' || json.at(after) == '\r'
                    || json.at(after) == '\t'))
                ++after;
            if (after >= json.size() || json.at(after) != ':') {
                std::optional<QString> text
                    = decodeStringLiteral(QByteArrayView(json.constData() + quote + 1, close - quote - 1));
                if (!text)
                    return fail(QStringLiteral("not JSON: a text that cannot be read"));
                out.append(json.constData() + copied, quote - copied);
                out.append('"');
                out.append(placeholder(qsizetype(m_texts.size())).toUtf8());
                out.append('"');
                m_texts.push_back(std::move(*text));
                copied = close + 1;
            }
        }
        quote = next;
    }
    if (qsizetype(m_texts.size()) == firstKept)
        return json;
    out.append(json.constData() + copied, json.size() - copied);
    return out;
}

void LargeJsonTexts::restore(std::optional<QString>& value) const
{
    if (!value || !value->startsWith(m_token))
        return;
    bool ok = false;
    const qsizetype index = QStringView(*value).sliced(m_token.size()).toLongLong(&ok);
    if (ok && index >= 0 && index < qsizetype(m_texts.size()) && *value == placeholder(index))
        value = m_texts[size_t(index)];
}

} // namespace lumarel::vantrel
