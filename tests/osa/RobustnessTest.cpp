// Hostile and oversized scripts: deep nesting, long operator chains, integers at the edges of their
// range, values that grow without bound, damaged compiled files. Every one ends with a result or an error,
// never with a signal.

#include "OsaTestSupport.h"

#include "osa/ScriptFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

using namespace lumarel;
using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// The defaults describe a run that never finished properly, so a ToolRun that nobody filled in
// fails the checks for NormalExit and for an exit code of 0 or 1.
struct ToolRun
{
    QString out;
    QString err;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
};

// Runs one of the tools with the script on its standard input (or a file in the arguments).
ToolRun runTool(const char* program, const QStringList& arguments, const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(program), arguments);
    // A function that returns a value cannot use ASSERT_, so a tool that does not start is
    // recorded as a failure here and the run goes on to return what little there is.
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(input);
    // Closing the channel gives the tool its end of input once the script is written. Without it a
    // tool reading from "-" would wait for more until the timeout.
    process.closeWriteChannel();
    // Waiting also pumps the pipes: it writes the rest of the script and buffers the output, so
    // neither side blocks on a full pipe, even with several hundred kilobytes each way.
    EXPECT_TRUE(process.waitForFinished(240000));
    return {QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()), process.exitStatus(), process.exitCode()};
}

// `operators` counts the operators, so there is one operand more: chain("1", " + ", 2) gives "1 +
// 1 + 1", and 100,000 additions of 1 make 100,001. `op` brings its own spaces.
QString chain(const char* operand, const char* op, int operators)
{
    QStringList parts;
    for (int i = 0; i <= operators; ++i)
        parts.append(QString::fromUtf8(operand));
    return parts.join(QString::fromUtf8(op));
}

// A recursion whose call sits inside `depth` parentheses.
QString parenthesisedRecursion(int depth, int levels)
{
    // The first arg() fills %1 and %2 together, which leaves %3 for `levels`. Each level adds 1 to
    // the level below and f(0) is 0, so the script returns `levels` itself. The open parentheses
    // are still pending at each call, so their cost is multiplied by the recursion.
    return QStringLiteral("on f(n)\nif n = 0 then return 0\nreturn %1 1 + f(n - 1) %2\nend f\nreturn f(%3)")
        .arg(QString(depth, QLatin1Char('(')), QString(depth, QLatin1Char(')')))
        .arg(levels);
}

// A list nested `depth` deep, built one level at a time with `set end of`.
QString deepChain(int depth, const char* use)
{
    // This works because `set` shares a list instead of copying it: `cur` and the innermost list
    // are the same object, so appending to `cur` deepens `root`. A depth of 2 makes {{{}}}, one
    // list more than `depth`. The script has no nested text, so the depth arises while it runs and
    // not in the parser.
    return QStringLiteral("set root to {}\nset cur to root\nrepeat %1 times\nset nxt to {}\n"
                          "set end of cur to nxt\nset cur to nxt\nend repeat\n%2")
        .arg(depth)
        .arg(QString::fromUtf8(use));
}

// `out` and `error` are alternatives. An empty `out` selects the error branch, so a script that
// succeeds without printing anything cannot be described here.
struct ToolCase
{
    const char* name;
    QString script;
    QString out; // empty: an error is expected
    QString error; // "(NUMBER)" the error ends with
};

TEST(Robustness, OsascriptSurvivesDeepNestingAndLongChains)
{
    // Chains group from the left. In the equals case 1 = 1 is true, then true = 1 is false, and it
    // stays false to the end. In the possessives case the second `a` already gives 1, which has no
    // `a`, hence -1728. The mixed concatenation ends in 12 & "b" & 12, and its last six characters
    // are b12b12. The deep list has no text at its bottom, so as text it has length 0. Chains must
    // give a result however long they are, while real nesting may end in -2706.
    const ToolCase cases[] = {
        {"100,000 additions", QStringLiteral("return ") + chain("1", " + ", 100000), "100001", ""},
        // Each step appends to one text: copied each time, 100,000 steps would move 5 billion characters.
        {"100,000 concatenations", QStringLiteral("return length of (") + chain("\"a\"", " & ", 100000) + ")",
            "100001", ""},
        {"100,000 concatenations of numbers and texts",
            QStringLiteral("return text -6 thru -1 of (\"x\" & ") + chain("12", " & \"b\" & ", 50000) + ")",
            "b12b12", ""},
        // The same for a list: each step appends to the list the chain made.
        {"100,000 concatenations of lists",
            QStringLiteral("return count of (") + chain("1", " & ", 100000) + ")", "100001", ""},
        {"100,000 ands", QStringLiteral("return ") + chain("true", " and ", 100000), "true", ""},
        {"100,000 equals", QStringLiteral("return ") + chain("1", " = ", 100000), "false", ""},
        {"100,000 coercions", QStringLiteral("return 1") + QString(" as text").repeated(100000), "1", ""},
        {"100,000 ands in a whose test",
            QStringLiteral("tell application \"Finder\" to get every file whose ")
                + chain("name = \"a\"", " and ", 100000),
            "", "(-1728)"},
        {"5,000 possessives", QStringLiteral("set x to {a:{a:1}}\nreturn x") + QString("'s a").repeated(5000),
            "", "(-1728)"},
        {"100,000 nested containers",
            QStringLiteral("return ") + QString("length of ").repeated(100000) + "\"a\"", "", "(-2706)"},
        {"recursion inside 50 parentheses", parenthesisedRecursion(50, 1000), "1000", ""},
        {"deep recursion inside 50 parentheses", parenthesisedRecursion(50, 100000), "", "(-2706)"},
#ifndef __SANITIZE_ADDRESS__
        // Sanitizer builds run scripts on the thread's own 64 MiB stack, whose frames are several times
        // larger: they end such a recursion with "Stack overflow." sooner.
        {"10,000 levels of recursion",
            QStringLiteral("on f(n)\nif n = 0 then return 0\nreturn f(n - 1) + 1\nend f\nreturn f(10000)"),
            "10000", ""},
#endif
        {"endless recursion", QStringLiteral("on f(n)\nreturn f(n + 1)\nend f\nreturn f(1)"), "", "(-2706)"},
        {"300,000 deep list copied and compared", deepChain(300000, "copy root to c\nreturn c = root"),
            "true", ""},
        {"300,000 deep list compared with another",
            deepChain(300000,
                "set a to root\nset root to {}\nset cur to root\nrepeat 300000 times\n"
                "set nxt to {}\nset end of cur to nxt\nset cur to nxt\nend repeat\nreturn a = root"),
            "true", ""},
        {"300,000 deep list freed", deepChain(300000, "set root to 0\nreturn 1"), "1", ""},
        {"300,000 deep list as text", deepChain(300000, "return length of (root as text)"), "0", ""},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The script goes through standard input because 100,000 additions take about 400,000
        // characters, more than some systems accept as one argument.
        const ToolRun run = runTool(LUMAREL_OSASCRIPT, {QStringLiteral("-")}, c.script.toUtf8());
        // The tool is a process of its own, so a signal shows up as CrashExit here and does not
        // take the test program down. The exit code means nothing after a crash, which is why this
        // check comes first and stops the test.
        ASSERT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
        if (!c.out.isEmpty()) {
            EXPECT_EQ(run.out.trimmed().toStdString(), c.out.toStdString()) << run.err.toStdString();
            EXPECT_EQ(run.exitCode, 0);
        } else {
            // Only the number at the end is compared, since the position and wording before it
            // differ from case to case. The message is cut to 300 characters so that a failure
            // stays readable.
            EXPECT_TRUE(run.err.trimmed().endsWith(c.error)) << run.err.left(300).toStdString();
            EXPECT_EQ(run.exitCode, 1);
        }
    }
}

TEST(Robustness, OsascriptReturnsADeepListItRenders)
{
    const ToolRun run
        = runTool(LUMAREL_OSASCRIPT, {QStringLiteral("-s"), QStringLiteral("s"), QStringLiteral("-")},
            deepChain(300000, "return root").toUtf8());
    ASSERT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The source form of the result shows the braces that `as text` drops. There are 300,001
    // opening ones, of which the first four are enough to show that the list was rendered.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("{{{{")));
}

TEST(Robustness, OsacompileCompilesLongChains)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("chain.scpt"));
    // Compiling must not depend on whether the script would run: `x` has no value in the second
    // script, and the last one asks for `a` of a number from its second step on. Here the
    // possessives can therefore be 100,000 long.
    const QString scripts[] = {
        QStringLiteral("return ") + chain("1", " + ", 100000),
        QStringLiteral("return ") + chain("x", " and ", 100000),
        QStringLiteral("return ") + chain("\"a\"", " & ", 100000),
        QStringLiteral("set x to {a:1}\nreturn x") + QString("'s a").repeated(100000),
    };
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.left(40).toStdString());
        const ToolRun run
            = runTool(LUMAREL_OSACOMPILE, {QStringLiteral("-o"), out, QStringLiteral("-")}, script.toUtf8());
        ASSERT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
}

TEST(Robustness, TheToolsTakeTheMemoryBudgetFromTheirSetting)
{
    // Forty texts of a million characters: 80 MB.
    const QByteArray script
        = "set t to \"abcdefgh\"\nrepeat 17 times\nset t to t & t\nend repeat\nset l to {}\n"
          "repeat 40 times\nset end of l to t & \"x\"\nend repeat\nreturn count of l";
    const struct
    {
        const char* megabytes;
        const char* out;
        const char* err;
    } cases[] = {
        {"64", "", "execution error: Out of memory. (-108)"},
        {"256", "40", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The setting is added to a copy of the inherited environment, so the tool still finds its
        // libraries and everything else it takes from there.
        environment.insert(QStringLiteral("LUMAREL_SCRIPT_MEMORY_MB"), QString::fromLatin1(c.megabytes));
        const ToolRun run = runTool(LUMAREL_OSASCRIPT, {QStringLiteral("-")}, script, environment);
        EXPECT_EQ(run.out.trimmed().toStdString(), c.out);
        // An empty `err` is contained in any output, so in the 256 MB case it is the printed count
        // that decides.
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.err))) << run.err.toStdString();
    }
}

TEST(Robustness, EmptyErrorMessagePrintsTheNumberAlone)
{
    const ToolRun run = runTool(LUMAREL_OSASCRIPT, {QStringLiteral("-e"), QStringLiteral("error \"\"")});
    // The range 0:8 covers the whole statement, error "" being eight characters long. -2700 is the
    // number of an error raised without one, and the empty message leaves no extra space before
    // it.
    EXPECT_EQ(run.err.toStdString(), "0:8: execution error: (-2700)\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(Robustness, IntegersStayInTheLanguagesRange)
{
    // Integers run from -536870912 to 536870911. The lowest is written as -536870911 - 1 because
    // 536870912 is already too large for an integer literal. Results that leave the range become
    // reals, shown with an exponent: the lowest integer div -1 is 536870912, one above the top,
    // and prints as 5.36870912E+8.
    const ResultCase cases[] = {
        {"return (-536870911 - 1) div -1", "5.36870912E+8"},
        {"return (-536870911 - 1) mod -1", "0"},
        {"return -(-536870911 - 1)", "5.36870912E+8"},
        {"return class of (random number from \"1e300\" to \"1e300\")", "real"},
        {"return random number from 1e300 to 1e300", "1.0E+300"},
        {"return class of (random number from (-536870911 - 1) to 536870911)", "integer"},
        {"return 536870911 + 1", "5.36870912E+8"},
        {"return 536870911 * 536870911", "2.88230375078E+17"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(c.script))).toStdString(), c.expected);
    }
    // Equal bounds make the random number exactly 1e300. As a real it is fine, but `div` of it
    // gives a whole number far too large to hold, so this is an error and not a wrapped or clamped
    // value.
    const RunResult huge = runScript(QStringLiteral("return (random number from 1e300 to 1e300) div -1"));
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().number, -2702);
}

// A compiled script whose saved property value is replaced by `value` (its tag and bytes), signed again.
QByteArray compiledWithProperty(const QByteArray& value)
{
    // The property is saved as 7, a value whose encoding is known, so that its bytes can be found
    // and exchanged below.
    const QByteArray file = writeCompiledScript(
        QStringLiteral("property p : 7\nreturn p div -1"), false, {{QStringLiteral("p"), Value::integer(7)}});
    // A saved integer is its tag byte, 2, and eight bytes with the lowest first, nine bytes in
    // all.
    QByteArray seven(1, char(2));
    seven.append(QByteArray::fromHex("0700000000000000"));
    // The last match is taken, so an earlier run of the same nine bytes stays as it is. A result
    // of -1 would mean that the encoding has changed and this helper has to follow it.
    const qsizetype at = file.lastIndexOf(seven);
    EXPECT_GT(at, 0);
    // The new value may have another length than the nine bytes it replaces; whatever follows the
    // old value moves along unchanged.
    QByteArray body = file.left(at) + value + file.mid(at + seven.size());
    // The file ends with a SHA-256 digest, 32 bytes, of everything before it. The old one is
    // dropped and a new one made, since with a stale digest a refusal would say nothing about the
    // value.
    body.chop(32);
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

TEST(Robustness, CompiledFilesAreCheckedBeforeTheirValuesAreKept)
{
    char minimum[8];
    qToLittleEndian(std::numeric_limits<std::int64_t>::min(), minimum);
    char items[4];
    qToLittleEndian(quint32(2000000), items);
    // The lowest 64-bit integer is the one whose division by -1 overflows in C++, and the script
    // does just that with `p`. The second value is 2^38, which fits 64 bits but not the language's
    // 30. The list states a count of two million and brings as many bytes, so it is not refused
    // for being cut short.
    const struct
    {
        const char* name;
        QByteArray value;
    } cases[] = {
        {"integer at the bottom of 64 bits", QByteArray(1, char(2)) + QByteArray(minimum, 8)},
        {"integer beyond the language's", QByteArray(1, char(2)) + QByteArray::fromHex("0000000040000000")},
        {"two million items", QByteArray(1, char(5)) + QByteArray(items, 4) + QByteArray(2000000, char(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = compiledWithProperty(c.value);
        const Result<CompiledScript> read = readCompiledScript(bytes);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().toStdString(), "The compiled script is damaged.");
    }
    // The same file with its own value reads and runs.
    static const ApplicationRegistry none;
    // This is the control for the cases above: the same splice and digest with the value 7 are
    // accepted, so the refusals come from the values and not from the way the file was put
    // together. 7 div -1 gives -7.
    const Result<std::unique_ptr<Script>, ScriptError> good
        = Script::fromCompiled(ScriptEnvironment(none, noDesktop()),
            compiledWithProperty(QByteArray(1, char(2)) + QByteArray::fromHex("0700000000000000")), {});
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(outcomeText((*good)->execute()).toStdString(), "-7");
}

// Runs `source` with a budget of `megabytes` for its values.
RunResult runWithBudget(const QString& source, std::int64_t megabytes)
{
    static const ApplicationRegistry none;
    Script script(ScriptEnvironment(none, noDesktop()), source);
    ScriptLimits limits;
    // The shift turns megabytes into bytes: 64 becomes 67,108,864. The other limits keep their
    // defaults, and the limits must be set before execute().
    limits.maxValueBytes = megabytes << 20;
    script.setLimits(limits);
    return script.execute();
}

TEST(Robustness, ValuesStopAtTheMemoryBudgetAsTheyGrow)
{
    const char* bigText = "set t to \"abcdefgh\"\nrepeat 21 times\nset t to t & t\nend repeat\n"; // 16M chars
    // The second case asks for forty texts of 32 MB and the third for 2^40 items, so both must
    // stop on the way. The record holds itself twice in each round, which makes 2^25 innermost
    // records for `copy` to reproduce from only 25 built. `yes` never stops printing, so its
    // output has to be counted while it arrives.
    const QString cases[] = {
        QString::fromUtf8(bigText) + "return count of characters of t",
        QString::fromUtf8(bigText) + "set l to {}\nrepeat 40 times\nset end of l to t & \"x\"\nend repeat",
        QStringLiteral("set l to {1}\nrepeat 40 times\nset l to l & l\nend repeat"),
        QStringLiteral("set l to {}\nrepeat 10000000 times\nset end of l to 1\nend repeat"),
        QStringLiteral("set r to {}\nrepeat 25 times\nset r to {a:r, b:r}\nend repeat\ncopy r to c"),
        QStringLiteral("do shell script \"yes\""),
    };
    for (const QString& source : cases) {
        // The first two scripts begin alike, so the trace shows the end of each.
        SCOPED_TRACE(source.right(60).toStdString());
        const RunResult result = runWithBudget(source, 256);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, -108);
        EXPECT_EQ(result.error().message, QStringLiteral("Out of memory."));
    }
}

TEST(Robustness, RunningOutOfMemoryPointsAtTheStatementThatRanOut)
{
    const struct
    {
        const char* script;
        const char* statement;
    } cases[] = {
        {"set l to {}\nrepeat 10000000 times\nset end of l to 1\nend repeat", "set end of l to 1"},
        {"set l to {1}\nrepeat 40 times\nset l to l & l\nend repeat", "set l to l & l"},
        {"on grow(t)\n  return t & t\nend grow\nset t to \"abcdefgh\"\nrepeat 40 times\nset t to "
         "grow(t)\nend repeat",
            "return t & t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const QString source = QString::fromUtf8(c.script);
        const RunResult result = runWithBudget(source, 64);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, -108);
        EXPECT_EQ(result.error().range, osa::test::rangeOf(source, QString::fromUtf8(c.statement)));
    }
}

TEST(Robustness, TheBudgetCountsWhatIsHeldNotWhatWasMade)
{
    // Texts and lists given up along the way are given back: the same work done many times passes.
    const ResultCase cases[] = {
        {"set t to \"abcdefgh\"\nrepeat 17 times\nset t to t & t\nend repeat\n"
         "repeat 50 times\nset l to characters 1 thru 100000 of t\nend repeat\nreturn count of l",
            "100000"},
        {"repeat 100 times\nset l to {}\nrepeat 100000 times\nset end of l to \"item\"\nend repeat\nend "
         "repeat\n"
         "return count of l",
            "100000"},
        {"set t to \"'\"\nrepeat 22 times\nset t to t & t\nend repeat\nreturn length of quoted form of t",
            "16777218"},
        {"set t to \"abcdefgh\"\nrepeat 21 times\nset t to t & t\nend repeat\n"
         "return {text 2 thru 4 of t, character 3 of t, characters 1 thru 2 of t}",
            "{\"bcd\", \"c\", {\"a\", \"b\"}}"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(runWithBudget(QString::fromUtf8(c.script), 256)).toStdString(), c.expected);
    }
}

TEST(Robustness, ErrorMessagesShowLongValuesInPart)
{
    const char* scripts[] = {
        "set l to {}\nrepeat 100000 times\nset end of l to \"some text\"\nend repeat\nreturn item 0 of l",
        "set t to \"abcdefgh\"\nrepeat 17 times\nset t to t & t\nend repeat\nreturn t + 1",
        "set t to \"abcdefgh\"\nrepeat 17 times\nset t to t & t\nend repeat\nerror t",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const RunResult result = runScript(QString::fromUtf8(script));
        ASSERT_FALSE(result.ok());
        // The values run to a million characters, so a message under 5,000 was shortened, and the
        // lower bound shows that it was not simply dropped. This holds for the script's own `error
        // t` as well.
        EXPECT_LT(result.error().message.size(), 5000);
        EXPECT_GT(result.error().message.size(), 20);
    }
}

} // namespace
