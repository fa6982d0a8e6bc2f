/*
 * Checks how an application path and a list of documents become a command or a started program.
 * The fixture builds a temporary home with its own program folder and desktop entry folder, and
 * the tests fill these with small shell scripts and entries. Some tests ask only for the commands
 * and compare the program, arguments or error text. Others start a script that writes down what it
 * received, then wait for its record, since a started program runs on its own. The environment has
 * to be in place before a start, because the script inherits it.
 */
#include "platform/Applications.h"
#include "platform/DefaultApplications.h"
#include "platform/ToolPaths.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class ApplicationsTest : public ::testing::Test
{
protected:
    // A failed assertion here ends the setup, and gtest then skips the test body, so no test runs
    // against a home that could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        bin = home.root() + QStringLiteral("/bin");
        applications = home.dataHome() + QStringLiteral("/applications");
        QDir().mkpath(bin);
        QDir().mkpath(applications);
        // PATH is replaced, not extended. Programs installed on the machine are not found through
        // it, so names such as "absent" and a missing terminal give the same result everywhere.
        home.environment().set("PATH", bin);
    }
    // The osascript override is not a member of the fixture and would carry over into the next
    // test, so it is reset after each one, whether or not the test set it.
    void TearDown() override { ToolPaths::setPathForTesting(ToolPaths::osascript, {}); }

    // Opening with WriteOnly truncates, so writing to a path again replaces its content; the
    // desktop entry loop below relies on this. The path is returned so that calls can be nested.
    QString write(const QString& path, const QByteArray& content, bool executable = false)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the content and releases the file before it may be run; Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        if (executable)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // The script does nothing and exits with success. It serves tests that only need a program of
    // that name to be found.
    QString program(const QString& name) { return write(bin + QLatin1Char('/') + name, "#!/bin/sh\n", true); }
    QString desktopEntry(const QString& id, const QByteArray& body)
    {
        return write(applications + QLatin1Char('/') + id, "[Desktop Entry]\n" + body);
    }

    // A program that writes its arguments, working folder and launching entry to one file per start
    // in $RECORD_DIR, all at once.
    QString recorder(const QString& name)
    {
        // The shell's process id in $$ gives each start its own file name. The record is written
        // as .tmp and renamed within the same folder, so a .start file is complete as soon as it
        // can be seen. mv is called by its full path because PATH holds just the test's program
        // folder.
        return write(bin + QLatin1Char('/') + name,
            "#!/bin/sh\nout=\"$RECORD_DIR/$$\"\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
            "printf 'cwd=%s\\nentry=%s\\n' \"$PWD\" \"$GIO_LAUNCHED_DESKTOP_FILE\"; } > \"$out.tmp\"\n"
            "/bin/mv \"$out.tmp\" \"$out.start\"\n",
            true);
    }

    // Opens `urls` with the entry and returns what each of the `starts` expected starts recorded
    // (sorted, so that starts running side by side compare).
    QStringList launch(const QString& entry, const QList<QUrl>& urls, int starts = 1)
    {
        // The counter gives every call a new folder, records-1, records-2 and so on, so records of
        // an earlier launch are not counted again.
        const QString records = QDir(home.root()).filePath(QStringLiteral("records-%1").arg(++launches));
        QDir().mkpath(records);
        home.environment().set("RECORD_DIR", records);
        const Result<void> result = Applications::createSystem()->openURLs(urls, entry);
        // EXPECT is used here because gtest's ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(result.ok()) << result.error().toStdString();
        // The name filter leaves out .tmp files that a script is still writing.
        const auto finished
            = [&] { return QDir(records).entryList({QStringLiteral("*.start")}, QDir::Files); };
        // Waits up to ten seconds for at least the expected number of records. Surplus records
        // present by then are returned as well, so they make the caller's comparison fail.
        EXPECT_TRUE(waitUntil([&] { return finished().size() >= starts; }, 10000));
        QStringList recorded;
        for (const QString& name : finished()) {
            QFile file(QDir(records).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            recorded.append(QString::fromUtf8(file.readAll()));
        }
        recorded.sort();
        return recorded;
    }

    // Keeps the error text of the latest call in the fixture and empties it on success, so a test
    // can compare `error` right after the call.
    Result<QList<Applications::Command>> commands(const QString& path, const QList<QUrl>& urls = {})
    {
        Result<QList<Applications::Command>> made = Applications::commandsFor(path, urls);
        error = made ? QString() : made.error();
        return made;
    }

    TempHome home;
    int launches = 0;
    QString bin;
    QString applications;
    QString error;
};

// What a started program receives: GIO expands the Exec key and quotes each document as one word.
TEST_F(ApplicationsTest, DesktopEntriesStartWithTheirArguments)
{
    recorder(QStringLiteral("recorder"));
    recorder(QStringLiteral("my recorder"));
    const auto file = [](const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    const QString entryPath = applications + QStringLiteral("/editor.desktop");
    // The lists in `starts` must be in sorted order, as launch() sorts its records. With /a and
    // /b, %f gives two starts of one file each, while %F gives one start with two arguments.
    // Backslashes are undone twice, first as a key file string and then as quoting: "c\\\\d" in
    // the entry becomes "c\\d" and then c\d. %% gives a plain percent sign, so "%%f" is no file
    // code and the file is appended at the end.
    const struct
    {
        const char* name;
        QByteArray exec; // as it stands in the file
        QList<QUrl> urls;
        QStringList starts; // each start's arguments, one a line
    } cases[] = {
        {"ListOfFiles", "recorder %F", {file("/a"), file("/b c")}, {"/a\n/b c\n"}},
        {"OneFileStartsOncePerFile", "recorder %f", {file("/a"), file("/b")}, {"/a\n", "/b\n"}},
        {"ListOfUrls", "recorder %U", {file("/a"), QUrl("https://example.com/x y")},
            {"/a\nhttps://example.com/x%20y\n"}},
        {"NoDocuments", "recorder %u --new", {}, {"--new\n"}},
        {"NameLocationIcon", "recorder --title=%c %k %i", {},
            {"--title=Editor\n" + entryPath + "\n--icon\naccessories-text-editor\n"}},
        {"Percent", "recorder 100%% %%f", {file("/a")}, {"100%\n%f\n/a\n"}},
        {"NoCodeGetsTheFilesAppended", "recorder --new-window", {file("/a"), file("/b")},
            {"--new-window\n/a\n/b\n"}},
        {"DoubleQuotes", "\"" + bin.toUtf8() + "/my recorder\" \"two words\" %F", {file("/a")},
            {"two words\n/a\n"}},
        {"SingleQuotes", "recorder 'two words' \"it's\" 'say \"hi\"'", {}, {"two words\nit's\nsay \"hi\"\n"}},
        {"Backslashes", R"(recorder a\\ b "c\\\\d" "\\"q\\"" \\$HOME)", {}, {"a b\nc\\d\n\"q\"\n$HOME\n"}},
        {"FileCodeInsideAnArgument", "recorder --file=%f", {file("/a"), file("/b")},
            {"--file=/a\n", "--file=/b\n"}},
        {"ListCodeInsideAnArgument", "recorder --files=%F", {file("/a"), file("/b")}, {"--files=/a\n/b\n"}},
        {"ShellCharactersInNames", "recorder %F", {file("/tmp/a; rm -rf ~"), file("/tmp/$(three) 'x'")},
            {"/tmp/a; rm -rf ~\n/tmp/$(three) 'x'\n"}},
    };
    for (const auto& c : cases) {
        // The entry is rewritten at the same path for every case, so %k and the recorded entry
        // path stay the same throughout.
        write(entryPath,
            "[Desktop Entry]\nType=Application\nName=Editor\nIcon=accessories-text-editor\nExec=" + c.exec
                + "\n");
        // The entry has no Path key, so the program is expected to run in the test's own working
        // folder.
        QStringList expected;
        for (const QString& start : c.starts)
            expected.append(start + QStringLiteral("cwd=") + QDir::currentPath() + QStringLiteral("\nentry=")
                + entryPath + QLatin1Char('\n'));
        EXPECT_EQ(launch(entryPath, c.urls, int(c.starts.size())), expected) << c.name;
    }
}

// A document name is data: it never becomes shell code, also where the entry runs a shell itself.
TEST_F(ApplicationsTest, DocumentNamesNeverRunAsCommands)
{
    // The test's folder comes first so that "sh" finds the wrapper below. The system folders are
    // needed for wc, and for touch: an injected command has to be able to run, or the missing file
    // would prove nothing.
    home.environment().set("PATH", bin + QStringLiteral(":/usr/bin:/bin"));
    const QString folder = home.root() + QStringLiteral("/work");
    QDir().mkpath(folder);
    // "sh" that says when it has finished.
    write(bin + QStringLiteral("/sh"), "#!/bin/sh\n/bin/sh \"$@\"\n: > \"$PWD/finished\"\n", true);
    // Pasted unquoted into the shell line, this name would split at the semicolons and run "touch
    // INJECTED" in the work folder, which is the entry's Path.
    const QString document = write(folder + QStringLiteral("/report;touch INJECTED;.txt"), "hello");
    const QString entry = desktopEntry(QStringLiteral("count.desktop"),
        "Type=Application\nName=Count\nExec=sh -c \"wc -c %f\"\nPath=" + folder.toUtf8() + "\n");

    const Result<void> result
        = Applications::createSystem()->openURLs({QUrl::fromLocalFile(document)}, entry);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // The check for INJECTED means something only after the shell has finished, so the test first
    // waits for the wrapper's marker file.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/finished")); }, 10000));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/INJECTED")));
}

// "present" exists, so the TryExec case fails because of TryExec alone. A relative program path is
// refused although a program of that name is on PATH. The messages use the file name without
// .desktop, not the Name key: the entry named X is reported as “noexec”.
TEST_F(ApplicationsTest, EntriesThatCannotStartSayWhy)
{
    program(QStringLiteral("present"));
    const struct
    {
        const char* id;
        QByteArray body;
        QString error;
    } cases[] = {
        {"link.desktop", "Type=Link\nURL=https://example.com\n",
            QStringLiteral("“link” is not an application.")},
        {"tryexec.desktop", "Type=Application\nTryExec=absent\nExec=present\n",
            QStringLiteral("The application “tryexec” is not installed.")},
        {"noexec.desktop", "Type=Application\nName=X\n",
            QStringLiteral("The application “noexec” is not installed.")},
        {"missing.desktop", "Type=Application\nExec=absent %U\n",
            QStringLiteral("The program of “missing” could not be found.")},
        {"relative.desktop", "Type=Application\nExec=./present\n",
            QStringLiteral("The program of “relative” could not be found.")},
        {"terminal.desktop", "Type=Application\nExec=present\nTerminal=true\n",
            QStringLiteral("“terminal” runs in a terminal, and no terminal is installed.")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(commands(desktopEntry(QString::fromLatin1(c.id), c.body))) << c.id;
        EXPECT_EQ(error, c.error) << c.id;
    }
}

TEST_F(ApplicationsTest, TerminalEntriesRunInTheTerminal)
{
    // The recorder takes the terminal's place and does not run what it is given, so the record
    // shows the terminal's own arguments: -e, then the program and its arguments.
    recorder(QStringLiteral("x-terminal-emulator"));
    program(QStringLiteral("top"));
    const QString entry = desktopEntry(QStringLiteral("top.desktop"),
        "Type=Application\nExec=top -d 1\nTerminal=true\nPath=" + home.root().toUtf8() + "\n");
    EXPECT_EQ(launch(entry, {}),
        QStringList {QStringLiteral("-e\ntop\n-d\n1\ncwd=") + home.root() + QStringLiteral("\nentry=") + entry
            + QLatin1Char('\n')});
}

TEST_F(ApplicationsTest, ExecutablesAppletsAndOtherFiles)
{
    const QString tool = program(QStringLiteral("tool"));
    auto made = commands(tool, {QUrl::fromLocalFile(QStringLiteral("/a"))});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->first().program, tool);
    EXPECT_EQ(made->first().arguments, QStringList {QStringLiteral("/a")});

    // An applet is a folder ending in .app. The trailing slash used below must show up neither in
    // the name of the message nor in the argument passed to osascript.
    const QString applet = home.root() + QStringLiteral("/Say Hello.app");
    QDir().mkpath(applet);
    EXPECT_FALSE(commands(applet + QLatin1Char('/')));
    EXPECT_EQ(
        error, QStringLiteral("“Say Hello” cannot be opened because the AppleScript tool is not installed."));
    const QString osascript = program(QStringLiteral("osascript"));
    ToolPaths::setPathForTesting(ToolPaths::osascript, osascript);
    made = commands(applet + QLatin1Char('/'));
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(made->first().program, osascript);
    EXPECT_EQ(made->first().arguments, QStringList {applet});

    // The file exists but was written without the execute permission, so it does not count as a
    // program.
    EXPECT_FALSE(commands(write(home.root() + QStringLiteral("/notes.txt"), "hello")));
    EXPECT_EQ(error, QStringLiteral("“notes.txt” is not an application."));
    EXPECT_FALSE(commands(QStringLiteral("  ")));
    EXPECT_EQ(error, QStringLiteral("No application was given."));
    EXPECT_FALSE(commands(QStringLiteral("/Applications/Pages.app")));
    EXPECT_EQ(error, QStringLiteral("The application “Pages” could not be found."));
}

TEST_F(ApplicationsTest, WellKnownMacApplicationsResolveToTheDesktopsOwn)
{
    program(QStringLiteral("mailer"));
    program(QStringLiteral("files"));
    program(QStringLiteral("calc"));
    const QString mail = desktopEntry(QStringLiteral("mailer.desktop"), "Type=Application\nExec=mailer %u\n");
    const QString files = desktopEntry(QStringLiteral("files.desktop"), "Type=Application\nExec=files %U\n");
    const QString calculator
        = desktopEntry(QStringLiteral("org.gnome.Calculator.desktop"), "Type=Application\nExec=calc\n");
    // An entry whose program is not installed is no application.
    desktopEntry(QStringLiteral("org.gnome.TextEditor.desktop"), "Type=Application\nExec=absent\n");
    // Mail is resolved through the mailto handler and Finder through the folder handler.
    // Calculator has no line here and is matched to its installed entry instead.
    write(home.configHome() + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\ninode/directory=files.desktop\n");
    // The terminal has no desktop entry here, so it resolves to the path of the executable itself.
    const QString terminal = program(QStringLiteral("x-terminal-emulator"));
    // Has to follow the writing of the entries and mimeapps.list, so that the reread finds them.
    DefaultApplications::rereadEnvironmentForTesting();

    const struct
    {
        const char* path;
        std::optional<QString> resolved;
    } cases[] = {
        {"/System/Applications/Mail.app", mail},
        {"/System/Library/CoreServices/Finder.app/", files},
        {"/System/Applications/Calculator.app", calculator},
        {"/System/Applications/Utilities/Terminal.app", terminal},
        {"/Applications/safari.app", std::nullopt}, // nothing that opens web pages is installed here
        {"/Applications/TextEdit.app", std::nullopt},
        {"/Applications/Pages.app", std::nullopt},
        {"/usr/share/applications/Mail.desktop", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Applications::resolveWellKnownApplication(QString::fromLatin1(c.path)), c.resolved)
            << c.path;

    // commandsFor() applies the same mapping: the Mail path yields a command that carries the
    // mailer's entry, and an unresolved path gives an error with the Mac application's name.
    const auto made = commands(QStringLiteral("/System/Applications/Mail.app"));
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(made->first().desktopFilePath, mail);
    EXPECT_FALSE(commands(QStringLiteral("/Applications/TextEdit.app")));
    EXPECT_EQ(error, QStringLiteral("The application “TextEdit” could not be found."));
}

TEST_F(ApplicationsTest, ExecutablesStartDetachedWithTheDocuments)
{
    const QString tool = recorder(QStringLiteral("tool"));
    // Without a desktop entry the "entry=" line stays empty. Local files arrive as plain paths,
    // other addresses as URLs.
    EXPECT_EQ(
        launch(tool, {QUrl::fromLocalFile(QStringLiteral("/tmp/one two")), QUrl("https://example.com/")}),
        QStringList {QStringLiteral("/tmp/one two\nhttps://example.com/\ncwd=") + QDir::currentPath()
            + QStringLiteral("\nentry=\n")});
    EXPECT_FALSE(
        Applications::createSystem()->openApplication(QStringLiteral("/Applications/Pages.app")).ok());
}

} // namespace

} // namespace lumarel
