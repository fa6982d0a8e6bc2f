// lumarel-osa-bench: the interpreter's speed, printed as figures and ratios from one run.
//  - a loop of one million additions, against python3 running the same loop in a function;
//  - building the 1,000-item list of the large-result script;
//  - compiling 5,000 lines;
//  - the wall time of `lumarel-osascript -e 'return 1'`.

#include "osa/Script.h"

#include <QElapsedTimer>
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
    return ScriptEnvironment(applications);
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

} // namespace

int main(int argc, char** argv)
{
    const QString tool = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMAREL_OSASCRIPT);

    Script loop(environment(),
        QStringLiteral("set s to 0\nrepeat with i from 1 to 1000000\nset s to s + i\nend repeat\nreturn s"));
    loop.compile();
    const double loopMs = bestOf(5, [&] { loop.execute(); });
    const double pythonMs = pythonLoopMilliseconds();
    std::printf("loop of 1,000,000 additions: %.1f ms; python3: %.1f ms; ratio %.2f (goal ≤ 2)\n", loopMs,
        pythonMs, pythonMs > 0 ? loopMs / pythonMs : 0.0);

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
    const double compileMs = bestOf(5, [&] {
        Script s(environment(), longSource);
        s.compile();
    });
    std::printf("compiling 5,000 lines: %.2f ms (goal < 50 ms, ratio %.2f)\n", compileMs, compileMs / 50.0);

    // The start of a process that does nothing puts the tool's figure in proportion on a busy machine.
    auto medianWall = [](const QString& program, const QStringList& arguments) {
        std::vector<double> walls;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(30000);
            walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(walls.begin(), walls.end());
        return walls[3];
    };
    const double toolMs = medianWall(tool, {QStringLiteral("-e"), QStringLiteral("return 1")});
    const double floorMs = medianWall(QStringLiteral("/bin/true"), {});
    std::printf("lumarel-osascript -e 'return 1': median wall %.2f ms (goal < 10 ms, ratio %.2f); /bin/true: "
                "%.2f ms\n",
        toolMs, toolMs / 10.0, floorMs);
    return 0;
}
