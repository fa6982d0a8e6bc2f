// The standard application adapters and the lookup of installed applications, with the scripts the
// program itself sends.

#include "OsaTestSupport.h"

#include "osa/Adapters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using lumarel::Result;
using namespace lumarel::osa::test;

namespace {

// Runs scripts against the standard adapters with fake services in place of a desktop. The fakes
// answer from the fixture's fields and note what they were asked in its lists, so a test sets a
// field, calls run() and then compares both the script's outcome and the list. The lists grow over
// the whole test and are not cleared between two runs.
class Adapters : public ::testing::Test
{
protected:
    Adapters()
    {
        // The lambdas hold this and read the fields when they are called, so a test can change
        // selection, windows or settingsExist after the adapters were registered.
        services.fileSelection = [this] { return selection; };
        services.revealFiles = [this](const QStringList& paths) {
            revealed += paths;
            return true;
        };
        services.runInTerminal = [this](const QString& command) {
            terminalCommands.append(command);
            return true;
        };
        services.openSettings = [this](const QString& pane) {
            settingsPanes.append(pane);
            return settingsExist;
        };
        services.shortcutNames = [] {
            return QStringList {QStringLiteral("Resize"), QStringLiteral("Share")};
        };
        services.runShortcut = [this](const QString& name, const std::optional<Value>& input) {
            // A run without input is noted as the bare name, one with input as the name, a colon
            // and the value in source form, such as Resize:7. That keeps a text apart from a
            // number, because a text shows its quotes.
            shortcutRuns.append(name + (input ? QLatin1Char(':') + sourceText(*input) : QString()));
            return std::optional<Value>(Value::text(QStringLiteral("ran ") + name));
        };
        services.browserWindows = [this](const QString& browser) {
            browsersAsked.append(browser);
            return windows;
        };
        // The one installed application. Its name matches in any letter case, its id just as
        // written, and byId decides which of the two is compared, so an id given as a name finds
        // nothing.
        services.findApplication
            = [](const QString& nameOrId, bool byId) -> std::optional<InstalledApplication> {
            if ((!byId && nameOrId.compare(QLatin1String("Text Editor"), Qt::CaseInsensitive) == 0)
                || (byId && nameOrId == QLatin1String("org.example.TextEditor")))
                return InstalledApplication {
                    QStringLiteral("Text Editor"), QStringLiteral("org.example.TextEditor"), QString()};
            return std::nullopt;
        };
        services.launchApplication = [this](const InstalledApplication& app) {
            launched.append(app.id);
            return true;
        };
        // Registration comes last, when the services above are filled in. With empty services the
        // same adapters answer with errors, as AdaptersWithoutSources shows.
        registerStandardAdapters(applications, services);
    }
    // Gives the result in source form, an empty string when the script has no result, or "error",
    // the number and the message when it fails.
    QString run(const QString& source) { return outcomeText(runScript(source, &applications)); }

    AdapterServices services;
    ApplicationRegistry applications;
    QStringList selection;
    QStringList revealed;
    QStringList terminalCommands;
    QStringList settingsPanes;
    // What openSettings reports back; false stands for a desktop without a settings application.
    bool settingsExist = true;
    QStringList shortcutRuns;
    QStringList browsersAsked;
    QStringList launched;
    // The outer list holds the windows with the front one first, the inner one the tabs of a
    // window, each with its title and then its address.
    std::vector<std::vector<AdapterServices::Tab>> windows;
};

TEST_F(Adapters, FinderGivesItsSelectionAndReveals)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.txt"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement. The reveal
    // further down needs it to exist, since a path that does not is refused.
    QFile(file).open(QIODevice::WriteOnly);
    selection = {file, dir.path()};
    // The selected items must survive the loop, the coercion to alias and the way back to a POSIX
    // path. The folder comes back without a trailing slash, just as it was selected.
    EXPECT_EQ(run(QStringLiteral("tell application \"Finder\"\n"
                                 "    set selectedItems to selection\n"
                                 "    set outputPaths to {}\n"
                                 "    repeat with selectedItem in selectedItems\n"
                                 "        set end of outputPaths to POSIX path of (selectedItem as alias)\n"
                                 "    end repeat\n"
                                 "    return outputPaths\n"
                                 "end tell")),
        QStringLiteral("{\"%1\", \"%2\"}").arg(file, dir.path()));

    EXPECT_EQ(
        run(QStringLiteral("tell application \"Finder\" to reveal POSIX file %1").arg(quotedText(file))),
        QString());
    EXPECT_EQ(revealed, QStringList {file});
    const QString missing = dir.filePath(QStringLiteral("gone"));
    EXPECT_TRUE(
        run(QStringLiteral("tell application \"Finder\" to reveal POSIX file %1").arg(quotedText(missing)))
            .startsWith(QStringLiteral("error -1728: Finder got an error: Can’t get")));
    // The list still has its one entry: the path that does not exist was refused before the reveal
    // service was called.
    EXPECT_EQ(revealed, QStringList {file});
}

TEST_F(Adapters, TerminalRunsTheCommandTheProgramBuilds)
{
    // The quoting is undone twice. The C++ literal leaves \"hi\" and a double backslash in the
    // script, and the script's own text literal turns these into plain quotes and one backslash.
    // The command must reach the terminal in that last form, without another round of escaping.
    EXPECT_EQ(
        run(QStringLiteral("tell application \"Terminal\"\n    activate\n    do script \"echo \\\"hi\\\" "
                           "\\\\ there\"\nend tell")),
        QString());
    EXPECT_EQ(terminalCommands, QStringList {QStringLiteral("echo \"hi\" \\ there")});
}

TEST_F(Adapters, SystemSettingsRevealsAPaneWhereASettingsAppExists)
{
    const QString script
        = QStringLiteral("tell application \"System Settings\"\n    reveal pane \"Accessibility\"\n"
                         "    activate\nend tell");
    EXPECT_EQ(run(script), QString());
    // Both commands go through the same service: reveal passes the name of the pane, activate an
    // empty one that asks for no particular pane.
    EXPECT_EQ(settingsPanes, (QStringList {QStringLiteral("Accessibility"), QString()}));
    // The service now reports failure, which the adapter has to turn into a script error instead
    // of ending quietly.
    settingsExist = false;
    EXPECT_EQ(run(script),
        QStringLiteral("error -2700: System Settings got an error: No settings application was found."));
}

TEST_F(Adapters, ShortcutsRunThroughTheProgram)
{
    EXPECT_EQ(run(QStringLiteral("tell application \"Shortcuts Events\" to run shortcut \"Resize\"")),
        QStringLiteral("\"ran Resize\""));
    EXPECT_EQ(shortcutRuns, QStringList {QStringLiteral("Resize")});
    EXPECT_EQ(run(QStringLiteral("tell application \"Shortcuts\" to return name of shortcut \"Share\"")),
        QStringLiteral("\"Share\""));
    // The name is not among those that shortcutNames gives, so the object cannot be found, and the
    // error is the one for a reference that leads nowhere.
    EXPECT_TRUE(run(QStringLiteral("tell application \"Shortcuts\" to run shortcut \"Nope\""))
                    .startsWith(QStringLiteral("error -1728:")));
}

TEST_F(Adapters, AShortcutGetsItsInputAndGivesItsOutput)
{
    // The input comes as a text, as a list held in a variable and as a calculation. The results
    // name just the shortcut, so the inputs are checked through shortcutRuns after the loop.
    const ResultCase cases[] = {
        {"tell application \"Shortcuts Events\" to run shortcut \"Resize\" with input \"photo.png\"",
            "\"ran Resize\""},
        {"set files to {\"a\", \"b\"}\ntell application \"Shortcuts\"\n    set out to run shortcut \"Share\" "
         "with input files\nend tell\nreturn out",
            "\"ran Share\""},
        {"tell application \"Shortcuts Events\"\n    run shortcut \"Resize\" with input (3 + 4)\nend tell",
            "\"ran Resize\""},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected));
    }
    // The runs are listed in the order of the cases. The last input is 7 and not the expression,
    // because it is evaluated before the service gets it.
    EXPECT_EQ(shortcutRuns,
        (QStringList {QStringLiteral("Resize:\"photo.png\""), QStringLiteral("Share:{\"a\", \"b\"}"),
            QStringLiteral("Resize:7")}));
    // A shortcut the program does not know never runs, whatever its input.
    EXPECT_TRUE(run(QStringLiteral("tell application \"Shortcuts\" to run shortcut \"Nope\" with input 1"))
                    .startsWith(QStringLiteral("error -1728:")));
    EXPECT_EQ(shortcutRuns.size(), 3);
}

TEST_F(Adapters, BrowserTabScriptListsTheFrontWindowsTabs)
{
    // %1 is the browser and %2 the property that holds a tab's title: Safari calls it name, Google
    // Chrome title. The rest of the script is the same for both, so both must give the same list.
    const QString script
        = QStringLiteral("tell application \"%1\"\n"
                         "    set tabInfo to {}\n"
                         "    if (count of windows) is 0 then return tabInfo\n"
                         "    repeat with browserTab in tabs of front window\n"
                         "        try\n"
                         "            set tabURL to URL of browserTab\n"
                         "            if tabURL is not missing value and tabURL is not \"\" then\n"
                         "                set tabName to %2 of browserTab\n"
                         "                if tabName is missing value then set tabName to tabURL\n"
                         "                set end of tabInfo to {tabName as text, tabURL as text}\n"
                         "            end if\n"
                         "        end try\n"
                         "    end repeat\n"
                         "    return tabInfo\n"
                         "end tell");
    // No windows are set yet, so the script leaves at its count of windows and does not reach the
    // front window.
    EXPECT_EQ(run(script.arg(QStringLiteral("Safari"), QStringLiteral("name"))), QStringLiteral("{}"));
    // The front window has a normal tab, one without a title and one without an address. The
    // script skips the last of these, and the tab of the second window must not show up at all.
    windows = {{{QStringLiteral("News"), QStringLiteral("https://example.org/news")},
                   {QString(), QStringLiteral("https://example.org/untitled")},
                   {QStringLiteral("Blank"), QString()}},
        {{QStringLiteral("Other window"), QStringLiteral("https://example.org/other")}}};
    // An untitled tab's name is an empty text, which the add replaces by a title made from the address;
    // a name that is the address itself could not be told from one.
    const QString expected = QStringLiteral(
        "{{\"News\", \"https://example.org/news\"}, {\"\", \"https://example.org/untitled\"}}");
    EXPECT_EQ(run(script.arg(QStringLiteral("Safari"), QStringLiteral("name"))), expected);
    EXPECT_EQ(run(script.arg(QStringLiteral("Google Chrome"), QStringLiteral("title"))), expected);
    EXPECT_TRUE(browsersAsked.contains(QStringLiteral("Google Chrome")));
}

// Without a source, "nothing selected" and "no windows" would be false answers: the script gets an error.
TEST(AdaptersWithoutSources, SelectionAndTabsFailClearly)
{
    ApplicationRegistry applications;
    // All services are left empty here, which is why this test does not use the fixture.
    registerStandardAdapters(applications, AdapterServices {});
    // Selection and tabs get error -2700 with a reason. The shortcut gets -1728 instead: with no
    // source of names no shortcut is known, so the lookup of the name fails first.
    const ResultCase cases[] = {
        {"tell application \"Finder\" to get selection",
            "error -2700: Finder got an error: The file manager does not tell other programs what is "
            "selected."},
        {"tell application \"Safari\" to count of windows",
            "error -2700: Safari got an error: The browser does not tell other programs its windows and "
            "tabs."},
        {"tell application \"Google Chrome\" to get tabs of front window",
            "error -2700: Google Chrome got an error: The browser does not tell other programs its windows "
            "and "
            "tabs."},
        {"tell application \"Shortcuts\" to run shortcut \"Resize\"",
            "error -1728: Shortcuts got an error: "
            "Can’t get shortcut \"Resize\" of application \"Shortcuts\"."},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(c.script), &applications)),
            QString::fromUtf8(c.expected));
    }
}

TEST_F(Adapters, InstalledApplicationsStartAndUnknownOnesFailToCompile)
{
    EXPECT_EQ(run(QStringLiteral("tell application \"text editor\" to activate")), QString());
    EXPECT_EQ(run(QStringLiteral("tell application id \"org.example.TextEditor\" to launch")), QString());
    // The lower-case name and the id lead to the same application, and both activate and launch
    // start it.
    EXPECT_EQ(launched,
        (QStringList {QStringLiteral("org.example.TextEditor"), QStringLiteral("org.example.TextEditor")}));
    // The application is found but does not know the command. The 11 characters are "error -1708",
    // so the wording of the message stays open.
    EXPECT_EQ(run(QStringLiteral("tell application \"Text Editor\" to frobnicate 3")).left(11),
        QStringLiteral("error -1708"));

    const QString missing = QStringLiteral("tell application id \"org.ombrecht.missing-application\"\n"
                                           "    activate\nend tell");
    // The script is compiled without being run, to show that an application that is not installed
    // is reported at that stage, with a range in the source to point at.
    Script script(ScriptEnvironment(applications, noDesktop()), missing);
    const Result<void, ScriptError> compiled = script.compile();
    ASSERT_FALSE(compiled);
    const ScriptError* error = &compiled.error();
    EXPECT_EQ(error->number, -1728);
    EXPECT_TRUE(error->message.contains(QStringLiteral("org.ombrecht.missing-application")));
    EXPECT_GT(error->range.length, 0);
}

TEST_F(Adapters, OwnApplicationIsAHookUntilFilled)
{
    // The fixture registers no handlers for the program itself, so the name is known but the
    // command is not handled.
    EXPECT_EQ(run(QStringLiteral("tell application \"Lumarel\" to reload \"all\"")).left(11),
        QStringLiteral("error -1708"));

    // A second registry is filled with the same services plus a handler, leaving the fixture's own
    // as it was.
    ApplicationRegistry filled;
    OwnApplicationHandlers own;
    // The answer contains the name of the command, which shows that the call reached this handler.
    own.command = [](const ObjectSpecifier&, const CommandCall& call) -> std::optional<Value> {
        return Value::text(QStringLiteral("did ") + call.name);
    };
    registerStandardAdapters(filled, services, own);
    EXPECT_EQ(
        outcomeText(runScript(QStringLiteral("tell application \"Lumarel\" to reload \"all\""), &filled)),
        QStringLiteral("\"did reload\""));
}

TEST(DesktopApplications, AreFoundByNameAndIdInTheDataFolders)
{
    QTemporaryDir home;
    const QString applicationsDir = home.filePath(QStringLiteral("applications"));
    // mkpath makes the applications folder along with vendor. A file in a subfolder gets an id
    // that joins the path with a dash: vendor/tool.desktop becomes vendor-tool.
    QDir().mkpath(applicationsDir + QStringLiteral("/vendor"));
    // ASSERT_TRUE returns from the function it stands in, so it works in this lambda because the
    // lambda returns nothing. A failure ends the lambda but not the test.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The name in the second group belongs to an action of the entry. Looking for "New Window"
    // must find nothing, so a reader has to stay within the [Desktop Entry] group.
    write(applicationsDir + QStringLiteral("/org.example.Editor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=editor %F\n"
        "[Desktop Action new]\nName=New Window\n");
    write(applicationsDir + QStringLiteral("/vendor/tool.desktop"),
        "[Desktop Entry]\nType=Application\nName=Vendor Tool\n");
    // This entry and the next are well formed but do not count as installed applications: one is
    // marked as hidden, the other is a link.
    write(applicationsDir + QStringLiteral("/gone.desktop"),
        "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    write(applicationsDir + QStringLiteral("/link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\n");
    // A user's entry hides the system's entry with the same id.
    const QString systemDir = home.filePath(QStringLiteral("system/applications"));
    QDir().mkpath(systemDir);
    write(systemDir + QStringLiteral("/org.example.Editor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Old Editor\n");
    // The order is the precedence: the user's folder comes first, so its entry wins. "Old Editor"
    // is then not found even by its name.
    const QStringList folders = {applicationsDir, systemDir};

    struct Case
    {
        const char* query;
        bool byId;
        const char* id; // "" when nothing is found
    };
    const Case cases[] = {
        {"Example Editor", false, "org.example.Editor"},
        {"example editor", false, "org.example.Editor"},
        {"org.example.Editor", true, "org.example.Editor"},
        {"New Window", false, ""},
        {"vendor-tool", true, "vendor-tool"},
        {"Gone", false, ""},
        {"Link", false, ""},
        {"org.ombrecht.missing-application", true, ""},
        {"Old Editor", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::optional<InstalledApplication> app
            = findDesktopApplication(QString::fromUtf8(c.query), c.byId, folders);
        // A null QString equals an empty one, so an application that was not found matches the ""
        // in the table.
        EXPECT_EQ(app ? app->id : QString(), QString::fromUtf8(c.id));
    }
}

} // namespace
