// Dates: reading them from text, their parts, changing the parts, the month and weekday constants and
// the lengths of time. Each test runs in US English and in a zone five hours behind UTC without summer
// time (TZ "EST5"), so the texts are those the Language Guide shows and nothing depends on the machine.

#include "OsaTestSupport.h"

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);

class DateScript : public ::testing::TestWithParam<ResultCase>
{
protected:
    ScopedZoneAndLocale m_zone {"EST5", usEnglish};
};

TEST_P(DateScript, GivesItsValueInSourceForm)
{
    const ResultCase& c = GetParam();
    EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(c.script))), QString::fromUtf8(c.expected));
}

// `date "…"` in the forms the locale writes, with or without a time, and ISO 8601.
const ResultCase reading[] = {
    {R"(return date "Tuesday, December 15, 2026 at 4:56:27 AM")",
        R"(date "Tuesday, December 15, 2026 at 4:56:27 AM")"},
    {R"(return date "December 15, 2026")", R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    {R"(return date "12/15/2026 4:05 PM")", R"(date "Tuesday, December 15, 2026 at 4:05:00 PM")"},
    {R"(return date "12/15/26")", R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    {R"(return date "15 Dec 2026 16:05:09")", R"(date "Tuesday, December 15, 2026 at 4:05:09 PM")"},
    {R"(return date "2026-12-15")", R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    {R"(return date "2026-12-15T16:05:00")", R"(date "Tuesday, December 15, 2026 at 4:05:00 PM")"},
    // A UTC time is shown in the local zone, five hours earlier.
    {R"(return date "2026-12-15T16:05:00Z")", R"(date "Tuesday, December 15, 2026 at 11:05:00 AM")"},
    {R"(return date "2026-12-15 16:05:00+01:00")", R"(date "Tuesday, December 15, 2026 at 10:05:00 AM")"},
    {R"(return "December 15, 2026" as date)", R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    // A time alone is that time today.
    {R"(return time of date "4:05 PM")", "57900"},
    {R"(set t to "12/15/2026"
return date t)",
        R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    // What a date writes, it reads back.
    {R"(set d to date "December 15, 2026 at 1:02:03 PM"
return (date (d as text)) = d)",
        "true"},
    {R"(return date "December 15, 2026 at 12:30 AM" < date "December 15, 2026 at 12:30 PM")", "true"},
};
INSTANTIATE_TEST_SUITE_P(Reading, DateScript, ::testing::ValuesIn(reading));

// The parts of a date and its texts.
const ResultCase parts[] = {
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
return {year of d, month of d, day of d, weekday of d, hours of d, minutes of d, seconds of d, time of d})",
        "{2026, December, 15, Tuesday, 16, 5, 9, 57909}"},
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
return {date string of d, short date string of d, time string of d})",
        R"({"Tuesday, December 15, 2026", "12/15/26", "4:05:09 PM"})"},
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
return d as text)",
        R"("Tuesday, December 15, 2026 at 4:05:09 PM")"},
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
return {d's hours, d's month, d's date string})",
        R"({16, December, "Tuesday, December 15, 2026"})"},
    // the ISO 8601 form, through the raw code of its class
    {R"(return date "December 15, 2026 at 4:05:09 PM" as «class isot» as string)",
        R"("2026-12-15T16:05:09")"},
};
INSTANTIATE_TEST_SUITE_P(Parts, DateScript, ::testing::ValuesIn(parts));

// Setting a part changes the date in the variable; a day past the month's end runs into the next month.
const ResultCase setting[] = {
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
set time of d to 0
return d)",
        R"(date "Tuesday, December 15, 2026 at 12:00:00 AM")"},
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
set day of d to 1
return d)",
        R"(date "Tuesday, December 1, 2026 at 4:05:09 PM")"},
    {R"(set d to date "November 15, 2026"
set day of d to 31
return date string of d)",
        R"("Tuesday, December 1, 2026")"},
    {R"(set d to date "January 15, 2026"
set month of d to February
return date string of d)",
        R"("Sunday, February 15, 2026")"},
    {R"(set d to date "January 31, 2026"
set month of d to 2
return date string of d)",
        R"("Tuesday, March 3, 2026")"},
    {R"(set d to date "January 15, 2026"
set year of d to 2024
return date string of d)",
        R"("Monday, January 15, 2024")"},
    {R"(set d to date "December 15, 2026 at 4:05:09 PM"
set hours of d to 9
set minutes of d to 30
set seconds of d to 0
return time string of d)",
        R"("9:30:00 AM")"},
    {R"(set r to {d:date "December 15, 2026"}
set time of d of r to 3600
return time string of d of r)",
        R"("1:00:00 AM")"},
    {R"(set d to date "December 15, 2026"
try
set weekday of d to Monday
on error number n
return n
end try)",
        "-10006"},
};
INSTANTIATE_TEST_SUITE_P(Setting, DateScript, ::testing::ValuesIn(setting));

// Months and weekdays are constants that count from January and Sunday; lengths of time are seconds.
const ResultCase constants[] = {
    {"return {January, March, December, Monday, Sunday}", "{January, March, December, Monday, Sunday}"},
    {"return {January as integer, December as integer, Sunday as integer, Saturday as integer}",
        "{1, 12, 1, 7}"},
    {R"(set d to date "December 15, 2026"
return {month of d as integer, (month of d) * 1, weekday of d as integer, month of d = December})",
        "{12, 12, 3, true}"},
    {"return {class of January, class of Friday, January as text}", R"({month, weekday, "January"})"},
    {"return {minutes, hours, days, weeks}", "{60, 3600, 86400, 604800}"},
    {R"(set d to date "December 15, 2026"
return date string of (d + 2 * days + 3 * hours))",
        R"("Thursday, December 17, 2026")"},
    {R"(return ((date "December 17, 2026") - (date "December 15, 2026")) div days)", "2"},
    {R"(return ((date "December 15, 2026 at 3:00 AM") - (date "December 15, 2026")) / hours)", "3.0"},
};
INSTANTIATE_TEST_SUITE_P(Constants, DateScript, ::testing::ValuesIn(constants));

TEST(DateErrors, TextsThatAreNoDateAreRefused)
{
    const ScopedZoneAndLocale zone("EST5", usEnglish);
    const ErrorCase cases[] = {
        {R"(return date "soon")", -30720, R"(Invalid date and time date "soon".)", R"(date "soon")"},
        {R"(return date "February 30, 2026")", -30720, R"(Invalid date and time date "February 30, 2026".)",
            R"(date "February 30, 2026")"},
        {R"(return date "25:00")", -30720, R"(Invalid date and time date "25:00".)", R"(date "25:00")"},
        {R"(return {1} as date)", -1700, "Can’t make {1} into type date.", "{1} as date"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        expectFailure(c);
    }
}

// Another locale writes and reads its own forms.
TEST(DateLocale, TheLocaleChoosesTheForms)
{
    const ScopedZoneAndLocale zone("EST5", QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("return short date string of date \"15.12.2026\""))),
        QStringLiteral("\"15.12.26\""));
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("return date string of date \"15. Dezember 2026\""))),
        QStringLiteral("\"Dienstag, 15. Dezember 2026\""));
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("return time string of date \"15.12.2026 16:05\""))),
        QStringLiteral("\"16:05:00\""));
}

} // namespace
