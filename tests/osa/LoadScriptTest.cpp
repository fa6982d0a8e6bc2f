// `load script` and `store script`: scripts kept in files and used as script objects.

#include "OsaTestSupport.h"

#include "osa/ScriptFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// A library as people write them: properties, a global, handlers that call each other, a constructor,
// an explicit run handler beside a global declaration.
constexpr const char* libraryText = R"(property counter : 10
global total
on double(x)
	return add(x, x)
end double
on add(a, b)
	return a + b
end add
on bump()
	set counter to counter + 1
	return counter
end bump
on remember(x)
	set total to x
end remember
on recall()
	return total
end recall
on apply(h, x)
	return h(x)
end apply
on self()
	return me
end self
on makeCounter(start)
	script
		property n : start
		on inc()
			set n to n + 1
			return n
		end inc
	end script
end makeCounter
on splitOnCommas(t)
	set AppleScript's text item delimiters to ","
	return text items of t
end splitOnCommas
on fail()
	error "library failed" number 42
end fail
on run
	return "library ran"
end run
)";

class LoadScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("lib.applescript"), libraryText);
        // The same library compiled, in a bundle, and run-only.
        const ApplicationRegistry none;
        Script library(ScriptEnvironment(none, noDesktop()), QString::fromUtf8(libraryText));
        const auto compiled = library.compiledBytes(false);
        ASSERT_TRUE(compiled.ok());
        ASSERT_TRUE(saveCompiledScript(path(QStringLiteral("lib.scpt")), *compiled).ok());
        ASSERT_TRUE(saveCompiledScript(path(QStringLiteral("lib.scptd")), *compiled).ok());
        const auto runOnly = library.compiledBytes(true);
        ASSERT_TRUE(runOnly.ok());
        ASSERT_TRUE(saveCompiledScript(path(QStringLiteral("runonly.scpt")), *runOnly).ok());
        write(QStringLiteral("broken.applescript"), "set x to");
        write(QStringLiteral("binary.scpt"), QByteArray("\x01\x02\x00\x03", 4));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The script with %1 replaced by the folder's path.
    QString scriptText(const char* script) const
    {
        return QString::fromUtf8(script).replace(QLatin1String("%1"), m_dir.path());
    }
    RunResult run(const char* script, DialogHook dialogs = {}) const
    {
        static const ApplicationRegistry none;
        ScriptEnvironment environment(none, noDesktop());
        environment.dialogs = std::move(dialogs);
        Script s(environment, scriptText(script));
        return s.execute();
    }

    QTemporaryDir m_dir;
};

TEST_F(LoadScript, LoadedScriptsAnswerAsScriptObjects)
{
    const ResultCase cases[] = {
        // Its handlers, called in each form, and calling each other inside it.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\n"
         "return {lib's double(4), double(5) of lib, lib's add(1, 2)}",
            "{8, 10, 3}"},
        {"set lib to load script POSIX file \"%1/lib.applescript\"\ntell lib to set a to double(3)\n"
         "tell lib\nset b to add(a, 1)\nend tell\nreturn {a, b}",
            "{6, 7}"},
        // Its properties: read, set, and kept between calls.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\n"
         "set before to counter of lib\nlib's bump()\nset counter of lib to 100\nlib's bump()\n"
         "return {before, lib's counter}",
            "{10, 101}"},
        {"set lib to load script POSIX file \"%1/lib.applescript\"\ntell lib\nset counter to 50\nend tell\n"
         "return lib's bump()",
            "51"},
        // Its globals are its own, not the loading script's.
        {"set total to \"mine\"\nset lib to load script POSIX file \"%1/lib.applescript\"\n"
         "lib's remember(3)\nreturn {lib's recall(), total}",
            "{3, \"mine\"}"},
        // Each load is a script of its own.
        {"set a to load script POSIX file \"%1/lib.applescript\"\n"
         "set b to load script POSIX file \"%1/lib.applescript\"\na's bump()\n"
         "return {counter of a, counter of b}",
            "{11, 10}"},
        {"set lib to load script POSIX file \"%1/lib.applescript\"\n"
         "return {class of lib, lib's self() is lib, parent of lib}",
            "{script, true, «script AppleScript»}"},
        // A handler of the loading script given to the library runs in the loading script.
        {"on triple(x)\nreturn x * 3\nend triple\nset lib to load script POSIX file \"%1/lib.applescript\"\n"
         "return lib's apply(triple, 3)",
            "9"},
        // A handler of the library taken as a value.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nset d to lib's double\nreturn d(21)",
            "42"},
        // Script objects the library makes keep working after the call.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nset c to lib's makeCounter(5)\n"
         "c's inc()\nreturn c's inc()",
            "7"},
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nreturn run lib", "\"library ran\""},
        // The text item delimiters are the language's, one for every script.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nset parts to lib's "
         "splitOnCommas(\"a,b\")\n"
         "return {parts, text items of \"c,d\"}",
            "{{\"a\", \"b\"}, {\"c\", \"d\"}}"},
        // Compiled, bundled and run-only files, as an alias or a file.
        {"set lib to load script POSIX file \"%1/lib.scpt\"\nreturn lib's double(2)", "4"},
        {"set lib to load script (POSIX file \"%1/lib.scptd\" as alias)\nreturn lib's double(3)", "6"},
        {"set lib to load script file \"%1/runonly.scpt\"\nreturn lib's bump()", "11"},
        // Loaded once, as a property's value.
        {"property lib : load script POSIX file \"%1/lib.applescript\"\nreturn lib's double(8)", "16"},
        // An object that inherits from a loaded script gets its handlers and properties.
        {"property lib : load script POSIX file \"%1/lib.applescript\"\nscript kid\nproperty parent : lib\n"
         "on greet()\nreturn \"hi\"\nend greet\nend script\n"
         "return {kid's greet(), kid's double(2), kid's counter}",
            "{\"hi\", 4, 10}"},
    };
    const std::int64_t objectsBefore = ScriptObject::liveCount();
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(run(c.script)), QString::fromUtf8(c.expected));
        // A loaded script and what it made go with the run that loaded it.
        EXPECT_EQ(ScriptObject::liveCount(), objectsBefore);
    }
}

TEST_F(LoadScript, StoredScriptsKeepTheirPropertiesAndReadBack)
{
    const ResultCase cases[] = {
        // A loaded script stored with the values its properties have now.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nlib's bump()\n"
         "store script lib in POSIX file \"%1/out.scpt\"\n"
         "set again to load script POSIX file \"%1/out.scpt\"\nreturn {again's counter, again's double(4)}",
            "{11, 8}"},
        // A script object of the script: what its block holds becomes the stored script.
        {"script Tally\nproperty n : 0\non inc()\nset n to n + step()\nreturn n\nend inc\n"
         "on step()\nreturn 2\nend step\nend script\n"
         "Tally's inc()\nstore script Tally in file \"%1/tally.scpt\" replacing yes\n"
         "set t to load script file \"%1/tally.scpt\"\nreturn {t's inc(), Tally's n}",
            "{4, 2}"},
        // Stored as a bundle when the name asks for one.
        {"script Named\nproperty label : \"x\"\nend script\nset Named's label to \"y\"\n"
         "store script Named in POSIX file \"%1/named.scptd\"\nreturn label of (load script POSIX file "
         "\"%1/named.scptd\")",
            "\"y\""},
        // The script itself.
        {"property runs : 7\nset runs to runs + 1\nstore script me in POSIX file \"%1/me.scpt\"\n"
         "return runs of (load script POSIX file \"%1/me.scpt\")",
            "8"},
        // Replacing yes overwrites.
        {"script A\nproperty v : 1\nend script\nscript B\nproperty v : 2\nend script\n"
         "store script A in POSIX file \"%1/ab.scpt\"\nstore script B in POSIX file \"%1/ab.scpt\" replacing "
         "yes\n"
         "return v of (load script POSIX file \"%1/ab.scpt\")",
            "2"},
        // Its top-level statements are its run handler.
        {"script Report\nproperty n : 0\nreturn \"n is \" & n\nend script\nset Report's n to 3\n"
         "store script Report in POSIX file \"%1/report.scpt\"\n"
         "set report to load script POSIX file \"%1/report.scpt\"\nreturn run report",
            "\"n is 3\""},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(run(c.script)), QString::fromUtf8(c.expected));
    }
    // What it stored is a compiled script the command-line tool runs, with the values it was stored with.
    QProcess tool;
    tool.start(QStringLiteral(LUMAREL_OSASCRIPT), {path(QStringLiteral("report.scpt"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.readAllStandardOutput().trimmed(), QByteArray("n is 3"));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST_F(LoadScript, ErrorsNameTheFileAndPointAtTheCommand)
{
    struct Case
    {
        const char* script;
        int number;
        const char* fragment; // what the error's range covers
    };
    const Case cases[] = {
        {"set lib to load script POSIX file \"%1/none.scpt\"", errors::fileNotFound,
            "load script POSIX file \"%1/none.scpt\""},
        {"set lib to load script POSIX file \"%1/binary.scpt\"", errors::notAScript,
            "load script POSIX file \"%1/binary.scpt\""},
        // The library's own compile error, at the command that loaded it.
        {"set lib to load script POSIX file \"%1/broken.applescript\"", errors::syntaxExpected,
            "load script POSIX file \"%1/broken.applescript\""},
        // An error inside the library keeps its number and points at the call.
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nset x to lib's fail()", 42,
            "lib's fail()"},
        {"set lib to load script POSIX file \"%1/lib.applescript\"\nlib's nothing()",
            errors::doesNotUnderstand, "lib's nothing()"},
        {"store script 5 in POSIX file \"%1/five.scpt\"", -1703,
            "store script 5 in POSIX file \"%1/five.scpt\""},
        {"script S\nend script\nstore script S in POSIX file \"%1/no/such/folder/s.scpt\"",
            errors::fileNotFound, "store script S in POSIX file \"%1/no/such/folder/s.scpt\""},
        // An existing file is not replaced without leave.
        {"store script (load script POSIX file \"%1/lib.scpt\") in POSIX file \"%1/lib.applescript\" "
         "replacing no",
            errors::duplicateFileName,
            "store script (load script POSIX file \"%1/lib.scpt\") in POSIX file \"%1/lib.applescript\" "
            "replacing no"},
        // Asking needs a display.
        {"store script (load script POSIX file \"%1/lib.scpt\") in POSIX file \"%1/lib.applescript\"", -1713,
            "store script (load script POSIX file \"%1/lib.scpt\") in POSIX file \"%1/lib.applescript\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult result = run(c.script);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, c.number) << result.error().message.toStdString();
        const QString script = scriptText(c.script);
        EXPECT_EQ(result.error().range, rangeOf(script, scriptText(c.fragment)));
    }
    // Nothing was replaced.
    QFile library(path(QStringLiteral("lib.applescript")));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    EXPECT_EQ(library.readAll(), QByteArray(libraryText));
}

TEST_F(LoadScript, ReplacingAsksTheUser)
{
    const char* script = "script S\nproperty v : 5\nend script\n"
                         "store script S in POSIX file \"%1/lib.applescript\" replacing ask\n"
                         "return v of (load script POSIX file \"%1/lib.applescript\")";
    std::vector<DialogRequest> asked;
    // Cancel leaves the file as it was.
    const RunResult canceled = run(script, [&](const DialogRequest& request) {
        asked.push_back(request);
        DialogReply reply;
        reply.canceled = true;
        return reply;
    });
    ASSERT_FALSE(canceled.ok());
    EXPECT_EQ(canceled.error().number, errors::userCanceled);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.front().text.contains(QStringLiteral("lib.applescript")));
    EXPECT_EQ(outcomeText(run("return double(1) of (load script POSIX file \"%1/lib.applescript\")")),
        QStringLiteral("2"));
    // Replace stores it.
    const RunResult replaced = run(script, [](const DialogRequest& request) {
        DialogReply reply;
        reply.button = int(request.buttons.indexOf(QStringLiteral("Replace")));
        return reply;
    });
    EXPECT_EQ(outcomeText(replaced), QStringLiteral("5"));
}

TEST_F(LoadScript, WithoutAFileTheUserNamesOne)
{
    const char* script = "script S\nproperty v : 6\nend script\nstore script S\n"
                         "return v of (load script POSIX file \"%1/named.scpt\")";
    std::vector<DialogRequest::Kind> asked;
    const QString chosen = path(QStringLiteral("named.scpt"));
    const RunResult stored = run(script, [&](const DialogRequest& request) {
        asked.push_back(request.kind);
        DialogReply reply;
        reply.paths = {chosen};
        return reply;
    });
    EXPECT_EQ(outcomeText(stored), QStringLiteral("6"));
    EXPECT_EQ(asked, std::vector<DialogRequest::Kind> {DialogRequest::Kind::ChooseFileName});
    // Cancel stores nothing.
    QFile::remove(chosen);
    const RunResult canceled = run(script, [](const DialogRequest&) {
        DialogReply reply;
        reply.canceled = true;
        return reply;
    });
    ASSERT_FALSE(canceled.ok());
    EXPECT_EQ(canceled.error().number, errors::userCanceled);
    EXPECT_FALSE(QFile::exists(chosen));
}

} // namespace
