// `tell application` blocks dispatch to the registered application adapters.

#include "OsaTestSupport.h"

#include "osa/WhoseTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// A small file manager: a selection of files, windows with names, and commands it records.
class FakeFileManager : public ApplicationAdapter
{
public:
    // Names match regardless of case: a script that tells "finder" in lower case still reaches
    // this adapter. The bundle identifier is the other way in, through `application id`.
    QStringList names() const override { return {QStringLiteral("Finder")}; }
    QString bundleIdentifier() const override { return QStringLiteral("org.example.files"); }

    // Answers three shapes of request: a bare selection, a first part with a whose test, and the
    // name of window 1. The remaining shapes fall through to a -1728 error, which several tests
    // count on.
    Value get(const ObjectSpecifier& spec) override
    {
        // Logged before any branch can throw, so a refused request is still seen in gets and tests
        // can count the requests made.
        gets.append(describe(spec));
        // Requires a single part. With no paths set the loop adds nothing and the script receives
        // the empty list {}.
        if (spec.parts.size() == 1 && spec.parts[0].name == QLatin1String("selection")) {
            List items;
            for (const QString& path : selection)
                items.push_back(Value::alias(path));
            return Value::list(std::move(items));
        }
        // Looks at the first part alone, so `windows whose …` and `name of every window whose …`
        // both answer the list of matching names. The prefix test lets the singular and the plural
        // through.
        if (!spec.parts.empty() && spec.parts[0].kind == ObjectSpecifier::PartKind::ElementWhose
            && spec.parts[0].name.startsWith(QLatin1String("window"))) {
            // Windows named Documents, Downloads and Music; index is their position.
            const QStringList windows {
                QStringLiteral("Documents"), QStringLiteral("Downloads"), QStringLiteral("Music")};
            List found;
            for (qsizetype i = 0; i < windows.size(); ++i) {
                // whoseTestMatches walks the test record and calls back for the value of a
                // property it needs. For `name ends with "s" and index > 1`, Documents fails on
                // index 1, Downloads passes both halves with index 2, and Music fails on its last
                // letter.
                const bool match = whoseTestMatches(spec.parts[0].key, [&](const QString& property) {
                    if (property == QLatin1String("name"))
                        return Value::text(windows[i]);
                    // Positions count from 1 as in the script language, hence the i + 1.
                    if (property == QLatin1String("index"))
                        return Value::integer(i + 1);
                    // A property the windows don't have yields a missing value instead of an
                    // error, so the comparison decides the outcome.
                    return Value::missing();
                });
                if (match)
                    found.push_back(Value::text(windows[i]));
            }
            return Value::list(std::move(found));
        }
        // `name of window 1` arrives as two parts, the window first and the property second. A
        // lone `window 1` has one part, so it does not match here and ends in the error below.
        if (spec.parts.size() == 2 && spec.parts[0].name == QLatin1String("window")
            && spec.parts[1].name == QLatin1String("name")) {
            // The kind is tested before integerValue is read, so a key of another kind, such as a
            // name, goes on to the error.
            if (spec.parts[0].key.kind() == ValueClass::Integer && spec.parts[0].key.integerValue() == 1)
                return Value::text(QStringLiteral("Documents"));
        }
        // The message uses the text form of the request, so `name of window 9` gives "Can’t get
        // window 9 / name." with number -1728.
        ScriptError error = makeError(errors::cantGet, QStringLiteral("Can’t get %1.").arg(describe(spec)));
        throw ScriptException(error);
    }
    // Accepts any target and value and just records them, as in `window 1 / name = "x"`. Nothing
    // is stored, so a later get does not see the new value.
    void set(const ObjectSpecifier& spec, const Value& value) override
    {
        sets.append(describe(spec) + QStringLiteral(" = ") + sourceText(value));
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        // An entry is the command's name, its direct parameter in source form if there is one,
        // then @ and the timeout in seconds, as in `count @5`. It is written before the throw
        // below, so refused commands are logged too.
        commands.append(call.name
            + (call.directParameter ? QLatin1Char(' ') + sourceText(*call.directParameter) : QString())
            + QStringLiteral(" @") + QString::number(call.timeoutSeconds));
        if (call.name == QLatin1String("count"))
            return Value::integer(2);
        // No value means the command succeeded without a result, which the script outcome shows as
        // empty text.
        if (call.name == QLatin1String("activate"))
            return std::nullopt;
        (void)target;
        // Commands other than the two above are refused with -1708, which is how the test of
        // `explode 3` gets its error.
        throw ScriptException(makeError(errors::doesNotUnderstand,
            QStringLiteral("Finder got an error: Can’t continue %1.").arg(call.name)));
    }

    // Writes the parts in stored order, container first, so `name of window 1` becomes `window 1 /
    // name`. It is static and public so that subclasses and tests share one text form.
    static QString describe(const ObjectSpecifier& spec)
    {
        QStringList parts;
        // A part without a key is its name alone, so `every mini dock` reads `mini dock`. A whose
        // part has its test record as the key, and that record is printed after the name.
        for (const auto& part : spec.parts)
            parts.append(
                part.key.isNothing() ? part.name : part.name + QLatin1Char(' ') + sourceText(part.key));
        return parts.join(QStringLiteral(" / "));
    }

    // Paths that the selection request answers as aliases. A test fills this in before it runs its
    // script.
    QStringList selection;
    // The three logs grow over the life of the object. A test that runs several scripts against
    // one adapter must clear them between scripts or expect the sum.
    QStringList gets;
    QStringList sets;
    QStringList commands;
};

// An application whose commands take labelled parameters.
class FakeLabelledApp : public FakeFileManager
{
public:
    // A name and identifier of its own let this adapter sit in the same registry as the file
    // manager.
    QStringList names() const override { return {QStringLiteral("Labeller")}; }
    QString bundleIdentifier() const override { return QStringLiteral("org.example.labels"); }
    // An object given as a parameter then arrives as a reference, which prints as `window 2 of
    // application "Labeller"`. Looking it up first would fail, because the inherited get refuses a
    // lone window.
    bool takesReferences() const override { return true; }
    ApplicationTerms terms() override
    {
        // The lists are filled by position, so their order matters: terms of several words,
        // element classes, parameter labels, commands. `output format` appears twice because it is
        // both a term of two words and a label.
        return {{QStringLiteral("add note"), QStringLiteral("output format")}, {QStringLiteral("window")},
            {QStringLiteral("to"), QStringLiteral("named"), QStringLiteral("output format"),
                QStringLiteral("as")},
            {QStringLiteral("add note"), QStringLiteral("erase")}};
    }
    // Flattens the whole call into one line of text that a test can compare exactly. Unlike the
    // base class it leaves out the timeout and accepts any command name.
    std::optional<Value> command(const ObjectSpecifier&, const CommandCall& call) override
    {
        QString text = call.name;
        if (call.directParameter)
            text += QLatin1Char(' ') + sourceText(*call.directParameter);
        // Labels are added in the order the call holds them, which the expected strings depend on:
        // `to window 2 named "y"` must log `to:` before `named:`.
        for (const auto& [label, value] : call.labeledParameters)
            text += QLatin1Char(' ') + label + QStringLiteral(": ") + sourceText(value);
        commands.append(text);
        return std::nullopt;
    }
};

// GoogleTest builds a new fixture for each test, so the logs and the selection start out empty
// every time.
class ApplicationTell : public ::testing::Test
{
protected:
    // Members are constructed before this body runs, so the adapter and the registry both exist
    // when they are joined.
    ApplicationTell() { applications.add(finder); }
    // Reduces a run to one string to compare: the result in source form, empty text when there is
    // no result, or `error` with number and message.
    QString run(const QString& source) { return outcomeText(runScript(source, &applications)); }

    // Shared with the registry, so a test can set the selection and read the logs of the very
    // object the script talks to.
    std::shared_ptr<FakeFileManager> finder = std::make_shared<FakeFileManager>();
    ApplicationRegistry applications;
};

TEST_F(ApplicationTell, TheSelectionImportScriptReadsPaths)
{
    // The folder and its content are deleted when this object goes out of scope, so it has to
    // outlive the run of the script.
    QTemporaryDir dir;
    // The space in the file name checks that the path comes back unescaped.
    const QString a = dir.filePath(QStringLiteral("a b.txt"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(a).open(QIODevice::WriteOnly);
    finder->selection = {a, dir.path()};
    const QString script = QStringLiteral("tell application \"Finder\"\n"
                                          "    set selectedItems to selection\n"
                                          "    set selectedPaths to {}\n"
                                          "    repeat with thisFinderItem in selectedItems\n"
                                          "        set itemAlias to thisFinderItem as alias\n"
                                          "        set end of selectedPaths to POSIX path of itemAlias\n"
                                          "    end repeat\n"
                                          "    return selectedPaths\n"
                                          "end tell");
    EXPECT_EQ(run(script), QStringLiteral("{\"%1\", \"%2\"}").arg(a, dir.path()));
    // One request for the whole script: the loop, the alias coercion and POSIX path work on the
    // list already received and do not go back to the application.
    EXPECT_EQ(finder->gets, QStringList {QStringLiteral("selection")});
}

TEST_F(ApplicationTell, PropertiesElementsAndCommandsReachTheAdapter)
{
    EXPECT_EQ(run(QStringLiteral("tell application \"finder\" to return name of window 1")),
        QStringLiteral("\"Documents\""));
    // `activate` gives no value, so the outcome is empty text.
    EXPECT_EQ(
        run(QStringLiteral("tell application id \"org.example.files\"\nactivate\nend tell")), QString());
    EXPECT_EQ(run(QStringLiteral("tell application \"Finder\"\nwith timeout of 5 seconds\nreturn count "
                                 "windows\nend timeout\nend tell")),
        QStringLiteral("2"));
    // The outcome of a script that ends in `set` is the value that was set.
    EXPECT_EQ(run(QStringLiteral("tell application \"Finder\" to set name of window 1 to \"x\"")),
        QStringLiteral("\"x\""));
    // Without a timeout block a command carries 120 seconds, and the block above changes that to
    // 5. The log shows no object after `count`, so `windows` did not come as the direct parameter.
    EXPECT_EQ(finder->commands, (QStringList {QStringLiteral("activate @120"), QStringLiteral("count @5")}));
    EXPECT_EQ(finder->sets, QStringList {QStringLiteral("window 1 / name = \"x\"")});
    // Naming an application outside a tell block yields the application itself as a value.
    EXPECT_EQ(run(QStringLiteral("return application \"Finder\"")), QStringLiteral("application \"Finder\""));
}

TEST_F(ApplicationTell, HandlersOfTheScriptStayReachableInsideTell)
{
    // Reached both with `my` and without it: double(4) is 8 and double(1) is 2, which makes 10. If
    // either call went to the adapter, it would be refused with -1708.
    EXPECT_EQ(run(QStringLiteral("on double(x)\nreturn x * 2\nend double\n"
                                 "tell application \"Finder\" to return my double(4) + double(1)")),
        QStringLiteral("10"));
    // A handler called inside tell does not inherit the tell target.
    EXPECT_EQ(
        run(QStringLiteral("on f()\nreturn selection\nend f\ntell application \"Finder\" to return f()")),
        QStringLiteral("error -2753: The variable selection is not defined."));
}

TEST_F(ApplicationTell, AdapterErrorsKeepTheirNumberAndGetARange)
{
    const QString source = QStringLiteral("tell application \"Finder\"\nreturn name of window 9\nend tell");
    const RunResult result = runScript(source, &applications);
    // Stops the test here if the script succeeded, since the lines below read the error of the
    // result.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().number, -1728);
    EXPECT_EQ(result.error().message, QStringLiteral("Can’t get window 9 / name."));

    const RunResult unknown
        = runScript(QStringLiteral("tell application \"Finder\" to explode 3"), &applications);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().number, -1708);
}

TEST_F(ApplicationTell, ApplicationsNamedAtRunTimeAreCheckedThen)
{
    // The name is held in a variable, so it is looked up when the tell statement runs. An
    // unregistered name then gives -1728.
    EXPECT_EQ(run(QStringLiteral("set n to \"Nowhere\"\ntell application n to activate")),
        QStringLiteral("error -1728: Can’t get application \"Nowhere\"."));
    EXPECT_EQ(run(QStringLiteral("set n to \"Finder\"\ntell application n to return selection")),
        QStringLiteral("{}"));
}

// A whose test travels as a record the application applies to each element.
TEST_F(ApplicationTell, WhoseFiltersAreSentWithTheirTest)
{
    // Text compares without regard to case, so "music" finds Music. In the row with `or`, Music
    // passes by being in the list and Documents by containing "cum". The last two rows fail
    // because no property is compared, and because a plain list outside a tell block takes no
    // whose test.
    const struct
    {
        const char* script;
        const char* result;
    } rows[] = {
        {"tell application \"Finder\" to return every window whose name is \"music\"", "{\"Music\"}"},
        {"tell application \"Finder\" to return windows whose name starts with \"Do\"",
            "{\"Documents\", \"Downloads\"}"},
        {"tell application \"Finder\" to return name of every window whose name ends with \"s\" and "
         "index > 1",
            "{\"Downloads\"}"},
        {"tell application \"Finder\"\nset wanted to {\"Music\", \"Other\"}\n"
         "return (windows whose name is in wanted or its name contains \"cum\")\nend tell",
            "{\"Documents\", \"Music\"}"},
        {"tell application \"Finder\" to return count of (windows whose not (name is \"Music\"))", "2"},
        {"tell application \"Finder\" to return windows whose name ≠ \"Music\" and index ≤ 1",
            "{\"Documents\"}"},
        // The value side is the script's own expression, evaluated before sending.
        {"set n to \"Down\"\ntell application \"Finder\" to return windows whose name begins with n",
            "{\"Downloads\"}"},
        {"tell application \"Finder\" to return windows whose 1 = 1",
            "error -1700: A whose clause compares a property of the elements with a value."},
        {"return {1, 2} whose it > 1", "error -1728: Can’t get {1, 2} whose …."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        // The rows hold characters outside ASCII, such as ≠, ≤ and …, so both strings must be read
        // as UTF-8.
        EXPECT_EQ(run(QString::fromUtf8(row.script)), QString::fromUtf8(row.result));
    }
}

// Telling many objects keeps the reference as written: each term inside is one request for all of them.
TEST_F(ApplicationTell, TellingManyObjectsAsksEachTermOfThemAll)
{
    // The filter and the property travel together as two parts, and the adapter answers with both
    // names starting with D. Resolving the windows first would add a second entry to gets.
    EXPECT_EQ(run(QStringLiteral("tell application \"Finder\" to tell (windows whose name starts with \"D\") "
                                 "to get name")),
        QStringLiteral("{\"Documents\", \"Downloads\"}"));
    // Guards the index on the next line, which needs an entry to exist.
    ASSERT_EQ(finder->gets.size(), 1);
    // Checks just the ending, because the text before it contains the printed whose record.
    EXPECT_TRUE(finder->gets[0].endsWith(QStringLiteral(" / name"))) << finder->gets[0].toStdString();
    // One object is looked up as before.
    finder->gets.clear();
    // The told window is requested by itself first. The adapter has no answer for a lone `window
    // 1`, so the script stops before it asks for the name.
    EXPECT_EQ(run(QStringLiteral("tell application \"Finder\" to tell window 1 to get name")),
        QStringLiteral("error -1728: Can’t get window 1."));
}

TEST(WhoseTest, ValuesCompareAsTheLanguageDoes)
{
    // Builds a simple test record of property, operator and value. The property is fixed to p,
    // since the rows vary the other two.
    auto test = [](const char* op, Value value) {
        return Value::record({{QStringLiteral("property"), Value::text(QStringLiteral("p"))},
            {QStringLiteral("operator"), Value::text(QLatin1String(op))}, {QStringLiteral("value"), value}});
    };
    // A mismatch of kinds, as in 2 < "3", and an unknown operator both count as no match and raise
    // no error. A missing value equals another missing value but not empty text. "abc" lies within
    // "xabcx", so `is not in` is false. Combined tests hold operands in place of a property: x = y
    // is false, so `not` makes it true.
    const struct
    {
        Value actual;
        Value test;
        bool matches;
    } rows[] = {
        {Value::text(QStringLiteral("Work")), test("=", Value::text(QStringLiteral("WORK"))), true},
        {Value::integer(2), test("=", Value::real(2.0)), true},
        {Value::integer(2), test("<", Value::text(QStringLiteral("3"))), false}, // no order across kinds
        {Value::boolean(true), test("!=", Value::boolean(false)), true},
        {Value::missing(), test("=", Value::missing()), true},
        {Value::missing(), test("=", Value::text(QString())), false},
        {Value::text(QStringLiteral("b")), test("is in", Value::list({Value::text(QStringLiteral("B"))})),
            true},
        {Value::text(QStringLiteral("abc")), test("is not in", Value::text(QStringLiteral("xabcx"))), false},
        {Value::list({Value::integer(1)}), test("contains", Value::integer(1)), true},
        {Value::text(QStringLiteral("x")), test("unknown", Value::text(QStringLiteral("x"))), false},
        {Value::text(QStringLiteral("x")),
            Value::record({{QStringLiteral("operator"), Value::text(QStringLiteral("not"))},
                {QStringLiteral("operands"), Value::list({test("=", Value::text(QStringLiteral("y")))})}}),
            true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(whoseTestText(row.test).toStdString());
        // The callback ignores the property name and hands back the row's actual value, which
        // stands for p.
        EXPECT_EQ(whoseTestMatches(row.test, [&](const QString&) { return row.actual; }), row.matches);
    }
    // The readable form of a combined test puts its operator between its operands.
    EXPECT_EQ(whoseTestText(Value::record({{QStringLiteral("operator"), Value::text(QStringLiteral("or"))},
                  {QStringLiteral("operands"),
                      Value::list({test("=", Value::integer(1)), test(">", Value::integer(2))})}})),
        QStringLiteral("p = 1 or p > 2"));
}

TEST(ApplicationTellLabels, LabelledParametersFollowTheDirectParameterOrStandAlone)
{
    ApplicationRegistry applications;
    // Kept as a pointer of its own type so the test can read the command log after the registry
    // has taken it.
    auto app = std::make_shared<FakeLabelledApp>();
    applications.add(app);
    // The expected text is what reached the adapter after evaluation. With n as "z", `add note n &
    // "!" named n` sends "z!" as the direct parameter, because the label ends the expression, and
    // then "z" under `named`. In the flag rows, `with` sends true and `without` sends false.
    const struct
    {
        const char* script;
        const char* sent;
    } rows[] = {
        {"tell application \"Labeller\" to add note \"x\" to window 2 named \"y\"",
            "add note \"x\" to: window 2 of application \"Labeller\" named: \"y\""},
        {"tell application \"Labeller\" to add note named \"y\"", "add note named: \"y\""},
        {"tell application \"Labeller\" to add note output format \"csv\"",
            "add note output format: \"csv\""},
        {"tell application \"Labeller\"\nset n to \"z\"\nadd note n & \"!\" named n\nend tell",
            "add note \"z!\" named: \"z\""},
        // A parenthesised direct parameter: a term of several words is no handler's name.
        {"tell application \"Labeller\" to add note (window 2) to window 1",
            "add note window 2 of application \"Labeller\" to: window 1 of application \"Labeller\""},
        // A command of one word before parentheses is the command, its object a reference as written.
        {"tell application \"Labeller\" to erase (window 2)", "erase window 2 of application \"Labeller\""},
        {"tell application \"Labeller\" to erase (window 2) to (window 1)",
            "erase window 2 of application \"Labeller\" to: window 1 of application \"Labeller\""},
        // The script's own handler is still called with its parentheses.
        {"on twice(x)\nreturn x * 2\nend twice\ntell application \"Labeller\" to add note twice(2)",
            "add note 4"},
        // A label before parentheses takes their value.
        {"tell application \"Labeller\" to add note (window 2) as (\"a\" & \"b\")",
            "add note window 2 of application \"Labeller\" as: \"ab\""},
        // `as` followed by no class name is the application's label, not a coercion.
        {"tell application \"Labeller\" to add note 3 as \"x\"", "add note 3 as: \"x\""},
        {"tell application \"Labeller\" to add note 3 as text", "add note \"3\""},
        // Boolean parameters as flags.
        {"tell application \"Labeller\" to add note with named and output format without to",
            "add note named: true output format: true to: false"},
        {"tell application \"Labeller\" to add note \"x\" with named", "add note \"x\" named: true"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        // One adapter serves all rows, so the previous row's command has to go before the next
        // run.
        app->commands.clear();
        const RunResult result = runScript(QString::fromUtf8(row.script), &applications);
        // The error is read only when the run failed, as a successful result has none to show.
        EXPECT_TRUE(result.ok()) << (result ? "" : result.error().message.toStdString());
        // Comparing the whole list also fails a row that sends its command twice or not at all.
        EXPECT_EQ(app->commands, QStringList {QString::fromUtf8(row.sent)});
    }
}

// The labelled application whose commands answer what they were sent and whose objects have a name and
// a label.
class FakeAnsweringApp : public FakeLabelledApp
{
public:
    ApplicationTerms terms() override
    {
        // Starts from the inherited terms and adds properties, so the commands and labels of the
        // parent keep working. These properties are what make `set name to …` in a tell block a
        // request to the application.
        ApplicationTerms terms = FakeLabelledApp::terms();
        terms.properties = {QStringLiteral("name"), QStringLiteral("label")};
        return terms;
    }
    // An element is a reference to it; a property answers its own description.
    Value get(const ObjectSpecifier& spec) override
    {
        // Judged by the last part: `window 2` ends in an element and gives back a reference, `name
        // of window 2` ends in a property and goes on. References are returned before the log
        // line, so gets holds property reads alone. The reference needs its own copy of the
        // specifier to outlive this call.
        if (!spec.parts.empty() && spec.parts.back().kind != ObjectSpecifier::PartKind::Property)
            return Value::reference(std::make_shared<ObjectSpecifier>(spec));
        gets.append(describe(spec));
        return Value::text(describe(spec));
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        // Called for its log entry, and its empty result is dropped. The entry just added is what
        // last() reads on the next line, so the order matters.
        FakeLabelledApp::command(target, call);
        return Value::text(commands.last());
    }
};

// A command of the told application where a value is expected, and the told object's properties.
TEST(ApplicationTellLabels, CommandsAnswerInsideExpressionsAndPropertiesBelongToTheToldObject)
{
    ApplicationRegistry applications;
    auto app = std::make_shared<FakeAnsweringApp>();
    applications.add(app);
    // The answers echo the requests, so lengths can be counted: `add note "x"` has 12 characters
    // and `window 2 / name` has 15. Word 2 of `window 2 / label` is "2". Asking for {name, label}
    // makes two requests, one per property. Rows with an empty list must not reach the application
    // at all.
    const struct
    {
        const char* script;
        const char* result;
        QStringList sent; // commands, gets and sets, in that order
    } rows[] = {
        {"tell application \"Labeller\"\nset r to add note \"x\" named \"y\"\nend tell\nreturn r",
            "\"add note \\\"x\\\" named: \\\"y\\\"\"", {QStringLiteral("add note \"x\" named: \"y\"")}},
        {"tell application \"Labeller\" to return length of (add note \"x\")", "12",
            {QStringLiteral("add note \"x\"")}},
        {"tell application \"Labeller\" to return {erase (window 2), 1}",
            "{\"erase window 2 of application \\\"Labeller\\\"\", 1}",
            {QStringLiteral("erase window 2 of application \"Labeller\"")}},
        {"tell application \"Labeller\" to return {exists window 1, 2}",
            "{\"exists window 1 of application "
            "\\\"Labeller\\\"\", 2}",
            {QStringLiteral("exists window 1 of application \"Labeller\"")}},
        // An element counted from the end.
        {"tell application \"Labeller\" to return name of window -1", "\"window -1 / name\"",
            {QStringLiteral("window -1 / name")}},
        // A parenthesised get, or property, is asked for alone; what follows is taken of its answer.
        {"tell application \"Labeller\" to return length of (get name of window 2)", "15",
            {QStringLiteral("window 2 / name")}},
        {"tell application \"Labeller\" to return word 2 of (label of window 2)", "\"2\"",
            {QStringLiteral("window 2 / label")}},
        {"tell application \"Labeller\" to return item 1 of (get {name of window 1, 7})",
            "\"window 1 / name\"", {QStringLiteral("window 1 / name")}},
        // Several properties of one object.
        {"tell application \"Labeller\" to return {name, label} of window 2",
            "{\"window 2 / name\", \"window 2 / label\"}",
            {QStringLiteral("window 2 / name"), QStringLiteral("window 2 / label")}},
        // `set name to …` inside the tell block sets the told object's name; no variable is made.
        {"tell application \"Labeller\"\ntell window 1\nset name to \"z\"\nend tell\nend tell\nreturn name",
            "error -2753: The variable name is not defined.", {QStringLiteral("window 1 / name = \"z\"")}},
        // A variable the script made keeps its name.
        {"set label to 3\ntell application \"Labeller\"\nset label to 4\nend tell\nreturn label", "4", {}},
        // A term of the application written with bars is the script's variable.
        {"tell application \"Labeller\"\nset |name| to 5\nend tell\nreturn |name|", "5", {}},
        // A loop's variable, a reference to an item of the script's list, reaches the application as the
        // item, also inside a list or record.
        {"repeat with x in {\"p\", \"q\"}\ntell application \"Labeller\" to add note x named {x, {k:x}}\n"
         "end repeat\nreturn 0",
            "0",
            {QStringLiteral("add note \"p\" named: {\"p\", {k:\"p\"}}"),
                QStringLiteral("add note \"q\" named: {\"q\", {k:\"q\"}}")}},
        {"repeat with x in {\"z\"}\ntell application \"Labeller\" to set name of window 1 to x\nend repeat\n"
         "return 0",
            "0", {QStringLiteral("window 1 / name = \"z\"")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        app->commands.clear();
        app->gets.clear();
        app->sets.clear();
        EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(row.script), &applications)),
            QString::fromUtf8(row.result));
        // The logs are joined in a fixed order by kind, not by time, so a row mixing kinds must
        // list its commands first.
        EXPECT_EQ(app->commands + app->gets + app->sets, row.sent);
    }
}

// An application's words are its own only where the script tells it; elsewhere they stay the script's.
TEST(ApplicationTellLabels, TermsAreJoinedOnlyInsideTheApplicationsTellBlocks)
{
    ApplicationRegistry applications;
    auto app = std::make_shared<FakeLabelledApp>();
    applications.add(app);
    // Registered so that the last row has a second application whose terms do not include `add
    // note`.
    applications.add(std::make_shared<FakeFileManager>());
    // The sum add + note is 1 + 2 = 3 in the first two rows, which holds only if both words are
    // still separate variables outside the block, whether they are set before or after it.
    const struct
    {
        const char* script;
        const char* result;
    } rows[] = {
        {"tell application \"Labeller\" to add note \"a\"\nset add to 1\nset note to 2\nreturn add + note",
            "3"},
        {"set add to 1\nset note to 2\ntell application \"Labeller\"\n  repeat 1 times\n    add note \"b\"\n"
         "  end repeat\nend tell\nreturn add + note",
            "3"},
        {"tell application \"Labeller\"\n  try\n    add note \"c\"\n  on error\n  end try\n  add note "
         "\"d\"\nend tell\nset note to 5\nreturn note",
            "5"},
        // Another application's block: the words stay two.
        {"tell application \"Labeller\" to activate\ntell application \"Finder\" to add note",
            "error -1728: Can’t get note."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(row.script), &applications)),
            QString::fromUtf8(row.result));
    }
    // The log is not cleared between rows, so this is the sum of all of them in order. The `add
    // note` told to Finder must leave no entry here.
    EXPECT_EQ(app->commands,
        (QStringList {QStringLiteral("add note \"a\""), QStringLiteral("add note \"b\""),
            QStringLiteral("add note \"c\""), QStringLiteral("add note \"d\""), QStringLiteral("activate")}));
}

// An application with a two-word element class and a command whose parameter is labelled `as`.
class FakeExporter : public FakeLabelledApp
{
public:
    QStringList names() const override { return {QStringLiteral("Exporter")}; }
    QString bundleIdentifier() const override { return QStringLiteral("org.example.exporter"); }
    ApplicationTerms terms() override
    {
        // `export mini dock` contains the element class `mini dock`, so `export mini dock "Work"`
        // has to be read as the longer command. `launch at login` appears only among the terms of
        // several words, yet a script can set it.
        return {{QStringLiteral("export mini dock"), QStringLiteral("mini dock"),
                    QStringLiteral("mini docks"), QStringLiteral("launch at login")},
            {QStringLiteral("mini dock"), QStringLiteral("mini docks")}, {QStringLiteral("as")}};
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        if (call.name == QLatin1String("count")) {
            // The object of a count can come as a reference in the direct parameter or as the
            // target of the call. Taking whichever is present gives the same log text for both.
            const ObjectSpecifier& what = call.directParameter && call.directParameter->specifier()
                ? *call.directParameter->specifier()
                : target;
            commands.append(QStringLiteral("count ") + describe(what));
            // A fixed answer, different from the 2 of the file manager, so a result of 3 shows
            // that this adapter did the counting.
            return Value::integer(3);
        }
        return FakeLabelledApp::command(target, call);
    }
};

// `count` with its object in parentheses, and `as` as a command's parameter rather than a coercion.
TEST(ApplicationTellLabels, CountAndAsReadAsTheApplicationMeansThem)
{
    ApplicationRegistry applications;
    auto app = std::make_shared<FakeExporter>();
    applications.add(app);
    // In the coercion row the direct parameter is 1 + ("1" as integer), which is 2, and the later
    // `as "x"` is the command's label. The export rows expect an empty result because the
    // inherited command returns no value.
    const struct
    {
        const char* script;
        const char* result;
        const char* sent;
    } rows[] = {
        {"tell application \"Exporter\" to count (every mini dock)", "3", "count mini dock"},
        {"tell application \"Exporter\"\nreturn count (mini docks whose name is \"W\")\nend tell", "3",
            "count mini docks {property:\"name\", operator:\"=\", value:\"W\"}"},
        {"tell application \"Exporter\"\ncount of (every mini dock)\nend tell", "3", "count mini dock"},
        {"tell application \"Exporter\" to count (mini dock 1)", "3", "count mini dock 1"},
        {"tell application \"Exporter\" to export mini dock \"Work\" as \"Work.json\"", "",
            "export mini dock \"Work\" as: \"Work.json\""},
        {"set n to \"w.json\"\ntell application \"Exporter\" to export mini dock 2 as n", "",
            "export mini dock 2 as: \"w.json\""},
        // A class name after `as` is still a coercion.
        {"tell application \"Exporter\" to export mini dock 1 + (\"1\" as integer) as \"x\"", "",
            "export mini dock 2 as: \"x\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        app->commands.clear();
        EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(row.script), &applications)),
            QString::fromUtf8(row.result));
        EXPECT_EQ(app->commands, QStringList {QString::fromUtf8(row.sent)});
    }
    // A term of several words is the application's property, also as the target of `set`.
    EXPECT_EQ(outcomeText(runScript(
                  QStringLiteral("tell application \"Exporter\"\nset launch at login to false\nend tell\n"
                                 "set launch to 1\nreturn launch"),
                  &applications)),
        QStringLiteral("1"));
    // Just one entry: `set launch to 1` came after the tell block, so it made a script variable
    // and did not reach the application.
    EXPECT_EQ(app->sets, QStringList {QStringLiteral("launch at login = false")});
}

} // namespace
