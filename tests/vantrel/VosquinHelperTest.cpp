// Runs the built helper on request files and reads what it leaves behind.

#include "VantrelTestSupport.h"

#include "support/EventLoop.h"
#include "support/FakeShortcutsTool.h"

#include "vantrel/JsonCoding.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"
#include "vantrel/ScriptProgressSnapshot.h"
#include "vantrel/VosquinRuntime.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace lumarel::vantrel::test {
namespace {

class VosquinHelperTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Writes the script and a request naming it; returns the request.
    ScriptExecutionRequest writeRequest(const QByteArray& source, const char* fileName = "script.applescript")
    {
        const QString script = writeFile(m_dir.path(), QString::fromLatin1(fileName), source);
        ScriptExecutionRequest request {QUuid::createUuid(), QUrl::fromLocalFile(script), std::nullopt};
        writeFile(m_dir.path(), QStringLiteral("request.json"),
            serializeJson(request.toJson(), {JsonLayout::pretty, true}));
        return request;
    }

    int runHelper(const QStringList& arguments,
        const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment())
    {
        QProcess helper;
        // No display: a script's dialogs must fail rather than wait for a user.
        QProcessEnvironment environment = base;
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(LUMAREL_VOSQUIN), arguments);
        EXPECT_TRUE(helper.waitForFinished(60000));
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    int runHelper(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        return runHelper({path("request.json"), path("result.json"), path("progress.json")}, environment);
    }

    // A request naming the script at `scriptPath`.
    ScriptExecutionRequest writeRequestFor(const QString& scriptPath)
    {
        ScriptExecutionRequest request {QUuid::createUuid(), QUrl::fromLocalFile(scriptPath), std::nullopt};
        writeFile(m_dir.path(), QStringLiteral("request.json"),
            serializeJson(request.toJson(), {JsonLayout::pretty, true}));
        return request;
    }

    // An applet whose program is the shell script `program`, named in its Info.plist as `executable`.
    QString writeApplet(const QByteArray& program, const QByteArray& executable = "Tool")
    {
        const QString applet = m_dir.filePath(QStringLiteral("Tool.app"));
        writeFile(applet, QStringLiteral("Contents/Resources/Scripts/main.scpt"), "compiled");
        writeFile(applet, QStringLiteral("Contents/Info.plist"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            "\t<key>CFBundleExecutable</key>\n\t<string>"
                + executable + "</string>\n</dict>\n</plist>\n");
        const QString programPath = writeFile(applet, QStringLiteral("Contents/MacOS/Tool"), program);
        QFile::setPermissions(programPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return applet;
    }

    std::optional<ScriptExecutionResult> result() const
    {
        const auto decoded = decodeResultFile(readAll(path("result.json")));
        return decoded ? std::optional(*decoded) : std::nullopt;
    }

    QTemporaryDir m_dir;
};

TEST_F(VosquinHelperTest, ScriptOutcomesBecomeResults)
{
    struct Case
    {
        const char* source;
        ScriptExecutionStatus status;
        std::optional<QString> sourceResult;
        std::optional<qint64> errorNumber;
    };
    const Case cases[] = {
        {"return 1", ScriptExecutionStatus::completed, QStringLiteral("1"), std::nullopt},
        {"return \"a/b\"", ScriptExecutionStatus::completed, QStringLiteral("\"a/b\""), std::nullopt},
        // Nothing returned: no description at all.
        {"on idle\nend idle", ScriptExecutionStatus::completed, std::nullopt, std::nullopt},
        {"return (", ScriptExecutionStatus::compileError, std::nullopt, std::nullopt},
        {"error \"boom\" number 42", ScriptExecutionStatus::failed, std::nullopt, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QFile::remove(path("result.json"));
        const ScriptExecutionRequest request = writeRequest(c.source);
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, c.status);
        EXPECT_EQ(written->sourceResultDescription, c.sourceResult);
        if (c.errorNumber) {
            EXPECT_EQ(written->errorNumber, c.errorNumber);
        }
        if (c.status == ScriptExecutionStatus::compileError) {
            EXPECT_TRUE(written->errorNumber.has_value());
            EXPECT_TRUE(written->errorRange.has_value());
        }
        EXPECT_LE(written->startedAt, written->completedAt);
    }
}

// The helper's scripts reach the desktop through the same adapters as the tools: the user's shortcuts
// through the program's Shortcuts layer, and a clear error where the desktop has no source.
TEST_F(VosquinHelperTest, ScriptsTalkToTheDesktopsApplications)
{
    QTemporaryDir toolFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMAREL_TOOL_SHORTCUTS"), writeFakeShortcutsTool(toolFolder.path()));
    struct Case
    {
        const char* source;
        ScriptExecutionStatus status;
        std::optional<QString> sourceResult;
        std::optional<QString> errorMessage;
    };
    const Case cases[] = {
        {"tell application \"Shortcuts Events\" to run shortcut \"Resize\" with input \"photo\"",
            ScriptExecutionStatus::completed, QStringLiteral("\"Resize got photo\""), std::nullopt},
        {"tell application \"Shortcuts\" to run shortcut \"Broken\"", ScriptExecutionStatus::failed,
            std::nullopt, QStringLiteral("Shortcuts got an error: It broke.")},
        {"tell application \"Finder\" to get selection", ScriptExecutionStatus::failed, std::nullopt,
            QStringLiteral(
                "Finder got an error: The file manager does not tell other programs what is selected.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QFile::remove(path("result.json"));
        writeRequest(c.source);
        EXPECT_EQ(runHelper(environment), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, c.status);
        EXPECT_EQ(written->sourceResultDescription, c.sourceResult);
        EXPECT_EQ(written->errorMessage, c.errorMessage);
    }
}

TEST_F(VosquinHelperTest, ProgressGoesToTheProgressFileWithTheRequestsId)
{
    const ScriptExecutionRequest request = writeRequest("set progress total steps to 10\n"
                                                        "set progress completed steps to 3\n"
                                                        "set progress description to \"Copying\"\n"
                                                        "return 0");
    EXPECT_EQ(runHelper(), 0);
    const auto snapshot = decodeProgressFile(readAll(path("progress.json")));
    ASSERT_TRUE(snapshot) << snapshot.error().toStdString();
    EXPECT_EQ(snapshot->requestID, request.requestID);
    EXPECT_EQ(snapshot->totalSteps, 10);
    EXPECT_EQ(snapshot->completedSteps, 3);
    EXPECT_EQ(snapshot->progressDescription, QStringLiteral("Copying"));
    EXPECT_FALSE(snapshot->additionalDescription.has_value());
}

TEST_F(VosquinHelperTest, AScriptThatReportsProgressKeepsItsOwnResultAndErrorRanges)
{
    // Progress set by the last statement: the result is that statement's value, and the last state still
    // reaches the progress file.
    writeRequest("set progress total steps to 2\r\nset progress completed steps to 2");
    EXPECT_EQ(runHelper(), 0);
    auto written = result();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sourceResultDescription, QStringLiteral("2"));
    const auto snapshot = decodeProgressFile(readAll(path("progress.json")));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->completedSteps, 2);

    // Error ranges count in the script's own text.
    const QByteArray source = "set progress description to \"Step\"\nerror \"Stopped here\"";
    writeRequest(source);
    EXPECT_EQ(runHelper(), 0);
    written = result();
    ASSERT_TRUE(written);
    ASSERT_TRUE(written->errorRange);
    EXPECT_EQ(written->errorRange->location, source.indexOf("error"));
}

TEST_F(VosquinHelperTest, AnAppletRunsAsAProgramOfItsOwnUntilItEnds)
{
    struct Case
    {
        const char* executable; // as its Info.plist names it; none: no Info.plist
        const char* program; // the file written under Contents/MacOS
        ScriptExecutionStatus status;
        QString message;
        const char* ending = ""; // after the bundle's path in the request
    };
    const Case cases[] = {
        // Its exit status is not a script result: the run completed once it ended.
        {"Runner", "Runner", ScriptExecutionStatus::completed, {}},
        // A folder's URL ending in "/" names the same applet, launched the same way.
        {"Runner", "Runner", ScriptExecutionStatus::completed, {}, "/"},
        {nullptr, "Tool", ScriptExecutionStatus::completed, {}},
        {"Missing", "Runner", ScriptExecutionStatus::failed,
            QStringLiteral("The AppleScript applet could not be launched. ")},
        // A name that leaves the bundle is never started.
        {"../../../Escape", "Runner", ScriptExecutionStatus::failed,
            QStringLiteral("The AppleScript applet could not be launched.")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString applet = makeFolder(m_dir.path(), QStringLiteral("%1/Tool.app").arg(index++));
        writeFile(applet, QStringLiteral("Contents/Resources/Scripts/main.scpt"), "compiled");
        if (c.executable)
            writeFile(applet, QStringLiteral("Contents/Info.plist"),
                QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
                           "<key>CFBundleName</key><string>Tool</string>\n"
                           "<key>CFBundleExecutable</key><string>")
                    + c.executable + "</string>\n</dict></plist>\n");
        const QString marker = applet + QStringLiteral("/ran");
        const QString program
            = writeFile(applet, QStringLiteral("Contents/MacOS/") + QString::fromLatin1(c.program),
                "#!/bin/sh\nsleep 0.2\necho ran > \"$(dirname \"$0\")/../../ran\"\nexit 3\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(m_dir.path(), QStringLiteral("Escape"), "#!/bin/sh\ntouch escaped\n");

        QFile::remove(path("result.json"));
        ScriptExecutionRequest request {
            QUuid::createUuid(), QUrl::fromLocalFile(applet + QLatin1String(c.ending)), std::nullopt};
        writeFile(m_dir.path(), QStringLiteral("request.json"),
            serializeJson(request.toJson(), {JsonLayout::pretty, true}));
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, c.status);
        if (c.status == ScriptExecutionStatus::completed) {
            EXPECT_TRUE(QFile::exists(marker));
            EXPECT_EQ(written->sourceResultDescription, QStringLiteral("Applet completed successfully."));
            EXPECT_EQ(written->rawResultDescription,
                QStringLiteral("Applet launch does not return an Apple Event result."));
            EXPECT_GE(written->executionDuration, 0.2);
        } else {
            EXPECT_FALSE(QFile::exists(marker));
            EXPECT_TRUE(written->errorMessage->startsWith(c.message)) << written->errorMessage->toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("escaped"))));
}

TEST_F(VosquinHelperTest, AWrongCommandLineWritesNothing)
{
    writeRequest("return 1");
    EXPECT_EQ(runHelper({path("request.json"), path("result.json")}), VosquinRuntime::invalidArgumentsStatus);
    EXPECT_FALSE(QFile::exists(path("result.json")));

    EXPECT_EQ(VosquinInvocationError::invalidArguments(3).message,
        QStringLiteral("Vosquin expected three file arguments but received 2."));
    EXPECT_EQ(VosquinInvocationError::invalidArguments(0).message,
        QStringLiteral("Vosquin expected three file arguments but received 0."));
}

TEST_F(VosquinHelperTest, WithoutADisplayADialogFailsAsNoUserInteractionAllowed)
{
    writeRequest("display dialog \"Continue?\"\nreturn 1");
    EXPECT_EQ(runHelper(), 0);
    const auto written = result();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
    EXPECT_EQ(written->errorNumber, -1713);
    EXPECT_EQ(written->errorMessage, QStringLiteral("No user interaction allowed."));
}

// The additions reach the desktop's clipboard through Qt wherever it has a screen to use (here the offscreen
// one), and tell the system's facts.
TEST_F(VosquinHelperTest, ScriptsReachTheClipboardAndTheSystemsFacts)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    writeRequest(
        "set the clipboard to \"abc\"\nreturn {the clipboard, class of system version of (system info)}");
    EXPECT_EQ(runHelper(environment), 0);
    const auto written = result();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, ScriptExecutionStatus::completed)
        << written->errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(written->sourceResultDescription, QStringLiteral("{\"abc\", text}"));
}

TEST_F(VosquinHelperTest, AnAppletBuiltByTheCompilerRunsAsItsOwnProgram)
{
    const QString marker = m_dir.filePath(QStringLiteral("ran.txt"));
    const QString source = writeFile(m_dir.path(), QStringLiteral("applet.applescript"),
        "do shell script \"printf applet > \" & quoted form of \"" + marker.toUtf8() + "\"");
    const QString applet = m_dir.filePath(QStringLiteral("Greeter.app"));
    QProcess compiler;
    compiler.start(QStringLiteral(LUMAREL_OSACOMPILE), {QStringLiteral("-o"), applet, source});
    ASSERT_TRUE(compiler.waitForFinished(60000));
    ASSERT_EQ(compiler.exitCode(), 0) << compiler.readAllStandardError().toStdString();

    const ScriptExecutionRequest request = writeRequestFor(applet);
    EXPECT_EQ(runHelper(), 0);
    EXPECT_EQ(readAll(marker), "applet");
    const auto written = result();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->requestID, request.requestID);
    EXPECT_EQ(written->status, ScriptExecutionStatus::completed);
    EXPECT_EQ(written->sourceResultDescription, QStringLiteral("Applet completed successfully."));
    EXPECT_EQ(written->rawResultDescription,
        QStringLiteral("Applet launch does not return an Apple Event result."));
    EXPECT_FALSE(written->errorMessage.has_value());
    EXPECT_LE(written->startedAt, written->completedAt);
}

TEST_F(VosquinHelperTest, AnAppletWithoutAProgramToStartFailsToLaunch)
{
    const struct
    {
        const char* name;
        QByteArray executable;
        const char* reason;
    } cases[] = {
        {"missing program", "Missing", "No such file"},
        {"no name", "  ", "Its Info.plist names no program to start."},
        {"outside the bundle", "../../../bin/true", "Its Info.plist names no program to start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("result.json"));
        const ScriptExecutionRequest request
            = writeRequestFor(writeApplet("#!/bin/sh\nexit 0\n", c.executable));
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
        ASSERT_TRUE(written->errorMessage);
        EXPECT_TRUE(written->errorMessage->startsWith(
            QStringLiteral("The AppleScript applet could not be launched. ")))
            << written->errorMessage->toStdString();
        EXPECT_TRUE(written->errorMessage->contains(QLatin1String(c.reason)))
            << written->errorMessage->toStdString();
    }
}

TEST_F(VosquinHelperTest, SigtermDuringAnAppletStopsItAndLeavesNoResult)
{
    // The applet ignores SIGTERM, so only the helper's own stop can end it.
    const QString pidFile = m_dir.filePath(QStringLiteral("applet.pid"));
    writeRequestFor(writeApplet("#!/bin/sh\ntrap '' TERM\necho $$ > '" + pidFile.toUtf8() + ".part'\nmv '"
        + pidFile.toUtf8() + ".part' '" + pidFile.toUtf8() + "'\nwhile :; do sleep 1; done\n"));
    QProcess helper;
    helper.start(
        QStringLiteral(LUMAREL_VOSQUIN), {path("request.json"), path("result.json"), path("progress.json")});
    ASSERT_TRUE(helper.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return !readAll(pidFile).trimmed().isEmpty(); }, 60000));
    const pid_t appletPid = readAll(pidFile).trimmed().toInt();
    ASSERT_GT(appletPid, 0);

    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_FALSE(QFile::exists(path("result.json")));
    // The helper reaped the applet it killed.
    EXPECT_TRUE(waitUntil([&] { return ::kill(appletPid, 0) != 0 && errno == ESRCH; }, 60000));
}

// A helper stopped by a signal ends what its script started: the shell of `do shell script` and what that
// shell runs. SIGKILL cannot be answered; the command's parent-death signal ends it then.
TEST_F(VosquinHelperTest, AStoppedHelperEndsTheCommandsOfItsScript)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signalNumber);
        const QString pidFile = m_dir.filePath(QStringLiteral("command%1.pid").arg(signalNumber));
        writeRequest("repeat\ndo shell script \"echo $$ > '" + pidFile.toUtf8() + ".part'; mv '"
            + pidFile.toUtf8() + ".part' '" + pidFile.toUtf8() + "'; exec sleep 300\"\nend repeat");
        QProcess helper;
        helper.start(QStringLiteral(LUMAREL_VOSQUIN),
            {path("request.json"), path("result.json"), path("progress.json")});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return !readAll(pidFile).trimmed().isEmpty(); }, 60000));
        const pid_t command = readAll(pidFile).trimmed().toInt();
        ASSERT_GT(command, 0);

        ::kill(pid_t(helper.processId()), signalNumber);
        ASSERT_TRUE(helper.waitForFinished(60000));
        EXPECT_TRUE(waitUntil([&] { return ::kill(command, 0) != 0 && errno == ESRCH; }, 60000));
    }
}

// Whether `pid` names a process that still runs (an ended one waiting to be reaped does not).
bool running(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype name = stat.lastIndexOf(')');
    return name < 0 || stat.mid(name + 2, 1) != "Z";
}

// The helper ends with its host however the host ends (a kill included), and takes with it all its script
// started: a command that ignores SIGTERM and one that left the helper's group (setsid) and was left by
// its parent. The request's files go with a helper whose host has gone; while the host lives they are
// the host's.
TEST_F(VosquinHelperTest, TheHelperEndsWithItsHostAndEverythingItsScriptStartedEndsWithIt)
{
    struct Case
    {
        const char* name;
        bool signalHost;
        int signalNumber;
        bool requestFilesRemain;
    };
    const Case cases[] = {
        {"the helper is asked to stop", false, SIGTERM, true},
        {"the host is killed", true, SIGKILL, false},
        {"the host is stopped", true, SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString dir = folder.path();
        const auto pidAt = [&](const char* name) -> pid_t {
            return readAll(dir + QLatin1Char('/') + QLatin1String(name)).trimmed().toInt();
        };
        const QByteArray d = QFile::encodeName(dir);
        const QByteArray command = "trap '' TERM; (setsid sh -c 'echo $$ > " + d + "/s.part; mv " + d
            + "/s.part " + d
            + "/setsid.pid; exec sleep 301' > /dev/null 2>&1 &); sleep 300 > /dev/null 2>&1 "
              "& echo $! > "
            + d + "/i.part; mv " + d + "/i.part " + d + "/ignoring.pid; wait";
        const QString script = writeFile(dir, QStringLiteral("script.applescript"),
            "set progress total steps to 2\ndo shell script \"" + command + "\"\nreturn 1");
        ScriptExecutionRequest request {QUuid::createUuid(), QUrl::fromLocalFile(script), std::nullopt};
        writeFile(
            dir, QStringLiteral("request.json"), serializeJson(request.toJson(), {JsonLayout::pretty, true}));

        // The host: a shell that starts the helper, says its pid and waits.
        QProcess host;
        host.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
                QStringLiteral("\"$0\" \"$1\" \"$2\" \"$3\" & echo $! > \"$4\"; exec sleep 600"),
                QStringLiteral(LUMAREL_VOSQUIN), dir + QStringLiteral("/request.json"),
                dir + QStringLiteral("/result.json"), dir + QStringLiteral("/progress.json"),
                dir + QStringLiteral("/helper.pid")});
        ASSERT_TRUE(host.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return pidAt("ignoring.pid") > 0 && pidAt("setsid.pid") > 0; }, 60000));
        const pid_t helper = pidAt("helper.pid");
        const pid_t ignoring = pidAt("ignoring.pid");
        const pid_t detached = pidAt("setsid.pid");
        ASSERT_GT(helper, 0);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir + QStringLiteral("/progress.json")); }, 60000));

        ::kill(c.signalHost ? pid_t(host.processId()) : helper, c.signalNumber);
        for (const pid_t pid : {helper, ignoring, detached})
            EXPECT_TRUE(waitUntil([&] { return !running(pid); }, 60000)) << "process " << pid << " runs on";
        EXPECT_EQ(QFile::exists(dir + QStringLiteral("/request.json")), c.requestFilesRemain);
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/result.json")));
        if (!c.requestFilesRemain)
            EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/progress.json")));
        host.kill();
        host.waitForFinished(60000);
    }
}

// A script file that is no regular file is refused at once: opening a FIFO would wait for a writer.
TEST_F(VosquinHelperTest, AScriptThatIsNoRegularFileIsRefused)
{
    for (const char* name : {"pipe.applescript", "pipe.scpt"}) {
        SCOPED_TRACE(name);
        const QString fifo = m_dir.filePath(QString::fromLatin1(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const ScriptExecutionRequest request = writeRequestFor(fifo);
        QFile::remove(path("result.json"));
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
        EXPECT_EQ(written->errorMessage,
            QStringLiteral("The script %1 is not a regular file.").arg(QLatin1String(name)));
    }
}

// A request whose script is an http: URL failed with "File  wasn’t found.": no name, two spaces.
TEST_F(VosquinHelperTest, AScriptURLThatIsNoFileIsRefusedByItsName)
{
    const struct
    {
        const char* given;
        QString named; // how the message names it
    } cases[] = {
        {"http://example.org/Tool.scpt", QStringLiteral("http://example.org/Tool.scpt")},
        {"https://me:secret@example.org/a.applescript", QStringLiteral("https://example.org/a.applescript")},
        {"ftp://example.org/Tool.app", QStringLiteral("ftp://example.org/Tool.app")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ScriptExecutionRequest request {
            QUuid::createUuid(), QUrl(QString::fromLatin1(c.given)), std::nullopt};
        writeFile(m_dir.path(), QStringLiteral("request.json"),
            serializeJson(request.toJson(), {JsonLayout::pretty, true}));
        QFile::remove(path("result.json"));
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
        EXPECT_EQ(written->errorMessage,
            QStringLiteral("The script “%1” is not a file on this computer.").arg(c.named));
    }
}

// A large result is written whole: the host reads all the helper writes.
TEST_F(VosquinHelperTest, ALargeResultIsWrittenWhole)
{
    writeRequest("set t to \"xxxxxxxxxxxxxxxx\"\nrepeat 19 times\nset t to t & t\nend repeat\nreturn t");
    EXPECT_EQ(runHelper(), 0);
    const auto written = result();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, ScriptExecutionStatus::completed);
    // 16 × 2^19 characters between the quotes.
    EXPECT_EQ(written->sourceResultDescription,
        QLatin1Char('"') + QString(16 << 19, QLatin1Char('x')) + QLatin1Char('"'));
}

TEST_F(VosquinHelperTest, AnUnreadableRequestGivesAFailedResultUnderAFreshId)
{
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"not JSON", "{ nope"},
        {"missing key", "{\"requestID\":\"11111111-2222-3333-4444-555555555555\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("result.json"));
        writeFile(m_dir.path(), QStringLiteral("request.json"), c.content);
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
        EXPECT_TRUE(
            written->errorMessage->startsWith(QStringLiteral("Vosquin failed to process the request. ")));
        EXPECT_NE(written->requestID, QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555")));
        EXPECT_FALSE(written->requestID.isNull());
    }
}

// Scripts that nest deeper than any stack end with the interpreter's error in the result, and the helper
// with its own exit, never with a signal.
TEST_F(VosquinHelperTest, DeepScriptsEndWithAnErrorNotASignal)
{
    QStringList additions;
    for (int i = 0; i <= 100000; ++i)
        additions.append(QStringLiteral("1"));
    struct Case
    {
        const char* name;
        QString source;
        ScriptExecutionStatus status;
        std::optional<QString> sourceResult;
        std::optional<qint64> errorNumber;
    };
    const Case cases[] = {
        {"100,000 additions", QStringLiteral("return ") + additions.join(QStringLiteral(" + ")),
            ScriptExecutionStatus::completed, QStringLiteral("100001"), std::nullopt},
        {"endless recursion", QStringLiteral("on f(n)\nreturn f(n + 1)\nend f\nreturn f(1)"),
            ScriptExecutionStatus::failed, std::nullopt, -2706},
        {"recursion inside 50 parentheses",
            QStringLiteral(
                "on f(n)\nif n = 0 then return 0\nreturn %1 1 + f(n - 1) %2\nend f\nreturn f(100000)")
                .arg(QString(50, QLatin1Char('(')), QString(50, QLatin1Char(')'))),
            ScriptExecutionStatus::failed, std::nullopt, -2706},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("result.json"));
        writeRequest(c.source.toUtf8());
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, c.status);
        EXPECT_EQ(written->sourceResultDescription, c.sourceResult);
        EXPECT_EQ(written->errorNumber, c.errorNumber);
    }
}

} // namespace
} // namespace lumarel::vantrel::test
