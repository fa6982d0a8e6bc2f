/*
 * Runs AppleScript texts through the command-line tools as child processes and checks what they
 * print, how they exit and which error they report. The scripting object that answers them lives
 * in the test process, on a bus of the test's own, so the test has to keep its event loop running
 * while a tool waits for a reply. Each test starts the bus, gives up if that failed or was
 * skipped, and then passes its scripts to one shared runner. The table tests run their rows in
 * order against a single settings store, so a row builds on what earlier rows changed and cannot
 * be moved freely.
 */
#include "scripting/ScriptableObjects.h"
#include "scripting/ScriptingFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace lumarel {

namespace {

// What a script run by lumarel-osascript printed.
struct ToolRun
{
    // Replaced by the tool's own exit code once the run is over; -1 marks a result that was never
    // filled in.
    int exitCode = -1;
    // Trimmed at both ends, so a script that returns an empty text and one that prints nothing
    // look the same here.
    QString output; // the result
    // Stays 0 when standard error holds no line in the form of an execution error. Zero therefore
    // does not prove success, which is why the tests check the exit code as well.
    int errorNumber = 0; // of an execution error
    // The text in front of the number, or the whole of standard error when no execution error was
    // recognised, so that a failing expectation can still show what the tool said.
    QString errorMessage;
    // Trimmed too, so one line of errors contains no line break at all; a test below counts on
    // that.
    QString errors; // all of standard error
};

// Scripts that tell the program, run by the command-line tool against the scripting object on the
// test's own bus.
class TellApplicationTest : public ScriptingFixture
{
protected:
    // The base fixture is set up first, since the settings go into what it prepares. The order of
    // the list is what scripts see: Work is mini dock 1 and Home is mini dock 2, which are
    // docks.at(0) and docks.at(1) on the C++ side.
    void SetUp() override
    {
        ScriptingFixture::SetUp();
        useSettings(makeSettings({work, home}));
    }

    // `withDisplay`: the tool believes a display exists, so it shows dialogs (drawn offscreen).
    ToolRun run(const QString& script, const QString& program = QStringLiteral(LUMAREL_OSASCRIPT),
        QStringList arguments = {}, bool withDisplay = false)
    {
        // A new process serves each call, so script variables do not survive from one run to the
        // next. What carries over between the rows of a table is the state of the program, held on
        // the test's side.
        QProcess tool;
        // Starts from the test's own environment, so that whatever else the tool needs to run is
        // still there, and then overrides the few variables that matter.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the tool's session bus at the test's bus. Without this the tool would talk to the
        // bus of the desktop session and could reach a program really running there.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        // The offscreen platform of Qt draws without a window system, so a dialog can open on a
        // machine that has no screen.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Both variables go, because the test may itself have been started from an X11 or Wayland
        // session and would otherwise pass its display on to the tool.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Put back only on request. The name need not lead to a real server, since the offscreen
        // platform chosen above never connects to one.
        if (withDisplay)
            environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":offscreen"));
        // Has to happen before the start: a process takes its environment when it is launched, and
        // later changes do not reach it.
        tool.setProcessEnvironment(environment);
        // An empty script adds no -e, so the given arguments alone say what to run, such as the
        // path of a compiled script. Otherwise the source follows them: {"-o", file} becomes -o
        // file -e source.
        if (!script.isEmpty())
            arguments << QStringLiteral("-e") << script;
        // Returns without waiting for the tool to finish. A blocking wait such as waitForFinished
        // would stall this thread, and the tool would then wait for replies that nobody sends.
        tool.start(program, arguments);
        // The server answers on this thread's event loop while the tool waits.
        EXPECT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, limitMs))
            << script.toStdString();
        // A run over the time limit is recorded as a failure but does not return early: the lines
        // below collect what the tool has printed so far, and the QProcess destructor then ends
        // the process.
        ToolRun result;
        result.exitCode = tool.exitCode();
        // Trimming removes the line break after the result. Tabs and line breaks inside it stay,
        // so the multi-line hierarchy outputs are compared exactly apart from their two ends.
        result.output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        const QString errors = QString::fromUtf8(tool.readAllStandardError()).trimmed();
        result.errors = errors;
        // Its own line: on a loaded machine the tool may print warnings after it.
        static const QRegularExpression executionError(
            QStringLiteral("execution error: (.*) \\((-?\\d+)\\)$"), QRegularExpression::MultilineOption);
        // The message group is greedy and runs up to the last bracketed number of its line, so
        // brackets within the message stay part of it. For example "execution error: Can’t get x.
        // (-1728)" gives the message "Can’t get x." and the number -1728. The dot does not match a
        // line break, which keeps warnings on other lines out of the message.
        if (const QRegularExpressionMatch match = executionError.match(errors); match.hasMatch()) {
            result.errorMessage = match.captured(1);
            result.errorNumber = match.captured(2).toInt();
        } else {
            // No such line: a clean run leaves an empty message here, and any other output, a
            // warning for instance, is kept whole with the number still 0.
            result.errorMessage = errors;
        }
        return result;
    }

    // The ids of the Mini-Docks and items, as the program writes them.
    QString withIDs(QString text) const
    {
        // The tables are plain literals, so ids that belong to fixture objects are filled in here,
        // in scripts as well as in expected outputs. The parameter is a copy, so the caller's text
        // stays as it was. A placeholder not listed, such as %ANY%, passes through untouched and
        // is left to the caller.
        text.replace(QStringLiteral("%WORK%"), scriptIDText(work.id));
        text.replace(QStringLiteral("%HOME%"), scriptIDText(home.id));
        text.replace(QStringLiteral("%TOOLS%"), scriptIDText(tools.id));
        text.replace(QStringLiteral("%NOTES%"), scriptIDText(notes.id));
        return text;
    }

    // The four objects must stay in this order. Members are initialised as they are declared, and
    // the folder copies in the item, and Work the folder, so moving one above what it uses would
    // read an object not yet constructed.
    const DockItem notes
        = makeItem(DockItemKind::file, QStringLiteral("Notes"), QStringLiteral("/tmp/notes"));
    // Notes sits inside a folder rather than directly in Work, which lets scripts address an item
    // of an item and shows whether a count or a filter looks into folders.
    const DockItem tools = makeFolder(QStringLiteral("Tools"), {notes});
    const LumarelConfig work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {tools});
    // Starts without items, so whatever a test finds in it was put there by a script.
    const LumarelConfig home = makeMiniDock(QStringLiteral("Home"), ScreenEdge::right);
};

// One script and what is expected of it. The output is compared only for rows that should succeed,
// so rows with an error number leave it empty.
struct TellCase
{
    const char* script;
    const char* output; // with %WORK%, %HOME%, %TOOLS%, %NOTES% standing for the ids
    int errorNumber; // 0: the script succeeds
    // A null pointer means that only the number is checked, but just in the first table's loop.
    // The other loops using this type compare the text regardless, and there a null pointer would
    // demand an empty message.
    const char* errorMessage;
};

// Checks references, commands, labelled parameters and errors in one sequence, then looks into the
// store to see that the scripts changed the real settings and did not merely get the right
// replies.
TEST_F(TellApplicationTest, ScriptsReachTheProgramsObjectsAndCommands)
{
    startBus();
    // A fatal failure or a skip inside a called function ends only that function, so the test has
    // to ask for it and return. Otherwise the rows would run without a bus and bury the cause
    // under errors that follow from it.
    if (HasFatalFailure() || IsSkipped())
        return;
    // The rows form one story. Home is renamed to Desk, yet %HOME% still names it, because the id
    // survives the rename. Desk then receives Example, which the hierarchy rows list as its sole
    // item, so the row that makes a second item has to come after them. Notes is removed from
    // Tools before Tools is removed from Work; the other way round there would be no folder left
    // to tell.
    const TellCase cases[] = {
        {"tell application \"Lumarel\" to ping", "Lumarel is responding.", 0, ""},
        {"tell application id \"com.orlendt.lumarel\" to ping", "Lumarel is responding.", 0, ""},
        {"tell application \"Lumarel\" to count mini docks", "2", 0, ""},
        {"tell application \"Lumarel\" to count every dock item of mini dock \"Work\"", "1", 0, ""},
        {"tell application \"Lumarel\" to name of mini dock 1", "Work", 0, ""},
        {"tell application \"Lumarel\" to name of last mini dock", "Home", 0, ""},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Home", 0, ""},
        {"tell application \"Lumarel\" to get mini dock \"Home\"",
            "mini dock id \"%HOME%\" of application \"Lumarel\"", 0, ""},
        {"tell application \"Lumarel\" to mini docks 1 thru 2",
            "mini dock id \"%WORK%\" of application \"Lumarel\", mini dock id \"%HOME%\" of application "
            "\"Lumarel\"",
            0, ""},
        // Nested references come back by unique id, inside their containers.
        {"tell application \"Lumarel\" to dock item \"Notes\" of dock item \"Tools\" of mini dock \"Work\"",
            "dock item id \"%NOTES%\" of dock item id \"%TOOLS%\" of mini dock id \"%WORK%\" of application "
            "\"Lumarel\"",
            0, ""},
        {"tell application \"Lumarel\"\nset d to mini dock \"Work\"\nname of dock item 1 of d\nend tell",
            "Tools", 0, ""},
        {"tell application \"Lumarel\" to name of mini dock id \"%HOME%\"", "Home", 0, ""},
        {"tell application \"Lumarel\" to exists mini dock \"Work\"", "true", 0, ""},
        {"tell application \"Lumarel\" to exists mini dock \"Gone\"", "false", 0, ""},
        {"tell application \"Lumarel\"\nset name of mini dock \"Home\" to \"Desk\"\nname of mini dock 2\nend "
         "tell",
            "Desk", 0, ""},
        // Errors keep the program's numbers and texts, negative and positive.
        {"tell application \"Lumarel\" to name of mini dock \"Gone\"", "", -1728, nullptr},
        {"tell application \"Lumarel\" to select mini dock \"Gone\"", "", 1112,
            "Select mini dock failed because the target mini dock could not be resolved."},
        {"tell application \"Lumarel\" to frobnicate 3", "", -1708,
            "Lumarel got an error: «script» doesn’t understand the “frobnicate” message."},
        {"tell application \"Lumarel\"\ntry\nname of mini dock 9\non error number n\nreturn n\nend try\nend "
         "tell",
            "-1728", 0, ""},
        // Labelled parameters, with references as they are written.
        {"tell application \"Lumarel\" to add url \"https://example.org/a\" to mini dock \"Desk\" named "
         "\"Example\"",
            "dock item id \"%ANY%\" of mini dock id \"%HOME%\" of application \"Lumarel\"", 0, ""},
        {"tell application \"Lumarel\" to name of dock item 1 of mini dock \"Desk\"", "Example", 0, ""},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Desk\" output format \"markdown\"",
            "Lumarel\n\n# **Mini Dock “Desk”**\n- Example", 0, ""},
        // Labelled parameters after a parenthesised direct parameter; `as` as a label, not a coercion.
        {"tell application \"Lumarel\" to build hierarchy (mini dock \"Desk\") output format \"markdown\"",
            "Lumarel\n\n# **Mini Dock “Desk”**\n- Example", 0, ""},
        // The formats written bare are the program's enumerators.
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Desk\" output format markdown",
            "Lumarel\n\n# **Mini Dock “Desk”**\n- Example", 0, ""},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Desk\" output format directory tree",
            "Lumarel\n└── Mini Dock “Desk”\n    └── URL “Example”", 0, ""},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Desk\" output format tsv",
            "Depth\tType\tName\tHierarchical Path\tTarget\n0\tLumarel\tLumarel\tLumarel\t\n"
            "1\tMini Dock\tDesk\tLumarel/mini dock “Desk”\t\n"
            "2\tURL\tExample\tLumarel/mini dock “Desk”/“Example”\thttps://example.org/a",
            0, ""},
        {"tell application \"Lumarel\" to export mini dock \"Desk\" as \"desk\"",
            "Exported mini dock \"Desk\" to desk.json.", 0, ""},
        {"tell application \"Lumarel\" to make new dock item kind \"url\" to mini dock \"Desk\" position 1 "
         "target \"https://example.org/b\"",
            "dock item id \"%ANY%\" of mini dock id \"%HOME%\" of application \"Lumarel\"", 0, ""},
        {"tell application \"Lumarel\" to apply my defaults to dock item 1 of mini dock \"Desk\"", "", 1432,
            "Apply my defaults failed because the 'to' parameter was not a mini dock reference."},
        // A command that ends in a class name takes the name, index or id as that element of its target.
        {"tell application \"Lumarel\" to tell dock item \"Tools\" of mini dock \"Work\" to remove dock item "
         "id "
         "\"%NOTES%\"",
            "Dock item removed.", 0, ""},
        {"tell application \"Lumarel\" to tell mini dock \"Work\" to remove dock item \"Tools\"",
            "Dock item removed.", 0, ""},
    };
    for (const TellCase& c : cases) {
        const QString script = withIDs(QString::fromUtf8(c.script));
        // Adds the script to each failure reported in this pass, including a time limit exceeded
        // inside the runner, since the loop's line number alone would not say which row it was.
        SCOPED_TRACE(script.toStdString());
        const ToolRun result = run(script);
        if (c.errorNumber == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
            const QString expected = withIDs(QString::fromUtf8(c.output));
            // Looked for after the ids were filled in, so in an expected text like dock item id
            // "%ANY%" of mini dock id "%HOME%" the Mini-Dock must be the right one while the new
            // item's id is left open.
            if (expected.contains(QStringLiteral("%ANY%"))) {
                // An object made by the script: its id is new.
                QStringList parts = expected.split(QStringLiteral("%ANY%"));
                // The parts are escaped after the split and before the join. Escaping the whole
                // text first would put backslashes before the percent signs and the split would
                // find nothing; escaping after the join would turn the id pattern into literal
                // text.
                for (QString& part : parts)
                    part = QRegularExpression::escape(part);
                // Each gap accepts exactly 36 characters out of digits, capital A to F and
                // hyphens. The pattern is anchored at both ends, so extra text before or after the
                // reference fails the match.
                const QRegularExpression pattern(
                    QRegularExpression::anchoredPattern(parts.join(QStringLiteral("[0-9A-F-]{36}"))));
                EXPECT_TRUE(pattern.match(result.output).hasMatch()) << result.output.toStdString();
            } else {
                EXPECT_EQ(result.output, expected);
            }
        } else {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_EQ(result.errorNumber, c.errorNumber) << result.errorMessage.toStdString();
            // The row for the name of a missing Mini-Dock gives no text, so there the number -1728
            // is enough.
            if (c.errorMessage) {
                EXPECT_EQ(result.errorMessage, QString::fromUtf8(c.errorMessage));
            }
        }
    }
    // The second Mini-Dock kept its place through the rename, and the first is empty because its
    // one item, the folder, was removed by the last row.
    EXPECT_EQ(store->settings().docks.at(1).name, QStringLiteral("Desk"));
    EXPECT_TRUE(store->settings().docks.at(0).items.isEmpty());
}

// The form most scripts use for a new object, `with properties`, made a Mini-Dock with a generated name.
TEST_F(TellApplicationTest, ANewMiniDockTakesItsNameFromEitherForm)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // The two spellings should have the same effect, so they differ in the name asked for; with
    // one shared name, the second row would pass on the strength of the first.
    const struct
    {
        const char* script;
        const char* name;
    } cases[] = {
        {"tell application \"Lumarel\" to make new mini dock named \"Work 2\"", "Work 2"},
        {"tell application \"Lumarel\" to make new mini dock with properties {name:\"Work 3\"}", "Work 3"},
    };
    for (const auto& c : cases) {
        const ToolRun result = run(QString::fromUtf8(c.script));
        EXPECT_EQ(result.exitCode, 0) << c.script << ": " << result.errorMessage.toStdString();
        // The Mini-Dock is looked up by name among all of them, because the first row's stays in
        // the store during the second and its position is not what is tested. Had the name been
        // ignored, the joined list in the failure text would show what was used instead.
        QStringList names;
        for (const LumarelConfig& dock : store->settings().docks)
            names.append(dock.name);
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.name)))
            << c.script << ": " << names.join(", ").toStdString() << " / " << result.output.toStdString();
    }
}

// The application's own properties, `count` of a parenthesized reference, `as` as the export's file
// name, and removal of items by position, as scripts write them.
TEST_F(TellApplicationTest, PropertiesCountsExportsAndRemovalsReadAsWritten)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Reading and counting rows come before those that delete. Emptying the folder Tools leaves
    // the folder itself in Work, so the last row can still find it by name and bring the count to
    // 0. Deleting items 1 thru 3 of Home must fail as a whole, naming index 3, as Home has none.
    // In character 1 of item -1 the list is {"Work", "Home"}, the last item is "Home", and the
    // result is "H".
    const TellCase cases[] = {
        {"tell application \"Lumarel\" to app path", "/opt/lumarel/bin/lumarel", 0, ""},
        {"tell application \"Lumarel\" to get automator log", "No Automator workflow runs recorded.", 0, ""},
        {"tell application \"Lumarel\" to shell log", "No Shell Script runs recorded.", 0, ""},
        {"tell application \"Lumarel\" to diagnostics report", "Report of 2 mini docks", 0, ""},
        {"tell application \"Lumarel\" to scripts directory", "/data/Script Applets", 0, ""},
        {"tell application \"Lumarel\" to get launch at login", "true", 0, ""},
        {"tell application \"Lumarel\"\nset launch at login to false\nlaunch at login\nend tell", "false", 0,
            ""},
        {"tell application \"Lumarel\" to count (every mini dock)", "2", 0, ""},
        {"tell application \"Lumarel\"\ncount (mini docks whose name is \"Home\")\nend tell", "1", 0, ""},
        {"tell application \"Lumarel\" to count of (dock items of dock item \"Tools\" of mini dock \"Work\")",
            "1", 0, ""},
        // A parenthesised get, or property of the program's objects, is asked first; what is taken of it
        // after is taken of the answer, in the script.
        {"tell application \"Lumarel\" to get item 1 of (get name of every mini dock)", "Work", 0, ""},
        {"tell application \"Lumarel\" to get length of (get name of mini dock 1)", "4", 0, ""},
        {"tell application \"Lumarel\" to item 2 of (name of every mini dock)", "Home", 0, ""},
        {"tell application \"Lumarel\" to length of (name of mini dock 2)", "4", 0, ""},
        {"tell application \"Lumarel\" to character 1 of item -1 of (get name of every mini dock)", "H", 0,
            ""},
        {"tell application \"Lumarel\" to name of item 2 of (get every mini dock)", "Home", 0, ""},
        {"tell application \"Lumarel\"\nset n to item 1 of (get name of every mini dock)\nn & \"!\"\nend "
         "tell",
            "Work!", 0, ""},
        {"tell application \"Lumarel\" to export mini dock \"Work\" as \"Work.json\"",
            "Exported mini dock \"Work\" to Work.json.", 0, ""},
        {"tell application \"Lumarel\"\nset f to \"Desk\"\nexport mini dock 2 as f\nend tell",
            "Exported mini dock \"Home\" to Desk.json.", 0, ""},
        // No boolean: noted in the history, no error for the script.
        {"tell application \"Lumarel\"\nset palette of mini dock 1 to \"yes\"\npalette of mini dock 1\nend "
         "tell",
            "false", 0, ""},
        {"tell application \"Lumarel\" to delete dock items 1 thru 3 of mini dock \"Home\"", "", 1207,
            "Delete failed because dock item index 3 is out of range for mini dock \"Home\"."},
        {"tell application \"Lumarel\"\ndelete every dock item of dock item \"Tools\" of mini dock \"Work\"\n"
         "count (dock items of dock item \"Tools\" of mini dock \"Work\")\nend tell",
            "0", 0, ""},
        // A parenthesised Mini-Dock right after the command's name is its object, not a handler's argument.
        {"tell application \"Lumarel\" to export mini dock (mini dock \"Work\") as \"paren\"",
            "Exported mini dock \"Work\" to paren.json.", 0, ""},
        {"tell application \"Lumarel\" to export mini dock (mini dock 2) as (\"Desk\" & \"2\")",
            "Exported mini dock \"Home\" to Desk2.json.", 0, ""},
        // Items that pass a test are removed by their positions; none passing removes nothing.
        {"tell application \"Lumarel\" to delete (dock items of mini dock \"Home\" whose name is \"Gone\")",
            "", 0, ""},
        {"tell application \"Lumarel\"\ndelete every dock item of mini dock \"Work\" whose name is "
         "\"Tools\"\n"
         "count dock items of mini dock \"Work\"\nend tell",
            "0", 0, ""},
    };
    for (const TellCase& c : cases) {
        const QString script = withIDs(QString::fromUtf8(c.script));
        SCOPED_TRACE(script.toStdString());
        const ToolRun result = run(script);
        if (c.errorNumber == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
            // Compared as written, without filling in placeholders, so a row here cannot expect an
            // id in its output.
            EXPECT_EQ(result.output, QString::fromUtf8(c.output));
        } else {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_EQ(result.errorNumber, c.errorNumber) << result.errorMessage.toStdString();
            // The text is always compared here, so a failing row has to state it.
            EXPECT_EQ(result.errorMessage, QString::fromUtf8(c.errorMessage));
        }
    }
    // The property reading back as false is not enough; the request must also have arrived at the
    // host.
    EXPECT_FALSE(host.loginRequested);
    // Written by the row that exports with "as f", where f holds "Desk". The file shows that the
    // variable's value became the name and that the export did more than send back its reply.
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/Exports/Desk.json")));
}

// `whose` sends its test with the reference; the program applies it to the live objects.
TEST_F(TellApplicationTest, WhoseFiltersPickObjectsInTheProgram)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Text tests ignore case: "w" finds Work, and the delete row's "Home" or "home" both match the
    // same Mini-Dock, which must go once. Results follow the order of the objects, not of the
    // conditions, hence "Work, Home" although Home is tested first. "every dock item" of Work
    // counts just the folder, while "all dock items" also reaches Notes inside it. The thickness
    // is set to 7 and then to 6, so the second form cannot pass on the first one's value. Home is
    // deleted near the end because earlier rows need it.
    const TellCase cases[] = {
        {"tell application \"Lumarel\" to name of every mini dock whose name starts with \"w\"", "Work", 0,
            ""},
        {"tell application \"Lumarel\" to mini docks whose name is \"Home\"",
            "mini dock id \"%HOME%\" of application \"Lumarel\"", 0, ""},
        {"tell application \"Lumarel\" to name of mini docks whose name is \"Home\" or name ends with \"k\"",
            "Work, Home", 0, ""},
        {"tell application \"Lumarel\" to count of (every dock item of mini dock \"Work\" whose name "
         "contains \"oo\")",
            "1", 0, ""},
        {"tell application \"Lumarel\" to name of all dock items of mini dock 1 whose not (name is "
         "\"Tools\")",
            "Notes", 0, ""},
        {"tell application \"Lumarel\" to mini docks whose name is \"Gone\"", "", 0, ""},
        // A property of what nothing passes is an empty list, not a missing object.
        {"tell application \"Lumarel\" to name of every mini dock whose name is \"Gone\"", "", 0, ""},
        // A property of the elements that pass a test is set on each of them, written with or without
        // parentheses, with `whose` or `where`.
        {"tell application \"Lumarel\"\nset trigger thickness of every mini dock whose name is \"Work\" to "
         "7\n"
         "trigger thickness of mini dock \"Work\"\nend tell",
            "7", 0, ""},
        {"tell application \"Lumarel\"\nset trigger thickness of mini docks where name is \"Work\" to 6\n"
         "trigger thickness of mini dock \"Work\"\nend tell",
            "6", 0, ""},
        {"tell application \"Lumarel\"\nset icon size of (every mini dock whose name is \"Home\") to 40\n"
         "icon size of mini dock \"Home\"\nend tell",
            "40", 0, ""},
        {"tell application \"Lumarel\" to {version, build}", "2.4, 311", 0, ""},
        {"tell application \"Lumarel\" to mini docks whose colour is \"red\"", "", -1728,
            "Lumarel got an error: Can’t get colour."},
        // Telling many objects asks each term of all of them: a list per term.
        {"tell application \"Lumarel\"\ntell mini docks to set r to {name, id}\nend tell\n"
         "{count of r, item 1 of r, item 2 of r}",
            "2, Work, Home, %WORK%, %HOME%", 0, ""},
        {"tell application \"Lumarel\" to tell (mini docks whose name ends with \"e\") to get {name, id}",
            "Home, %HOME%", 0, ""},
        {"tell application \"Lumarel\" to tell dock items of dock item \"Tools\" of mini dock 1 to get name",
            "Notes", 0, ""},
        {"tell application \"Lumarel\" to tell mini docks 1 thru 2 to get name", "Work, Home", 0, ""},
        {"tell application \"Lumarel\" to tell (mini docks whose name is \"Gone\") to get name", "", 0, ""},
        // A command takes the filter as its object: every Mini-Dock that passes, once.
        {"tell application \"Lumarel\" to delete (mini docks whose name is \"Home\" or name is \"home\")", "",
            0, ""},
        {"tell application \"Lumarel\" to name of every mini dock", "Work", 0, ""},
    };
    for (const TellCase& c : cases) {
        const QString script = withIDs(QString::fromUtf8(c.script));
        SCOPED_TRACE(script.toStdString());
        const ToolRun result = run(script);
        if (c.errorNumber == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
            // Unlike the previous table, outputs here contain ids, both in references and as plain
            // values, so the placeholders are filled in on this side too.
            EXPECT_EQ(result.output, withIDs(QString::fromUtf8(c.output)));
        } else {
            EXPECT_EQ(result.errorNumber, c.errorNumber) << result.errorMessage.toStdString();
            EXPECT_EQ(result.errorMessage, QString::fromUtf8(c.errorMessage));
        }
    }
}

// Commands inside expressions, the told object's properties, references to what does not exist, and
// values the bus cannot carry, as scripts write them.
TEST_F(TellApplicationTest, CommandsInExpressionsPropertiesOfTheToldObjectAndWhatCannotBeReached)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Writes the number 1 inside the given number of nested lists: nested(2) gives {{1}}.
    auto nested = [](int levels) {
        return QString(levels, QLatin1Char('{')) + QLatin1Char('1') + QString(levels, QLatin1Char('}'));
    };
    // The nested list takes the place of %1 as the reason of a backup. The short timeout makes a
    // request that is dropped without an answer show up as a timeout error rather than as the
    // expected one.
    const QString tooDeep = QStringLiteral("tell application \"Lumarel\"\nwith timeout of 5 seconds\n"
                                           "backup settings reason %1\nend timeout\nend tell");
    // Holds strings of its own because some scripts are put together at run time, where a pointer
    // to a literal would not do. The defaults let a row that should succeed stop after its output.
    struct Row
    {
        QString script;
        QString output;
        int errorNumber = 0;
        QString errorMessage = {};
    };
    // "Made" is created by the first row, keeps its name through the factory defaults and becomes
    // "Renamed" later; "N" is added to Home and then found as its last item. In the depth rows, 14
    // levels reach the program, which refuses the list with its own number 2922. With 15 and 16
    // the error is -2700 and says the value cannot be sent, so the limit lies between 14 and 15.
    const QList<Row> rows {
        // Commands where a value is expected.
        {QStringLiteral("tell application \"Lumarel\"\nset d to make new mini dock named \"Made\"\n"
                        "name of d\nend tell"),
            QStringLiteral("Made")},
        {QStringLiteral("tell application \"Lumarel\" to name of (add url \"https://example.org/n\" to mini "
                        "dock \"Home\" named \"N\")"),
            QStringLiteral("N")},
        {QStringLiteral(
             "tell application \"Lumarel\"\nset r to apply factory defaults to mini dock \"Made\"\n"
             "r\nend tell"),
            QStringLiteral("Factory defaults applied.")},
        {QStringLiteral("tell application \"Lumarel\" to name of dock item -1 of mini dock \"Home\""),
            QStringLiteral("N")},
        {QStringLiteral("tell application \"Lumarel\"\nset x to dock item \"Tools\" of mini dock \"Work\"\n"
                        "get {name, kind} of x\nend tell"),
            QStringLiteral("Tools, Folder")},
        {QStringLiteral("tell application \"Lumarel\" to {exists mini dock \"Work\", exists mini dock "
                        "\"Gone\", 1}"),
            QStringLiteral("true, false, 1")},
        // Inside a tell block a property of the told object is its property, never a new variable.
        {QStringLiteral("tell application \"Lumarel\"\ntell mini dock \"Made\"\nset name to \"Renamed\"\n"
                        "end tell\n{exists mini dock \"Made\", exists mini dock \"Renamed\"}\nend tell"),
            QStringLiteral("false, true")},
        {QStringLiteral("tell application \"Lumarel\"\ntell mini dock \"Home\"\nset icon size to 40\n"
                        "get icon size\nend tell\nend tell"),
            QStringLiteral("40")},
        // A reference to a Mini-Dock that does not exist, wherever it is evaluated.
        {QStringLiteral("tell application \"Lumarel\" to count (dock items of mini dock \"Gone\")"), {},
            -1728, QStringLiteral("Can’t get mini dock \"Gone\".")},
        {QStringLiteral(
             "tell application \"Lumarel\" to name of (dock items of mini dock \"Gone\" whose name "
             "is \"x\")"),
            {}, -1728, QStringLiteral("Can’t get mini dock \"Gone\".")},
        {QStringLiteral("tell application \"Lumarel\" to build hierarchy mini dock \"Gone\""), {}, -1728,
            QStringLiteral("Can’t get mini dock \"Gone\".")},
        {QStringLiteral("tell application \"Lumarel\" to export mini dock \"Gone\" as \"gone\""), {}, -1728,
            QStringLiteral("Can’t get mini dock \"Gone\".")},
        {QStringLiteral("tell application \"Lumarel\" to name of dock item 1 of dock item \"Nope\" of mini "
                        "dock \"Work\""),
            {}, -1728, QStringLiteral("Can’t get dock item \"Nope\" of mini dock \"Work\".")},
        // As deep as the bus carries, the program answers; one level more fails at once, within its
        // timeout.
        {tooDeep.arg(nested(14)), {}, 2922,
            QStringLiteral("Settings backup failed because the reason parameter is missing or invalid.")},
        {tooDeep.arg(nested(16)), {}, -2700,
            QStringLiteral("Lumarel got an error: The value is nested too deeply to be sent.")},
        {tooDeep.arg(nested(15)), {}, -2700,
            QStringLiteral("Lumarel got an error: The value is nested too deeply to be sent.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script.toStdString());
        const ToolRun result = run(row.script);
        if (row.errorNumber == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
            EXPECT_EQ(result.output, row.output);
            // Stricter than the other tables: a warning on standard error fails the row even if
            // the result is right.
            EXPECT_EQ(result.errors, QString()) << "standard error carries only the script's errors";
        } else {
            EXPECT_EQ(result.errorNumber, row.errorNumber) << result.errorMessage.toStdString();
            EXPECT_EQ(result.errorMessage, row.errorMessage);
            // The errors are trimmed, so no line break means a single line: the execution error
            // and nothing printed around it.
            EXPECT_EQ(result.errors.count(QLatin1Char('\n')), 0) << result.errors.toStdString();
        }
    }
    // The list follows the order of the docks, so an index found in it is also the index of that
    // Mini-Dock in the store.
    QStringList names;
    for (const LumarelConfig& dock : store->settings().docks)
        names.append(dock.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Renamed"))) << names.join(QLatin1Char(',')).toStdString();
    // The value set inside the nested tell block has to be in the settings. A script variable of
    // the same name would also have read back as 40, but would have left the store unchanged.
    EXPECT_EQ(store->settings().docks.at(names.indexOf(QStringLiteral("Home"))).iconSize, 40.0);
}

// The compiler reads the program's terms too: its labelled parameters and multi-word commands.
TEST_F(TellApplicationTest, CompilingAScriptThatTellsTheProgramUsesItsTerms)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Goes into the fixture's own folder; the compiler writes this file and the second run reads
    // it.
    const QString out = m_dir.filePath(QStringLiteral("made.scpt"));
    // The same runner serves the compiler, with its output option and file placed before the
    // source.
    const ToolRun compiled
        = run(QStringLiteral("tell application \"Lumarel\" to make new dock item kind \"url\" "
                             "to mini dock \"Home\" position 1 target \"https://example.org/c\""),
            QStringLiteral(LUMAREL_OSACOMPILE), {QStringLiteral("-o"), out});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.errorMessage.toStdString();
    // The empty source keeps -e out of the command line, so what runs is the compiled file.
    const ToolRun ran = run(QString(), QStringLiteral(LUMAREL_OSASCRIPT), {out});
    EXPECT_EQ(ran.exitCode, 0) << ran.errorMessage.toStdString();
    // Home began empty, so one item means that the script ran exactly once. Two would mean that
    // compiling had carried it out as well, and none that the compiled form never reached the
    // program.
    EXPECT_EQ(store->settings().docks.at(1).items.size(), 1);
}

// The first dialog replaces the tool's core application with a widget one: the bus connection made
// before it still carries the requests after it.
TEST_F(TellApplicationTest, TheProgramIsStillReachedAfterADialog)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // The program is asked once before the dialog and again after it. Nobody is there to press a
    // button, so the dialog has to give up by itself after a second, and the last argument is what
    // lets the tool show it at all.
    const ToolRun result
        = run(QStringLiteral("tell application \"Lumarel\"\nset n to count mini docks\nend tell\n"
                             "set d to display dialog \"Go on?\" giving up after 1\n"
                             "tell application \"Lumarel\"\nset name of mini dock 2 to \"Desk\"\n"
                             "return {n, gave up of d, name of mini dock 2}\nend tell"),
            QStringLiteral(LUMAREL_OSASCRIPT), {}, true);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
    // In order: the count taken before the dialog, the sign that it closed by itself, and the name
    // set and read after it.
    EXPECT_EQ(result.output, QStringLiteral("2, true, Desk"));
    EXPECT_EQ(store->settings().docks.at(1).name, QStringLiteral("Desk"));
}

TEST_F(TellApplicationTest, AProgramThatIsNotRunningIsReported)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Gives up the program's name on the server's connection while the bus keeps running, so the
    // tool can connect but finds nobody under that name. It is an assertion because with the name
    // still taken, the scripts below would reach the program and test something else.
    ASSERT_TRUE(QDBusConnection(serverName).unregisterService(QStringLiteral("com.orlendt.lumarel")));
    // The program's words compile without it: the run, not the compilation, reports it missing.
    for (const char* script :
        {"tell application \"Lumarel\" to ping", "tell application \"Lumarel\" to apple script log",
            "tell application \"Lumarel\" to set label mode of mini dock 1 to \"Hover Bubble\"",
            "tell application \"Lumarel\" to build hierarchy output format \"csv\""}) {
        // The scripts use different kinds of terms: a plain command, a property, a property being
        // set, and a command with a labelled parameter. A term that needed the running program to
        // compile would give some other error than -600.
        const ToolRun result = run(QString::fromUtf8(script));
        EXPECT_EQ(result.errorNumber, -600) << script << ": " << result.errorMessage.toStdString();
        EXPECT_EQ(result.errorMessage, QStringLiteral("Application isn’t running.")) << script;
    }
}

TEST_F(TellApplicationTest, ARequestThatOutlastsItsTimeoutFailsAndTheScriptGoesOn)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // An open alert holds every request back.
    host.modal = true;
    // The time limit is set around the try block, so the request for ping fails after a second and
    // the handler receives it as an ordinary error. The script's limit must stay well below the
    // runner's own, or the test would stop waiting first.
    const ToolRun result
        = run(QStringLiteral("tell application \"Lumarel\"\nwith timeout of 1 second\ntry\nping\n"
                             "on error m number n\nreturn {n, m}\nend try\nend timeout\nend tell"));
    // The script caught the error, so for the tool the run succeeded; the number and text come
    // back as the result instead of on standard error.
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage.toStdString();
    EXPECT_EQ(result.output, QStringLiteral("-1712, AppleEvent timed out."));
}

} // namespace

} // namespace lumarel
