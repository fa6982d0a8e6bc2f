/*
 * Decides whether an object passes a filter test held as nested records, and writes such a test
 * out as text. A test is either a combination, with an operator and a list of operand tests, or a
 * single comparison of a property with a value. Matching and printing both walk this tree by
 * recursion. The caller supplies the property lookup, so the comparison code works on values
 * alone.
 */
#include "osa/WhoseTest.h"

#include "osa/Rendering.h"

#include <algorithm>
#include <optional>

namespace lumarel::osa {

namespace {

// An absent field and one that isn't text both give a null string, which as an operator equals
// none of the known words, so the test fails.
QString fieldText(const Value& test, const char* label)
{
    const Value* field = test.field(QLatin1String(label));
    return field && field->kind() == ValueClass::Text ? field->string() : QString();
}

Value fieldValue(const Value& test, const char* label)
{
    const Value* field = test.field(QLatin1String(label));
    return field ? *field : Value::missing();
}

bool isTextual(const Value& v)
{
    return v.kind() == ValueClass::Text || v.kind() == ValueClass::Constant || v.kind() == ValueClass::File
        || v.kind() == ValueClass::Alias;
}

// Negative, zero or positive; nothing when the two cannot be ordered.
std::optional<int> order(const Value& a, const Value& b)
{
    // Integers and reals are compared as doubles, so 2 and 2.0 give 0.
    if (a.isNumber() && b.isNumber())
        return a.realValue() < b.realValue() ? -1 : (a.realValue() > b.realValue() ? 1 : 0);
    if (a.kind() == ValueClass::Date && b.kind() == ValueClass::Date)
        return a.realValue() < b.realValue() ? -1 : (a.realValue() > b.realValue() ? 1 : 0);
    // Text, constants, files and aliases compare with each other by their strings. The result can
    // be any integer, so callers may use only its sign.
    if (isTextual(a) && isTextual(b))
        return a.string().compare(b.string(), Qt::CaseInsensitive);
    return std::nullopt;
}

bool same(const Value& a, const Value& b)
{
    // An ordering settles equality first, so values of different kinds can be equal: 1 and 1.0, or
    // the text "ASK" and the constant `ask`.
    if (const std::optional<int> o = order(a, b))
        return *o == 0;
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == ValueClass::Boolean)
        return a.booleanValue() == b.booleanValue();
    if (a.kind() == ValueClass::MissingValue)
        return true;
    if (a.kind() == ValueClass::List) {
        if (a.count() != b.count())
            return false;
        for (std::size_t i = 0; i < a.count(); ++i)
            if (!same(a.items()[i], b.items()[i]))
                return false;
        return true;
    }
    // Kinds with no rule above, such as records, are equal when their rendered source is
    // identical, case included.
    return sourceText(a) == sourceText(b);
}

bool contains(const Value& whole, const Value& part)
{
    if (whole.kind() == ValueClass::List) {
        for (const Value& item : whole.items())
            if (same(item, part))
                return true;
        return false;
    }
    return isTextual(whole) && isTextual(part) && whole.string().contains(part.string(), Qt::CaseInsensitive);
}

} // namespace

// Combinations recurse and stop at the first operand that decides the result, so `propertyOf` may
// not be called for the rest. A single comparison calls it once.
bool whoseTestMatches(const Value& test, const std::function<Value(const QString& property)>& propertyOf)
{
    const QString op = fieldText(test, "operator");
    const Value* operands = test.field(QStringLiteral("operands"));
    if (operands && operands->kind() == ValueClass::List) {
        const List& tests = operands->items();
        if (op == QLatin1String("not"))
            return tests.size() == 1 && !whoseTestMatches(tests[0], propertyOf);
        // With no operands, "and" matches and "or" does not.
        if (op == QLatin1String("and"))
            return std::all_of(
                tests.begin(), tests.end(), [&](const Value& t) { return whoseTestMatches(t, propertyOf); });
        if (op == QLatin1String("or"))
            return std::any_of(
                tests.begin(), tests.end(), [&](const Value& t) { return whoseTestMatches(t, propertyOf); });
        return false;
    }
    const Value actual = propertyOf(fieldText(test, "property"));
    const Value wanted = fieldValue(test, "value");
    // Without an ordering, as between a number and a text, all four relational operators fail,
    // while "!=" matches.
    const std::optional<int> o = order(actual, wanted);
    if (op == QLatin1String("="))
        return same(actual, wanted);
    if (op == QLatin1String("!="))
        return !same(actual, wanted);
    if (op == QLatin1String("<"))
        return o && *o < 0;
    if (op == QLatin1String("<="))
        return o && *o <= 0;
    if (op == QLatin1String(">"))
        return o && *o > 0;
    if (op == QLatin1String(">="))
        return o && *o >= 0;
    if (op == QLatin1String("contains"))
        return contains(actual, wanted);
    if (op == QLatin1String("does not contain"))
        return !contains(actual, wanted);
    if (op == QLatin1String("starts with"))
        return isTextual(actual) && isTextual(wanted)
            && actual.string().startsWith(wanted.string(), Qt::CaseInsensitive);
    if (op == QLatin1String("ends with"))
        return isTextual(actual) && isTextual(wanted)
            && actual.string().endsWith(wanted.string(), Qt::CaseInsensitive);
    // The operands swap roles: the wanted value is the container, so 2 is in {1, 2, 3} matches.
    if (op == QLatin1String("is in"))
        return contains(wanted, actual);
    if (op == QLatin1String("is not in"))
        return !contains(wanted, actual);
    return false;
}

QString whoseTestText(const Value& test)
{
    const QString op = fieldText(test, "operator");
    const Value* operands = test.field(QStringLiteral("operands"));
    if (operands && operands->kind() == ValueClass::List) {
        QStringList parts;
        for (const Value& t : operands->items())
            parts.append(whoseTestText(t));
        if (op == QLatin1String("not"))
            return QStringLiteral("not (") + parts.join(QString()) + QLatin1Char(')');
        // The operator goes only between operands: three under "and" give `a and b and c`.
        return parts.join(QLatin1Char(' ') + op + QLatin1Char(' '));
    }
    return fieldText(test, "property") + QLatin1Char(' ') + op + QLatin1Char(' ')
        + sourceText(fieldValue(test, "value"));
}

} // namespace lumarel::osa
