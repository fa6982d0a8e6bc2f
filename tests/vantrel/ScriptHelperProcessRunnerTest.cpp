// The helper-process runner and the runner service over a fake helper (tests/vantrel/data).

#include "FakeScriptRequestExecutor.h"
#include "VantrelTestSupport.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "support/HeldWorkerPool.h"
#include "vantrel/RequestDirectory.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace lumarel::vantrel::test {
namespace {

using Outcome = Result<ScriptExecutionResult, Error>;

// The macro has to expand to a string literal, because it is joined with the path at compile time.
const QString fakeHelper = QStringLiteral(LUMAREL_TEST_DATA "/fake_vosquin.sh");

// The fake helper is a shell script, in some modes a Python program: on a busy machine its start and its
// answer to a signal take many seconds. A bound on hanging, not a measurement.
constexpr int helperLimitMs = 120000;

// Returns false once the limit has passed, so callers assert on it before they read an outcome or
// a pid. The limit is real time, while timeouts and grace periods in these tests run on the fake
// clock.
bool waitForHelper(const std::function<bool()>& condition)
{
    return waitUntil(condition, helperLimitMs);
}

// Signal 0 delivers nothing and only asks whether the process exists. The check for a positive pid
// matters: kill(0, 0) addresses the test's own process group and succeeds, so an empty pid file,
// read as 0, would pass for a living helper. A process that has ended but is not yet reaped still
// counts as alive.
bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

class HelperRunnerTest : public ::testing::Test
{
protected:
    // Nothing in the fixture creates this folder, so a test can take its absence as proof that a
    // run stopped before it made anything on disk.
    QString root() const { return m_dir.filePath(QStringLiteral("requests")); }

    // A script whose first line tells the fake helper what to do, in a folder of its own.
    ScriptExecutionRequest requestFor(const char* mode)
    {
        // The counter keeps two requests of the same mode apart: with two "sleep" requests in one
        // test the folders are "sleep0" and "sleep1", so neither helper overwrites the other's pid
        // file.
        const QString folder
            = makeFolder(m_dir.path(), QString::fromLatin1(mode) + QString::number(m_scripts++));
        const QString script
            = writeFile(folder, QStringLiteral("script.applescript"), QByteArray(mode) + '\n');
        return {QUuid::createUuid(), QUrl::fromLocalFile(script), std::nullopt};
    }
    static QString beside(const ScriptExecutionRequest& request, const char* name)
    {
        // The fake helper's marker files (helper.pid, child.pid, ready, term) lie next to the
        // script and outside the request folder, so they can still be read after the runner has
        // removed that folder.
        return QFileInfo(request.scriptURL.toLocalFile()).dir().filePath(QString::fromLatin1(name));
    }
    // Empty text converts to 0, which processAlive refuses, so a pid file that has been created
    // but not yet filled simply keeps a wait going.
    static qint64 pidIn(const QString& path) { return readAll(path).trimmed().toLongLong(); }

    bool requestFoldersLeft() const
    {
        // Hidden entries count as leftovers too. A root that does not exist lists as empty, so
        // this is false both when the folders were removed and when none was made.
        return !QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    // Has to follow m_dir and m_clock: the initializer calls root(), which needs the temporary
    // folder, and destruction in reverse order ends the runner while the folder and the clock
    // still exist.
    ScriptHelperProcessRunner m_runner {fakeHelper, root(), m_clock};
    int m_scripts = 0;
};

TEST_F(HelperRunnerTest, WhatTheHelperLeavesBehindBecomesTheOutcome)
{
    struct Case
    {
        const char* mode;
        // Empty means that the run is expected to succeed.
        std::optional<ScriptExecutorError::Code> error;
        // Compared only for exitedWithoutResult, whose message carries it; in the other rows the
        // value is not looked at.
        int exitStatus;
    };
    const Case cases[] = {
        {"complete", std::nullopt, 0},
        {"no-result", ScriptExecutorError::exitedWithoutResult, 3},
        {"garbage", ScriptExecutorError::exitedWithoutResult, 0},
        // A result under another request's id is not this request's result.
        {"wrong-id", ScriptExecutorError::other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ScriptExecutionRequest request = requestFor(c.mode);
        // Declared before the task, so it is destroyed after the task that fills it.
        std::optional<Outcome> out;
        // The two empty arguments stand for no progress callback and a cancellation token that
        // nobody triggers.
        auto task = captureResult(m_runner.execute(request, 30, {}, {}), out);
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        if (!c.error) {
            ASSERT_TRUE(out->ok());
            EXPECT_EQ((*out)->requestID, request.requestID);
            EXPECT_EQ((*out)->sourceResultDescription, QStringLiteral("done"));
        } else {
            ASSERT_FALSE(out->ok());
            EXPECT_EQ(out->error().domain, ScriptExecutorError::domain);
            EXPECT_EQ(out->error().code, *c.error);
            // For "no-result" the expected text ends in "(status 3)."; for "garbage" it ends in
            // "(status 0).", since output that cannot be decoded is treated like a missing result
            // even after a normal exit.
            if (c.error == ScriptExecutorError::exitedWithoutResult) {
                EXPECT_EQ(out->error().message,
                    QStringLiteral("Vosquin exited without a result (status %1).").arg(c.exitStatus));
            }
        }
        // Checked without waiting: by the time the outcome is visible, the request folder must be
        // gone and the run must no longer be listed.
        EXPECT_FALSE(requestFoldersLeft());
        EXPECT_TRUE(m_runner.runningRequests().isEmpty());
    }
}

TEST_F(HelperRunnerTest, AMissingHelperCreatesNothing)
{
    ScriptHelperProcessRunner runner(m_dir.filePath(QStringLiteral("nowhere/Vosquin")), root(), m_clock);
    std::optional<Outcome> out;
    auto task = captureResult(runner.execute(requestFor("complete"), 30, {}, {}), out);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    ASSERT_FALSE(out->ok());
    EXPECT_EQ(out->error().code, ScriptExecutorError::helperMissing);
    // Looks at the root itself, because requestFoldersLeft would also be false for a root that was
    // created and left empty.
    EXPECT_FALSE(QFileInfo::exists(root()));
}

// The helper leads a process group of its own (so stopping it reaches what it started), reads and writes
// nothing of ours, and a helper that cannot start leaves no request folder.
TEST_F(HelperRunnerTest, TheHelperStartsInAGroupOfItsOwn)
{
    const ScriptExecutionRequest request = requestFor("sleep");
    std::optional<Outcome> out;
    auto task = captureResult(m_runner.execute(request, 30, {}, {}), out);
    qint64 helper = 0;
    // Reads the link targets of the helper's standard input, output and error from /proc. The pid
    // is captured by reference, since it becomes known only inside the wait below.
    const auto descriptors = [&helper] {
        QStringList targets;
        for (const int fd : {0, 1, 2})
            targets.append(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(helper).arg(fd)).symLinkTarget());
        return targets;
    };
    // The helper's own shell redirects its output for a moment now and then: the state it keeps, not the
    // state at one look.
    const QStringList nullDevice(3, QStringLiteral("/dev/null"));
    // The pid is read again on each round, and processAlive comes first so that the links are
    // looked up only for a real process.
    ASSERT_TRUE(waitForHelper([&] {
        helper = pidIn(beside(request, "helper.pid"));
        return processAlive(helper) && descriptors() == nullDevice;
    })) << descriptors().join(u',').toStdString();
    // A group leader's group id equals its own pid. The second check makes sure that a signal to
    // the helper's group cannot reach the test program as well.
    EXPECT_EQ(::getpgid(pid_t(helper)), pid_t(helper));
    EXPECT_NE(::getpgid(pid_t(helper)), ::getpgrp());
    m_runner.cancel(request.requestID);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    EXPECT_EQ(out->error().code, ScriptExecutorError::cancelled);
    EXPECT_TRUE(waitForHelper([&] { return !processAlive(helper); }));

    // An executable whose interpreter is missing cannot start.
    const QString broken = writeFile(m_dir.path(), QStringLiteral("broken-helper"), "#!/nonexistent/shell\n");
    // With the execute bit set the file looks like a usable helper, so the run gets as far as
    // starting it and fails there, with a different code than the helperMissing of a path that
    // does not exist.
    ASSERT_TRUE(QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScriptHelperProcessRunner runner(broken, root(), m_clock);
    std::optional<Outcome> failed;
    auto failedTask = captureResult(runner.execute(requestFor("complete"), 30, {}, {}), failed);
    ASSERT_TRUE(waitForHelper([&] { return failed.has_value(); }));
    ASSERT_FALSE(failed->ok());
    EXPECT_EQ(failed->error().code, ScriptExecutorError::other);
    // Only the beginning is compared, as the reason after the colon comes from the failed start
    // and is not fixed here.
    EXPECT_TRUE(failed->error().message.startsWith(QStringLiteral("Vosquin could not be started: ")))
        << failed->error().message.toStdString();
    EXPECT_FALSE(requestFoldersLeft());
}

TEST_F(HelperRunnerTest, RequestFoldersArePrivateToTheUser)
{
    // This mode keeps the helper running through SIGTERM, which holds the request folder in place
    // while its permissions are inspected.
    const ScriptExecutionRequest request = requestFor("trap-term");
    std::optional<Outcome> out;
    CancellationToken cancellation;
    auto task = captureResult(m_runner.execute(request, 30, {}, cancellation), out);
    ASSERT_TRUE(waitForHelper([&] { return QFileInfo::exists(beside(request, "ready")); }));
    for (const QString& folder : {root(), m_runner.requestDirectory(request.requestID)}) {
        struct stat info
        { };
        // Uses lstat rather than stat, so a symbolic link in place of a folder fails the directory
        // check instead of being judged by its target.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type and the special bits and leaves the nine permission bits;
        // 0700 means that group and others have no access at all.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
    // Cancelling through the token has to lead to the same sequence as cancel(): SIGTERM first,
    // then the grace period. The helper outlives SIGTERM, so the run ends only after the clock is
    // moved on by one second.
    cancellation.cancel();
    ASSERT_TRUE(waitForHelper([&] { return QFileInfo::exists(beside(request, "term")); }));
    m_clock.advance(1.0);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
}

// The fake helper traps SIGTERM and goes on, so only SIGKILL after the grace period ends it.
TEST_F(HelperRunnerTest, StoppingKeepsTheGracePeriodOnBothPaths)
{
    for (const bool byTimeout : {true, false}) {
        SCOPED_TRACE(byTimeout ? "timeout" : "cancel");
        const ScriptExecutionRequest request = requestFor("trap-term");
        std::optional<Outcome> out;
        auto task = captureResult(m_runner.execute(request, 5, {}, {}), out);
        // Without this wait the signal could arrive before the trap is set and end the helper at
        // once, leaving no grace period to observe.
        ASSERT_TRUE(waitForHelper([&] { return QFileInfo::exists(beside(request, "ready")); }));
        const qint64 helper = pidIn(beside(request, "helper.pid"));
        if (byTimeout)
            m_clock.advance(5);
        else
            m_runner.cancel(request.requestID);
        // The marker shows that SIGTERM has arrived. The fake clock stands still from here, so
        // however slow the machine is, the grace period cannot run out before the two checks
        // below.
        ASSERT_TRUE(waitForHelper([&] { return QFileInfo::exists(beside(request, "term")); }));
        EXPECT_FALSE(out.has_value());
        EXPECT_TRUE(processAlive(helper));
        // Completes the grace period. In the timeout round the clock has then moved 5 seconds to
        // the limit and 1 more to SIGKILL, 6 in total.
        m_clock.advance(1.0);
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        ASSERT_FALSE(out->ok());
        EXPECT_EQ(
            out->error().code, byTimeout ? ScriptExecutorError::timedOut : ScriptExecutorError::cancelled);
        EXPECT_TRUE(waitForHelper([&] { return !processAlive(helper); }));
        EXPECT_FALSE(requestFoldersLeft());
    }
}

TEST_F(HelperRunnerTest, ATimeoutOfZeroEndsTheHelperAtOnce)
{
    const ScriptExecutionRequest request = requestFor("sleep");
    std::optional<Outcome> out;
    // The clock is not advanced in this test, so the limit has to count as reached from the start
    // rather than at some later tick.
    auto task = captureResult(m_runner.execute(request, 0, {}, {}), out);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    ASSERT_FALSE(out->ok());
    EXPECT_EQ(out->error().code, ScriptExecutorError::timedOut);
}

// However the helper ends (stopped by the run, quitting by itself, killed from outside), what it started
// goes with it: the child below ignores SIGTERM and outlives the helper unless its group is ended.
TEST_F(HelperRunnerTest, WhatTheHelperStartedEndsWithIt)
{
    enum class End
    {
        timeout,
        quits,
        killedFromOutside,
    };
    // The name is kept apart from the mode because "fork-child" serves two rows, which differ only
    // in how the helper ends.
    const struct
    {
        const char* name;
        const char* mode;
        End end;
    } cases[] = {
        {"timeout", "fork-child", End::timeout},
        {"quits", "leave-child", End::quits},
        {"killed from outside", "fork-child", End::killedFromOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptExecutionRequest request = requestFor(c.mode);
        std::optional<Outcome> out;
        auto task = captureResult(m_runner.execute(request, 5, {}, {}), out);
        // The file may exist a moment before the helper has written the pid into it.
        qint64 child = 0;
        // Waiting for a living child first is what gives the last check its meaning: a child that
        // had not started yet would also look like one that was ended.
        ASSERT_TRUE(waitForHelper([&] {
            child = pidIn(beside(request, "child.pid"));
            return child > 0 && processAlive(child);
        }));
        switch (c.end) {
        case End::timeout:
            m_clock.advance(5);
            break;
        case End::quits:
            // The path() call turns the marker's path into the script's folder, where the helper
            // waits for a file named "go" before it quits. It is released only now, when its child
            // is known to run.
            writeFile(QFileInfo(beside(request, "go")).path(), QStringLiteral("go"));
            break;
        // A positive pid addresses the helper alone and not its group, so if the child ends as
        // well, that is the runner's doing.
        case End::killedFromOutside:
            ::kill(pid_t(pidIn(beside(request, "helper.pid"))), SIGKILL);
            break;
        }
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        switch (c.end) {
        case End::timeout:
            EXPECT_EQ(out->error().code, ScriptExecutorError::timedOut);
            break;
        case End::quits:
            // A helper that quits by itself after leaving a result is a success, even though its
            // child was still running at that moment.
            EXPECT_TRUE(out->ok());
            break;
        case End::killedFromOutside:
            EXPECT_EQ(out->error().code, ScriptExecutorError::exitedWithoutResult);
            break;
        }
        // Polled, because the child may take a moment to die and be reaped after the outcome has
        // arrived.
        EXPECT_TRUE(waitForHelper([&] { return !processAlive(child); }));
    }
}

// A result the helper wrote whole is read whole, however large; one beyond what is read fails with its
// own reason, never as a helper that left no result.
TEST_F(HelperRunnerTest, LargeResultsAreReadWhole)
{
    std::optional<Outcome> out;
    auto task = captureResult(m_runner.execute(requestFor("large"), 30, {}, {}), out);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    ASSERT_TRUE(out->ok()) << out->error().message.toStdString();
    // Twenty million one-byte characters come to about 20 MB in the file, well below the 256 MB
    // limit that the next run exceeds.
    EXPECT_EQ((*out)->sourceResultDescription, QString(20000000, QLatin1Char('x')));

    std::optional<Outcome> huge;
    auto hugeTask = captureResult(m_runner.execute(requestFor("huge"), 30, {}, {}), huge);
    ASSERT_TRUE(waitForHelper([&] { return huge.has_value(); }));
    ASSERT_FALSE(huge->ok());
    EXPECT_EQ(huge->error().code, ScriptExecutorError::other);
    EXPECT_EQ(huge->error().message,
        QStringLiteral("Vosquin returned a result larger than the 256 MB that are read."));
    EXPECT_FALSE(requestFoldersLeft());
}

// The result file is read and decoded on a worker thread while the loop goes on: with the worker held,
// the run is seen between its helper's exit and its outcome, the loop answering a timer meanwhile. A runner
// told to end everything then (the program quits) does so at once, leaving no folder.
TEST_F(HelperRunnerTest, AResultIsReadOffTheLoopAndQuitDoesNotWaitForIt)
{
    for (const bool endAll : {false, true}) {
        SCOPED_TRACE(endAll ? "the runner ends all meanwhile" : "the run completes");
        // Created before the run starts, so the job that reads the result finds no free worker
        // until release() is called.
        HeldWorkerPool pool;
        const ScriptExecutionRequest request = requestFor("large");
        std::optional<Outcome> out;
        auto task = captureResult(m_runner.execute(request, 30, {}, {}), out);
        qint64 helper = 0;
        ASSERT_TRUE(waitForHelper([&] {
            helper = pidIn(beside(request, "helper.pid"));
            return helper > 0;
        }));
        // Gone once the runner has reaped it, which is where the reading starts.
        ASSERT_TRUE(waitForHelper([&] { return !processAlive(helper); }));
        // Three ticks of a one-millisecond timer can only be counted if the event loop keeps
        // turning, so they show that the pending read does not block it.
        int ticks = 0;
        QTimer ping;
        QObject::connect(&ping, &QTimer::timeout, [&ticks] { ++ticks; });
        ping.start(1);
        ASSERT_TRUE(waitForHelper([&] { return ticks >= 3; }));
        // The helper is gone but its result is still unread, so the run must neither have an
        // outcome nor have left the list of running requests.
        EXPECT_FALSE(out.has_value());
        EXPECT_EQ(m_runner.runningRequests(), QList<QUuid> {request.requestID});
        if (endAll) {
            // The worker is still held here, so folder and listing can be cleared only if endAll
            // does not wait for the read.
            m_runner.endAll();
            EXPECT_FALSE(requestFoldersLeft());
            EXPECT_TRUE(m_runner.runningRequests().isEmpty());
        }
        // Released in both rounds. After endAll, the read that now goes ahead must not turn the
        // cancelled outcome into a success.
        pool.release();
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        if (endAll) {
            ASSERT_FALSE(out->ok());
            EXPECT_EQ(out->error().code, ScriptExecutorError::cancelled);
        } else {
            ASSERT_TRUE(out->ok()) << out->error().message.toStdString();
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of twenty
            // million characters.
            EXPECT_TRUE((*out)->sourceResultDescription == QString(20000000, QLatin1Char('x')));
        }
        EXPECT_FALSE(requestFoldersLeft());
        EXPECT_TRUE(m_runner.runningRequests().isEmpty());
    }
}

// A runner that goes while its helpers run, or is told to end them all (the program quits), ends them
// with what they started at once and leaves no request folder; the run then ends cancelled without
// touching the runner, and a runner that stays runs the next request as before.
TEST_F(HelperRunnerTest, ARunnerThatGoesOrEndsAllEndsItsRunsAndRemovesTheirFolders)
{
    for (const bool runnerGoes : {true, false}) {
        SCOPED_TRACE(runnerGoes ? "the runner goes" : "the runner ends all");
        const ScriptExecutionRequest request = requestFor("fork-child");
        std::optional<Outcome> out;
        // A runner of its own on the heap, since the fixture's runner cannot be destroyed in the
        // middle of a test.
        auto runner = std::make_unique<ScriptHelperProcessRunner>(fakeHelper, root(), m_clock);
        auto task = captureResult(runner->execute(request, 30, {}, {}), out);
        qint64 child = 0;
        ASSERT_TRUE(waitForHelper([&] {
            child = pidIn(beside(request, "child.pid"));
            return child > 0 && processAlive(child);
        }));
        const qint64 helper = pidIn(beside(request, "helper.pid"));
        EXPECT_TRUE(requestFoldersLeft());
        if (runnerGoes)
            runner.reset();
        else
            runner->endAll();
        // No wait and no advance of the clock comes before this check, so the destructor and
        // endAll both have to remove the folder before they return, without a grace period.
        EXPECT_FALSE(requestFoldersLeft());
        EXPECT_TRUE(waitForHelper([&] { return !processAlive(helper) && !processAlive(child); }));
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        ASSERT_FALSE(out->ok());
        EXPECT_EQ(out->error().code, ScriptExecutorError::cancelled);
        // The pointer is null in the round where the runner went, so only the round with endAll
        // tries a further request.
        if (runner) {
            EXPECT_TRUE(runner->runningRequests().isEmpty());
            const ScriptExecutionRequest next = requestFor("complete");
            std::optional<Outcome> nextOut;
            auto nextTask = captureResult(runner->execute(next, 30, {}, {}), nextOut);
            ASSERT_TRUE(waitForHelper([&] { return nextOut.has_value(); }));
            EXPECT_TRUE(nextOut->ok()) << nextOut->error().message.toStdString();
        }
    }
}

TEST_F(HelperRunnerTest, CancelStopsOnlyTheNamedRun)
{
    const ScriptExecutionRequest first = requestFor("sleep");
    const ScriptExecutionRequest second = requestFor("sleep");
    std::optional<Outcome> firstOut;
    std::optional<Outcome> secondOut;
    auto firstTask = captureResult(m_runner.execute(first, 30, {}, {}), firstOut);
    // Both runs are started before either is awaited, so one runner has two helpers going at once.
    auto secondTask = captureResult(m_runner.execute(second, 30, {}, {}), secondOut);
    // The pid file exists, empty, a moment before the fake helper has written its pid.
    ASSERT_TRUE(waitForHelper([&] {
        return processAlive(pidIn(beside(first, "helper.pid")))
            && processAlive(pidIn(beside(second, "helper.pid")));
    }));
    m_runner.cancel(first.requestID);
    ASSERT_TRUE(waitForHelper([&] { return firstOut.has_value(); }));
    EXPECT_EQ(firstOut->error().code, ScriptExecutorError::cancelled);
    EXPECT_FALSE(secondOut.has_value());
    EXPECT_TRUE(processAlive(pidIn(beside(second, "helper.pid"))));
    // Comparing the whole list shows both that the cancelled run has left it and that the other is
    // still in it.
    EXPECT_EQ(m_runner.runningRequests(), QList<QUuid> {second.requestID});
    // Cancelling the first run must not have used up the second one's own way to be stopped.
    m_runner.cancel(second.requestID);
    ASSERT_TRUE(waitForHelper([&] { return secondOut.has_value(); }));
    EXPECT_EQ(secondOut->error().code, ScriptExecutorError::cancelled);
}

TEST_F(HelperRunnerTest, ProgressIsDeliveredWhenItsTimeChanges)
{
    const ScriptExecutionRequest request = requestFor("progress");
    // Declared before the task because the progress callback holds a reference to it for as long
    // as the run lasts.
    QList<ScriptProgressSnapshot> delivered;
    std::optional<Outcome> out;
    auto task = captureResult(
        m_runner.execute(request, 30, [&](const ScriptProgressSnapshot& s) { delivered.append(s); }, {}),
        out);
    // Each poll reads the file as the helper left it at that moment.
    auto step = [&](const char* written, const char* next) {
        EXPECT_TRUE(waitForHelper([&] { return QFileInfo::exists(beside(request, written)); }));
        m_clock.advance(0.05);
        writeFile(QFileInfo(beside(request, next)).path(), QString::fromLatin1(next));
    };
    step("p1", "go2");
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].completedSteps, 1);
    EXPECT_EQ(delivered[0].requestID, request.requestID);
    // Same time, other counts: not a new snapshot.
    step("p2", "go3");
    EXPECT_EQ(delivered.size(), 1);
    step("p3", "finish");
    ASSERT_EQ(delivered.size(), 2);
    // Three steps and not two: the snapshot left at "p2" was skipped for its unchanged time, so
    // the second delivery is the one written at "p3".
    EXPECT_EQ(delivered[1].completedSteps, 3);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    EXPECT_TRUE(out->ok());
}

TEST(RequestDirectoryTest, RemovalNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString outside = makeFolder(dir.path(), QStringLiteral("outside"));
    const QString keep = writeFile(outside, QStringLiteral("keep.txt"), "keep");
    const QString folder = makeFolder(dir.path(), QStringLiteral("request"));
    writeFile(folder, QStringLiteral("result.json"), "{}");
    // A link to a folder inside the tree: removal has to delete the link itself, since descending
    // through it would delete keep.txt outside.
    QFile::link(outside, folder + QStringLiteral("/linked"));
    // Nested folders show that removal goes down through real directories even though it stops at
    // links.
    makeFolder(folder, QStringLiteral("sub/deeper"));
    RequestDirectory::removeTree(folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(keep));

    // A request folder swapped for a link: the link's target is left alone.
    const QString swapped = dir.filePath(QStringLiteral("swapped"));
    // Here the path handed to removeTree is itself a link, so the check for links has to cover the
    // starting point and not just the entries below it.
    QFile::link(outside, swapped);
    RequestDirectory::removeTree(swapped);
    EXPECT_TRUE(QFileInfo::exists(keep));
}

// Puts a service on top of the inherited runner. Base members are built first and destroyed last,
// so the service is gone before the runner, the clock and the folder it works with.
class RunnerServiceTest : public HelperRunnerTest
{
protected:
    // Also called while m_service is being initialized, so it may rely only on members that exist
    // by then, such as m_dir from the base.
    ScriptRunnerHostConfiguration configuration()
    {
        ScriptRunnerHostConfiguration c;
        c.logURL = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("log/ScriptExecutionLog.jsonl")));
        c.host.name = QStringLiteral("Lumarel");
        c.environment.isolation = QStringLiteral("Vosquin (one process per request)");
        return c;
    }
    QList<QByteArray> logLines() const
    {
        QList<QByteArray> lines
            = readAll(m_dir.filePath(QStringLiteral("log/ScriptExecutionLog.jsonl"))).split('\n');
        // Each line ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece, which
        // would otherwise be counted as a third line.
        lines.removeAll(QByteArray());
        return lines;
    }
    // Keeps only the script's address and drops the id generated with it; tests of the service
    // take the id from the result or from the list of running requests.
    QUrl scriptFor(const char* mode) { return requestFor(mode).scriptURL; }

    ScriptRunnerService m_service {configuration(), m_runner, m_clock};
};

TEST_F(RunnerServiceTest, EveryOutcomeIsAResultAndALogLine)
{
    struct Case
    {
        const char* mode;
        ScriptExecutionStatus status;
        // Left empty where the message is not checked.
        QString message;
    };
    const Case cases[] = {
        {"complete", ScriptExecutionStatus::completed, {}},
        {"no-result", ScriptExecutionStatus::failed,
            QStringLiteral("Vosquin exited without a result (status 3).")},
        {"wrong-id", ScriptExecutionStatus::failed,
            QStringLiteral("Vosquin returned the result of another request.")},
    };
    int expectedLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::optional<ScriptExecutionResult> out;
        auto task = captureResult(m_service.run(scriptFor(c.mode), 30, {}), out);
        ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
        EXPECT_EQ(out->status, c.status);
        if (!c.message.isEmpty())
            EXPECT_EQ(out->errorMessage, c.message);
        // Read directly after the result arrives, so the line has to be in the file by then. The
        // count grows by exactly one per run, failed runs included.
        ASSERT_EQ(logLines().size(), ++expectedLines);
        EXPECT_TRUE(logLines().last().contains(uuidText(out->requestID).toUtf8()));
    }
}

// The program's service goes before its runner: a run the runner ends later still answers its caller,
// and nothing of the service (its runs, its log) is touched.
TEST_F(RunnerServiceTest, ARunEndedAfterItsServiceWentAnswersWithoutIt)
{
    // A second service beside the fixture's, on the same runner and log path, so that it can be
    // destroyed while its run goes on.
    auto service = std::make_unique<ScriptRunnerService>(configuration(), m_runner, m_clock);
    std::optional<ScriptExecutionResult> out;
    auto task = captureResult(service->run(scriptFor("sleep"), 30, {}), out);
    // Checked without a wait: run() has to reach the runner before it first suspends, or there
    // would be no id to read here.
    ASSERT_EQ(m_runner.runningRequests().size(), 1);
    const QUuid requestID = m_runner.runningRequests().constFirst();
    service.reset();
    m_runner.cancel(requestID);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    EXPECT_EQ(out->status, ScriptExecutionStatus::cancelled);
    EXPECT_EQ(out->requestID, requestID);
    EXPECT_TRUE(logLines().isEmpty());
}

// Lines are encoded and written off the loop, in the order the runs ended, each before its run's result
// reaches the caller; large results' lines come whole, and none is lost.
TEST(RunnerServiceLogTest, LinesFollowTheRunsInOrderEachBeforeItsResult)
{
    QTemporaryDir dir;
    FakeClock clock;
    FakeScriptRequestExecutor executor;
    // That is 12,582,912 characters plus a short ending, so a line that was cut off would be
    // missing "/end" and fail the comparison.
    const QString large = QString(12 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("/end");
    // Answers without any process. Small results carry the script's own file name, which lets each
    // log line be matched to its run.
    executor.respond = [&large](const ScriptExecutionRequest& request) {
        const QString name = QFileInfo(request.scriptURL.toLocalFile()).fileName();
        return FakeScriptRequestExecutor::Outcome(FakeScriptRequestExecutor::completed(
            request, name.startsWith(QLatin1String("large")) ? large : name));
    };
    ScriptRunnerHostConfiguration configuration;
    const QString logPath = dir.filePath(QStringLiteral("log/ScriptExecutionLog.jsonl"));
    configuration.logURL = QUrl::fromLocalFile(logPath);
    configuration.host.name = QStringLiteral("Lumarel");
    ScriptRunnerService service(configuration, executor, clock);
    auto lineCount = [&logPath] { return readAll(logPath).count('\n'); };

    // Large and small results alternate because a small line is encoded much faster and would
    // overtake the large one before it if lines were written as soon as they were ready.
    const QStringList names {QStringLiteral("large-1.applescript"), QStringLiteral("small-2.applescript"),
        QStringLiteral("large-3.applescript"), QStringLiteral("small-4.applescript")};
    // Sized once and not grown afterwards: each coroutine below keeps a reference to its element,
    // which a reallocation would leave dangling.
    std::vector<std::optional<qsizetype>> linesWhenAnswered(names.size());
    std::vector<QCoro::Task<>> runs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QUrl script = QUrl::fromLocalFile(writeFile(dir.path(), names[i], "return 1\n"));
        // The lambda captures nothing and takes what it needs as parameters, which live in the
        // coroutine's frame. Captures would belong to the temporary lambda object, which is
        // destroyed while the coroutine is still suspended.
        runs.push_back([](QCoro::Task<ScriptExecutionResult> run, std::function<qsizetype()> count,
                           std::optional<qsizetype>& answered) -> QCoro::Task<> {
            co_await run;
            answered = count();
        }(service.run(script, 30, {}), lineCount, linesWhenAnswered[size_t(i)]));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(linesWhenAnswered.begin(), linesWhenAnswered.end(),
                [](const std::optional<qsizetype>& answered) { return answered.has_value(); });
        },
        helperLimitMs));
    // The run at index 2 must find at least 3 lines, its own and the two before it. More are
    // allowed, since later lines may already be in the file when its caller resumes.
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_GE(*linesWhenAnswered[size_t(i)], i + 1) << i;

    const QList<QByteArray> lines = readAll(logPath).split('\n');
    // Four lines that each end in a newline split into five pieces, the last one empty; a missing
    // final newline or an extra line would show here.
    ASSERT_EQ(lines.size(), names.size() + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(entry.value(QStringLiteral("script")).toObject().value(QStringLiteral("name")), names[i]);
        EXPECT_TRUE(
            entry.value(QStringLiteral("result")).toObject().value(QStringLiteral("sourceResultDescription"))
            == (names[i].startsWith(QLatin1String("large")) ? large : names[i]))
            << i;
    }
}

TEST_F(RunnerServiceTest, AScriptThatCannotBePreparedStartsNoHelper)
{
    std::optional<ScriptExecutionResult> out;
    auto task = captureResult(
        m_service.run(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.applescript"))), 30, {}),
        out);
    ASSERT_TRUE(waitForHelper([&] { return out.has_value(); }));
    EXPECT_EQ(out->status, ScriptExecutionStatus::failed);
    EXPECT_TRUE(out->errorMessage->startsWith(QStringLiteral("The script could not be prepared. ")));
    // The root was not created, so the failure came before the runner began any work; the attempt
    // still gets its line in the log.
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(RunnerServiceTest, CancelNamesTheRunAndTheTimeoutHasItsOwnStatus)
{
    QUuid firstID;
    std::optional<ScriptExecutionResult> first;
    std::optional<ScriptExecutionResult> second;
    // The request id reaches the caller with the first snapshot; here it is read from the runner.
    auto firstTask = captureResult(m_service.run(scriptFor("sleep"), 30, {}), first);
    ASSERT_EQ(m_service.runningRequests().size(), 1);
    // Read while only one run exists, so the first entry is certain to be this run's id.
    firstID = m_service.runningRequests().constFirst();
    // A shorter limit than the first run's 30 seconds, so one advance of the clock is enough to
    // end it.
    auto secondTask = captureResult(m_service.run(scriptFor("sleep"), 10, {}), second);
    m_service.cancel(firstID);
    ASSERT_TRUE(waitForHelper([&] { return first.has_value(); }));
    EXPECT_EQ(first->status, ScriptExecutionStatus::cancelled);
    EXPECT_EQ(first->requestID, firstID);
    EXPECT_EQ(first->errorMessage, QStringLiteral("Script execution was cancelled."));
    EXPECT_FALSE(second.has_value());
    // Reaches the limit exactly and goes no further, so the outcome has to come without the grace
    // period running out; the sleeping helper ends at the first signal.
    m_clock.advance(10);
    ASSERT_TRUE(waitForHelper([&] { return second.has_value(); }));
    EXPECT_EQ(second->status, ScriptExecutionStatus::timedOut);
    EXPECT_EQ(
        second->errorMessage, QStringLiteral("The script exceeded the selected timeout and was terminated."));
    // One line for the cancelled run and one for the run that timed out.
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_FALSE(requestFoldersLeft());
}

} // namespace
} // namespace lumarel::vantrel::test
