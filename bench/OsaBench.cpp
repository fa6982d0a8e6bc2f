// lumarel-osa-bench: the interpreter's speed, printed as figures and ratios from one run.
//  - a loop of one million additions, against python3 running the same loop in a function;
//  - building the 1,000-item list of the large-result script;
//  - compiling 5,000 lines, beside python3 compiling the like;
//  - the wall time of `lumarel-osascript -e 'return 1'`, beside /bin/true and a minimal Qt Core program;
//  - with a session bus, a minimal Qt D-Bus program and dbus-send each pinging the bus daemon: the floor
//    of a round trip;
//  - with the program running on the session bus, `tell application "Lumarel" to ping`
//  (bench/osa/on-desktop.sh
//    runs the bench so, against the real program on a desktop of its own).

#include "osa/Script.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumarel::osa;

namespace {

ApplicationRegistry applications;

ScriptEnvironment environment()
{
    return ScriptEnvironment(applications,
        DesktopHooks::unreachable(
            QStringLiteral("lumarel-osa-bench"), QStringLiteral("it times the language alone")));
}

// The best of `runs` timings of `f`, in milliseconds.
template <typename F> double bestOf(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

double pythonLoopMilliseconds()
{
    const QString program = QStringLiteral("import time\n"
                                           "def loop():\n"
                                           "    s = 0\n"
                                           "    for i in range(1, 1000001):\n"
                                           "        s = s + i\n"
                                           "    return s\n"
                                           "best = min((lambda t0: (loop(), time.perf_counter() - "
                                           "t0)[1])(time.perf_counter()) for _ in range(5))\n"
                                           "print(best * 1000)\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

// The same shapes of line in Python, compiled to byte code by python3: the machine's pace of the moment.
double pythonCompileMilliseconds()
{
    const QString program = QStringLiteral(
        "import time\n"
        "lines = []\n"
        "for i in range(1000):\n"
        "    lines += ['v%d = [%d, \"text %d\", %d.5, True]' % (i, i, i, i),\n"
        "              'if v%d[0] > 10 and len(v%d) == 4:' % (i, i),\n"
        "              '    r = v%d[1] + \" \" + str(v%d[0])' % (i, i), 'r2 = r', '# line %d' % i]\n"
        "source = '\\n'.join(lines)\n"
        "times = []\n"
        "for _ in range(15):\n"
        "    t0 = time.perf_counter()\n"
        "    compile(source, 'lines', 'exec')\n"
        "    times.append(time.perf_counter() - t0)\n"
        "print(sorted(times)[7] * 1000)\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

void printLoad(const char* when)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly))
        std::printf("load average %s: %s\n", when, file.readLine().trimmed().constData());
}

} // namespace

int main(int argc, char** argv)
{
    const QString tool = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMAREL_OSASCRIPT);
    const QString floor = QStringLiteral(LUMAREL_QT_CORE_FLOOR);
    const QString dbusPingFloor = QStringLiteral(LUMAREL_DBUS_PING_FLOOR);
    const QString pingScript = QStringLiteral("tell application \"Lumarel\" to ping");
    printLoad("at the start");

    Script loop(environment(),
        QStringLiteral("set s to 0\nrepeat with i from 1 to 1000000\nset s to s + i\nend repeat\nreturn s"));
    loop.compile();
    const double loopMs = bestOf(5, [&] { loop.execute(); });
    const double pythonMs = pythonLoopMilliseconds();
    std::printf("loop of 1,000,000 additions: %.1f ms; python3: %.1f ms; ratio %.2f (goal ≤ 2)\n", loopMs,
        pythonMs, pythonMs > 0 ? loopMs / pythonMs : 0.0);

    // How deep a script recurses before its stack is full (no bound on calls: the stack itself stops it),
    // and so what one level takes; then the time of a plain recursion of 10,000 levels.
    Script deepest(environment(),
        QStringLiteral("global d\non f()\nset d to d + 1\nf()\nend f\nset d to 0\ntry\nf()\n"
                       "on error number n\nif n is not -2706 then error n\nend try\nreturn d"));
    ScriptLimits unbounded;
    unbounded.maxCallDepth = 0;
    deepest.setLimits(unbounded);
    const RunResult reached = deepest.execute();
    const std::int64_t levels = reached && *reached ? (*reached)->integerValue() : 0;
    // The stack check keeps an eighth of the stack free.
    const double usable = double(interpreterStackBytes) * 7.0 / 8.0;
    const double perLevel = levels > 0 ? usable / double(levels) : 0;
    std::printf("recursion: %lld levels on the interpreter's %zu MiB stack, %.0f bytes a level; the "
                "default 8 MiB stack would hold %.0f levels, 10,000 levels take %.1f MiB\n",
        static_cast<long long>(levels), interpreterStackBytes >> 20, perLevel,
        perLevel > 0 ? 8.0 * 7.0 / 8.0 * 1048576.0 / perLevel : 0.0, perLevel * 10000.0 / 1048576.0);
    Script recursion(environment(),
        QStringLiteral("on f(n)\nif n = 0 then return 0\nreturn f(n - 1) + 1\nend f\nreturn f(10000)"));
    recursion.compile();
    const double recursionMs = bestOf(5, [&] { recursion.execute(); });
    const RunResult recursed = recursion.execute();
    std::printf("recursion of 10,000 levels: %.1f ms (%s)\n", recursionMs,
        recursed && *recursed ? "completed" : "failed");

    Script list(environment(),
        QStringLiteral("set L to {}\nrepeat with i from 1 to 1000\nset end of L to i\nend repeat\nreturn L"));
    list.compile();
    const double listMs = bestOf(20, [&] { list.execute(); });
    std::printf("1,000-item list: %.3f ms (goal < 2 ms, ratio %.2f)\n", listMs, listMs / 2.0);

    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        lines << QStringLiteral("set v%1 to {%1, \"text %1\", %1.5, true}").arg(i)
              << QStringLiteral("if item 1 of v%1 > 10 and (count v%1) is 4 then").arg(i)
              << QStringLiteral("    set r to (item 2 of v%1) & \" \" & (item 1 of v%1 as text)").arg(i)
              << QStringLiteral("end if") << QStringLiteral("-- line %1").arg(i);
    }
    const QString longSource = lines.join(QLatin1Char('\n'));
    std::vector<double> compiles;
    for (int i = 0; i < 15; ++i) {
        compiles.push_back(bestOf(1, [&] {
            Script s(environment(), longSource);
            s.compile();
        }));
    }
    std::sort(compiles.begin(), compiles.end());
    const double compileMs = compiles[compiles.size() / 2];
    const double pythonCompileMs = pythonCompileMilliseconds();
    std::printf("compiling 5,000 lines: min/median/max %.2f / %.2f / %.2f ms (goal < 50 ms, ratio %.2f); "
                "python3 compiling the like: %.2f ms\n",
        compiles.front(), compileMs, compiles.back(), compileMs / 50.0, pythonCompileMs);

    // Processes: min/median/max wall of 41 runs each (at 15 the medians moved by a tenth from one run of
    // the bench to the next on a busy virtual machine), interleaved so that a burst of load on the
    // shared machine hits every row alike. The start of a process that does nothing and of a Qt Core
    // program that only makes its application object put the tool's figures in proportion.
    struct Row
    {
        QString label;
        QString program;
        QStringList arguments;
        std::vector<double> walls;
    };
    std::vector<Row> rows = {
        {QStringLiteral("/bin/true"), QStringLiteral("/bin/true"), {}, {}},
        {QStringLiteral("minimal Qt Core program"), floor, {}, {}},
        {QStringLiteral("lumarel-osascript -e 'return 1'"), tool,
            {QStringLiteral("-e"), QStringLiteral("return 1")}, {}},
    };
    const auto answers = [](const QString& program, const QStringList& arguments) {
        QProcess probe;
        probe.start(program, arguments);
        return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0;
    };
    // With a session bus, the floor of one round trip to it: a minimal Qt D-Bus program and dbus-send,
    // each pinging the bus daemon itself.
    const QStringList dbusSendPing {QStringLiteral("--session"), QStringLiteral("--print-reply"),
        QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer.Ping")};
    const bool busRunning = answers(dbusPingFloor, {}) && answers(QStringLiteral("dbus-send"), dbusSendPing);
    const std::size_t busFloorRow = rows.size();
    if (busRunning) {
        rows.push_back({QStringLiteral("minimal Qt D-Bus program pinging the bus"), dbusPingFloor, {}, {}});
        rows.push_back({QStringLiteral("dbus-send --print-reply pinging the bus"),
            QStringLiteral("dbus-send"), dbusSendPing, {}});
    }
    // With the program running on the session bus, its ping round trip too.
    const bool programRunning = answers(tool, {QStringLiteral("-e"), pingScript});
    const std::size_t pingRow = rows.size();
    if (programRunning)
        rows.push_back({QStringLiteral("lumarel-osascript -e 'tell application \"Lumarel\" to ping'"), tool,
            {QStringLiteral("-e"), pingScript}, {}});
    for (int i = 0; i < 41; ++i) {
        for (Row& row : rows) {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(row.program, row.arguments);
            process.waitForFinished(30000);
            row.walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    for (Row& row : rows) {
        std::sort(row.walls.begin(), row.walls.end());
        std::printf("%s: wall min/median/max %.2f / %.2f / %.2f ms\n", qPrintable(row.label),
            row.walls.front(), row.walls[row.walls.size() / 2], row.walls.back());
    }
    const auto median = [&](std::size_t i) { return rows[i].walls[rows[i].walls.size() / 2]; };
    std::printf("return 1: median %.2f ms (goal < 10 ms, ratio %.2f); %.2f× the minimal Qt Core program\n",
        median(2), median(2) / 10.0, median(2) / median(1));
    if (busRunning)
        std::printf("bus floor: Qt D-Bus ping %.2f× the minimal Qt Core program; dbus-send %.2f×\n",
            median(busFloorRow) / median(1), median(busFloorRow + 1) / median(1));
    if (programRunning) {
        std::printf("ping: median %.2f ms (goal < 15 ms, ratio %.2f); %.2f× return 1\n", median(pingRow),
            median(pingRow) / 15.0, median(pingRow) / median(2));
        if (busRunning)
            std::printf("ping: %.2f× the minimal Qt D-Bus ping (%+.2f ms); %.2f× dbus-send\n",
                median(pingRow) / median(busFloorRow), median(pingRow) - median(busFloorRow),
                median(pingRow) / median(busFloorRow + 1));
    } else
        std::printf("ping: not measured (Lumarel does not answer on the session bus)\n");
    printLoad("at the end");
    return 0;
}
