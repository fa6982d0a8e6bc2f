/*
 * Drives suite runs and summaries with scripted results, so no real script is executed. The
 * fixture's run() wires a CompatibilitySuiteRun to lambdas that note each script, timeout and
 * event in member lists, while m_answer decides what a script returns and the files written to
 * m_dir decide which tests are present. A test therefore writes its files and sets m_answer first,
 * calls run(), then checks the report and the lists. The summary tests skip the run: they hand a
 * map of results keyed by relative path to CompatibilitySuiteSummary::make and check its counts,
 * text lines and JSON.
 */
#include "vantrel/CompatibilitySuiteReport.h"
#include "vantrel/CompatibilitySuiteSummary.h"

#include "FakeScriptRequestExecutor.h"
#include "VantrelTestSupport.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

using test::captureResult;

// Counts from 1, so row(1) is index 0 of the built-in suite. The number must lie within the suite,
// as at() does not clamp it, and the reference is valid only as long as the suite's list lives.
const CompatibilityTestDefinition& row(int number)
{
    return CompatibilityTestDefinition::builtInSuite().at(number - 1);
}

// Fixed host details let the report header be compared line by line: the std::nullopt after the
// version appears as "0.1.0 (Unknown)" and the false as "Sandbox: disabled". Only the log varies;
// std::nullopt gives "Execution log: Not configured" and leaves the path out of the JSON.
ScriptRunnerHostConfiguration configuration(std::optional<QUrl> log)
{
    return ScriptRunnerHostConfiguration {QUrl::fromLocalFile(QStringLiteral("/opt/lumarel/Vosquin")),
        QStringLiteral("Lumarel"), std::move(log),
        {QStringLiteral("Lumarel"), QStringLiteral("com.orlendt.lumarel"), QStringLiteral("0.1.0"),
            std::nullopt},
        {QStringLiteral("Debian 13"), QStringLiteral("Apple Silicon"), false,
            QStringLiteral("Vosquin (one process per request)")}};
}

// Counts seconds from a fixed UTC moment, so expected timestamps depend on neither the machine's
// clock nor its zone: at(10) is rendered as "2025-03-01T09:15:10Z".
QDateTime at(int seconds)
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, 15, 0), QTimeZone::utc()).addSecs(seconds);
}

// GoogleTest builds a new instance for each TEST_F, so the lists and the folder start empty.
// Within one test they keep growing over repeated run() calls.
class CompatibilitySuiteRunTest : public ::testing::Test
{
protected:
    // The suite is a coroutine, so waitUntil holds this ordinary function until captureResult has
    // filled `out`. If the wait gives up, the EXPECT records a failure and a default report goes
    // back, so the calling test reaches its own checks instead of reading an empty optional.
    CompatibilitySuiteReport run(
        std::optional<QUrl> folder, QList<CompatibilityTestDefinition> tests, CancellationToken stop = {})
    {
        CompatibilitySuiteRun suite;
        // Replaces real execution: it logs the file name (the text after the last slash) and the
        // timeout, sends one blank progress snapshot, then asks m_answer. m_answer must be set
        // before a script can be reached, because calling an empty std::function throws.
        suite.runScript
            = [this](QUrl url, double timeout,
                  CompatibilitySuiteRun::ProgressHandler progress) -> QCoro::Task<ScriptExecutionResult> {
            m_ran.append(url.toLocalFile().section(QLatin1Char('/'), -1));
            m_timeouts.append(timeout);
            progress(ScriptProgressSnapshot {});
            ScriptExecutionResult result = m_answer(url);
            co_return result;
        };
        // The three handlers append to one list, so the order of start, progress and finish can be
        // checked along with their content.
        suite.onStart = [this](const CompatibilityTestDefinition& test) {
            m_events.append(QStringLiteral("start ") + test.displayName);
        };
        suite.onProgress = [this](const CompatibilityTestDefinition& test, const ScriptProgressSnapshot&) {
            m_events.append(QStringLiteral("progress ") + test.displayName);
        };
        suite.onFinish = [this](
                             const CompatibilityTestDefinition& test, const CompatibilityTestResult& result) {
            // storedText gives the lower-case form of the state, as in "finish
            // BasicReturn.applescript passed".
            m_events.append(QStringLiteral("finish %1 %2").arg(test.displayName, storedText(result.state)));
        };
        std::optional<CompatibilitySuiteReport> out;
        auto task = captureResult(CompatibilitySuiteRun::run(suite, m_clock, folder, tests, stop), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(CompatibilitySuiteReport {});
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::function<ScriptExecutionResult(const QUrl&)> m_answer;
    QStringList m_ran;
    QList<double> m_timeouts;
    QStringList m_events;
};

// All 32 built-in tests go in, but the 12 deferred ones leave no entry, hence 20. A missing folder
// is reported test by test and does not cut the suite short, so the completion is still finished.
TEST_F(CompatibilitySuiteRunTest, WithoutTheBundleEveryTestReportsItsFileMissing)
{
    const auto report = run(std::nullopt, CompatibilityTestDefinition::builtInSuite());
    EXPECT_EQ(report.completion, CompatibilitySuiteCompletion::finished);
    ASSERT_EQ(report.entries.size(), 20);
    for (const CompatibilitySuiteEntry& entry : report.entries) {
        EXPECT_EQ(entry.result.state, CompatibilityTestRunState::failed);
        EXPECT_EQ(entry.result.message, QStringLiteral("The bundled test file is missing."));
        // One check covers three optionals: a test that was not run has no status, error number or
        // duration to show.
        EXPECT_FALSE(entry.result.observedStatus || entry.result.errorNumber || entry.result.duration);
    }
    // runScript was not called at all, which is why m_answer can stay unset in this test.
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_EQ(report.failedCount(), 20);
}

// Each of the four rows takes its own path: row 1 gets the right answer, row 9 is not automatic
// and leaves no entry, row 15 gets a wrong answer, and row 2 has no file. Entries follow the given
// order, so 0, 1 and 2 belong to rows 1, 15 and 2.
TEST_F(CompatibilitySuiteRunTest, RunsAutomaticTestsAndJudgesTheirResults)
{
    const QString folder = m_dir.path() + QLatin1Char('/');
    // The content "x" is not interpreted, since m_answer supplies the result; the file only has to
    // exist for the suite to get as far as runScript.
    test::writeFile(m_dir.path(), row(1).relativePath, "x");
    test::writeFile(m_dir.path(), row(15).relativePath, "x");
    m_answer = [](const QUrl& url) {
        ScriptExecutionResult result;
        result.status = ScriptExecutionStatus::completed;
        result.executionDuration = 0.25;
        // The inner quotes are part of the value: row 1 compares the result in its source form, so
        // the bare words without quotes would not match.
        result.sourceResultDescription = url.fileName() == QLatin1String("BasicReturn.applescript")
            ? QStringLiteral("\"Hello from Ombrecht\"")
            : QStringLiteral("no");
        return result;
    };
    const auto report = run(QUrl::fromLocalFile(folder), {row(1), row(9), row(15), row(2)});
    ASSERT_EQ(report.entries.size(), 3);
    // Row 2 does not appear here because its missing file is noticed before runScript would be
    // called.
    EXPECT_EQ(m_ran,
        (QStringList {
            QStringLiteral("BasicReturn.applescript"), QStringLiteral("BuiltInProgress.applescript")}));
    // Each test's own timeout is handed on: 10 seconds for row 1 and 20 for row 15.
    EXPECT_EQ(m_timeouts, (QList<double> {10, 20}));
    EXPECT_EQ(report.entries[0].result.state, CompatibilityTestRunState::passed);
    EXPECT_EQ(report.entries[0].result.message, QStringLiteral("Matched Completed + 1 assertion(s)."));
    EXPECT_EQ(report.entries[0].result.duration, 0.25);
    EXPECT_EQ(report.entries[1].result.message,
        QStringLiteral("Assertion mismatch: source result did not exactly match."));
    EXPECT_EQ(report.entries[2].result.message, QStringLiteral("The bundled test file is missing."));
    EXPECT_EQ(report.passedCount(), 1);
    EXPECT_EQ(report.failedCount(), 2);
    // Only the first test's events are pinned; the events of the later rows are left unchecked.
    EXPECT_EQ(m_events.mid(0, 3),
        (QStringList {QStringLiteral("start BasicReturn.applescript"),
            QStringLiteral("progress BasicReturn.applescript"),
            QStringLiteral("finish BasicReturn.applescript passed")}));
}

// Where the helper could not run (its request folder refused), every test failed with only "Assertion
// mismatch… observed Failed": the report did not say why.
TEST_F(CompatibilitySuiteRunTest, ARunThatEndsOtherwiseThanExpectedCarriesItsReason)
{
    const QString reason = QStringLiteral("Vosquin exited without a result (status 1).");
    test::writeFile(m_dir.path(), row(1).relativePath, "x");
    m_answer = [&](const QUrl&) {
        ScriptExecutionResult result;
        result.status = ScriptExecutionStatus::failed;
        result.errorMessage = reason;
        return result;
    };
    const auto report = run(QUrl::fromLocalFile(m_dir.path()), {row(1)});
    ASSERT_EQ(report.entries.size(), 1);
    EXPECT_EQ(report.entries[0].result.state, CompatibilityTestRunState::failed);
    // value_or turns an absent message into empty text, so the checks below fail with a printout
    // instead of dereferencing an empty optional.
    const QString message = report.entries[0].result.message.value_or(QString());
    // The beginning and the reason are checked separately, which leaves the wording between them
    // free to change.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Assertion mismatch: expected Completed, observed Failed")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(reason)) << message.toStdString();
}

// A test without an expectation passes with the observed status's title.
TEST_F(CompatibilitySuiteRunTest, ATestWithoutAnExpectationPassesWithTheStatusTitle)
{
    // With no expectation there is nothing to mismatch, so even a compile error or a timeout
    // counts as passed; the status shows only in the message and in observedStatus.
    const struct
    {
        ScriptExecutionStatus status;
        QString message;
    } cases[] = {
        {ScriptExecutionStatus::completed, QStringLiteral("Matched Completed.")},
        {ScriptExecutionStatus::compileError, QStringLiteral("Matched AppleScript Compile Error.")},
        {ScriptExecutionStatus::timedOut, QStringLiteral("Matched Timed Out.")},
    };
    // A copy is needed because row() returns a const reference into the suite, and the expectation
    // is removed here.
    CompatibilityTestDefinition test = row(1);
    test.expectedOutcome.reset();
    test::writeFile(m_dir.path(), test.relativePath, "x");
    for (const auto& c : cases) {
        // Capturing `c` by reference works because run() waits for the suite to end before the
        // loop moves to the next case.
        m_answer = [&c](const QUrl&) {
            ScriptExecutionResult result;
            result.status = c.status;
            return result;
        };
        const auto report = run(QUrl::fromLocalFile(m_dir.path()), {test});
        ASSERT_EQ(report.entries.size(), 1);
        EXPECT_EQ(report.entries[0].result.state, CompatibilityTestRunState::passed);
        EXPECT_EQ(report.entries[0].result.message, c.message);
        EXPECT_EQ(report.entries[0].result.observedStatus, c.status);
    }
}

// The fixtures folder names the same files whether or not its path ends in "/".
TEST_F(CompatibilitySuiteRunTest, TheFixturesFolderIsFoundWithOrWithoutItsFinalSlash)
{
    test::writeFile(m_dir.path(), row(1).relativePath, "x");
    m_answer = [](const QUrl&) {
        ScriptExecutionResult result;
        result.status = ScriptExecutionStatus::completed;
        result.sourceResultDescription = QStringLiteral("\"Hello from Ombrecht\"");
        return result;
    };
    // Resolving a relative URL replaces the last segment of a base without a final slash: against
    // /tmp/abc, "Sources/a" would become /tmp/Sources/a. Trying both spellings catches a lookup
    // that depends on that slash.
    for (const QString& folder : {m_dir.path(), m_dir.path() + QLatin1Char('/')}) {
        SCOPED_TRACE(folder.toStdString());
        // Both passes share one fixture instance, so without this the second pass would find two
        // names in m_ran.
        m_ran.clear();
        const auto report = run(QUrl::fromLocalFile(folder), {row(1)});
        ASSERT_EQ(report.entries.size(), 1);
        EXPECT_EQ(report.entries[0].result.state, CompatibilityTestRunState::passed);
        EXPECT_EQ(m_ran, QStringList {QStringLiteral("BasicReturn.applescript")});
    }
}

// The token is cancelled while row 1 is being answered, so the suite sees the stop as soon as that
// result comes back. Row 1 is reported as stopped, and row 2 gets no entry although its file
// exists.
TEST_F(CompatibilitySuiteRunTest, StoppingTheSuiteMarksTheRunInFlightStopped)
{
    test::writeFile(m_dir.path(), row(1).relativePath, "x");
    test::writeFile(m_dir.path(), row(2).relativePath, "x");
    CancellationToken stop;
    // run() receives `stop` by value, so the test relies on copies of a token sharing one
    // cancelled state.
    m_answer = [&stop](const QUrl&) {
        stop.cancel();
        ScriptExecutionResult result;
        result.status = ScriptExecutionStatus::cancelled;
        result.executionDuration = 1;
        return result;
    };
    const auto report = run(QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/')), {row(1), row(2)}, stop);
    EXPECT_EQ(report.completion, CompatibilitySuiteCompletion::stopped);
    ASSERT_EQ(report.entries.size(), 1);
    EXPECT_EQ(report.entries[0].result.state, CompatibilityTestRunState::stopped);
    // The stop message takes the place of the mismatch text that a cancelled status would
    // otherwise earn against row 1's expected Completed.
    EXPECT_EQ(report.entries[0].result.message, QStringLiteral("The suite was stopped."));
    // A stopped test counts as neither passed nor failed. Neither count can be negative, so a sum
    // of 0 means that both are 0.
    EXPECT_EQ(report.passedCount() + report.failedCount(), 0);
}

// Renders a summary with no results and no start or completion time, which shows the placeholder
// text for each absent value and one line for each known test.
TEST(CompatibilitySuiteSummaryTest, EmptyResultsRenderEveryTestNotRun)
{
    const auto summary = CompatibilitySuiteSummary::make(1, QStringLiteral("Vantrel Compatibility"), at(10),
        std::nullopt, std::nullopt, configuration(std::nullopt), QStringLiteral("Lumarel interpreter"),
        CompatibilityTestDefinition::automaticSuite(), {}, CompatibilityTestDefinition::deferredSuite());
    EXPECT_EQ(summary.automaticTestCount, 20);
    EXPECT_EQ(summary.contentAssertionCount, 26);
    EXPECT_EQ(summary.passedCount + summary.failedCount, 0);

    const QStringList lines = summary.textReport().split(QLatin1Char('\n'));
    // 16 header lines including the blank one, 20 automatic tests, a separator with its heading,
    // and 12 deferred tests make 50. A final newline would add an empty 51st element to the split.
    ASSERT_EQ(lines.size(), 16 + 20 + 2 + 12);
    EXPECT_EQ(lines.mid(0, 16),
        (QStringList {QStringLiteral("Vantrel Compatibility"), QStringLiteral("Version: 0.1.0 (Unknown)"),
            QStringLiteral("Generated: 2025-03-01T09:15:10Z"), QStringLiteral("Started: Not recorded"),
            QStringLiteral("Completed: Not completed"), QStringLiteral("Engine: Lumarel interpreter"),
            QStringLiteral("Isolation: Vosquin (one process per request)"),
            QStringLiteral("Sandbox: disabled"), QStringLiteral("macOS: Debian 13"),
            QStringLiteral("Architecture: Apple Silicon"), QStringLiteral("Execution log: Not configured"),
            QStringLiteral("Automatic tests: 20"), QStringLiteral("Content assertions: 26"),
            QStringLiteral("Passed: 0"), QStringLiteral("Failed: 0"), QString()}));
    // Entries fill indexes 16 to 35. The expected value holds quotes of its own, so the
    // description escapes them inside its outer pair.
    EXPECT_EQ(lines[16],
        QStringLiteral(
            "[NOT RUN] Sources/01-Core/BasicReturn.applescript \u2014 expected: Completed; source equals "
            "\"\\\"Hello from Ombrecht\\\"\""));
    // The heading follows the separator at index 36, and the deferred tests start at index 38.
    EXPECT_EQ(lines[37], QStringLiteral("Manual and optional tests not run automatically:"));
    EXPECT_EQ(lines[38],
        QStringLiteral(
            "[MANUAL] Sources/02-Isolation/DelayForCancellation.applescript \u2014 Requires the user to "
            "press Cancel during execution."));
    EXPECT_EQ(lines.filter(QStringLiteral("[OPTIONAL] ")).size(), 4);
    EXPECT_EQ(lines.filter(QStringLiteral("[MANUAL] ")).size(), 8);

    // Absent optionals are left out of the object altogether, not written as null, so the checks
    // look for the keys themselves.
    const auto json = summary.jsonData(false);
    ASSERT_TRUE(json.ok());
    const QJsonObject object = QJsonDocument::fromJson(*json).object();
    EXPECT_FALSE(object.contains(QStringLiteral("executionLogPath")));
    EXPECT_FALSE(object.contains(QStringLiteral("startedAt")));
}

// The map may hold more results than the tests asked about. It has 29 passed and 2 failed here,
// but only rows 1 and 2 are both listed and present, so the counts must be 1 and 1.
TEST(CompatibilitySuiteSummaryTest, CountsOnlyTheGivenAutomaticTests)
{
    QHash<QString, CompatibilityTestResult> results;
    results.insert(row(1).relativePath, {CompatibilityTestRunState::passed, {}, {}, {}, {}});
    results.insert(row(2).relativePath, {CompatibilityTestRunState::failed, {}, {}, {}, {}});
    // Results of other runs that lie in the same map.
    for (int i = 3; i <= 30; ++i)
        results.insert(
            QStringLiteral("Old/%1.applescript").arg(i), {CompatibilityTestRunState::passed, {}, {}, {}, {}});
    results.insert(
        QStringLiteral("Old/failed.applescript"), {CompatibilityTestRunState::failed, {}, {}, {}, {}});

    const auto summary = CompatibilitySuiteSummary::make(1, QStringLiteral("S"), at(0), at(0), at(5),
        configuration(std::nullopt), QStringLiteral("E"), {row(1), row(2), row(3)}, results, {});
    EXPECT_EQ(summary.passedCount, 1);
    EXPECT_EQ(summary.failedCount, 1);
    ASSERT_EQ(summary.entries.size(), 3);
    // Row 3 is listed without a result; it keeps its entry, with an empty state.
    EXPECT_FALSE(summary.entries[2].state);
}

// Uses one entry with every result field filled and one with an empty message and no duration,
// then follows both through the text lines, the JSON and back.
TEST(CompatibilitySuiteSummaryTest, EntryLinesAndJsonForms)
{
    CompatibilityTestResult passed {CompatibilityTestRunState::passed, ScriptExecutionStatus::compileError,
        -2741, QStringLiteral("Matched AppleScript Compile Error (-2741) + 2 assertion(s)."), 1.5};
    const QString path = row(4).relativePath;
    QHash<QString, CompatibilityTestResult> results {{path, passed}};
    // The message is present but empty, which differs from an absent optional; the report line
    // must not add a dangling separator for it.
    results.insert(row(1).relativePath,
        {CompatibilityTestRunState::failed, ScriptExecutionStatus::failed, -2700, QString(), std::nullopt});
    const auto summary = CompatibilitySuiteSummary::make(2, QStringLiteral("S"), at(0), at(1), at(9),
        configuration(
            QUrl::fromLocalFile(QStringLiteral("/home/u/.local/share/Lumarel/ScriptExecutionLog.jsonl"))),
        QStringLiteral("E"), {row(4), row(1)}, results, {row(9)});

    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back below to keep other tests unaffected; EXPECT checks do not
    // return early, so the restoring line is reached.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(summary.entries[0].reportLine(),
        QStringLiteral("[PASSED] Sources/01-Core/IntentionalSyntaxError.applescript \u2014 expected: ")
            + row(4).expectedOutcome->expectedDescription()
            + QStringLiteral(
                " \u2014 observed: AppleScript Compile Error (-2741) \u2014 Matched AppleScript Compile "
                "Error (-2741) + 2 assertion(s). \u2014 1.500 s"));
    // The line is built at the time of the call with the default locale, so the same 1.5 seconds
    // changes from "1.500 s" to "1,500 s".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(summary.entries[0].reportLine().endsWith(QStringLiteral("1,500 s")));
    QLocale::setDefault(previous);
    // An empty message and no duration end the line after the error number.
    EXPECT_TRUE(summary.entries[1].reportLine().endsWith(QStringLiteral("observed: Failed (-2700)")));

    const QStringList text = summary.textReport().split(QLatin1Char('\n'));
    EXPECT_EQ(
        text[10], QStringLiteral("Execution log: /home/u/.local/share/Lumarel/ScriptExecutionLog.jsonl"));

    const auto compact = summary.jsonData(false);
    const auto pretty = summary.jsonData(true);
    ASSERT_TRUE(compact.ok() && pretty.ok());
    EXPECT_FALSE(compact->contains('\n'));
    EXPECT_TRUE(pretty->contains('\n'));
    // The log URL is stored as a plain path, without the file scheme and with unescaped slashes.
    EXPECT_TRUE(
        compact->contains("\"executionLogPath\":\"/home/u/.local/share/Lumarel/ScriptExecutionLog.jsonl\""));
    EXPECT_TRUE(compact->contains("\"startedAt\":\"2025-03-01T09:15:01Z\""));
    // QJsonObject keeps its keys sorted, so the order is stable: "automaticTestCount" comes first
    // and "completedAt" next.
    EXPECT_TRUE(compact->startsWith("{\"automaticTestCount\":2,\"completedAt\""));
    // The two forms differ only in whitespace, so they must parse to equal documents.
    EXPECT_EQ(QJsonDocument::fromJson(*compact), QJsonDocument::fromJson(*pretty));

    const auto decoded = CompatibilitySuiteSummary::fromJson(QJsonDocument::fromJson(*compact).object());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->entries[0].message, passed.message);
    EXPECT_EQ(decoded->entries[0].duration, 1.5);
    EXPECT_EQ(decoded->deferredTests[0].reason, row(9).disposition.reason());
    EXPECT_EQ(decoded->completedAt, at(9));

    // States are read back case-sensitively: "passed" is the stored form, while "Passed" is the
    // display title and must be rejected.
    QJsonObject badState = QJsonDocument::fromJson(*compact).object();
    QJsonArray entries = badState.value(QStringLiteral("entries")).toArray();
    QJsonObject first = entries[0].toObject();
    first.insert(QStringLiteral("state"), QStringLiteral("Passed"));
    // The array and its objects were taken out as values, so each changed level has to be written
    // back before the document holds the edit.
    entries[0] = first;
    badState.insert(QStringLiteral("entries"), entries);
    EXPECT_FALSE(CompatibilitySuiteSummary::fromJson(badState).ok());
    // The suite name is required; leaving it out must make decoding fail instead of giving an
    // empty name.
    QJsonObject missing = QJsonDocument::fromJson(*compact).object();
    missing.remove(QStringLiteral("suiteName"));
    EXPECT_FALSE(CompatibilitySuiteSummary::fromJson(missing).ok());
}

} // namespace
} // namespace lumarel::vantrel
