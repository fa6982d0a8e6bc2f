// lumarel-helper-bench: one run prints
// - the floor: a minimal Qt Core program that reads a request file and writes a result file atomically,
//   started and waited for 200 times, by QProcess in the event loop and by posix_spawn and waitpid (the
//   least a start can cost);
// - the bare helper: Vosquin itself on a request for a `return 1` file, 200 times each way;
// - the runner service's run of the same file (request folder, helper, result, log line), 200 times;
//   the rows take turns; each as median and 90th percentile in milliseconds, and the differences;
// - 100 cancels and 100 timeouts of a script that waits in `do shell script "sleep 30"`, then the
//   helper and shell processes and request folders left behind.
// The files live in $XDG_RUNTIME_DIR as the program's do, else in $TMPDIR or /tmp; on a disk, the floor's
// result (QSaveFile) is synced, the helper's files are not.

#include "platform/Clock.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace lumarel;
using namespace lumarel::vantrel;

namespace {

// Both can be made smaller for a quick look: `lumarel-helper-bench [timed runs [stopped runs]]`.
int timedRuns = 200;
int stoppedRuns = 100;
// Every process this bench starts inherits it, so what is left behind can be found.
const QByteArray markName = "LUMAREL_HELPER_BENCH_MARK";

struct Figures
{
    double median = 0;
    double p90 = 0;
};

Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at
        = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    return {at(0.5), at(0.9)};
}

void print(const char* name, const Figures& figures)
{
    std::printf("%-36s median %7.2f ms   p90 %7.2f ms\n", name, figures.median, figures.p90);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Starts the program and waits for its exit in the event loop, as the runner does.
double timedProcessRun(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
    else if (process.state() != QProcess::NotRunning)
        loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Starts the program with posix_spawn and blocks in waitpid: no event loop, no QProcess.
double timedSpawnRun(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QList<QByteArray> words {QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv.front(), &files, nullptr, argv.data(), environ) != 0)
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
    else
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    posix_spawn_file_actions_destroy(&files);
    return double(timer.nsecsElapsed()) / 1e6;
}

using TimedRun = double (*)(const QString&, const QStringList&);

// One program started on the same request files again and again.
struct BareRow
{
    const char* name;
    QString program;
    TimedRun timedRun;
    std::vector<double> samples;
};

double bareRun(const BareRow& row, const QString& folder)
{
    const QString resultPath = folder + QStringLiteral("/result.json");
    QFile::remove(resultPath);
    const double ms = row.timedRun(row.program,
        {folder + QStringLiteral("/request.json"), resultPath, folder + QStringLiteral("/progress.json")});
    if (!QFile::exists(resultPath))
        std::fprintf(stderr, "%s wrote no result\n", qPrintable(row.program));
    return ms;
}

// The processes started by this bench that still exist, not counting zombies waiting for their parent.
QStringList leftProcesses()
{
    QStringList left;
    const QByteArray mark = markName + '=';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        bool marked = false;
        for (const QByteArray& variable : environ.readAll().split('\0'))
            marked = marked || variable.startsWith(mark);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!marked || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close > 0 && line.mid(close + 2, 1) != "Z")
            left.append(QString::fromLatin1(line.left(close + 1)));
    }
    return left;
}

bool sleepRunning()
{
    for (const QString& process : leftProcesses())
        if (process.endsWith(QLatin1String("(sleep)")))
            return true;
    return false;
}

ScriptExecutionResult runToEnd(
    ScriptRunnerService& service, const QUrl& script, double timeout, bool cancelWhenTheShellRuns)
{
    if (cancelWhenTheShellRuns) {
        // Cancel once the script's shell command is running, so the stop has a grandchild to reach.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&service, &poll] {
            if (!sleepRunning())
                return;
            for (const QUuid& request : service.runningRequests())
                service.cancel(request);
            poll.stop();
        });
        poll.start(5);
        ScriptExecutionResult result = QCoro::waitFor(service.run(script, timeout, {}));
        return result;
    }
    return QCoro::waitFor(service.run(script, timeout, {}));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv(markName.constData(), QByteArray::number(QCoreApplication::applicationPid()));
    QCoreApplication application(argc, argv);
    if (argc > 1)
        timedRuns = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        stoppedRuns = std::max(0, std::atoi(argv[2]));
    // Where the program keeps its request folders: the runtime folder (a tmpfs) when there is one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QTemporaryDir dir(
        (runtime.isEmpty() ? QDir::tempPath() : runtime) + QStringLiteral("/lumarel-helper-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    std::printf("request folders and files under %s\n", qPrintable(dir.path()));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString returnOne = dir.filePath(QStringLiteral("return1.applescript"));
    writeFile(returnOne, "return 1");
    const QString waiting = dir.filePath(QStringLiteral("waiting.applescript"));
    writeFile(waiting, "do shell script \"sleep 30\"");
    const QByteArray request = serializeJson(
        ScriptExecutionRequest {QUuid::createUuid(), QUrl::fromLocalFile(returnOne), std::nullopt}.toJson(),
        {JsonLayout::pretty, true});

    const QString floorFolder = dir.filePath(QStringLiteral("floor"));
    QDir().mkpath(floorFolder);
    writeFile(floorFolder + QStringLiteral("/request.json"), request);
    BareRow rows[] = {
        {"floor (QProcess)", QStringLiteral(LUMAREL_HELPER_FLOOR), timedProcessRun, {}},
        {"floor (posix_spawn, waitpid)", QStringLiteral(LUMAREL_HELPER_FLOOR), timedSpawnRun, {}},
        {"bare helper (QProcess)", QStringLiteral(LUMAREL_VOSQUIN), timedProcessRun, {}},
        {"bare helper (posix_spawn, waitpid)", QStringLiteral(LUMAREL_VOSQUIN), timedSpawnRun, {}},
    };

    const std::unique_ptr<Clock> clock = Clock::createSystem();
    const QString root = dir.filePath(QStringLiteral("Lumarel"));
    ScriptHelperProcessRunner helperRunner(QStringLiteral(LUMAREL_VOSQUIN), root, *clock);
    ScriptRunnerHostConfiguration configuration;
    configuration.logURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("ScriptExecutionLog.jsonl")));
    configuration.host.name = QStringLiteral("Lumarel");
    ScriptRunnerService service(configuration, helperRunner, *clock);

    // The rows take turns, so that a change in the machine's load falls on all of them alike.
    std::vector<double> samples;
    int failed = 0;
    for (int i = 0; i < timedRuns; ++i) {
        for (BareRow& row : rows)
            row.samples.push_back(bareRun(row, floorFolder));
        QElapsedTimer timer;
        timer.start();
        const ScriptExecutionResult result = runToEnd(service, QUrl::fromLocalFile(returnOne), 30, false);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        failed += result.status != ScriptExecutionStatus::completed;
    }
    const Figures floor = figuresOf(rows[0].samples);
    const Figures spawnFloor = figuresOf(rows[1].samples);
    const Figures bare = figuresOf(rows[2].samples);
    const Figures spawnBare = figuresOf(rows[3].samples);
    for (const BareRow& row : rows)
        print(row.name, figuresOf(row.samples));
    const Figures runner = figuresOf(samples);
    print("runner service (return 1)", runner);
    std::printf(
        "runner service minus floor (QProcess):      median %+7.2f ms   p90 %+7.2f ms   (failed runs: %d)\n",
        runner.median - floor.median, runner.p90 - floor.p90, failed);
    std::printf("runner service minus floor (posix_spawn):   median %+7.2f ms   p90 %+7.2f ms\n",
        runner.median - spawnFloor.median, runner.p90 - spawnFloor.p90);
    std::printf("bare helper minus floor (posix_spawn):      median %+7.2f ms   p90 %+7.2f ms\n",
        spawnBare.median - spawnFloor.median, spawnBare.p90 - spawnFloor.p90);
    std::printf("runner service minus bare helper (QProcess): median %+7.2f ms   p90 %+7.2f ms\n",
        runner.median - bare.median, runner.p90 - bare.p90);

    int cancelled = 0, timedOut = 0;
    QElapsedTimer stops;
    stops.start();
    for (int i = 0; i < stoppedRuns; ++i)
        cancelled += runToEnd(service, QUrl::fromLocalFile(waiting), 30, true).status
            == ScriptExecutionStatus::cancelled;
    const double cancelSeconds = double(stops.elapsed()) / 1000.0;
    stops.restart();
    for (int i = 0; i < stoppedRuns; ++i)
        timedOut += runToEnd(service, QUrl::fromLocalFile(waiting), 0.3, false).status
            == ScriptExecutionStatus::timedOut;
    const double timeoutSeconds = double(stops.elapsed()) / 1000.0;
    const QStringList left = leftProcesses();
    const QStringList folders = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    std::printf("%d runs cancelled while their shell ran: %d reported cancelled, %.1f s in all\n",
        stoppedRuns, cancelled, cancelSeconds);
    std::printf("%d runs with a 0.3 s limit: %d reported timed out, %.1f s in all\n", stoppedRuns, timedOut,
        timeoutSeconds);
    std::printf("left behind: %lld helper or shell processes, %lld request folders\n", qlonglong(left.size()),
        qlonglong(folders.size()));
    for (const QString& process : left)
        std::printf("  process %s\n", qPrintable(process));
    for (const QString& folder : folders)
        std::printf("  folder %s\n", qPrintable(folder));
    return left.isEmpty() && folders.isEmpty() ? 0 : 1;
}
