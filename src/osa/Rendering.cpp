#include "osa/Rendering.h"

#include "osa/Dates.h"

#include "osa/WhoseTest.h"
#include "osa/internal/Ast.h"
#include "osa/internal/DesktopAdditions.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumarel::osa {

namespace {

constexpr int maxRenderDepth = 2000;

bool isPlainLabel(const QString& label)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The labels of the dialogs' results are terms of the language, written without bars.
    static const QStringList terms
        = {QStringLiteral("button returned"), QStringLiteral("text returned"), QStringLiteral("gave up")};
    return plain.match(label).hasMatch() || terms.contains(label)
        || internal::desktopRecordLabels().contains(label);
}

// The parts of a reference, innermost last, each followed by " of ".
QString partsText(const ObjectSpecifier& spec)
{
    QString out;
    for (auto it = spec.parts.rbegin(); it != spec.parts.rend(); ++it) {
        switch (it->kind) {
        case ObjectSpecifier::PartKind::Property:
            out += it->name;
            break;
        case ObjectSpecifier::PartKind::ElementByIndex:
        case ObjectSpecifier::PartKind::ElementByName:
            out += it->name + QLatin1Char(' ') + sourceText(it->key);
            break;
        case ObjectSpecifier::PartKind::EveryElement:
            out += QStringLiteral("every ") + it->name;
            break;
        case ObjectSpecifier::PartKind::ElementById:
            out += it->name + QStringLiteral(" id ") + sourceText(it->key);
            break;
        case ObjectSpecifier::PartKind::ElementWhose:
            out += QStringLiteral("every ") + it->name + QStringLiteral(" whose ") + whoseTestText(it->key);
            break;
        case ObjectSpecifier::PartKind::ElementRange:
            if (it->key.kind() == ValueClass::List && it->key.count() == 2)
                out += it->name + QLatin1Char(' ') + sourceText(it->key.items()[0]) + QStringLiteral(" thru ")
                    + sourceText(it->key.items()[1]);
            else
                out += it->name + QLatin1Char(' ') + sourceText(it->key);
            break;
        }
        out += QStringLiteral(" of ");
    }
    return out;
}

QString specifierText(const ObjectSpecifier& spec)
{
    QString out = partsText(spec);
    if (spec.applicationId.isEmpty())
        out += QStringLiteral("application ") + quotedText(spec.applicationName);
    else
        out += QStringLiteral("application id ") + quotedText(spec.applicationId);
    return out;
}

constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();

// Whether `out` has reached `limit`: then it ends with an ellipsis and the rendering stops.
bool full(QString& out, qsizetype limit)
{
    if (out.size() < limit)
        return false;
    if (!out.endsWith(QStringLiteral("…")))
        out += QStringLiteral("…");
    return true;
}

void appendSource(QString& out, const Value& v, int depth, qsizetype limit = unbounded)
{
    if (depth > maxRenderDepth) {
        out += QStringLiteral("…");
        return;
    }
    if (full(out, limit))
        return;
    switch (v.kind()) {
    case ValueClass::Nothing:
        break;
    case ValueClass::Text:
        // A long text in a message shows its start only.
        out += quotedText(
            limit == unbounded ? QStringView(v.string()) : QStringView(v.string()).left(limit - out.size()));
        full(out, limit);
        break;
    case ValueClass::Integer:
        out += QString::number(v.integerValue());
        break;
    case ValueClass::Real:
        out += formatReal(v.realValue());
        break;
    case ValueClass::Boolean:
        out += v.booleanValue() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case ValueClass::MissingValue:
        out += QStringLiteral("missing value");
        break;
    case ValueClass::List: {
        out += QLatin1Char('{');
        bool first = true;
        for (const Value& item : v.items()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendSource(out, item, depth + 1, limit);
            if (full(out, limit))
                return;
        }
        out += QLatin1Char('}');
        break;
    }
    case ValueClass::Record: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [label, value] : v.fields()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += isPlainLabel(label) ? label : QLatin1Char('|') + label + QLatin1Char('|');
            out += QLatin1Char(':');
            appendSource(out, value, depth + 1, limit);
            if (full(out, limit))
                return;
        }
        out += QLatin1Char('}');
        break;
    }
    case ValueClass::File:
        out += QStringLiteral("file ") + quotedText(v.string());
        break;
    case ValueClass::Alias:
        out += QStringLiteral("alias ") + quotedText(v.string());
        break;
    case ValueClass::Class:
    case ValueClass::Constant:
        out += v.string();
        break;
    case ValueClass::Reference: {
        const ObjectSpecifier& spec = *v.specifier();
        if (spec.base.isNothing()) {
            out += specifierText(spec);
            break;
        }
        // A reference into a value the script holds: its parts, then that value. A value that holds a
        // reference into itself shows the inner one's value elided.
        static thread_local bool inBase = false;
        out += partsText(spec);
        if (inBase) {
            out += QStringLiteral("…");
            break;
        }
        struct Inside
        {
            Inside() { inBase = true; }
            ~Inside() { inBase = false; }
        } inside;
        appendSource(out, spec.base, depth + 1, limit);
        break;
    }
    case ValueClass::Date:
        out += QStringLiteral("date ") + quotedText(dateText(v.realValue()));
        break;
    case ValueClass::Script:
        if (v.scriptObject() && !v.scriptObject()->name.isEmpty())
            out += QStringLiteral("«script %1»").arg(v.scriptObject()->name);
        else
            out += QStringLiteral("«script»");
        break;
    case ValueClass::Handler:
        out += QStringLiteral("«handler %1»").arg(v.string());
        break;
    }
}

void appendDescriptor(QString& out, const Value& v, int depth)
{
    if (depth > maxRenderDepth) {
        out += QStringLiteral("…");
        return;
    }
    switch (v.kind()) {
    case ValueClass::Nothing:
        out += QStringLiteral("'null'()");
        break;
    case ValueClass::Text:
        out += QStringLiteral("'utxt'(") + quotedText(v.string()) + QLatin1Char(')');
        break;
    case ValueClass::Integer:
        out += QStringLiteral("'long'(%1)").arg(v.integerValue());
        break;
    case ValueClass::Real:
        out += QStringLiteral("'doub'(%1)").arg(formatReal(v.realValue()));
        break;
    case ValueClass::Boolean:
        out += v.booleanValue() ? QStringLiteral("'true'()") : QStringLiteral("'fals'()");
        break;
    case ValueClass::MissingValue:
        out += QStringLiteral("'msng'()");
        break;
    case ValueClass::List: {
        out += QStringLiteral("[ ");
        bool first = true;
        for (const Value& item : v.items()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendDescriptor(out, item, depth + 1);
        }
        out += QStringLiteral(" ]");
        break;
    }
    case ValueClass::Record: {
        out += QStringLiteral("{ 'usrf':[ ");
        bool first = true;
        for (const auto& [label, value] : v.fields()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QStringLiteral("'utxt'(") + quotedText(label) + QStringLiteral("), ");
            appendDescriptor(out, value, depth + 1);
        }
        out += QStringLiteral(" ] }");
        break;
    }
    case ValueClass::File:
        out += QStringLiteral("'furl'(") + quotedText(v.string()) + QLatin1Char(')');
        break;
    case ValueClass::Alias:
        out += QStringLiteral("'alis'(") + quotedText(v.string()) + QLatin1Char(')');
        break;
    case ValueClass::Class:
        out += QStringLiteral("'type'(%1)").arg(v.string());
        break;
    case ValueClass::Constant:
        out += QStringLiteral("'enum'(%1)").arg(v.string());
        break;
    case ValueClass::Reference:
        out += QStringLiteral("'obj '(") + sourceText(v) + QLatin1Char(')');
        break;
    case ValueClass::Date:
        out += QStringLiteral("'ldt '(") + quotedText(dateText(v.realValue())) + QLatin1Char(')');
        break;
    case ValueClass::Script:
        out += QStringLiteral("'scpt'()");
        break;
    case ValueClass::Handler:
        out += QStringLiteral("'hand'(%1)").arg(v.string());
        break;
    }
}

void appendReadable(QString& out, const Value& v, int depth, qsizetype limit = unbounded)
{
    if (depth > maxRenderDepth) {
        out += QStringLiteral("…");
        return;
    }
    if (full(out, limit))
        return;
    switch (v.kind()) {
    case ValueClass::Text:
        out += limit == unbounded ? QStringView(v.string())
                                  : QStringView(v.string()).left(limit - out.size());
        full(out, limit);
        break;
    case ValueClass::List: {
        bool first = true;
        for (const Value& item : v.items()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendReadable(out, item, depth + 1, limit);
            if (full(out, limit))
                return;
        }
        break;
    }
    case ValueClass::Record: {
        bool first = true;
        for (const auto& [label, value] : v.fields()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += label + QLatin1Char(':');
            appendReadable(out, value, depth + 1, limit);
            if (full(out, limit))
                return;
        }
        break;
    }
    case ValueClass::File:
        out += QStringLiteral("file ") + v.string();
        break;
    case ValueClass::Alias:
        out += QStringLiteral("alias ") + v.string();
        break;
    case ValueClass::Date:
        out += QStringLiteral("date ") + dateText(v.realValue());
        break;
    default:
        appendSource(out, v, depth, limit);
        break;
    }
}

// A rendering bounded one character past `maxLength`: reaching that far means it does not fit.
std::optional<QString> within(QString out, qsizetype maxLength)
{
    if (out.size() > maxLength)
        return std::nullopt;
    return out;
}

} // namespace

QString quotedText(const QString& text)
{
    return quotedText(QStringView(text));
}

QString quotedText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1.797693134862E+308") : QStringLiteral("-1.797693134862E+308");
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e4 || magnitude < 1e-4)) {
        // mantissa with up to 12 significant digits, exponent without leading zeros
        QString text = QString::number(value, 'e', 11);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        const int exponent = text.mid(e + 1).toInt();
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa += QLatin1Char('0');
        return mantissa + QStringLiteral("E") + (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QString::number(std::abs(exponent));
    }
    QString text = QString::number(value, 'g', 12);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString dateText(double secondsSinceEpoch)
{
    return dateString(secondsSinceEpoch) + QStringLiteral(" at ") + timeString(secondsSinceEpoch);
}

QString sourceText(const Value& value)
{
    QString out;
    appendSource(out, value, 0);
    return out;
}

QString sourceText(const Value& value, qsizetype maxLength)
{
    QString out;
    appendSource(out, value, 0, maxLength);
    return out;
}

std::optional<QString> sourceTextWithin(const Value& value, qsizetype maxLength)
{
    QString out;
    appendSource(out, value, 0, std::max<qsizetype>(maxLength, 0) + 1);
    return within(std::move(out), maxLength);
}

std::optional<QString> readableTextWithin(const Value& value, qsizetype maxLength)
{
    QString out;
    appendReadable(out, value, 0, std::max<qsizetype>(maxLength, 0) + 1);
    return within(std::move(out), maxLength);
}

QString descriptorText(const Value& value)
{
    QString out;
    appendDescriptor(out, value, 0);
    return out;
}

QString readableText(const Value& value)
{
    QString out;
    appendReadable(out, value, 0);
    return out;
}

} // namespace lumarel::osa
