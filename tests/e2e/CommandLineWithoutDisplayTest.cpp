/*
 * Starts the built program with no display or session bus in its environment and checks that
 * options which only print an answer still work. Each case gives the arguments and a text that
 * standard output has to contain. The shared test body also requires a normal exit with code 0, no
 * mention of a display on standard error and no data folder left behind.
 */
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// A bound on waiting for the program to end; not a measurement.
constexpr int finishLimitMs = 60000;

struct CommandLineCase
{
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    QStringList arguments;
    QString standardOutputHas;
};

// googletest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the object's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineWithoutDisplayTest : public testing::TestWithParam<CommandLineCase>
{ };

// In a terminal without a display (ssh, a package's post-install check) the program still answers
// --help and --version instead of aborting while it looks for a display.
TEST_P(CommandLineWithoutDisplayTest, AnswersAndEnds)
{
    const CommandLineCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let Qt start without a display and hide
    // the failure looked for here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // The data folder is named but not created, so if it exists at the end, the program made it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));

    QProcess lumarel;
    lumarel.setProcessEnvironment(environment);
    lumarel.start(QStringLiteral(LUMAREL_PROGRAM), c.arguments);
    ASSERT_TRUE(lumarel.waitForStarted(finishLimitMs)) << lumarel.errorString().toStdString();
    if (!lumarel.waitForFinished(finishLimitMs)) {
        lumarel.kill();
        lumarel.waitForFinished(finishLimitMs);
        FAIL() << "lumarel " << c.arguments.join(QLatin1Char(' ')).toStdString() << " did not end";
    }
    const QString out = QString::fromUtf8(lumarel.readAllStandardOutput());
    const QString err = QString::fromUtf8(lumarel.readAllStandardError());
    // An abort shows up as CrashExit, and the exit code means nothing in that case.
    EXPECT_EQ(lumarel.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(lumarel.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(c.standardOutputHas)) << out.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("display"), Qt::CaseInsensitive)) << err.toStdString();
    // Nothing is set up for the user when the program only answers.
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("data"))).exists());
}

const QString usage = QStringLiteral("Usage:");
// The newline is part of the match: output with anything after the version on that line fails.
const QString versionLine = QStringLiteral("Lumarel " LUMAREL_VERSION "\n");

INSTANTIATE_TEST_SUITE_P(Options, CommandLineWithoutDisplayTest,
    testing::Values(CommandLineCase {"help", {QStringLiteral("--help")}, usage},
        CommandLineCase {"shortHelp", {QStringLiteral("-h")}, usage},
        CommandLineCase {"helpAll", {QStringLiteral("--help-all")}, usage},
        CommandLineCase {"version", {QStringLiteral("--version")}, versionLine},
        CommandLineCase {"shortVersion", {QStringLiteral("-v")}, versionLine},
        CommandLineCase {
            "helpBeforeURL", {QStringLiteral("--help"), QStringLiteral("lumarel://show-settings")}, usage}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace lumarel
