// The scripting additions: shell commands, files, dates, random numbers and the dialogs behind a hook.

#include "OsaTestSupport.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// Runs a script with no applications and gives its outcome as text. Without a second argument the
// dialog hook stays empty, and commands that need an answer from the user fail.
QString run(const QString& source, DialogHook dialogs = {})
{
    // One empty registry serves all calls, and being static it outlives each environment that is
    // built on it.
    static const ApplicationRegistry none;
    ScriptEnvironment environment(none, noDesktop());
    environment.dialogs = std::move(dialogs);
    Script script(environment, source);
    return outcomeText(script.execute());
}

// Adds nothing to the base class; it gives the tables below a common name, so that the one test
// body serves all of them.
class AdditionCases : public ::testing::TestWithParam<ResultCase>
{ };

// Errors are compared as text too, so a case that fails unexpectedly shows its number and message
// in the output.
TEST_P(AdditionCases, GiveTheirResults)
{
    EXPECT_EQ(run(QString::fromUtf8(GetParam().script)), QString::fromUtf8(GetParam().expected));
}

// The line feeds are escaped for C++, for the script and for printf, hence the four backslashes.
// In the first case the shell prints a, b and an empty line: the last line feed is dropped and two
// remain as returns. The quoted form keeps $HOME and the semicolon from the shell. On a failure
// the error text becomes the message and the exit status the number. Dates and random numbers
// differ from run to run, so those cases compare relations, such as 90 seconds added and taken off
// again.
INSTANTIATE_TEST_SUITE_P(ShellAndNumbers, AdditionCases,
    ::testing::Values(
        // The last line feed goes, the others become returns unless told otherwise.
        ResultCase {"do shell script \"printf 'a\\\\nb\\\\n\\\\n'\"", "\"a\rb\r\""},
        ResultCase {"do shell script \"printf 'a\\\\nb\\\\n'\" without altering line endings", "\"a\nb\""},
        ResultCase {"do shell script \"echo \" & quoted form of \"it's $HOME; rm\"", "\"it's $HOME; rm\""},
        ResultCase {
            "try\ndo shell script \"echo oops >&2; echo out; exit 3\"\non error m number n\nreturn {m, n}\n"
            "end try",
            "{\"oops\", 3}"},
        ResultCase {"do shell script \"true\"", "\"\""},
        ResultCase {
            "set d to current date\nreturn {class of d, (d + 90) - d, (d - 30) < d}", "{date, 90, true}"},
        ResultCase {"set d to current date\nreturn (year of d) > 2000 and (hours of d) < 24", "true"},
        ResultCase {
            "set r to random number from 3 to 5\nreturn r ≥ 3 and r ≤ 5 and class of r is integer", "true"},
        ResultCase {
            "return (random number from 1 to 1000 with seed 7) = (random number from 1 to 1000 with seed 7)",
            "true"},
        ResultCase {"set r to random number\nreturn r ≥ 0 and r ≤ 1 and class of r is real", "true"},
        ResultCase {"return path to startup disk", "alias \"/\""},
        ResultCase {"set d to current date\nreturn (date string of d) is in (d as text)", "true"}));

// Numbers, characters and codes.
INSTANTIATE_TEST_SUITE_P(NumbersAndCharacters, AdditionCases,
    ::testing::Values(
        // The constants of the text characters are values here too.
        ResultCase {
            "return {ASCII number return, ASCII number tab, ASCII number space, ASCII number linefeed}",
            "{13, 9, 32, 10}"},
        ResultCase {"set n to ASCII number return\nreturn n + 1", "14"},
        // Halves go to the even neighbour by default, away from zero as taught in school.
        ResultCase {"return {round 1.5, round 2.5, round -2.5, round 2.4, round 2.6, round 7}",
            "{2, 2, -2, 2, 3, 7}"},
        ResultCase {"return {round 2.5 rounding to nearest, round 3.5 rounding to nearest}", "{2, 4}"},
        ResultCase {
            "return {round 2.5 rounding as taught in school, round -2.5 rounding as taught in school, "
            "round 2.4 rounding as taught in school}",
            "{3, -3, 2}"},
        ResultCase {
            "return {round 2.1 rounding up, round -2.9 rounding up, round 2.9 rounding down, "
            "round -2.1 rounding down, round 2.9 rounding toward zero, round -2.9 rounding toward zero}",
            "{3, -2, 2, -3, 2, -2}"},
        ResultCase {
            "return {class of (round 7.0), round \"3.7\", (round 2.5) + 1, round (7 / 2) rounding down}",
            "{integer, 4, 3, 3}"},
        ResultCase {"try\nround \"x\"\non error number n\nreturn n\nend try", "-1700"},
        // The classic encoding: 165 is the bullet, 142 é.
        ResultCase {
            "return {ASCII character 65, ASCII character 165, ASCII character 142}", "{\"A\", \"•\", \"é\"}"},
        ResultCase {"return {ASCII number \"a\", ASCII number \"abc\", ASCII number \"é\", ASCII number tab}",
            "{97, 97, 142, 9}"},
        ResultCase {
            "return {character id 65, character id 8364, character id 128512}", "{\"A\", \"€\", \"😀\"}"},
        ResultCase {"return {string id {72, 105}, string id 97}", "{\"Hi\", \"a\"}"},
        ResultCase {
            "return {id of \"A\", id of \"Hi\", id of \"😀\", \"€\"'s id}", "{65, {72, 105}, 128512, 8364}"},
        ResultCase {"return string id (id of \"Café\")", "\"Café\""}));

// Running a script's text, with parameters.
INSTANTIATE_TEST_SUITE_P(RunScript, AdditionCases,
    ::testing::Values(ResultCase {"run script \"1 + 1\"", "2"},
        ResultCase {"return run script \"return \\\"a\\\" & \\\"b\\\"\"", "\"ab\""},
        ResultCase {"run script \"on run argv\nreturn (item 1 of argv) + (item 2 of argv)\nend run\" "
                    "with parameters {3, 4}",
            "7"},
        ResultCase {"run script \"on run argv\nreturn argv\nend run\" with parameters \"one\"", "{\"one\"}"},
        ResultCase {"run script \"return 1\" in \"AppleScript\"", "1"},
        // Its variables are its own.
        ResultCase {"set x to 5\nrun script \"set x to 1\nreturn x\"\nreturn x", "5"},
        ResultCase {"try\nrun script \"error \\\"inner\\\" number 7\"\non error m number n\nreturn {m, n}\n"
                    "end try",
            "{\"inner\", 7}"}));

TEST(ShellScript, ErrorsCarryTheStatusAndAdministratorPrivilegesAreRefused)
{
    const ErrorCase cases[] = {
        {"do shell script \"echo 'no such thing' >&2; exit 42\"", 42, "no such thing",
            "do shell script \"echo"},
        {"do shell script \"exit 1\"", 1, "", "do shell script \"exit 1\""},
        {"do shell script \"id -u\" with administrator privileges", -10004, "", "<any>"},
        {"do shell script \"id -u\" password \"x\" with administrator privileges", -10004, "", "<any>"},
    };
    // Uses Script directly instead of run(), because the number and the message are compared one
    // by one.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        const ApplicationRegistry noApps;
        Script script(ScriptEnvironment(noApps, noDesktop()), QString::fromUtf8(c.script));
        const RunResult result = script.execute();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, c.number);
        // An empty message in the table means that the wording is open, but there must still be
        // one: "exit 1" prints nothing, and its error has to say something all the same.
        if (*c.message)
            EXPECT_EQ(result.error().message, QString::fromUtf8(c.message));
        EXPECT_FALSE(result.error().message.isEmpty());
        // The refusal must name its reason. It is the same with and without a password.
        if (c.number == -10004)
            EXPECT_TRUE(result.error().message.contains(QStringLiteral("Administrator privileges")));
    }
}

// The script runs on a thread of its own while the test cancels it from outside. The command would
// sleep for ten minutes, so a cancel that did not reach the shell would show as a test that hangs
// in join.
TEST(ShellScript, CancelStopsTheCommand)
{
    QTemporaryDir dir;
    // The shell creates this file before it sleeps, which tells the test that the command is under
    // way.
    const QString marker = dir.filePath(QStringLiteral("started"));
    const ApplicationRegistry none;
    Script script(ScriptEnvironment(none, noDesktop()),
        QStringLiteral("do shell script \"touch '%1'; sleep 600\"\nreturn 1").arg(marker));
    // Just a starting value: the thread overwrites it, and it may be read again once join has
    // returned.
    RunResult result = std::nullopt;
    std::thread runner([&] { result = script.execute(); });
    // Waiting for the marker makes sure that the cancel meets a running command and not a script
    // that has yet to start.
    const bool started = lumarel::waitUntil([&] { return QFile::exists(marker); });
    script.cancel();
    runner.join();
    // Checked after the join on purpose. A failed ASSERT leaves the function, and destroying a
    // thread that was not joined would end the whole test program.
    ASSERT_TRUE(started);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().number, errors::userCanceled);
}

TEST(FileAdditions, WriteAndReadText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    // The path as a text literal of the script, quotes included, ready to be put in for %1.
    const QString p = quotedText(path);
    struct Case
    {
        QString script;
        QString expected;
    };
    // The cases share one file and depend on their order: the reads work on "short+more", which
    // the second and third case leave behind. Positions count from 1, so "from 7" starts at the m
    // after the plus. "until" keeps the delimiter and "before" drops it. Writing an empty text
    // leaves an empty file, and reading that is an end of file error, not an empty result.
    const Case cases[] = {
        {QStringLiteral("write \"Café — long old text\" to POSIX file %1\nread POSIX file %1").arg(p),
            QStringLiteral("\"Café — long old text\"")},
        // A shorter text replaces the file: nothing of the old one stays behind it.
        {QStringLiteral("write \"short\" to %1\nread %1").arg(p), QStringLiteral("\"short\"")},
        {QStringLiteral("write \"+more\" to %1 starting at eof\nread %1").arg(p),
            QStringLiteral("\"short+more\"")},
        {QStringLiteral("read file %1 for 3").arg(p), QStringLiteral("\"sho\"")},
        {QStringLiteral("read %1 from 7").arg(p), QStringLiteral("\"more\"")},
        {QStringLiteral("read %1 using delimiter \"+\"").arg(p), QStringLiteral("{\"short\", \"more\"}")},
        {QStringLiteral("read %1 until \"+\"").arg(p), QStringLiteral("\"short+\"")},
        {QStringLiteral("read %1 before \"+\"").arg(p), QStringLiteral("\"short\"")},
        {QStringLiteral("read %1 as text").arg(p), QStringLiteral("\"short+more\"")},
        {QStringLiteral("write \"\" to %1\nread %1").arg(p), QStringLiteral("error -39: End of file error.")},
        {QStringLiteral("read %1").arg(quotedText(dir.filePath(QStringLiteral("none")))),
            QStringLiteral("error -43: File %1 wasn’t found.").arg(dir.filePath(QStringLiteral("none")))},
        {QStringLiteral("write \"x\" to %1").arg(quotedText(dir.filePath(QStringLiteral("no/such/dir/f")))),
            QStringLiteral("error -61: File %1 can’t be written.")
                .arg(dir.filePath(QStringLiteral("no/such/dir/f")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(run(c.script), c.expected);
    }
}

// Covers files held open by a script: the reference has its own position, which reads and writes
// move on, and it lasts no longer than the run.
TEST(FileAdditions, OpenFilesKeepAMarkAndEndWithTheRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    const QString p = quotedText(path);
    auto fileText = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    };
    struct Case
    {
        QString script;
        QString expected;
        // The file's content once the run is over; a null string means that it is not compared.
        QString fileAfter;
    };
    // Each case starts from the file that the one before it left, so they cannot be reordered. The
    // second turns "one+two" into "ONe+two", still 7 bytes long. The third adds "!" at the end and
    // then puts "o" at position 1, which gives "oNe+two!". Setting the end to 3 cuts that to "oNe"
    // before "W" is added. The error cases then work on an empty file. In the last case opening
    // for writing neither fails as already open nor empties the file.
    const Case cases[] = {
        // Write permission makes the file; writes follow each other at the mark.
        {QStringLiteral("set f to open for access POSIX file %1 with write permission\n"
                        "write \"one\" to f\nwrite \"+two\" to f\nclose access f\nreturn class of f")
                .arg(p),
            QStringLiteral("integer"), QStringLiteral("one+two")},
        // An open file is written at its mark and keeps its tail; the old whole-file write truncates.
        {QStringLiteral("set f to open for access %1 with write permission\nwrite \"ON\" to f\n"
                        "set n to get eof f\nclose access f\nreturn n")
                .arg(p),
            QStringLiteral("7"), QStringLiteral("ONe+two")},
        {QStringLiteral(
             "set f to open for access %1 with write permission\nwrite \"!\" to f starting at eof\n"
             "write \"o\" to f starting at 1\nclose access %1")
                .arg(p),
            QString(), QStringLiteral("oNe+two!")},
        // Reads go on from where the last one ended; `before` steps over its delimiter.
        {QStringLiteral(
             "set f to open for access file %1\nset a to read f before \"+\"\nset b to read f for 2\n"
             "set c to read f\nclose access f\nreturn {a, b, c}")
                .arg(p),
            QStringLiteral("{\"oNe\", \"tw\", \"o!\"}"), QStringLiteral("oNe+two!")},
        {QStringLiteral(
             "set f to open for access %1\nread f\ntry\nread f\non error m number n\nclose access f\n"
             "return {m, n}\nend try")
                .arg(p),
            QStringLiteral("{\"End of file error.\", -39}"), QStringLiteral("oNe+two!")},
        {QStringLiteral("set f to open for access %1 with write permission\nset eof f to 3\n"
                        "write \"W\" to f starting at eof\nset r to read f from 1\nclose access f\nreturn r")
                .arg(p),
            QStringLiteral("\"oNeW\""), QStringLiteral("oNeW")},
        {QStringLiteral("set eof %1 to 0\nreturn get eof %1").arg(p), QStringLiteral("0"), QString()},
        // Errors: no write permission, a closed or unknown reference, a second writer, a missing file.
        {QStringLiteral("set f to open for access %1\nwrite \"x\" to f").arg(p),
            QStringLiteral("error -61: File not open with write permission."), QString()},
        {QStringLiteral("set f to open for access %1\nset eof f to 0").arg(p),
            QStringLiteral("error -61: File not open with write permission."), QString()},
        {QStringLiteral("set f to open for access %1\nclose access f\nread f").arg(p),
            QStringLiteral("error -38: File not open."), QString()},
        {QStringLiteral("write \"x\" to 12"), QStringLiteral("error -38: File not open."), QString()},
        {QStringLiteral("close access %1").arg(p), QStringLiteral("error -38: File not open."), QString()},
        {QStringLiteral("set f to open for access %1 with write permission\n"
                        "open for access %1 with write permission")
                .arg(p),
            QStringLiteral("error -49: File %1 is already open.").arg(path), QString()},
        {QStringLiteral("open for access %1").arg(quotedText(dir.filePath(QStringLiteral("none")))),
            QStringLiteral("error -43: File %1 wasn’t found.").arg(dir.filePath(QStringLiteral("none"))),
            QString()},
        {QStringLiteral("set eof %1 to -1").arg(p), QStringLiteral("error -50: Parameter error."), QString()},
        // A run that never closes its file leaves nothing open for the next one.
        {QStringLiteral("set f to open for access %1 with write permission\nwrite \"kept\" to f").arg(p),
            QString(), QStringLiteral("kept")},
        {QStringLiteral("set f to open for access %1 with write permission\nclose access f").arg(p),
            QString(), QStringLiteral("kept")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(run(c.script), c.expected);
        // isNull and not isEmpty: an empty but non-null string would still ask for a comparison.
        if (!c.fileAfter.isNull())
            EXPECT_EQ(fileText(), c.fileAfter);
    }
}

TEST(FileAdditions, AScriptCannotHoldMoreThanItsShareOfOpenFiles)
{
    QTemporaryDir dir;
    const QString p = quotedText(dir.filePath(QStringLiteral("f")));
    // The first write makes the file, because opening without write permission does not create
    // one. All the opens are for reading, so they do not collide as two writers would. The 65th
    // fails, and the counter has stopped at 64, far below the 1000 that the loop would try.
    const QString script = QStringLiteral("write \"x\" to %1\nset opened to 0\ntry\nrepeat 1000 times\n"
                                          "open for access %1\nset opened to opened + 1\nend repeat\n"
                                          "on error m number n\nreturn {opened, n, m}\nend try")
                               .arg(p);
    EXPECT_EQ(run(script), QStringLiteral("{64, -42, \"Too many files open.\"}"));
}

// Answers every dialog with a fixed reply and keeps the requests.
struct FakeDialogs
{
    // Read at the time of each dialog, so a test may change it between two runs with the same
    // object.
    DialogReply reply;
    // Copies in the order of the dialogs; the hook just gets a reference to the request.
    std::vector<DialogRequest> requests;
    DialogHook hook()
    {
        // The hook points back at this object, which therefore has to stay in place for as long as
        // a script can call it.
        return [this](const DialogRequest& request) {
            requests.push_back(request);
            return reply;
        };
    }
};

// One table pairs a script with a reply. The same reply can mean different things: the first
// button cancels a dialog with default buttons, but returns normally when the script names its own
// and none is called Cancel.
TEST(DialogAdditions, RepliesBecomeResultsAndCancelIsAnError)
{
    struct Case
    {
        const char* script;
        DialogReply reply;
        const char* expected;
    };
    DialogReply pressSecond;
    // Buttons are counted from 0. With the default buttons 0 is Cancel and 1 is OK.
    pressSecond.button = 1;
    // The text is part of this reply in all its cases, yet the result has a "text returned" just
    // where the script gave a default answer.
    pressSecond.text = QStringLiteral("typed");
    DialogReply pressFirst;
    pressFirst.button = 0;
    DialogReply canceled;
    canceled.canceled = true;
    DialogReply gaveUp;
    gaveUp.gaveUp = true;
    DialogReply chooseTwo;
    // Positions in the list, counted from 0 and deliberately out of order: the result for {"a", 2,
    // "c"} follows the reply and is {"c", "a"}.
    chooseTwo.chosen = {2, 0};
    // A cancelled dialog is error -128, while a cancelled choice from a list is the value false. A
    // dialog that gave up has an empty button name. A notification gives no result, and a fourth
    // button is an error in the script itself.
    const Case cases[] = {
        {"display dialog \"Hi\"", pressSecond, "{button returned:\"OK\"}"},
        {"display dialog \"Hi\"", pressFirst, "error -128: User canceled."},
        {"display dialog \"Hi\"", canceled, "error -128: User canceled."},
        {"display dialog \"Name?\" default answer \"\"", pressSecond,
            "{button returned:\"OK\", text returned:\"typed\"}"},
        {"display dialog \"Hi\" buttons {\"Stop\", \"Go\"} giving up after 5", gaveUp,
            "{button returned:\"\", gave up:true}"},
        // Own buttons: the one named Cancel cancels, the others return.
        {"display dialog \"Hi\" buttons {\"Cancel\", \"Go\"}", pressFirst, "error -128: User canceled."},
        {"display dialog \"Hi\" buttons {\"Stop\", \"Go\"}", pressFirst, "{button returned:\"Stop\"}"},
        {"display alert \"Disk full\" message \"Free some space.\" as critical", pressFirst,
            "{button returned:\"OK\"}"},
        {"choose from list {\"a\", 2, \"c\"}", chooseTwo, "{\"c\", \"a\"}"},
        {"set r to display dialog \"Q\" default answer \"\"\nreturn {button returned of r, text returned of "
         "r}",
            pressSecond, "{\"OK\", \"typed\"}"},
        {"choose from list {\"a\", \"b\"}", canceled, "false"},
        {"display notification \"Done\" with title \"Backup\"", pressFirst, ""},
        {"display dialog \"Hi\" buttons {\"a\", \"b\", \"c\", \"d\"}", pressFirst,
            "error -50: A dialog can’t have more than three buttons."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FakeDialogs dialogs;
        dialogs.reply = c.reply;
        EXPECT_EQ(run(QString::fromUtf8(c.script), dialogs.hook()), QString::fromUtf8(c.expected));
    }
}

TEST(DialogAdditions, RequestsCarryTheParameters)
{
    FakeDialogs dialogs;
    // Presses "No", which the script below makes its cancel button. The error ends the script
    // there, so the later commands send no request.
    dialogs.reply.button = 0;
    run(QStringLiteral(
            "display dialog \"Proceed?\" with title \"Sync\" with icon caution buttons {\"No\", \"Yes\"} "
            "default button \"Yes\" cancel button 1 default answer \"pw\" with hidden answer\n"
            "display alert \"A\" message \"B\" as warning\n"
            "choose from list {\"x\", \"y\"} with prompt \"Pick\" default items {\"y\"} "
            "OK button name \"Use\" with multiple selections allowed\n"
            "display notification \"N\" with title \"T\" subtitle \"S\""),
        dialogs.hook());
    ASSERT_EQ(dialogs.requests.size(), 1u); // the first dialog was cancelled with "No"

    // The earlier request has to go, or the count and the positions below would be off by one.
    dialogs.requests.clear();
    // Now "Yes" is pressed, and the same script goes through all four commands.
    dialogs.reply.button = 1;
    run(QStringLiteral(
            "display dialog \"Proceed?\" with title \"Sync\" with icon caution buttons {\"No\", \"Yes\"} "
            "default button \"Yes\" cancel button 1 default answer \"pw\" with hidden answer\n"
            "display alert \"A\" message \"B\" as warning\n"
            "choose from list {\"x\", \"y\"} with prompt \"Pick\" default items {\"y\"} "
            "OK button name \"Use\" with multiple selections allowed\n"
            "display notification \"N\" with title \"T\" subtitle \"S\""),
        dialogs.hook());
    ASSERT_EQ(dialogs.requests.size(), 4u);
    const DialogRequest& dialog = dialogs.requests[0];
    EXPECT_EQ(dialog.kind, DialogRequest::Kind::Dialog);
    EXPECT_EQ(dialog.text, QStringLiteral("Proceed?"));
    EXPECT_EQ(dialog.title, QStringLiteral("Sync"));
    EXPECT_EQ(dialog.icon, QStringLiteral("caution"));
    EXPECT_EQ(dialog.buttons, (QStringList {QStringLiteral("No"), QStringLiteral("Yes")}));
    // The script names the default button by its title and the cancel button by its number. Both
    // arrive as positions from 0: "Yes" is 1, and "cancel button 1" becomes 0.
    EXPECT_EQ(dialog.defaultButton, 1);
    EXPECT_EQ(dialog.cancelButton, 0);
    EXPECT_EQ(dialog.defaultAnswer, std::optional<QString>(QStringLiteral("pw")));
    EXPECT_TRUE(dialog.hiddenAnswer);
    const DialogRequest& alert = dialogs.requests[1];
    EXPECT_EQ(alert.kind, DialogRequest::Kind::Alert);
    EXPECT_EQ(alert.message, QStringLiteral("B"));
    EXPECT_EQ(alert.icon, QStringLiteral("warning"));
    // The script gives the alert no buttons, so the request carries the single default one.
    EXPECT_EQ(alert.buttons, QStringList {QStringLiteral("OK")});
    const DialogRequest& list = dialogs.requests[2];
    EXPECT_EQ(list.kind, DialogRequest::Kind::ChooseFromList);
    EXPECT_EQ(list.text, QStringLiteral("Pick"));
    // Default items are passed as positions as well: "y" is the second of two, hence 1.
    EXPECT_EQ(list.defaultItems, QList<int> {1});
    // The name given for the OK button comes first in the list of buttons.
    EXPECT_EQ(list.buttons.first(), QStringLiteral("Use"));
    EXPECT_TRUE(list.multipleSelections);
    const DialogRequest& notification = dialogs.requests[3];
    EXPECT_EQ(notification.kind, DialogRequest::Kind::Notification);
    EXPECT_EQ(notification.title, QStringLiteral("T"));
    // A notification has no message of its own in the script; the request uses that field for the
    // subtitle.
    EXPECT_EQ(notification.message, QStringLiteral("S"));
}

// Runs a script from a file, named by a file reference or an alias, and then checks where errors
// from an inner script are shown in the outer one.
TEST(RunScript, RunsFilesAndPointsErrorsAtTheCommand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("add.applescript"));
    {
        // The inner block closes the file at its end, so the bytes are on disk before a script
        // reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Mac OS Roman text: ≠ is 0xAD.
        file.write("on run argv\nset {a, b} to argv\nreturn {a + b, a \xAD b}\nend run");
    }
    const QString p = quotedText(path);
    // The second item shows that the byte was read as the sign for "not equal": 2 and 3 differ, so
    // it is true, and with 2 and 2 below it is false.
    EXPECT_EQ(
        run(QStringLiteral("run script file %1 with parameters {2, 3}").arg(p)), QStringLiteral("{5, true}"));
    EXPECT_EQ(
        run(QStringLiteral("set f to POSIX file %1 as alias\nrun script f with parameters {2, 2}").arg(p)),
        QStringLiteral("{4, false}"));
    const QString missing = dir.filePath(QStringLiteral("none.applescript"));
    EXPECT_EQ(run(QStringLiteral("run script file %1").arg(quotedText(missing))),
        QStringLiteral("error -43: File %1 wasn’t found.").arg(missing));

    // The inner text has no place in the outer source, so its errors are marked on the whole run
    // script command. This holds for an error raised on purpose, for a failed lookup and for inner
    // text that does not compile.
    const ErrorCase errors[] = {
        {"set x to 1\nrun script \"error \\\"deep\\\" number 9\"", 9, "deep",
            "run script \"error \\\"deep\\\" number 9\""},
        {"run script \"return item 5 of {1}\"", -1728, "Can’t get item 5 of {1}.",
            "run script \"return item 5 of {1}\""},
        {"run script \"return 1 +\"", -2741, "", "run script \"return 1 +\""},
    };
    for (const ErrorCase& c : errors) {
        SCOPED_TRACE(c.script);
        const QString script = QString::fromUtf8(c.script);
        const RunResult result = runScript(script);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, c.number);
        // The syntax error has no message in the table; for it just the number and the range are
        // compared.
        if (*c.message) {
            EXPECT_EQ(result.error().message, QString::fromUtf8(c.message));
        }
        // In the first case the command stands on the second line, so the range must start there
        // and not at the beginning of the source.
        EXPECT_EQ(result.error().range, rangeOf(script, QString::fromUtf8(c.fragment)));
    }
}

// The script passes its own text on as a parameter and runs it again without end. The run has to
// stop with an ordinary script error instead of using up the stack of the test program.
TEST(RunScript, ARunawayNestingEndsInStackOverflow)
{
    // Each level runs the same text again: the nesting counts on the calling run's depth.
    const QString script = QStringLiteral("set s to \"on run argv\nset t to item 1 of argv\nreturn run "
                                          "script t with parameters argv\nend run\"\n"
                                          "run script s with parameters {s}");
    const RunResult result = runScript(script);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().number, errors::stackOverflow);
}

TEST(SystemAdditions, SystemAttributeReadsTheEnvironment)
{
    // Set before the runs, since the scripts look the variable up while they execute.
    qputenv("LUMAREL_TEST_ATTRIBUTE", "forty two");
    const QString value = run(QStringLiteral("system attribute \"LUMAREL_TEST_ATTRIBUTE\""));
    const QString listed = run(QStringLiteral("return \"LUMAREL_TEST_ATTRIBUTE\" is in (system attribute)"));
    // Removed before the checks, because the last of them needs it gone: a variable that is not
    // set gives an empty text and no error.
    qunsetenv("LUMAREL_TEST_ATTRIBUTE");
    EXPECT_EQ(value, QStringLiteral("\"forty two\""));
    EXPECT_EQ(listed, QStringLiteral("true"));
    EXPECT_EQ(run(QStringLiteral("system attribute \"LUMAREL_TEST_ATTRIBUTE\"")), QStringLiteral("\"\""));
}

TEST(SystemAdditions, MacOsVersionSelectorsFailPlainly)
{
    // The version selectors have no value on this system: a script that checks them stops with a clear error.
    for (const char* script : {"system attribute \"sysv\"", "system attribute \"sys1\"",
             "set v to system attribute \"sysv\"\nif v < 4240 then return \"old\"",
             "system attribute \"sysv\" has 4096"}) {
        SCOPED_TRACE(script);
        const RunResult result = runScript(QString::fromUtf8(script));
        ASSERT_FALSE(result.ok());
        // All four scripts stop at the lookup, so the comparison and the "has" test in the last
        // two are not reached with a made-up value.
        EXPECT_EQ(result.error().number, -5551);
        EXPECT_TRUE(result.error().message.contains(QStringLiteral("sys")))
            << result.error().message.toStdString();
    }
    // An environment variable of four letters is still the environment's.
    qputenv("ABCD", "four");
    EXPECT_EQ(run(QStringLiteral("system attribute \"ABCD\"")), QStringLiteral("\"four\""));
    qunsetenv("ABCD");
}

TEST(SystemAdditions, PathToMakesTheUsersMissingFoldersUnlessToldNot)
{
    // Points the home folder at an empty temporary one. It is declared first so that it lasts for
    // all the runs, and no folder is made in the real home.
    const lumarel::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.home() + QStringLiteral("/Documents");
    const QString desktop = home.home() + QStringLiteral("/Desktop");
    // The first cases mean something just when the folder does not exist yet.
    ASSERT_FALSE(QFileInfo::exists(documents));
    struct Case
    {
        QString script;
        QString expected;
    };
    // The order matters. The first two cases must leave nothing behind, the next two create the
    // folders, and the last repeats the first script with the opposite outcome because the folder
    // now exists.
    const Case cases[] = {
        // Without folder creation a missing folder is an error, and nothing is made.
        {QStringLiteral("path to documents folder without folder creation"),
            QStringLiteral("error -43: Folder %1 wasn’t found.").arg(documents)},
        {QStringLiteral("path to desktop folder from user domain without folder creation"),
            QStringLiteral("error -43: Folder %1 wasn’t found.").arg(desktop)},
        // By default, and when asked, it is made.
        {QStringLiteral("path to documents folder"), QStringLiteral("alias \"%1/\"").arg(documents)},
        {QStringLiteral("path to desktop with folder creation"),
            QStringLiteral("alias \"%1/\"").arg(desktop)},
        // Once there, it is found either way.
        {QStringLiteral("path to documents folder without folder creation"),
            QStringLiteral("alias \"%1/\"").arg(documents)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(run(c.script), c.expected);
    }
    // Looks at the disk itself, as an alias in the result would not prove that the folder was
    // made.
    EXPECT_TRUE(QFileInfo(documents).isDir());
    EXPECT_TRUE(QFileInfo(desktop).isDir());
    // The shared domains' folders are the system's: never made here.
    EXPECT_EQ(
        run(QStringLiteral("path to fonts folder from local domain")).left(10), QStringLiteral("error -43:"));
}

// The zone strings follow the POSIX rule, where the sign counts west of Greenwich. EST5 is five
// hours behind, so 5 times 3600 gives -18000, and JST-9 is nine hours ahead, so 32400. IST-5:30
// covers an offset that is not a whole hour: 5.5 times 3600 is 19800.
TEST(SystemAdditions, TimeToGmtIsTheZonesOffset)
{
    struct Case
    {
        const char* zone;
        const char* expected;
    };
    // Zones without summer time: the offset is the same all year.
    const Case cases[] = {{"EST5", "-18000"}, {"UTC0", "0"}, {"JST-9", "32400"}, {"IST-5:30", "19800"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // A new guard for each pass, so one zone is in force while its script runs.
        const ScopedZoneAndLocale zone(c.zone, QLocale::c());
        EXPECT_EQ(run(QStringLiteral("time to GMT")), QString::fromUtf8(c.expected));
    }
}

TEST(SystemAdditions, PathToFindsTheFoldersOfEachDomain)
{
    const QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    // Kept apart from the value, because qgetenv gives an empty result both for a variable that is
    // empty and for one that is not set.
    const bool hadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    // A fixed value makes the expected paths independent of the machine: the local domain is to
    // give /usr/local/share and the system domain /usr/share.
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    const QString home = QDir::homePath();
    struct Case
    {
        QString script;
        QString expected;
    };
    // Folders come back as aliases with a slash at the end, and the same slash stays when the path
    // is coerced to text. Home and desktop belong to a user, so asking the system domain for them
    // is a lookup error and not a path.
    const Case cases[] = {
        {QStringLiteral("path to home folder from user domain"), QStringLiteral("alias \"%1/\"").arg(home)},
        {QStringLiteral("return (path to desktop from user domain) = (path to desktop folder)"),
            QStringLiteral("true")},
        {QStringLiteral("path to application support from local domain"),
            QStringLiteral("alias \"/usr/local/share/\"")},
        {QStringLiteral("path to application support from system domain"),
            QStringLiteral("alias \"/usr/share/\"")},
        {QStringLiteral("path to applications folder from system domain"),
            QStringLiteral("alias \"/usr/share/applications/\"")},
        {QStringLiteral("path to startup disk from system domain"), QStringLiteral("alias \"/\"")},
        {QStringLiteral("path to temporary items without folder creation"),
            QStringLiteral("alias \"%1/\"").arg(QDir::tempPath())},
        {QStringLiteral("path to home folder from system domain"),
            QStringLiteral("error -1728: Can’t get path to home folder from system domain.")},
        {QStringLiteral("path to desktop from system domain"),
            QStringLiteral("error -1728: Can’t get path to desktop from system domain.")},
        {QStringLiteral("path to home folder as text"), QStringLiteral("\"%1/\"").arg(home)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(run(c.script), c.expected);
    }
    // Puts the environment back for the tests that follow. The checks above are EXPECT and not
    // ASSERT, so a failed case still gets here.
    if (hadDataDirs)
        qputenv("XDG_DATA_DIRS", savedDataDirs);
    else
        qunsetenv("XDG_DATA_DIRS");
}

TEST(FileAdditions, InfoForDescribesFilesAndFolders)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Box"));
    // Makes Box and the folder inside it in one call.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(folder + QStringLiteral("/notes.txt"), "hello");
    // A hidden file one level down, there to show that the size of a folder counts both nested and
    // hidden files.
    write(folder + QStringLiteral("/inner/.hidden"), "abc");
    const QString file = quotedText(folder + QStringLiteral("/notes.txt"));
    const QString box = quotedText(folder);
    struct Case
    {
        QString script;
        QString expected;
    };
    // The size of Box is 8: 5 bytes of "hello" and 3 of "abc". A folder without a suffix has a
    // missing value as its name extension. With "without size" the record must not hold the size
    // 5, though the file has it.
    const Case cases[] = {
        {QStringLiteral(
             "set i to info for POSIX file %1\nreturn {name of i, size of i, folder of i, name extension "
             "of i, visible of i, alias of i, class of modification date of i}")
                .arg(file),
            QStringLiteral("{\"notes.txt\", 5, false, \"txt\", true, false, date}")},
        {QStringLiteral(
             "set i to info for POSIX file %1\nreturn {name of i, size of i, folder of i, name extension "
             "of i}")
                .arg(box),
            QStringLiteral("{\"Box\", 8, true, missing value}")},
        {QStringLiteral("return size of (info for %1)").arg(file), QStringLiteral("5")},
        {QStringLiteral("return (info for %1 without size) contains {size:5}").arg(file),
            QStringLiteral("false")},
        {QStringLiteral("return type identifier of (info for %1)").arg(file),
            QStringLiteral("\"text/plain\"")},
        {QStringLiteral("info for %1").arg(quotedText(folder + QStringLiteral("/none"))),
            QStringLiteral("error -43: File %1 wasn’t found.").arg(folder + QStringLiteral("/none"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(run(c.script), c.expected);
    }
}

// First the replies of the hook become results, then the parameters of the commands are looked up
// in the requests.
TEST(DialogAdditions, FileChoosersAskTheHookAndGiveAliases)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.txt"));
    const QString second = dir.filePath(QStringLiteral("b.txt"));
    // Opening for writing is enough to create the two empty files.
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString script;
        // What the fake chooser returns, in the order in which the result must list it.
        QStringList paths;
        bool canceled;
        QString expected;
    };
    // A single choice is a plain alias, and multiple selections give a list. A folder gets a slash
    // at its end. "choose file name" gives a file reference and not an alias, since it may name a
    // file that does not exist, and new.txt is not created here. Cancelling is error -128, as with
    // a dialog.
    const Case cases[] = {
        {QStringLiteral("choose file"), {first}, false, QStringLiteral("alias \"%1\"").arg(first)},
        {QStringLiteral("choose file with multiple selections allowed"), {first, second}, false,
            QStringLiteral("{alias \"%1\", alias \"%2\"}").arg(first, second)},
        {QStringLiteral("choose folder"), {dir.path()}, false,
            QStringLiteral("alias \"%1/\"").arg(dir.path())},
        {QStringLiteral("choose file name"), {dir.filePath(QStringLiteral("new.txt"))}, false,
            QStringLiteral("file \"%1\"").arg(dir.filePath(QStringLiteral("new.txt")))},
        {QStringLiteral("choose file"), {}, true, QStringLiteral("error -128: User canceled.")},
        {QStringLiteral("POSIX path of (choose file)"), {first}, false, quotedText(first)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // A fresh fake for each case, so no reply carries over.
        FakeDialogs dialogs;
        dialogs.reply.paths = c.paths;
        dialogs.reply.canceled = c.canceled;
        EXPECT_EQ(run(c.script, dialogs.hook()), c.expected);
    }

    FakeDialogs dialogs;
    // The same path answers all three choosers below. Their results are ignored; this part is
    // about the requests.
    dialogs.reply.paths = {first};
    run(QStringLiteral(
            "choose file with prompt \"Pick a text\" of type {\"txt\", \"public.plain-text\"} default "
            "location POSIX file %1 without invisibles\n"
            "choose folder with prompt \"Where?\" with showing package contents\n"
            "choose file name with prompt \"Save as\" default name \"out.txt\"")
            .arg(quotedText(dir.path())),
        dialogs.hook());
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogRequest::Kind::ChooseFile);
    EXPECT_EQ(dialogs.requests[0].text, QStringLiteral("Pick a text"));
    EXPECT_EQ(dialogs.requests[0].fileTypes,
        (QStringList {QStringLiteral("txt"), QStringLiteral("public.plain-text")}));
    // The POSIX file of the script arrives as a plain path.
    EXPECT_EQ(dialogs.requests[0].defaultLocation, dir.path());
    EXPECT_FALSE(dialogs.requests[0].invisibles);
    EXPECT_FALSE(dialogs.requests[0].multipleSelections);
    EXPECT_EQ(dialogs.requests[1].kind, DialogRequest::Kind::ChooseFolder);
    EXPECT_TRUE(dialogs.requests[1].showPackageContents);
    // The second command does not mention invisibles and gets true, so the false of the first
    // request comes from its "without invisibles".
    EXPECT_TRUE(dialogs.requests[1].invisibles);
    EXPECT_EQ(dialogs.requests[2].kind, DialogRequest::Kind::ChooseFileName);
    EXPECT_EQ(dialogs.requests[2].defaultName, QStringLiteral("out.txt"));
}

// Compiling and running are checked apart: these commands belong to the language even where nobody
// can answer them, so the lack of a display must show up at run time and not as a syntax error.
TEST(DialogAdditions, CompileAlwaysAndFailWithoutADisplay)
{
    const char* scripts[] = {"display dialog \"Hi\"", "display alert \"Hi\"", "display notification \"Hi\"",
        "choose from list {1, 2}", "choose file", "choose folder", "choose file name"};
    for (const char* source : scripts) {
        SCOPED_TRACE(source);
        const ApplicationRegistry noApps;
        // The environment gets no dialog hook, and that is what makes the execution below fail.
        Script script(ScriptEnvironment(noApps, noDesktop()), QString::fromUtf8(source));
        EXPECT_TRUE(script.compile().ok());
        // The notification fails like the others, although it asks the user for nothing.
        EXPECT_EQ(outcomeText(script.execute()), QStringLiteral("error -1713: No user interaction allowed."));
    }
}

} // namespace
