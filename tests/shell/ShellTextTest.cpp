/*
 * Checks the shell text helpers by feeding them literal input and comparing exact results, from
 * splitting arguments and parsing environment lines to building process arguments and the text of
 * a terminal draft. Many of the tests loop over a local table and stream the failing row's input
 * or interpreter into the message. Expected values are whole strings or lists, so a change of
 * wording or order in the tested functions has to be matched here.
 */
#include "launcher/ShellScriptHelpers.h"
#include "shell/ShellScriptInterpreters.h"
#include "shell/ShellScriptRunnerService.h"
#include "shell/ShellScriptTerminalDraft.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Decodes as UTF-8, so this relies on the compiler storing narrow literals as UTF-8; otherwise
// rows with U+00A0, U+2028 or Ä would reach the tested function as different characters.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items)
        result.append(u(item));
    return result;
}

TEST(ShellArgumentsTest, SplitsAtEveryWhiteSpaceAndKeepsQuotesAndEscapes)
{
    // Quotes and backslashes have no grouping effect: "x y" in double quotes still gives two
    // arguments, each keeping its one quote mark. Runs of white space produce no empty arguments,
    // blank text gives an empty list, and Unicode spaces and separators split just as a tab does.
    const struct
    {
        const char* text;
        QStringList arguments;
    } cases[] = {
        {"", {}},
        {"   \n\t ", {}},
        {"a\t   b", list({"a", "b"})},
        {"a b\n", list({"a", "b"})},
        {"\"x y\"", list({"\"x", "y\""})},
        {"it's 'a b'", list({"it's", "'a", "b'"})},
        {"c\\ d", list({"c\\", "d"})},
        {"a\u00A0b\u2028c\u3000d", list({"a", "b", "c", "d"})},
        {"--name=value -x", list({"--name=value", "-x"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitShellArguments(u(c.text)), c.arguments) << c.text;
}

TEST(ShellEnvironmentTextTest, ParsesLinesLiterally)
{
    using Map = QMap<QString, QString>;
    // Only the first equals sign separates, so PATH keeps the =x at its end. The name loses its
    // surrounding spaces, while the value loses only those at the end of the line: "A = 1" stores
    // " 1". Lines with an empty name or no equals sign are dropped, and a repeated name keeps its
    // last value. The literal with \x0b is split in two because the D after it would otherwise be
    // read as another hex digit.
    const struct
    {
        const char* text;
        Map environment;
    } cases[] = {
        {"A=1\nA=2", Map {{u("A"), u("2")}}},
        {"A = 1", Map {{u("A"), u(" 1")}}},
        {"A=", Map {{u("A"), u("")}}},
        {"=1", Map {}},
        {"no equals sign", Map {}},
        {"PATH=/bin:/usr/bin=x", Map {{u("PATH"), u("/bin:/usr/bin=x")}}},
        {"A=1\r\nB=2\r\n", Map {{u("A"), u("1")}, {u("B"), u("2")}}},
        {"A=1\rB=2\u2028C=3\x0b"
         "D=4",
            Map {{u("A"), u("1")}, {u("B"), u("2")}, {u("C"), u("3")}, {u("D"), u("4")}}},
        {"#X=1\nexport Y='v'\nQ=\"a b\"",
            Map {{u("#X"), u("1")}, {u("export Y"), u("'v'")}, {u("Q"), u("\"a b\"")}}},
        {"  NAME=  spaced value  \n\n", Map {{u("NAME"), u("  spaced value")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseEnvironmentText(u(c.text)), c.environment) << c.text;
}

TEST(ShellFirstCommandLineTest, SkipsShebangCommentsAndBlankLines)
{
    // The command comes back without its indentation. A script with nothing but comments gives an
    // empty string, as does an empty script. The U+2028 row shows that this character ends a
    // comment, so the pwd behind it counts as a command.
    const struct
    {
        const char* script;
        const char* first;
    } cases[] = {
        {"#!/bin/bash\n# comment\n\n    echo hello\nls", "echo hello"},
        {"# one\n#two", ""},
        {"", ""},
        {"\r\n\r\nls -la\r\n", "ls -la"},
        {"# c\u2028pwd", "pwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstShellCommandLine(u(c.script)), u(c.first)) << c.script;
}

TEST(ShellRiskWarningsTest, RulesInOrderOverNonCommentLines)
{
    // Declared in the order in which the warnings are reported. That order does not follow the
    // script: chown, killall, defaults in the source yields permissions, defaults, kill.
    const QString rm = u("Uses rm, which can permanently delete files.");
    const QString sudo = u("Uses sudo or administrator privileges.");
    const QString permissions = u("Changes file permissions or ownership.");
    const QString defaultsWrite = u("Writes macOS defaults or system settings.");
    const QString kill = u("Can terminate running processes.");
    const QString rsync = u("Uses rsync with delete enabled.");
    const QString redirect = u("Uses output redirection that can overwrite files.");
    // Matching ignores case and reports a rule once however often it hits, as with the two rm
    // calls. A single > warns even inside 2>&1 or =>, while >> does not. rsync and its delete
    // option must share a line, so the row with --delete on the next line stays silent.
    const struct
    {
        const char* source;
        QStringList warnings;
    } cases[] = {
        {"ls -la", {}},
        {"rm -rf x; sudo rm y", {rm, sudo}},
        {"# rm everything\n  #!/bin/rm", {}},
        {"RM x", {rm}},
        {"echo a >> log", {}},
        {"echo a > log", {redirect}},
        {"make 2>&1", {redirect}},
        {"h = { a => 1 }", {redirect}},
        {"ls | tee out", {}},
        {"rsync -a --delete-after src dst", {rsync}},
        {"rsync -a src dst\necho --delete", {}},
        {"chown me f\nkillall x\ndefaults  write a b c", {permissions, defaultsWrite, kill}},
        {"\n\n# only comments\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellScriptRunnerService::riskWarnings(u(c.source)), c.warnings) << c.source;
}

TEST(ShellInterpreterTest, ProcessArgumentsPerInterpreter)
{
    // One configuration serves all rows; only the interpreter changes. "y z" must arrive as a
    // single argument, which shows that the arguments are not split or joined again.
    ShellScriptRunConfiguration configuration;
    configuration.source = u("echo hi");
    configuration.arguments = list({"x", "y z"});
    const struct
    {
        ShellScriptInterpreter interpreter;
        QStringList arguments;
    } cases[] = {
        {ShellScriptInterpreter::bash, list({"-lc", "echo hi", "lumarel-script", "x", "y z"})},
        {ShellScriptInterpreter::zsh, list({"-lc", "echo hi", "lumarel-script", "x", "y z"})},
        {ShellScriptInterpreter::sh, list({"-lc", "echo hi", "lumarel-script", "x", "y z"})},
        {ShellScriptInterpreter::python3, list({"-c", "echo hi", "x", "y z"})},
        {ShellScriptInterpreter::ruby, list({"-e", "echo hi", "x", "y z"})},
    };
    for (const auto& c : cases) {
        configuration.interpreter = c.interpreter;
        EXPECT_EQ(shellProcessArguments(configuration), c.arguments)
            << interpreterDisplayName(c.interpreter).toStdString();
    }
}

TEST(ShellInterpreterTest, CommandDescription)
{
    // No interpreter is set before the first check, so it also pins bash as the default.
    ShellScriptRunConfiguration configuration;
    configuration.arguments = list({"a", "b"});
    configuration.workingDirectory = u("/tmp");
    EXPECT_EQ(describeShellCommand(configuration), u("bash a b in /tmp"));
    configuration.interpreter = ShellScriptInterpreter::python3;
    configuration.arguments.clear();
    configuration.workingDirectory.reset();
    EXPECT_EQ(describeShellCommand(configuration), u("Python 3"));
    // A blank folder is described as typed but not used.
    configuration.workingDirectory = u("  ");
    // Three spaces follow "in": the separator and the two that were typed.
    EXPECT_EQ(describeShellCommand(configuration), u("Python 3 in   "));
    EXPECT_EQ(effectiveWorkingDirectory(configuration), QString());
}

TEST(ShellTerminalDraftTest, QuotesEveryValue)
{
    // A single-quoted shell string cannot contain a single quote, so the quoting closes the
    // string, adds an escaped quote and opens it again. The empty value still needs its pair of
    // quotes, or the argument would vanish from the command line.
    EXPECT_EQ(shellQuote(u("it's")), u("'it'\\''s'"));
    EXPECT_EQ(shellQuote(u(" a ")), u("' a '"));
    EXPECT_EQ(shellQuote(u("")), u("''"));
    EXPECT_EQ(shellQuote(u("$(rm -rf ~)`x`")), u("'$(rm -rf ~)`x`'"));
}

TEST(ShellTerminalDraftTest, EnvironmentNamesMustBeShellNames)
{
    // Names stand unquoted in the export lines, unlike values, so anything beyond ASCII letters,
    // digits and underscores would change the command. A leading digit fails too, and the A,
    // newline, B row shows that the whole name must match, not just its first line.
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        {"PATH", true},
        {"_x1", true},
        {"a", true},
        {"1A", false},
        {"", false},
        {"A-B", false},
        {"A B", false},
        {"X;rm -rf ~;Y", false},
        {"A\nB", false},
        {"Ä", false},
        {"export Y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidEnvironmentName(u(c.name)), c.valid) << c.name;
    EXPECT_EQ(firstInvalidEnvironmentName({{u("OK"), u("1")}, {u("$(id)"), u("2")}}), u("$(id)"));
    EXPECT_EQ(firstInvalidEnvironmentName({{u("OK"), u("1")}}), std::nullopt);
}

TEST(ShellTerminalDraftTest, CommandTextChangesFolderExportsAndOpensTheDraft)
{
    // Surrounding spaces matter in the argument " x " and are kept, but the folder is trimmed to
    // /work dir. The environment is given as B then A and exported as A then B, so the output
    // follows the sorted names.
    ShellScriptRunConfiguration configuration;
    configuration.source = u("echo hi");
    configuration.arguments = list({"it's", " x "});
    configuration.environment = {{u("B"), u("two words")}, {u("A"), u("o'k")}};
    configuration.workingDirectory = u("  /work dir  ");
    const QString text = terminalCommandText(configuration, u("/tmp/d.bash"), u("/bin/bash"), u("/home/me"));
    // The run line is already quoted, and the draft prints it with echo, so the expected text
    // below quotes it a second time. The user then sees the command exactly as it has to be typed.
    const QString runLine = u("'/bin/bash' '/tmp/d.bash' 'it'\\''s' ' x '");
    EXPECT_EQ(terminalRunLine(configuration, u("/tmp/d.bash"), u("/bin/bash")), runLine);
    EXPECT_EQ(text,
        u("cd '/work dir'\n"
          "export A='o'\\''k'\n"
          "export B='two words'\n"
          "clear\necho 'Lumarel Terminal Draft'\necho 'Edit the script, save, then run:'\necho ")
            + shellQuote(runLine) + u("\necho\nnano '/tmp/d.bash'\nexec \"${SHELL:-/bin/bash}\" -i\n"));

    // Without entries an empty line stands between cd and clear; without a folder, home.
    configuration.environment.clear();
    configuration.workingDirectory.reset();
    EXPECT_TRUE(terminalCommandText(configuration, u("/d"), u("/bin/sh"), u("/home/me"))
                    .startsWith(u("cd '/home/me'\n\nclear\n")));
    // The source has no line break at its end; the draft file gets one after the script as well as
    // after the shebang.
    EXPECT_EQ(terminalScriptShebang(configuration), u("#!/bin/bash\necho hi\n"));
    configuration.interpreter = ShellScriptInterpreter::python3;
    EXPECT_EQ(terminalScriptShebang(configuration), u("#!/usr/bin/env python3\necho hi\n"));
}

} // namespace

} // namespace lumarel
