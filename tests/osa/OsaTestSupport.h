#pragma once

#include "osa/Rendering.h"
#include "osa/Script.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

#include <time.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace lumarel::osa {

inline void PrintTo(const SourceRange& range, std::ostream* out)
{
    *out << '{' << range.location << ", " << range.length << '}';
}

} // namespace lumarel::osa

namespace lumarel::osa::test {

// The desktop of tests that reach none: each command that needs it fails saying so.
inline DesktopHooks noDesktop()
{
    return DesktopHooks::unreachable(QStringLiteral("This test"), QStringLiteral("it hands in no desktop"));
}

// Runs `source` once in a fresh script and gives its result in source form ("" when it returned nothing),
// or "error N: message" for a failure.
inline RunResult runScript(const QString& source, const ApplicationRegistry* applications = nullptr)
{
    static const ApplicationRegistry none;
    ScriptEnvironment environment(applications ? *applications : none, noDesktop());
    Script script(environment, source);
    return script.execute();
}

inline QString outcomeText(const RunResult& result)
{
    if (!result)
        return QStringLiteral("error %1: %2").arg(result.error().number).arg(result.error().message);
    return *result ? sourceText(**result) : QString();
}

// One script and the source form of its result.
struct ResultCase
{
    const char* script;
    const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const ResultCase& c)
{
    return out << c.script;
}

// One script and the error it ends with; `fragment` is the part of the script the error range covers
// ("<end>" for the empty range at the end of the script). Brackets pick the covered part out of a longer,
// unique fragment: "set x to [f()]".
struct ErrorCase
{
    const char* script;
    int number;
    const char* message;
    const char* fragment;
};

inline std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << c.script;
}

inline SourceRange rangeOf(const QString& script, const QString& fragment)
{
    if (fragment == QLatin1String("<end>"))
        return {script.size(), 0};
    const qsizetype open = fragment.indexOf(QLatin1Char('['));
    const qsizetype close = fragment.indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
        QString context = fragment;
        context.remove(close, 1).remove(open, 1);
        const qsizetype at = script.indexOf(context);
        return {at < 0 ? -1 : at + open, close - open - 1};
    }
    return {script.indexOf(fragment), fragment.size()};
}

// Runs `c.script` and checks its error's number, message and range.
inline void expectFailure(const ErrorCase& c)
{
    const QString script = QString::fromUtf8(c.script);
    const RunResult result = runScript(script);
    ASSERT_FALSE(result.ok()) << outcomeText(result).toStdString();
    EXPECT_EQ(result.error().number, c.number);
    EXPECT_EQ(result.error().message, QString::fromUtf8(c.message));
    const SourceRange expected = rangeOf(script, QString::fromUtf8(c.fragment));
    ASSERT_GE(expected.location, 0) << "fragment not in script";
    EXPECT_EQ(result.error().range, expected)
        << result.error().range.location << "+" << result.error().range.length;
}

// Sets the time zone (a TZ value such as "EST5") and the default locale for one test, and puts the
// old ones back: dates are read and written in local time and in the locale's forms.
class ScopedZoneAndLocale
{
public:
    ScopedZoneAndLocale(const char* zone, const QLocale& locale)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        QLocale::setDefault(locale);
    }
    ~ScopedZoneAndLocale()
    {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(m_locale);
    }
    ScopedZoneAndLocale(const ScopedZoneAndLocale&) = delete;
    ScopedZoneAndLocale& operator=(const ScopedZoneAndLocale&) = delete;

private:
    bool m_hadZone;
    QByteArray m_zone;
    QLocale m_locale;
};

} // namespace lumarel::osa::test
