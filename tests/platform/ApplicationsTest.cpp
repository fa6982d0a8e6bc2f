#include "platform/Applications.h"
#include "platform/ToolPaths.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

struct ExecCase
{
    const char* name;
    const char* exec;
    QStringList urls;
    QList<QStringList> starts;
};

void PrintTo(const ExecCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpandExecTest : public ::testing::TestWithParam<ExecCase>
{ };

TEST_P(ExpandExecTest, ExpandsFieldCodes)
{
    const QMap<QString, QString> entry {{QStringLiteral("Name"), QStringLiteral("Editor")},
        {QStringLiteral("Icon"), QStringLiteral("accessories-text-editor")}};
    QList<QUrl> urls;
    for (const QString& url : GetParam().urls)
        urls.append(QUrl(url));
    EXPECT_EQ(Applications::expandExec(QString::fromUtf8(GetParam().exec), entry,
                  QStringLiteral("/usr/share/applications/editor.desktop"), urls),
        GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExpandExecTest,
    ::testing::Values(
        ExecCase {"ListOfFiles", "edit %F", {"file:///a", "file:///b c"}, {{"edit", "/a", "/b c"}}},
        ExecCase {"OneFileStartsOncePerFile", "edit %f", {"file:///a", "file:///b"},
            {{"edit", "/a"}, {"edit", "/b"}}},
        ExecCase {"ListOfUrls", "edit %U", {"file:///a", "https://example.com/x y"},
            {{"edit", "/a", "https://example.com/x%20y"}}},
        ExecCase {"NoDocuments", "edit %u --new", {}, {{"edit", "--new"}}},
        ExecCase {"NameLocationIcon", "edit --title=%c %k %i", {},
            {{"edit", "--title=Editor", "/usr/share/applications/editor.desktop", "--icon",
                "accessories-text-editor"}}},
        ExecCase {"Percent", "edit 100%% %%f", {"file:///a"}, {{"edit", "100%", "%f", "/a"}}},
        ExecCase {"DeprecatedCodesDropped", "edit %d %D %n %N %v %m x", {}, {{"edit", "x"}}},
        ExecCase {"NoCodeGetsTheFilesAppended", "edit --new-window", {"file:///a", "file:///b"},
            {{"edit", "--new-window", "/a", "/b"}}},
        ExecCase {"QuotedArguments", "\"/opt/my app/run\" \"two words\" %F", {"file:///a"},
            {{"/opt/my app/run", "two words", "/a"}}},
        ExecCase {"CodeInsideAnArgument", "edit --file=%f", {"file:///a", "file:///b"},
            {{"edit", "--file=/a"}, {"edit", "--file=/b"}}},
        ExecCase {"WebAddressIsNoFile", "edit %f", {"https://example.com/"}, {{"edit"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class ApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        bin = home.root() + QStringLiteral("/bin");
        applications = home.dataHome() + QStringLiteral("/applications");
        QDir().mkpath(bin);
        QDir().mkpath(applications);
        home.environment().set("PATH", bin);
    }
    void TearDown() override { ToolPaths::setPathForTesting(ToolPaths::osascript, {}); }

    QString write(const QString& path, const QByteArray& content, bool executable = false)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString program(const QString& name) { return write(bin + QLatin1Char('/') + name, "#!/bin/sh\n", true); }
    QString desktopEntry(const QString& id, const QByteArray& body)
    {
        return write(applications + QLatin1Char('/') + id, "[Desktop Entry]\n" + body);
    }

    std::optional<QList<Applications::Command>> commands(const QString& path, const QList<QUrl>& urls = {})
    {
        error.clear();
        return Applications::commandsFor(path, urls, &error);
    }

    TempHome home;
    QString bin;
    QString applications;
    QString error;
};

TEST_F(ApplicationsTest, DesktopEntriesBecomeArgumentLists)
{
    const QString editor = program(QStringLiteral("editor"));
    const QString entry = desktopEntry(QStringLiteral("editor.desktop"),
        "Type=Application\nName=Editor\nExec=editor --open %F\nPath=" + home.root().toUtf8() + "\n");
    const auto made = commands(entry, {QUrl::fromLocalFile(QStringLiteral("/tmp/a; rm -rf ~"))});
    ASSERT_TRUE(made) << error.toStdString();
    ASSERT_EQ(made->size(), 1);
    EXPECT_EQ(made->first().program, editor);
    // A document name is one argument, whatever it holds: there is no shell in between.
    EXPECT_EQ(made->first().arguments,
        (QStringList {QStringLiteral("--open"), QStringLiteral("/tmp/a; rm -rf ~")}));
    EXPECT_EQ(made->first().workingDirectory, home.root());
    EXPECT_EQ(made->first().desktopFilePath, entry);
}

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
    const QString terminal = program(QStringLiteral("x-terminal-emulator"));
    const QString top = program(QStringLiteral("top"));
    const auto made = commands(
        desktopEntry(QStringLiteral("top.desktop"), "Type=Application\nExec=top -d 1\nTerminal=true\n"));
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(made->first().program, terminal);
    EXPECT_EQ(made->first().arguments,
        (QStringList {QStringLiteral("-e"), top, QStringLiteral("-d"), QStringLiteral("1")}));
}

TEST_F(ApplicationsTest, ExecutablesAppletsAndOtherFiles)
{
    const QString tool = program(QStringLiteral("tool"));
    auto made = commands(tool, {QUrl::fromLocalFile(QStringLiteral("/a"))});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->first().program, tool);
    EXPECT_EQ(made->first().arguments, QStringList {QStringLiteral("/a")});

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

    EXPECT_FALSE(commands(write(home.root() + QStringLiteral("/notes.txt"), "hello")));
    EXPECT_EQ(error, QStringLiteral("“notes.txt” is not an application."));
    EXPECT_FALSE(commands(QStringLiteral("  ")));
    EXPECT_EQ(error, QStringLiteral("No application was given."));
    EXPECT_FALSE(commands(QStringLiteral("/Applications/Pages.app")));
    EXPECT_EQ(error, QStringLiteral("The application “Pages” could not be found."));
}

TEST_F(ApplicationsTest, WellKnownMacApplicationsResolveToTheDesktopsOwn)
{
    const QString mail = desktopEntry(QStringLiteral("mailer.desktop"), "Type=Application\nExec=mailer %u\n");
    const QString files = desktopEntry(QStringLiteral("files.desktop"), "Type=Application\nExec=files %U\n");
    const QString calculator
        = desktopEntry(QStringLiteral("org.gnome.Calculator.desktop"), "Type=Application\nExec=calc\n");
    write(home.configHome() + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\ninode/directory=files.desktop\n");
    const QString terminal = program(QStringLiteral("x-terminal-emulator"));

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
        {"/Applications/Pages.app", std::nullopt},
        {"/usr/share/applications/Mail.desktop", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Applications::resolveWellKnownApplication(QString::fromLatin1(c.path)), c.resolved)
            << c.path;

    program(QStringLiteral("mailer"));
    const auto made = commands(QStringLiteral("/System/Applications/Mail.app"));
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(made->first().desktopFilePath, mail);
    EXPECT_FALSE(commands(QStringLiteral("/System/Applications/Calculator.app")));
    EXPECT_EQ(error,
        QStringLiteral(
            "The application “Calculator” could not be opened: The program of “org.gnome.Calculator” "
            "could not be found."));
}

TEST_F(ApplicationsTest, LaunchesDetachedWithTheDocuments)
{
    const QString record = home.root() + QStringLiteral("/launched.txt");
    write(bin + QStringLiteral("/recorder"),
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.toUtf8()
            + ".tmp\"\nprintf '%s\\n' \"$GIO_LAUNCHED_DESKTOP_FILE\" >> \"" + record.toUtf8()
            + ".tmp\"\n/bin/mv \"" + record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n",
        true);
    const QString entry
        = desktopEntry(QStringLiteral("recorder.desktop"), "Type=Application\nExec=recorder %F\n");

    const Applications::Result result
        = Applications::desktop().openURLs({QUrl::fromLocalFile(QStringLiteral("/tmp/one two")),
                                               QUrl::fromLocalFile(QStringLiteral("/tmp/$(three)"))},
            entry);
    ASSERT_TRUE(result.ok()) << result.errorDescription.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record); }, 10000));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
        QStringLiteral("/tmp/one two\n/tmp/$(three)\n") + entry + QLatin1Char('\n'));

    EXPECT_FALSE(Applications::desktop().openApplication(QStringLiteral("/Applications/Pages.app")).ok());
}

} // namespace

} // namespace lumarel
