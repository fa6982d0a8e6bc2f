// The in-process interface: compile errors, script files, progress, cancellation, limits, instances.

#include "OsaTestSupport.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumarel;
using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// The tests declare the registry before any Script that uses it, so it is destroyed after them.
ScriptEnvironment environmentWith(const ApplicationRegistry& applications)
{
    return ScriptEnvironment(applications, noDesktop());
}

TEST(ScriptComponent, CompileReportsTheErrorWithoutRunning)
{
    ApplicationRegistry applications;
    // The first line is valid and would log if statements ran as they were parsed. The open string
    // on the second is an error for the whole script.
    const QString source = QStringLiteral("log 1\nset x to \"unterminated");
    Script script(environmentWith(applications), source);
    bool logged = false;
    script.setLogHook([&](const Value&) { logged = true; });
    const Result<void, ScriptError> compiled = script.compile();
    ASSERT_FALSE(compiled);
    const ScriptError& error = compiled.error();
    EXPECT_EQ(error.number, -2741);
    EXPECT_EQ(error.message, QStringLiteral("Expected “\"” but found end of script."));
    EXPECT_EQ(error.briefMessage, error.message);
    // The missing quote is reported where the text ends, as an empty range just behind the last
    // character.
    EXPECT_EQ(error.range, (SourceRange {source.size(), 0}));
    EXPECT_FALSE(script.isCompiled());
    // Executing a script that did not compile gives the compile error again and runs nothing, so
    // the hook stays silent.
    const RunResult run = script.execute();
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().number, -2741);
    EXPECT_FALSE(logged);
}

TEST(ScriptComponent, LargeAndMultilineResultsRenderInFull)
{
    ApplicationRegistry applications;
    Script large(environmentWith(applications),
        QStringLiteral("set L to {}\nrepeat with i from 1 to 1000\nset end of L to i\nend repeat\nreturn L"));
    QStringList numbers;
    for (int i = 1; i <= 1000; ++i)
        numbers.append(QString::number(i));
    const QString expected = QLatin1Char('{') + numbers.join(QStringLiteral(", ")) + QLatin1Char('}');
    // The numbers 1 to 1000 have 9 + 180 + 2,700 + 4 = 2,893 digits; 999 separators of two
    // characters and the two braces make 4,893. This guards the expected text itself before it is
    // compared.
    ASSERT_EQ(expected.size(), 4893);
    EXPECT_EQ(outcomeText(large.execute()), expected);

    Script multiline(environmentWith(applications),
        QStringLiteral(
            "return \"Café — 日本語 — مرحبًا\" & return & \"Second line\" & linefeed & \"Third line\""));
    const QString text = outcomeText(multiline.execute());
    // Inside the expression `return` is the carriage return character, not a statement, while
    // `linefeed` is \n. Both appear unescaped in the rendered text.
    EXPECT_EQ(text, QStringLiteral("\"Café — 日本語 — مرحبًا\rSecond line\nThird line\""));
    EXPECT_EQ(text.toUtf8().size(), 61);
}

TEST(ScriptComponent, RangesCountUtf16UnitsOfTheText)
{
    ApplicationRegistry applications;
    // The CJK text and the emoji come before the error: an emoji is two UTF-16 units.
    const QString source = QStringLiteral("set t to \"日本語😀\"\nerror t");
    Script script(environmentWith(applications), source);
    const RunResult run = script.execute();
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().message, QStringLiteral("日本語😀"));
    // The statement starts at 17: nine units up to the quote, the two quotes, three CJK
    // characters, two units for the emoji and the newline. Counting whole characters would give
    // 16.
    EXPECT_EQ(run.error().range, (SourceRange {source.indexOf(QStringLiteral("error t")), 7}));
}

TEST(ScriptComponent, PathToMeIsTheFileTheScriptCameFromEvenForRewrittenText)
{
    ApplicationRegistry applications;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PathToMe.applescript"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("return path to me\n");
    // Closing flushes the text to disk before the script is read from the same path.
    file.close();

    Result<std::unique_ptr<Script>, ScriptError> fromFile
        = Script::fromFile(environmentWith(applications), path);
    ASSERT_TRUE(fromFile);
    const RunResult direct = (*fromFile)->execute();
    ASSERT_TRUE(direct.ok());
    ASSERT_TRUE(direct->has_value());
    // The result is an alias in source form, so the path is expected inside quotes after the word
    // `alias`.
    EXPECT_EQ(sourceText(**direct), QStringLiteral("alias \"%1\"").arg(path));

    // Here the text comes from memory and differs from the file's. The path given with it is all
    // that ties the script to the file.
    Script rewritten(environmentWith(applications), QStringLiteral("-- rewritten\nreturn path to me"), path);
    const RunResult again = rewritten.execute();
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(again->has_value());
    EXPECT_TRUE(sourceText(**again).contains(QStringLiteral("PathToMe.applescript")));
}

TEST(ScriptComponent, FileErrors)
{
    ApplicationRegistry applications;
    QTemporaryDir dir;
    const auto missing
        = Script::fromFile(environmentWith(applications), dir.filePath(QStringLiteral("none.applescript")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, -43);

    const QString binary = dir.filePath(QStringLiteral("binary.applescript"));
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because a zero byte would otherwise end the data early; it counts seven
    // bytes and " not text". The E is written as \x45 since, placed right after \x7f, it would be
    // read as another hex digit.
    file.write(QByteArray("\x7f\x45LF\x02\x00\x00 not text", 16));
    file.close();
    const auto notText = Script::fromFile(environmentWith(applications), binary);
    ASSERT_FALSE(notText);
    EXPECT_EQ(notText.error().number, -2700);
}

TEST(ScriptComponent, PropertiesAreNeverWrittenBackToTheFile)
{
    ApplicationRegistry applications;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PersistentProperty.applescript"));
    const QByteArray text = "property runCount : 0\nset runCount to runCount + 1\nreturn runCount\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // Each round loads the file anew. Had the first run saved its property, the second would
    // return 2.
    for (int run = 0; run < 2; ++run) {
        Result<std::unique_ptr<Script>, ScriptError> script
            = Script::fromFile(environmentWith(applications), path);
        ASSERT_TRUE(script);
        const RunResult result = (*script)->execute();
        ASSERT_TRUE(result.ok());
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(sourceText(**result), QStringLiteral("1"));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so a rewrite that kept the meaning but changed the layout
    // would fail too.
    EXPECT_EQ(file.readAll(), text);
}

TEST(ScriptComponent, InstancesAreIndependent)
{
    ApplicationRegistry applications;
    const QString source = QStringLiteral("property n : 0\nset n to n + 1\nreturn n");
    Script first(environmentWith(applications), source);
    Script second(environmentWith(applications), source);
    EXPECT_EQ(outcomeText(first.execute()), QStringLiteral("1"));
    // Within one Script a property keeps its value from run to run, so a second execute() counts
    // on from 1.
    EXPECT_EQ(outcomeText(first.execute()), QStringLiteral("2"));
    EXPECT_EQ(outcomeText(second.execute()), QStringLiteral("1"));
    first.cancel();
    // Cancelling one instance leaves the other running normally, with its own count: `second` has
    // run once before and now gives 2.
    EXPECT_EQ(outcomeText(second.execute()), QStringLiteral("2"));
}

TEST(ScriptComponent, RunArgumentsReachOnRunArgv)
{
    ApplicationRegistry applications;
    Script script(environmentWith(applications),
        QStringLiteral("on run argv\nreturn {count argv, item 2 of argv}\nend run"));
    EXPECT_EQ(outcomeText(script.execute({QStringLiteral("a"), QStringLiteral("b")})),
        QStringLiteral("{2, \"b\"}"));
}

TEST(ScriptComponent, LogHandsEachValueToTheHook)
{
    ApplicationRegistry applications;
    Script script(environmentWith(applications), QStringLiteral("log \"one\"\nlog {1, 2}\nreturn 3"));
    QStringList logged;
    // The hook gets the value itself, not its text, so the test renders it in source form. That is
    // why the logged text keeps its quotes.
    script.setLogHook([&](const Value& v) { logged.append(sourceText(v)); });
    EXPECT_EQ(outcomeText(script.execute()), QStringLiteral("3"));
    EXPECT_EQ(logged, (QStringList {QStringLiteral("\"one\""), QStringLiteral("{1, 2}")}));
}

TEST(ScriptComponent, ProgressPropertiesDefaultsHookAndOutsideChanges)
{
    ApplicationRegistry applications;
    Script script(environmentWith(applications),
        QStringLiteral("set before to {progress total steps, progress completed steps, progress description, "
                       "progress additional description}\n"
                       "set progress total steps to 3\n"
                       "set progress completed steps to \"2\"\n"
                       "set progress description to \"Working\"\n"
                       "set progress additional description to 42\n"
                       "return before"));
    EXPECT_EQ(script.progress(), Progress());
    std::vector<Progress> reports;
    script.setProgressHook([&](const Progress& p) { reports.push_back(p); });
    // `before` is filled before any of the properties is set, so it holds the defaults: two zeros
    // and two empty texts.
    EXPECT_EQ(outcomeText(script.execute()), QStringLiteral("{0, 0, \"\", \"\"}"));
    // Each of the four assignments calls the hook once, with the whole progress as it stands at
    // that moment.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].totalSteps, 3);
    EXPECT_EQ(reports[1].completedSteps, 2);
    // Values are converted to the property's type: the text "2" becomes the number 2 and the
    // number 42 the text "42".
    EXPECT_EQ(reports[3], (Progress {3, 2, QStringLiteral("Working"), QStringLiteral("42")}));
    EXPECT_EQ(script.progress(), reports.back());

    Script reader(environmentWith(applications),
        QStringLiteral("return (progress completed steps as text) & progress description"));
    // Progress set from outside before the run is what the script reads: 4 as text joined to "
    // steps".
    reader.setProgress({10, 4, QStringLiteral(" steps"), QString()});
    EXPECT_EQ(outcomeText(reader.execute()), QStringLiteral("\"4 steps\""));
}

// Runs `script` on a thread of its own, cancels it once `started` holds, and gives the result.
RunResult runAndCancel(Script& script, std::atomic<bool>& started)
{
    // This is only a starting value, a success without a result; the thread overwrites it.
    RunResult result = std::nullopt;
    std::thread runner([&] { result = script.execute(); });
    // `started` is set on the script's thread and read on this one, so it has to be atomic. After
    // 20 seconds the wait gives up.
    const bool running = waitUntil([&] { return started.load(); }, 20000);
    script.cancel();
    // The join comes before any check and even after a failed wait, because destroying a running
    // std::thread ends the program. It also makes `result` complete and visible to this thread.
    runner.join();
    EXPECT_TRUE(running);
    return result;
}

TEST(ScriptComponent, CancelStopsRepeatForeverDelayAndTryBlocks)
{
    ApplicationRegistry applications;
    // Each script logs first, which tells the test that it is under way. The second then sleeps
    // for 100,000 seconds, so cancelling must interrupt the delay itself. The third has an empty
    // `on error` inside an endless loop: if cancelling could be caught like other errors, it would
    // go round forever.
    const char* scripts[] = {
        "repeat\nlog 1\nend repeat",
        "log 1\ndelay 100000",
        "repeat\ntry\nlog 1\ndelay 100000\non error\nend try\nend repeat",
    };
    for (const char* source : scripts) {
        SCOPED_TRACE(source);
        Script script(environmentWith(applications), QString::fromUtf8(source));
        std::atomic<bool> started {false};
        script.setLogHook([&](const Value&) { started = true; });
        const RunResult result = runAndCancel(script, started);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, -128);
        EXPECT_EQ(result.error().message, QStringLiteral("User canceled."));
        EXPECT_GT(result.error().range.length, 0);
    }
}

TEST(ScriptComponent, LimitsEndRunawayScriptsWithAnError)
{
    ApplicationRegistry applications;
    struct Case
    {
        QString source;
        int number;
    };
    // Both nests are 100,000 deep in the text itself, so they test the handling of source nesting;
    // execute() also returns errors found while compiling.
    const QString deepParentheses = QStringLiteral("return ") + QString(100000, QLatin1Char('('))
        + QStringLiteral("1") + QString(100000, QLatin1Char(')'));
    const QString deepLists
        = QStringLiteral("return ") + QString(100000, QLatin1Char('{')) + QString(100000, QLatin1Char('}'));
    // Each script has to meet its own limit first. The doubled text reaches 2,097,152 characters
    // in its 20th round, long before 100,000 instructions are used up. The recursion must likewise
    // reach its depth limit before them, or it would end with -1712 as the empty loop does.
    const Case cases[] = {
        {QStringLiteral("repeat\nend repeat"), -1712},
        {QStringLiteral("set s to \"ab\"\nrepeat 100 times\nset s to s & s\nend repeat"), -108},
        {QStringLiteral("set L to {}\nrepeat 3000 times\nset L to {L}\nend repeat"), -2706},
        {QStringLiteral("on f()\nf()\nend f\nf()"), -2706},
        {deepParentheses, -2706},
        {deepLists, -2706},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.left(60).toStdString());
        Script script(environmentWith(applications), c.source);
        ScriptLimits limits;
        limits.maxInstructions = 100000;
        limits.maxValueSize = 1 << 20;
        script.setLimits(limits);
        const RunResult result = script.execute();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, c.number);
    }
}

} // namespace
