// lumarel-large-output-bench: what a large script result and a chatty shell item cost the program's main
// thread and its preferences file. One run prints
// - an AppleScript whose result is about 200 MB of text, run through the helper and the runner service as
//   the program runs it (request folder, helper, result file, log line), then recorded in the AppleScript
//   command history: the wall time, the longest stall of the main thread and the time it was held in all
//   (a 5 ms heartbeat timer), and the size of defaults.json afterwards;
// - 30 runs of a shell item printing 3 MB of control bytes recorded in the shell history: the main-thread
//   time of each record, and the size of defaults.json, which is then read back;
// - a script whose result passes the result file's 256 MB bound: the time until its error arrives;
// - a 50 MB export imported by the scripting command as a script sends it: the main thread's stalls;
// - `characters of` a text of 64 M characters in the script tool at a 2 GB budget: the time until its
//   "Out of memory." (its peak memory is best read with a small parent: a child spawned from here starts
//   its count from this process's size).
// The files live in $XDG_RUNTIME_DIR as the program's do, else in $TMPDIR or /tmp.

#include "applescript/AppleScriptDebugService.h"
#include "launcher/AutomationHistoryService.h"
#include "model/AppSettings.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptingHost.h"
#include "scripting/ScriptingService.h"
#include "store/SettingsStore.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerService.h"

#include "BenchScriptingHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace lumarel;
using namespace lumarel::vantrel;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// How long the main thread could not answer a 5 ms timer while `work` ran.
struct Stalls
{
    double wallMs = 0;
    double longestMs = 0;
    double heldMs = 0; // the time beyond the timer's period, summed
};

Stalls measured(const std::function<void()>& work)
{
    constexpr int periodMs = 5;
    Stalls stalls;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        stalls.longestMs = std::max(stalls.longestMs, gap);
        if (gap > periodMs)
            stalls.heldMs += gap - periodMs;
        sinceTick.restart();
    });
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    heartbeat.start(periodMs);
    work();
    // The stall that the work ended with counts too.
    QCoreApplication::processEvents();
    const double last = double(sinceTick.nsecsElapsed()) / 1e6;
    stalls.longestMs = std::max(stalls.longestMs, last);
    if (last > periodMs)
        stalls.heldMs += last - periodMs;
    stalls.wallMs = double(wall.nsecsElapsed()) / 1e6;
    return stalls;
}

void print(const char* what, const Stalls& stalls)
{
    std::printf("%-58s wall %9.1f ms   longest stall %9.1f ms   main thread held %9.1f ms\n", what,
        stalls.wallMs, stalls.longestMs, stalls.heldMs);
}

double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Runs a program to its end: its wall time in ms.
double runChild(const QStringList& arguments, const QByteArray& environmentEntry)
{
    QList<QByteArray> words;
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QByteArray entry = environmentEntry;
    std::vector<char*> envp {entry.data()};
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return double(wall.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QTemporaryDir dir((runtime.isEmpty() ? QDir::tempPath() : runtime)
        + QStringLiteral("/lumarel-large-output-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::printf("files under %s\n", qPrintable(dir.path()));

    const std::unique_ptr<Clock> clock = Clock::createSystem();
    ScriptHelperProcessRunner helperRunner(
        QStringLiteral(LUMAREL_VOSQUIN), dir.filePath(QStringLiteral("Lumarel")), *clock);
    ScriptRunnerHostConfiguration configuration;
    const QString logPath = dir.filePath(QStringLiteral("ScriptExecutionLog.jsonl"));
    configuration.logURL = QUrl::fromLocalFile(logPath);
    configuration.host.name = QStringLiteral("Lumarel");
    ScriptRunnerService service(configuration, helperRunner, *clock);
    const QString defaultsPath = dir.filePath(QStringLiteral("defaults.json"));
    UserDefaults defaults(defaultsPath);

    // Two texts of 25 × 2^21 characters (a text holds at most 2^26): the source form and the readable form
    // make a result file of about 200 MB.
    const QString large = dir.filePath(QStringLiteral("large.applescript"));
    writeFile(large,
        "set t to \"xxxxxxxxxxxxxxxxxxxxxxxxx\"\nrepeat 21 times\nset t to t & t\nend repeat\nreturn {t, t}");
    ScriptExecutionResult result;
    print("200 MB result: run (helper, result file, log line)",
        measured([&] { result = QCoro::waitFor(service.run(QUrl::fromLocalFile(large), 600, {})); }));
    const QString output = result.sourceResultDescription.value_or(result.errorMessage.value_or(QString()));
    std::printf("  status %s %s, %.1f M characters returned, log %.1f MB\n",
        qPrintable(displayTitle(result.status)), qPrintable(result.errorMessage.value_or(QString())),
        double(output.size()) / 1e6, megabytes(QFileInfo(logPath).size()));
    {
        AppleScriptDebugService history(defaults, *clock);
        print("200 MB result: recorded in the AppleScript history", measured([&] {
            if (const std::optional<QUuid> id
                = history.beginCommand(QStringLiteral("Source: Dock Item\nItem: Large")))
                history.completeCommand(true, output.trimmed(), id);
            history.flushHistory();
        }));
    }
    std::printf("  defaults.json %.3f MB\n", megabytes(QFileInfo(defaultsPath).size()));
    result = {};

    const QString chatty
        = QStringLiteral("begin ") + QString(3 * 1024 * 1024, QChar(1)) + QStringLiteral("end");
    Stalls shell;
    for (int run = 0; run < 30; ++run) {
        const Stalls one = measured([&] {
            AutomationHistoryService::HistoryEntry entry;
            entry.date = clock->now();
            entry.itemName = QStringLiteral("Chatty");
            entry.command = QStringLiteral("bash ");
            entry.success = true;
            entry.message = chatty.trimmed();
            AutomationHistoryService::recordEntry(
                defaults, entry, AutomationHistoryService::shellScriptHistoryKey);
        });
        shell.wallMs += one.wallMs;
        shell.heldMs += one.heldMs;
        shell.longestMs = std::max(shell.longestMs, one.longestMs);
    }
    print("30 runs of a shell item printing 3 MB: recorded", shell);
    QElapsedTimer reading;
    reading.start();
    UserDefaults reread(defaultsPath);
    const qsizetype entries
        = AutomationHistoryService::loadHistory(reread, AutomationHistoryService::shellScriptHistoryKey)
              .size();
    std::printf("  defaults.json %.3f MB, read back in %.1f ms with %lld shell entries\n",
        megabytes(QFileInfo(defaultsPath).size()), double(reading.nsecsElapsed()) / 1e6, qlonglong(entries));

    // Three such texts: about 300 MB in the result file's two forms.
    const QString tooLarge = dir.filePath(QStringLiteral("too-large.applescript"));
    writeFile(tooLarge,
        "set t to \"xxxxxxxxxxxxxxxxxxxxxxxxx\"\nrepeat 21 times\nset t to t & t\nend repeat\nreturn {t, t, "
        "t}");
    print("a result past 256 MB: run until its error",
        measured([&] { result = QCoro::waitFor(service.run(QUrl::fromLocalFile(tooLarge), 600, {})); }));
    std::printf("  status %s: %s\n", qPrintable(displayTitle(result.status)),
        qPrintable(result.errorMessage.value_or(QString())));
    result = {};

    {
        // 2000 items with 25 KB scripts each: an export of about 50 MB.
        const QString dataFolder = dir.filePath(QStringLiteral("Data"));
        UserDefaults storeDefaults(dir.filePath(QStringLiteral("store-defaults.json")));
        SettingsStore store(
            SettingsStore::Options {dataFolder, &storeDefaults, clock.get(), QStringLiteral("/opt/lumarel")});
        LumarelConfig big = store.makeNewMiniDock(QStringLiteral("Big"), false);
        const QString source = QStringLiteral("display dialog \"") + QString(25 * 1024, QLatin1Char('s'))
            + QStringLiteral("\"");
        for (int i = 0; i < 2000; ++i) {
            DockItem item;
            item.id = QUuid::createUuid();
            item.kind = DockItemKind::appleScript;
            item.title = QStringLiteral("Script %1").arg(i);
            item.scriptSource = source;
            big.items.append(item);
        }
        AppSettings settings = store.settings();
        for (LumarelConfig& dock : settings.docks)
            if (dock.id == big.id)
                dock = big;
        store.setSettings(settings);
        const StoreResult<QByteArray> exported = store.exportMiniDocksData({big.id});
        const QString exports
            = QFileInfo(store.backupsDirectoryURL()).dir().filePath(QStringLiteral("Exports"));
        QDir().mkpath(exports);
        if (exported)
            writeFile(QDir(exports).filePath(QStringLiteral("Big.json")), exported.value());
        store.flush();
        std::printf("export of %.1f MB\n", exported ? megabytes(exported.value().size()) : -1.0);

        BenchScriptingHost host(&store);
        AppleScriptDebugService history(defaults, *clock);
        NotificationCenter notifications;
        ScriptingService scripting(host, history, notifications);
        CommandRequest request;
        request.name = QStringLiteral("import mini docks");
        request.arguments.append({QStringLiteral("from"), ScriptValue::fromText(QStringLiteral("Big"))});
        QString answer;
        print("a 50 MB import by the scripting command", measured([&] {
            bool answered = false;
            scripting.commands().perform(request, [&](const CommandReply& reply) {
                answer = reply ? reply->text : reply.error().message;
                answered = true;
            });
            while (!answered)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }));
        std::printf("  %s\n", qPrintable(answer));
        // The command's synchronous form, which reads and decodes on the main thread as well.
        print("the same import, read on the main thread", measured([&] {
            const CommandReply reply = scripting.commands().perform(request);
            answer = reply ? reply->text : reply.error().message;
        }));
        std::printf("  %s\n", qPrintable(answer));
    }

    const QString characters = dir.filePath(QStringLiteral("characters.applescript"));
    writeFile(characters,
        "set t to \"abcdefgh\"\nrepeat 23 times\nset t to t & t\nend repeat\nreturn count of characters of "
        "t");
    const double charactersMs = runChild(
        {QStringLiteral(LUMAREL_OSASCRIPT), characters}, QByteArrayLiteral("LUMAREL_SCRIPT_MEMORY_MB=2048"));
    std::printf("characters of a 64 M-character text at a 2 GB budget: %.1f ms\n", charactersMs);
    return 0;
}
