/*
 * Checks how tagged values, pairs of a type name and its data, are decoded into script values and
 * encoded again. Malformed input must be refused with a telling reason, and limits on depth, count
 * and text length must hold exactly at their edge. Most inputs are written as JSON and turned into
 * variants first; those JSON cannot express, or that are built in loops, are made directly.
 */
#include "scripting/ScriptValueCodec.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold an ASSERT. A
// typing mistake in a case's JSON is therefore reported as such, with the text that caused it.
QVariant tree(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.toVariant();
}

// Wraps a missing value in the given number of one-element lists: 0 gives the bare missing pair, 1
// gives a list holding that pair, and so on outwards.
QVariant nested(int levels)
{
    QVariant value = QVariantList {QStringLiteral("missing"), QString()};
    for (int i = 0; i < levels; ++i)
        value = QVariantList {QStringLiteral("list"), QVariantList {value}};
    return value;
}

TEST(ScriptValueCodecTest, RefusesMalformedValuesWithAReason)
{
    struct Case
    {
        const char* json;
        // A fragment to be found in the error, not the whole message, so wording around it may
        // change freely.
        const char* reason;
    };
    // The rows go from the outer pair, through unknown types and wrong data for a known type, to
    // references. Most reference rows spoil one part of an otherwise complete set of form, key,
    // data and container, so the refusal can be pinned to that part.
    const Case cases[] = {
        {R"(["text"])", "pair"},
        {R"(["text", "a", "b"])", "pair"},
        {R"([1, "a"])", "pair"},
        {R"({"text": "a"})", "pair"},
        {R"(["colour", "red"])", "Unknown value type"},
        {R"(["text", 5])", "text"},
        {R"(["integer", 1.5])", "integer"},
        {R"(["integer", "7"])", "integer"},
        {R"(["boolean", 1])", "true or false"},
        {R"(["file", ""])", "path"},
        {R"(["date", "yesterday"])", "ISO 8601"},
        {R"(["list", {"a": ["text", "x"]}])", "list"},
        {R"(["record", [["text", "x"]]])", "named"},
        {R"(["list", [["text", "ok"], ["nonsense", 1]]])", "Unknown value type"},
        {R"(["reference", ["index", "miniDocks", ["integer", 1]]])", "form, key, data and container"},
        {R"(["reference", ["sideways", "miniDocks", ["integer", 1], ["missing", ""]]])",
            "Unknown reference form"},
        {R"(["reference", ["index", "", ["integer", 1], ["missing", ""]]])", "must name"},
        {R"(["reference", ["index", "miniDocks", ["text", "1"], ["missing", ""]]])", "does not fit"},
        {R"(["reference", ["name", "miniDocks", ["integer", 1], ["missing", ""]]])", "does not fit"},
        {R"(["reference", ["id", "miniDocks", ["list", []], ["missing", ""]]])", "does not fit"},
        {R"(["reference", ["range", "miniDocks", ["list", [["integer", 1]]], ["missing", ""]]])",
            "does not fit"},
        {R"(["reference", ["relative", "miniDocks", ["text", "beside"], ["missing", ""]]])", "does not fit"},
        // Filters: a comparison of a named property, or and/or/not over filters.
        {R"(["reference", ["filter", "miniDocks", ["text", "name is x"], ["missing", ""]]])", "does not fit"},
        {R"(["reference", ["filter", "miniDocks", ["record", {"property": ["text", "name"],
            "operator": ["text", "resembles"], "value": ["text", "x"]}], ["missing", ""]]])",
            "does not fit"},
        {R"(["reference", ["filter", "miniDocks", ["record", {"property": ["text", ""],
            "operator": ["text", "="], "value": ["text", "x"]}], ["missing", ""]]])",
            "does not fit"},
        {R"(["reference", ["filter", "miniDocks", ["record", {"operator": ["text", "not"],
            "operands": ["list", []]}], ["missing", ""]]])",
            "does not fit"},
        {R"(["reference", ["filter", "miniDocks", ["record", {"operator": ["text", "and"],
            "operands": ["list", [["text", "x"]]]}], ["missing", ""]]])",
            "does not fit"},
        {R"(["reference", ["every", "miniDocks", ["missing", ""], ["text", "app"]]])", "container"},
        {R"(["reference", ["application", "x", ["missing", ""], ["missing", ""]]])", "no key"},
    };
    for (const Case& c : cases) {
        const Result<ScriptValue> decoded = ScriptValueCodec::decode(tree(c.json));
        // Stops at the first value that is wrongly accepted, since the next line reads an error
        // that only a refusal has.
        ASSERT_FALSE(decoded.ok()) << c.json;
        EXPECT_TRUE(decoded.error().contains(QLatin1String(c.reason)))
            << c.json << " -> " << decoded.error().toStdString();
    }
}

TEST(ScriptValueCodecTest, RefusesNonFiniteRealsAndOutOfRangeIntegers)
{
    // JSON has no way to write NaN or infinity, so these variants are built by hand.
    EXPECT_FALSE(ScriptValueCodec::decode(QVariantList {QStringLiteral("real"), qQNaN()}).ok());
    EXPECT_FALSE(ScriptValueCodec::decode(QVariantList {QStringLiteral("real"), qInf()}).ok());
    // 1 shifted by 63 is 9223372036854775808, one more than a signed 64-bit integer can hold.
    EXPECT_FALSE(
        ScriptValueCodec::decode(QVariantList {QStringLiteral("integer"), QVariant(qulonglong(1) << 63)})
            .ok());
    // A whole number is accepted where a real is asked for and becomes 3.0; the opposite, 1.5 as
    // an integer, is refused in the test above.
    const Result<ScriptValue> whole = ScriptValueCodec::decode(QVariantList {QStringLiteral("real"), 3});
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->real, 3.0);
}

TEST(ScriptValueCodecTest, LimitsDepthCountAndText)
{
    ScriptValueCodec::Limits limits;
    limits.maximumDepth = 8;
    // Eight lists around the missing value are just allowed at a maximum depth of 8; the ninth is
    // one too many.
    EXPECT_TRUE(ScriptValueCodec::decode(nested(8), limits).ok());
    const Result<ScriptValue> deep = ScriptValueCodec::decode(nested(9), limits);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), QStringLiteral("The value is nested too deeply."));

    // Resetting to the defaults keeps the depth limit of the previous step out of this one.
    limits = {};
    limits.maximumValues = 10;
    QVariantList many;
    // The explicit QVariant matters: appending a bare QVariantList would add its two elements
    // separately instead of one pair.
    for (int i = 0; i < 10; ++i)
        many.append(QVariant(QVariantList {QStringLiteral("integer"), i}));
    // The list counts as a value too: with ten integers it makes 11 against a limit of 10.
    // Removing one integer brings the total to exactly 10.
    EXPECT_FALSE(ScriptValueCodec::decode(QVariantList {QStringLiteral("list"), many}, limits).ok());
    many.removeLast();
    EXPECT_TRUE(ScriptValueCodec::decode(QVariantList {QStringLiteral("list"), many}, limits).ok());

    limits = {};
    limits.maximumTextLength = 4;
    // The limit is inclusive: four characters pass and five do not.
    EXPECT_TRUE(
        ScriptValueCodec::decode(QVariantList {QStringLiteral("text"), QStringLiteral("abcd")}, limits).ok());
    EXPECT_FALSE(
        ScriptValueCodec::decode(QVariantList {QStringLiteral("text"), QStringLiteral("abcde")}, limits)
            .ok());
}

TEST(ScriptValueCodecTest, ReferencesKeepHowTheyWereWritten)
{
    // A dock item named "Tools" inside the mini dock at index -1. Decoding keeps the form and the
    // negative index as they are and does not look anything up.
    const Result<ScriptValue> decoded = ScriptValueCodec::decode(tree(
        R"(["reference", ["name", "dockItems", ["text", "Tools"],
            ["reference", ["index", "miniDocks", ["integer", -1], ["missing", ""]]]]])"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    ASSERT_TRUE(decoded->isReference());
    const ObjectReference& item = *decoded->reference;
    EXPECT_EQ(item.form, ObjectReference::Form::name);
    EXPECT_EQ(item.key, QStringLiteral("dockItems"));
    EXPECT_EQ(item.data, ScriptValue::fromText(QStringLiteral("Tools")));
    // The container is dereferenced below, so its absence has to end the test here.
    ASSERT_TRUE(item.container);
    EXPECT_EQ(item.container->form, ObjectReference::Form::index);
    EXPECT_EQ(item.container->data.integer, -1);
    // The missing value in the container's place is what puts the mini dock directly in the
    // application.
    EXPECT_TRUE(item.container->isInApplication());

    // And come back the same through encoding.
    const Result<ScriptValue> again = ScriptValueCodec::decode(ScriptValueCodec::encode(*decoded));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *decoded);
}

} // namespace

} // namespace lumarel
