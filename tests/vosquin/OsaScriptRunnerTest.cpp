// The helper's in-process runner, run in this process: what a script returns, how it fails, and the
// progress it reports.

#include "vosquin/OsaScriptRunner.h"

#include "support/FakeClock.h"

#include "vantrel/ScriptExecutionRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace lumarel {
namespace {

using vantrel::ScriptExecutionRequest;
using vantrel::ScriptExecutionResult;
using vantrel::ScriptExecutionStatus;
using vantrel::ScriptProgressSnapshot;

class OsaScriptRunnerTest : public ::testing::Test
{
protected:
    QString writeScript(const QByteArray& source)
    {
        const QString path = m_dir.filePath(QStringLiteral("s%1.applescript").arg(m_count++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        return path;
    }

    ScriptExecutionRequest request(const QString& path) const
    {
        return ScriptExecutionRequest {QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt};
    }

    ScriptExecutionResult run(const QString& path, const OsaScriptRunner::ProgressHandler& progress = {})
    {
        return m_runner.execute(request(path), progress);
    }

    QTemporaryDir m_dir;
    int m_count = 0;
    FakeClock m_clock;
    // The runs here need no desktop: a script that asks for one is told so.
    const osa::DesktopHooks m_noDesktop = osa::DesktopHooks::unreachable(
        QStringLiteral("This test"), QStringLiteral("it hands in no desktop"));
    OsaScriptRunner m_runner {m_clock, {}, {}, m_noDesktop};
};

// The request alone is enough: its script runs, and the result answers that request.
TEST_F(OsaScriptRunnerTest, TheRequestsOwnScriptRunsAndItsResultAnswersIt)
{
    const ScriptExecutionRequest sent = request(writeScript("return \"hello\""));
    const ScriptExecutionResult result = m_runner.execute(sent);
    EXPECT_EQ(result.requestID, sent.requestID);
    EXPECT_EQ(result.status, ScriptExecutionStatus::completed);
    EXPECT_EQ(result.sourceResultDescription, QStringLiteral("\"hello\""));
    EXPECT_EQ(result.startedAt, m_clock.now());
}

// A 300 MB result was rendered whole, twice, and encoded before its size was known: 193 s and 3.4 GB in
// the helper. The size is counted as the result is rendered; past the bound the run fails and says why.
TEST_F(OsaScriptRunnerTest, AResultPastTheBoundFailsWithoutBeingRenderedWhole)
{
    // The texts of a result: its source form and its readable form, together at most 1000 characters.
    OsaScriptRunner bounded {m_clock, {}, {}, m_noDesktop, 1000};
    const auto script = [](int length, int items) {
        return QByteArray("set t to \"\"\nrepeat ") + QByteArray::number(length)
            + " times\nset t to t & \"x\"\nend repeat\n"
            + (items == 0 ? QByteArray("return t")
                          : "set l to {}\nrepeat " + QByteArray::number(items)
                        + " times\nset l to l & {t}\nend repeat\nreturn l");
    };
    const struct
    {
        const char* name;
        int length; // of the text
        int items; // a list of that many such texts; 0: the text itself
        bool fits;
    } cases[] = {
        // "x…x" with its quotes, and x…x: 501 + 499.
        {"a text just at the bound", 499, 0, true},
        {"a text just past the bound", 500, 0, false},
        {"a list within the bound", 60, 5, true},
        {"a list past the bound", 60, 10, false},
    };
    for (const auto& c : cases) {
        const ScriptExecutionResult result = bounded.execute(request(writeScript(script(c.length, c.items))));
        if (c.fits) {
            EXPECT_EQ(result.status, ScriptExecutionStatus::completed) << c.name;
            ASSERT_TRUE(result.sourceResultDescription && result.rawResultDescription) << c.name;
            EXPECT_TRUE(result.rawResultDescription->startsWith(QString(c.length, QLatin1Char('x'))))
                << c.name;
            EXPECT_LE(result.sourceResultDescription->size() + result.rawResultDescription->size(), 1000)
                << c.name;
            continue;
        }
        EXPECT_EQ(result.status, ScriptExecutionStatus::failed) << c.name;
        EXPECT_TRUE(result.errorMessage.value_or(QString()).startsWith(
            QStringLiteral("The script's result is too large to return")))
            << c.name;
        EXPECT_FALSE(result.sourceResultDescription || result.rawResultDescription) << c.name;
    }
}

// Each way a run can fail is a result; only a script that was read has a place in its text to point at.
TEST_F(OsaScriptRunnerTest, FailuresCarryARangeOnlyWhereTheScriptHasOne)
{
    const struct
    {
        const char* name;
        QString path;
        ScriptExecutionStatus status;
        bool hasRange;
    } cases[] = {
        {"missing file", m_dir.filePath(QStringLiteral("gone.applescript")), ScriptExecutionStatus::failed,
            false},
        {"not a script", writeScript(QByteArray("\0\0\0", 3)), ScriptExecutionStatus::failed, false},
        {"syntax error", writeScript("return ("), ScriptExecutionStatus::compileError, true},
        {"raised error", writeScript("error \"boom\""), ScriptExecutionStatus::failed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptExecutionResult result = run(c.path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.errorMessage.has_value());
        EXPECT_EQ(result.errorRange.has_value(), c.hasRange);
    }
}

// Reporting progress does not change what the script returns: a script whose last statement sets a
// progress property returns that statement's value, as it does when nobody listens to its progress.
TEST_F(OsaScriptRunnerTest, ReportingProgressKeepsTheScriptsOwnResult)
{
    const char* sources[] = {
        "set progress total steps to 10\nset progress completed steps to 5",
        "set progress total steps to 3\nset progress description to \"Copying\"",
        "set progress total steps to 3\nreturn {1, 2}",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        const QString path = writeScript(source);
        const ScriptExecutionResult unheard = run(path);
        int reports = 0;
        const ScriptExecutionResult heard
            = run(path, [&reports](const ScriptProgressSnapshot&) { ++reports; });
        EXPECT_EQ(heard.status, ScriptExecutionStatus::completed);
        EXPECT_EQ(heard.sourceResultDescription, unheard.sourceResultDescription);
        EXPECT_EQ(heard.rawResultDescription, unheard.rawResultDescription);
        EXPECT_GE(reports, 1);
    }
    EXPECT_EQ(run(writeScript(sources[0]), [](const ScriptProgressSnapshot&) {}).sourceResultDescription,
        QStringLiteral("5"));
}

// A text the script set is there, an empty one too: a panel tells an empty description from none.
TEST_F(OsaScriptRunnerTest, EmptyProgressTextsArriveAsEmptyTexts)
{
    std::vector<ScriptProgressSnapshot> reported;
    run(writeScript("set progress total steps to 4\nset progress description to \"\"\n"
                    "set progress additional description to \"\"\nset progress completed steps to 1"),
        [&reported](const ScriptProgressSnapshot& snapshot) { reported.push_back(snapshot); });
    ASSERT_FALSE(reported.empty());
    const ScriptProgressSnapshot& last = reported.back();
    EXPECT_EQ(last.totalSteps, 4);
    EXPECT_EQ(last.completedSteps, 1);
    EXPECT_EQ(last.progressDescription, std::optional<QString>(QString()));
    EXPECT_EQ(last.additionalDescription, std::optional<QString>(QString()));

    reported.clear();
    run(writeScript("set progress description to \"Copying\"\nset progress additional description to \"a\""),
        [&reported](const ScriptProgressSnapshot& snapshot) { reported.push_back(snapshot); });
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().progressDescription, QStringLiteral("Copying"));
    EXPECT_EQ(reported.back().additionalDescription, QStringLiteral("a"));

    // A text the script never set is absent: a panel shows its own title and step count then.
    reported.clear();
    run(writeScript("set progress total steps to 2"),
        [&reported](const ScriptProgressSnapshot& snapshot) { reported.push_back(snapshot); });
    ASSERT_FALSE(reported.empty());
    EXPECT_FALSE(reported.back().progressDescription.has_value());
    EXPECT_FALSE(reported.back().additionalDescription.has_value());
}

} // namespace
} // namespace lumarel
