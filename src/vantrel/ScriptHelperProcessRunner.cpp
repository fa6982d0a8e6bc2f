#include "vantrel/ScriptHelperProcessRunner.h"

#include "platform/RegularFile.h"
#include "platform/Waker.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/RequestDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace lumarel::vantrel {

namespace {

constexpr qint64 progressFileLimit = 1024 * 1024;

using Outcome = Result<ScriptExecutionResult, Error>;

Outcome executorError(ScriptExecutorError::Code code, int status = 0, const QString& reason = {})
{
    return fail(ScriptExecutorError::make(code, status, reason));
}

// What one run waits on. Everything that can end a wait (the helper's exit, a cancel, the deadline, the
// progress timer) sets its flag and fires the waker; the run checks the flags after each wake.
struct RunState
{
    Waker waker;
    bool exited = false;
    bool deadlineReached = false;
    // The runner went while the run waited (the program quits): the run ends without touching it.
    bool runnerGone = false;
    int exitStatus = 0;

    void wake() { waker.wake(); }
};

// The helper, started by posix_spawn in a process group of its own (no copy of this program's memory
// map, as a fork makes, however large the program is) and watched through a pidfd, so that its exit wakes
// the run at once. Where the kernel has no pidfds, a short timer asks instead.
class HelperProcess final : public QObject
{
public:
    // Told once the helper has exited and before it is reaped, while its group id is still its own.
    std::function<void(int exitStatus)> onExit;

    static HelperProcess* start(
        const QString& program, const QStringList& arguments, QObject* parent, QString* error)
    {
        QList<QByteArray> words {QFile::encodeName(program)};
        for (const QString& argument : arguments)
            words.append(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawnattr_init(&attributes);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::posix_spawn_file_actions_addopen(
                &files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        // The helper leads a group of its own, and gets the signals a new program expects, whatever this
        // one ignores or blocks.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, argv.front(), &files, &attributes, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&files);
        ::posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            *error = QString::fromLocal8Bit(std::strerror(failed));
            return nullptr;
        }
        // The group is made from this side too, so that it exists before the first signal to it whichever
        // side runs first; once the helper has started its program, only its own call counts (EACCES here).
        ::setpgid(pid, pid);
        return new HelperProcess(pid, parent);
    }

    ~HelperProcess() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    pid_t pid() const { return m_pid; }
    bool reaped() const { return m_reaped; }

    // Signals the helper's process group, but only while the helper has not been reaped: once it has
    // been, its pid may belong to another process.
    void signalGroup(int signalNumber) const
    {
        if (!m_reaped)
            ::kill(-m_pid, signalNumber);
    }

    // Blocks up to `ms` for the helper's exit (for the runner's own end only).
    void waitForExit(int ms)
    {
        if (!m_reaped && m_pidfd >= 0) {
            pollfd watched {m_pidfd, POLLIN, 0};
            ::poll(&watched, 1, ms);
        }
        for (int waited = 0; m_pidfd < 0 && waited < ms && !m_reaped; waited += 10) {
            check();
            if (!m_reaped)
                ::usleep(10000);
        }
        check();
    }

private:
    HelperProcess(pid_t pid, QObject* parent)
        : QObject(parent)
        , m_pid(pid)
        , m_pidfd(int(::syscall(SYS_pidfd_open, pid, 0)))
    {
        if (m_pidfd >= 0) {
            m_notifier = new QSocketNotifier(qintptr(m_pidfd), QSocketNotifier::Read, this);
            QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { check(); });
        } else {
            m_poll = new QTimer(this);
            QObject::connect(m_poll, &QTimer::timeout, this, [this] { check(); });
            m_poll->start(10);
        }
    }

    int waitForHelper(siginfo_t* info, int options)
    {
        return m_pidfd >= 0 ? ::waitid(P_PIDFD, id_t(m_pidfd), info, options)
                            : ::waitid(P_PID, id_t(m_pid), info, options);
    }

    void check()
    {
        if (m_reaped)
            return;
        siginfo_t info {};
        if (waitForHelper(&info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return;
        // The exit code, or the signal that ended the helper.
        if (onExit)
            onExit(info.si_status);
        while (waitForHelper(&info, WEXITED) != 0 && errno == EINTR) { }
        m_reaped = true;
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_poll)
            m_poll->stop();
        deleteLater();
    }

    pid_t m_pid;
    int m_pidfd;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_poll = nullptr;
    bool m_reaped = false;
};

Outcome readResultFile(const QString& path, int exitStatus, const QUuid& requestID)
{
    const RegularFileRead read = readRegularFile(path, resultFileLimit);
    if (read.status == RegularFileRead::tooLarge)
        return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("Vosquin returned a result larger than the %1 MB that are read.")
                .arg(resultFileLimit / (1024 * 1024)));
    if (!read)
        return executorError(ScriptExecutorError::exitedWithoutResult, exitStatus);
    const auto result = decodeResultFile(read.data);
    if (!result)
        return executorError(ScriptExecutorError::exitedWithoutResult, exitStatus);
    if (result->requestID != requestID)
        return executorError(
            ScriptExecutorError::other, 0, QStringLiteral("Vosquin returned the result of another request."));
    return *result;
}

} // namespace

ScriptHelperProcessRunner::ScriptHelperProcessRunner(
    QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock)
    : ScriptHelperProcessRunner(
        std::move(helperExecutablePath), std::move(workingDirectoryRoot), clock, Timing())
{ }

ScriptHelperProcessRunner::ScriptHelperProcessRunner(
    QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock, Timing timing)
    : m_helperPath(std::move(helperExecutablePath))
    , m_root(std::move(workingDirectoryRoot))
    , m_clock(clock)
    , m_timing(timing)
{ }

ScriptHelperProcessRunner::~ScriptHelperProcessRunner()
{
    endAll();
}

void ScriptHelperProcessRunner::endAll()
{
    // Helpers still running are stopped with their groups and reaped, and the folders of runs that never
    // got to finish go with them. SIGTERM first: the helper answers it at once by ending every process
    // its script started, also those that left its group, which a kill of the group would miss.
    QList<HelperProcess*> helpers;
    for (QObject* child : m_orphans.children())
        if (auto* helper = dynamic_cast<HelperProcess*>(child))
            helpers.append(helper);
    for (HelperProcess* helper : helpers)
        helper->signalGroup(SIGTERM);
    for (HelperProcess* helper : helpers) {
        helper->waitForExit(int(m_timing.terminateGrace * 1000));
        helper->signalGroup(SIGKILL);
        helper->waitForExit(int(m_timing.killGrace * 1000));
    }
    const QHash<QUuid, Run> runs = std::exchange(m_runs, {});
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        RequestDirectory::removeTree(requestDirectory(run.key()));
        run->endOnRunnerGone();
    }
}

QString ScriptHelperProcessRunner::requestDirectory(const QUuid& requestID) const
{
    return QDir(m_root).filePath(uuidText(requestID));
}

void ScriptHelperProcessRunner::cancel(const QUuid& requestID)
{
    const auto run = m_runs.constFind(requestID);
    if (run != m_runs.constEnd())
        run->cancellation.cancel();
}

QCoro::Task<Outcome> ScriptHelperProcessRunner::execute(
    ScriptExecutionRequest request, double timeout, ProgressHandler progress, CancellationToken cancellation)
{
    const QFileInfo helper(m_helperPath);
    if (!helper.isFile() || !helper.isExecutable())
        co_return executorError(ScriptExecutorError::helperMissing);
    if (m_runs.contains(request.requestID))
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("A request with this identifier is already running."));

    const QString folder = requestDirectory(request.requestID);
    const QString requestPath = QDir(folder).filePath(QStringLiteral("request.json"));
    const QString resultPath = QDir(folder).filePath(QStringLiteral("result.json"));
    const QString progressPath = QDir(folder).filePath(QStringLiteral("progress.json"));

    if (const auto root = RequestDirectory::createPrivate(m_root); !root)
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request folder could not be created: ") + root.error());
    // A folder left by an earlier run of the same id (there should be none) is not reused.
    RequestDirectory::removeTree(folder);
    if (const auto created = RequestDirectory::createPrivate(folder); !created)
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request folder could not be created: ") + created.error());

    // The helper reads it once and the folder goes with the run: no disk flush.
    const auto written
        = writeRegularFile(requestPath, serializeJson(request.toJson(), {JsonLayout::pretty, true}),
            RegularFileWriteOptions {.syncFolder = false, .permissions = std::nullopt, .sync = false});
    if (!written) {
        RequestDirectory::removeTree(folder);
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request could not be written: ") + written.error());
    }

    // The helper outlives this coroutine when it does not quit; it deletes itself once it has.
    auto state = std::make_shared<RunState>();
    QString startError;
    HelperProcess* process = HelperProcess::start(
        m_helperPath, {requestPath, resultPath, progressPath}, &m_orphans, &startError);
    if (!process) {
        RequestDirectory::removeTree(folder);
        co_return executorError(
            ScriptExecutorError::other, 0, QStringLiteral("Vosquin could not be started: ") + startError);
    }
    std::weak_ptr<RunState> weakState = state;
    process->onExit = [process, weakState](int exitStatus) {
        // What the helper started goes with it, however it ended (a kill from outside included); until
        // the helper is reaped its group id cannot belong to anyone else.
        process->signalGroup(SIGKILL);
        if (auto s = weakState.lock()) {
            s->exited = true;
            s->exitStatus = exitStatus;
            s->wake();
        }
    };
    const QPointer<HelperProcess> helperProcess(process);

    m_runs.insert(request.requestID, Run {cancellation, [weakState] {
                                              if (auto s = weakState.lock()) {
                                                  s->runnerGone = true;
                                                  s->wake();
                                              }
                                          }});
    cancellation.onCancel([weakState] {
        if (auto s = weakState.lock())
            s->wake();
    });
    if (timeout <= 0)
        state->deadlineReached = true;
    const Clock::TaskRef deadline = m_clock.asyncAfter(
        timeout,
        [weakState] {
            if (auto s = weakState.lock()) {
                s->deadlineReached = true;
                s->wake();
            }
        },
        &state->waker);

    // SIGTERM to the group, up to the grace period, then SIGKILL; ends as soon as the helper has quit.
    auto terminate = [this, state, helperProcess]() -> QCoro::Task<> {
        if (!helperProcess || state->exited)
            co_return;
        helperProcess->signalGroup(SIGTERM);
        bool graceOver = false;
        auto endGrace = [&graceOver, &run = *state] {
            graceOver = true;
            run.wake();
        };
        Clock::TaskRef grace = m_clock.asyncAfter(m_timing.terminateGrace, endGrace, &state->waker);
        while (!state->exited && !graceOver && !state->runnerGone)
            co_await state->waker.next();
        grace->cancel();
        if (state->exited || state->runnerGone || !helperProcess)
            co_return;
        helperProcess->signalGroup(SIGKILL);
        graceOver = false;
        grace = m_clock.asyncAfter(m_timing.killGrace, endGrace, &state->waker);
        while (!state->exited && !graceOver && !state->runnerGone)
            co_await state->waker.next();
        grace->cancel();
    };

    QDateTime lastDelivered;
    auto readProgress = [&] {
        const RegularFileRead read = readRegularFile(progressPath, progressFileLimit);
        if (!read)
            return;
        const auto snapshot = decodeProgressFile(read.data);
        if (!snapshot)
            return;
        if (lastDelivered.isValid() && snapshot->updatedAt == lastDelivered)
            return;
        lastDelivered = snapshot->updatedAt;
        if (progress)
            progress(*snapshot);
    };
    auto finish = [&](Outcome outcome) {
        deadline->cancel();
        m_runs.remove(request.requestID);
        RequestDirectory::removeTree(folder);
        return outcome;
    };

    // Progress is read on its own timer; the run itself wakes only to end.
    Clock::TaskRef poll;
    std::function<void()> schedulePoll = [&] {
        poll = m_clock.asyncAfter(
            m_timing.progressInterval,
            [&] {
                if (state->runnerGone)
                    return;
                readProgress();
                schedulePoll();
            },
            &state->waker);
    };
    // Its destructor has ended the helper and removed the folder; the run ends cancelled.
    auto runnerGone = [&] {
        poll->cancel();
        deadline->cancel();
        return executorError(ScriptExecutorError::cancelled);
    };
    readProgress();
    schedulePoll();
    for (;;) {
        if (state->runnerGone)
            co_return runnerGone();
        if (state->exited)
            break;
        if (cancellation.isCancelled() || state->deadlineReached) {
            const auto code
                = cancellation.isCancelled() ? ScriptExecutorError::cancelled : ScriptExecutorError::timedOut;
            poll->cancel();
            co_await terminate();
            if (state->runnerGone)
                co_return runnerGone();
            co_return finish(executorError(code));
        }
        co_await state->waker.next();
    }
    poll->cancel();

    if (cancellation.isCancelled())
        co_return finish(executorError(ScriptExecutorError::cancelled));
    // Read and decoded on a worker thread: a result may hold hundreds of megabytes of text, and the loop
    // goes on meanwhile. Kept in a named variable: GCC 12 destroys temporaries of a co_await expression
    // twice.
    QFuture<Outcome> reading
        = QtConcurrent::run([resultPath, exitStatus = state->exitStatus, requestID = request.requestID] {
              return readResultFile(resultPath, exitStatus, requestID);
          });
    Outcome outcome = co_await reading;
    if (state->runnerGone)
        co_return runnerGone();
    if (cancellation.isCancelled())
        co_return finish(executorError(ScriptExecutorError::cancelled));
    co_return finish(std::move(outcome));
}

} // namespace lumarel::vantrel
