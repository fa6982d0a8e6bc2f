#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace lumarel::vantrel {

// The two forms in which the package writes its records: the helper's request and result files
// (dates as seconds since 2001-01-01 UTC, pretty-printed, "/" escaped) and the log and summaries
// (ISO-8601 dates with whole seconds, plain slashes).
enum class DateForm
{
    referenceSeconds,
    iso8601,
};

enum class JsonLayout
{
    compact,
    pretty,
};

struct JsonWriteOptions
{
    JsonLayout layout = JsonLayout::compact;
    bool escapeSlashes = false;
};

// Keys come out sorted at every level (QJsonObject keeps them so).
QByteArray serializeJson(const QJsonObject& object, const JsonWriteOptions& options);
QByteArray serializeJson(const QJsonArray& array, const JsonWriteOptions& options);

QJsonValue encodeDate(const QDateTime& date, DateForm form);
std::optional<QDateTime> decodeDate(const QJsonValue& value, DateForm form);
// "2025-03-01T09:15:02Z": UTC, whole seconds.
QString iso8601Text(const QDateTime& date);

// Upper-case, no braces.
QString uuidText(const QUuid& id);
// The 36-character form only, any case.
std::optional<QUuid> uuidFromText(const QString& text);

// Reads the keys of one JSON object; the first problem is kept and every later read gives nothing.
// A null value counts as absent.
class JsonReader
{
public:
    JsonReader(const QJsonObject& object, QString recordName);

    std::optional<QString> string(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    std::optional<qint64> integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    std::optional<double> number(const QString& key);
    std::optional<double> optionalNumber(const QString& key);
    std::optional<bool> boolean(const QString& key);
    std::optional<QJsonObject> object(const QString& key);
    std::optional<QJsonObject> optionalObject(const QString& key);
    std::optional<QJsonArray> array(const QString& key);
    std::optional<QDateTime> date(const QString& key, DateForm form);
    std::optional<QDateTime> optionalDate(const QString& key, DateForm form);
    std::optional<QUuid> uuid(const QString& key);

    // Marks the record unreadable from outside (a value of the right type but not a case name).
    void fail(const QString& reason);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    std::optional<QJsonValue> required(const QString& key);
    std::optional<QJsonValue> optional(const QString& key);
    void wrongType(const QString& key, const char* expected);
    // `convert`'s reading of a value that is there; a value it cannot read marks the record.
    template <typename Convert>
    auto converted(std::optional<QJsonValue> value, const QString& key, const char* expected, Convert convert)
        -> decltype(convert(QJsonValue()));

    QJsonObject m_object;
    QString m_record;
    QString m_error;
};

// Parses bytes holding one JSON object.
Result<QJsonObject> parseJsonObject(const QByteArray& bytes);

// Texts too long for QJsonDocument, which takes seconds to take in, read back or write out 100 MB of text:
// a record holds a short placeholder in their place, and the texts are written and read here directly.
// The placeholders carry a fresh random token, so no text of the record can pass for one.
class LargeJsonTexts
{
public:
    // Texts from this many characters (or string literals from this many bytes) on are kept apart.
    static constexpr qsizetype threshold = 64 * 1024;

    LargeJsonTexts();

    // `text` itself when it is short, else a placeholder standing for it.
    QString keep(const QString& text);
    // JSON text serialized from a record that holds placeholders, with each placeholder's string literal
    // replaced by its text's, escaped as QJsonDocument escapes (and "/" as "\/" with `escapeSlashes`).
    QByteArray spliceInto(const QByteArray& json, bool escapeSlashes) const;

    // JSON text with every long string value (not a key) replaced by a placeholder; the texts are decoded
    // and kept here. Fails for a long string literal that does not decode.
    Result<QByteArray> takeOutOf(const QByteArray& json);
    // The text `value` stands for when it is a placeholder, else `value` itself.
    void restore(std::optional<QString>& value) const;

    bool isEmpty() const { return m_texts.empty(); }

private:
    QString placeholder(qsizetype index) const;

    QString m_token;
    std::vector<QString> m_texts;
};

} // namespace lumarel::vantrel
