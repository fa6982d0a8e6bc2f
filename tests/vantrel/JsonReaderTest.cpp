// Reading a record's fields: what each accessor takes, and the one error a bad record reports.

#include "vantrel/JsonCoding.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace lumarel::vantrel::test {
namespace {

QJsonObject record(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Whether the accessor found a value; the error it left, if any.
struct Read
{
    bool found;
    QString error;
};

using Accessor = std::function<bool(JsonReader&, const QString&)>;

struct AccessorCase
{
    const char* name;
    Accessor read;
    bool required;
    const char* good; // a JSON value the accessor takes
    const char* bad; // one of another type
    const char* expected; // how the error names the wanted type
};

template <typename Value> bool has(const std::optional<Value>& value)
{
    return value.has_value();
}

const AccessorCase accessorCases[] = {
    {"string", [](JsonReader& r, const QString& k) { return has(r.string(k)); }, true, "\"a\"", "1", "text"},
    {"optionalString", [](JsonReader& r, const QString& k) { return has(r.optionalString(k)); }, false,
        "\"a\"", "true", "text"},
    {"integer", [](JsonReader& r, const QString& k) { return has(r.integer(k)); }, true, "3", "\"3\"",
        "an integer"},
    {"optionalInteger", [](JsonReader& r, const QString& k) { return has(r.optionalInteger(k)); }, false, "3",
        "3.5", "an integer"},
    {"number", [](JsonReader& r, const QString& k) { return has(r.number(k)); }, true, "2.5", "\"2.5\"",
        "a number"},
    {"optionalNumber", [](JsonReader& r, const QString& k) { return has(r.optionalNumber(k)); }, false, "2.5",
        "[]", "a number"},
    {"boolean", [](JsonReader& r, const QString& k) { return has(r.boolean(k)); }, true, "false", "0",
        "true or false"},
    {"object", [](JsonReader& r, const QString& k) { return has(r.object(k)); }, true, "{}", "[]",
        "an object"},
    {"optionalObject", [](JsonReader& r, const QString& k) { return has(r.optionalObject(k)); }, false, "{}",
        "\"{}\"", "an object"},
    {"array", [](JsonReader& r, const QString& k) { return has(r.array(k)); }, true, "[]", "{}", "a list"},
    {"date", [](JsonReader& r, const QString& k) { return has(r.date(k, DateForm::iso8601)); }, true,
        "\"2001-01-01T00:00:00Z\"", "\"2001-01-01\"", "a date"},
    {"optionalDate",
        [](JsonReader& r, const QString& k) { return has(r.optionalDate(k, DateForm::referenceSeconds)); },
        false, "0", "\"0\"", "a date"},
    {"uuid", [](JsonReader& r, const QString& k) { return has(r.uuid(k)); }, true,
        "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"", "\"not-a-uuid\"", "a UUID"},
};

Read readOne(const AccessorCase& c, const QByteArray& json)
{
    JsonReader reader(QJsonDocument::fromJson(json).object(), QStringLiteral("Record"));
    const bool found = c.read(reader, QStringLiteral("k"));
    return {found, reader.error()};
}

TEST(JsonReaderTest, EachAccessorTakesItsTypeAndNamesItWhenTheValueIsAnother)
{
    for (const AccessorCase& c : accessorCases) {
        SCOPED_TRACE(c.name);
        const Read good = readOne(c, QByteArray("{\"k\": ") + c.good + "}");
        EXPECT_TRUE(good.found);
        EXPECT_EQ(good.error, QString());

        const Read bad = readOne(c, QByteArray("{\"k\": ") + c.bad + "}");
        EXPECT_FALSE(bad.found);
        EXPECT_EQ(bad.error, QStringLiteral("Record: \"k\" is not %1").arg(QLatin1String(c.expected)));

        // A missing value and a null one are the same: an error only where the field is required.
        for (const char* absent : {"{}", "{\"k\": null}"}) {
            const Read missing = readOne(c, absent);
            EXPECT_FALSE(missing.found) << absent;
            EXPECT_EQ(missing.error, c.required ? QStringLiteral("Record: \"k\" is missing") : QString())
                << absent;
        }
    }
}

TEST(JsonReaderTest, TheFirstErrorStandsAndLaterReadsFindNothing)
{
    JsonReader reader(record(R"({"a": 1, "b": "text", "c": true})"), QStringLiteral("Record"));
    EXPECT_FALSE(reader.string(QStringLiteral("a")));
    EXPECT_FALSE(reader.integer(QStringLiteral("missing")));
    // Well-typed, but read after the record failed.
    EXPECT_FALSE(reader.string(QStringLiteral("b")));
    EXPECT_FALSE(reader.optionalString(QStringLiteral("b")));
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.error(), QStringLiteral("Record: \"a\" is not text"));
}

TEST(JsonReaderTest, IntegersAreWholeNumbersInRange)
{
    struct Case
    {
        const char* json;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"-42", -42},
        {"3.0", 3},
        {"9007199254740993", Q_INT64_C(9007199254740993)},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"3.5", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonReader reader(
            record((QByteArray("{\"n\": ") + c.json + "}").constData()), QStringLiteral("Record"));
        EXPECT_EQ(reader.integer(QStringLiteral("n")), c.expected);
        EXPECT_EQ(reader.ok(), c.expected.has_value());
    }
}

TEST(JsonReaderTest, DatesReadInEitherForm)
{
    const QDateTime start(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    JsonReader reader(
        record(
            R"({"seconds": 86400.5, "text": "2001-01-01T02:00:00+02:00", "local": "2001-01-01T00:00:00"})"),
        QStringLiteral("Record"));
    EXPECT_EQ(reader.date(QStringLiteral("seconds"), DateForm::referenceSeconds), start.addMSecs(86400500));
    EXPECT_EQ(reader.optionalDate(QStringLiteral("text"), DateForm::iso8601), start);
    // A time without a zone names no moment.
    EXPECT_FALSE(reader.date(QStringLiteral("local"), DateForm::iso8601));
    EXPECT_EQ(reader.error(), QStringLiteral("Record: \"local\" is not a date"));
}

} // namespace
} // namespace lumarel::vantrel::test
