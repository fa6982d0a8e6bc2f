// Shell output shown live: the time from starting a script until its output window (offscreen) has
// painted the last line, beside the same command read raw with QProcess and written to /dev/null
// (all through a login bash, as the runner starts scripts).
// Also the runner alone, without a window. Five runs each; prints min / median / max and the ratio
// to the raw read.
// Usage: bench_shell_output_window [runs]

#include "platform/Workspace.h"
#include "shell/ShellOutputView.h"
#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellScriptRunnerService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Command
{
    const char* source;
    const char* lastLine;
};

double rawRead(const QString& source)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    qint64 bytes = 0;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
        [&] { bytes += process.readAllStandardOutput().size(); });
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        bytes += process.readAllStandardOutput().size();
        loop.quit();
    });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-lc"), source});
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

double devNull(const QString& source)
{
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(
        QStringLiteral("/bin/bash"), {QStringLiteral("-lc"), source + QStringLiteral(" >/dev/null")});
    return clock.nsecsElapsed() / 1e9;
}

// The same through the runner with no window, until its completion.
double runnerAlone(lumarel::ShellScriptRunnerService& runner, const QString& source)
{
    QElapsedTimer clock;
    clock.start();
    lumarel::ShellScriptRunConfiguration configuration;
    configuration.title = QStringLiteral("bench");
    configuration.source = source;
    QEventLoop loop;
    const auto result = runner.run(
        configuration, [&](const std::shared_ptr<lumarel::ShellScriptLiveSession>&) { loop.quit(); });
    if (!result.ok())
        return -1;
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

// Watches the view's paints: done once a paint after the run's end shows the last line.
class PaintWatch final : public QObject
{
public:
    std::function<void()> painted;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool result = QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && painted)
            QMetaObject::invokeMethod(this, painted, Qt::QueuedConnection);
        return result;
    }
};

double window(lumarel::ShellScriptRunnerService& runner, const QString& source, const QString& lastLine)
{
    QElapsedTimer clock;
    clock.start();
    lumarel::ShellScriptRunConfiguration configuration;
    configuration.title = QStringLiteral("bench");
    configuration.source = source;
    const auto result = runner.run(configuration);
    if (!result.ok()) {
        std::fprintf(stderr, "could not start: %s\n", qPrintable(result.error().message));
        return -1;
    }
    const auto session = result.value();
    lumarel::ShellScriptRunWindow shown(session);
    shown.resize(760, 520);
    shown.show();
    lumarel::ShellOutputView* view = shown.outputView();
    QEventLoop loop;
    PaintWatch watch;
    watch.painted = [&] {
        if (session->isRunning())
            return;
        const QStringList lines = view->visibleLines();
        if (lines.size() >= 2 && lines.at(lines.size() - 2) == lastLine)
            loop.quit();
    };
    view->viewport()->installEventFilter(&watch);
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

struct Figures
{
    double min, median, max;
};

Figures figures(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.first(), times.at(times.size() / 2), times.last()};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Login shells read the user's profile: keep that out of the figures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const Command commands[] = {
        {"seq 1 5000000", "5000000"},
        {"yes | head -c 100000000", "y"},
    };
    const std::unique_ptr<lumarel::Workspace> workspace = lumarel::Workspace::createSystem();
    lumarel::ShellScriptRunnerService runner({workspace.get()});
    for (const Command& command : commands) {
        const QString source = QString::fromLatin1(command.source);
        QList<double> raw, null, alone, shown;
        for (int i = 0; i < runs; ++i) {
            null.append(devNull(source));
            raw.append(rawRead(source));
            alone.append(runnerAlone(runner, source));
            shown.append(window(runner, source, QString::fromLatin1(command.lastLine)));
        }
        const Figures r = figures(raw), n = figures(null), a = figures(alone), w = figures(shown);
        std::printf("%s (min / median / max of %d)\n", command.source, runs);
        std::printf("  /dev/null        %6.3f / %6.3f / %6.3f s\n", n.min, n.median, n.max);
        std::printf("  raw QProcess     %6.3f / %6.3f / %6.3f s\n", r.min, r.median, r.max);
        std::printf("  runner alone     %6.3f / %6.3f / %6.3f s  (%.2f x raw, medians)\n", a.min, a.median,
            a.max, a.median / r.median);
        std::printf("  output window    %6.3f / %6.3f / %6.3f s  (%.2f x raw, medians)\n", w.min, w.median,
            w.max, w.median / r.median);
    }
    return 0;
}
