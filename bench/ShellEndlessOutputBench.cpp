// A script that prints without end for 30 s, shown live in its output window (offscreen): prints the
// program's resident memory every few seconds and at the end, to show that it stays bounded.
// Usage: bench_shell_endless_output [seconds]

#include "platform/Workspace.h"
#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellScriptRunnerService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Runs an endless script through the runner with its output window open, while a one-second timer
// samples the resident memory read from /proc. The timer also ends the run: at the time limit it
// cancels the session and leaves the event loop, after which the totals are printed. A memory
// reading of -1 means that the figure could not be found.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   12345 kB" loses its six-character label, then its padding, and the part before
        // the space gives 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Text that is not a number gives 0, which ends the run at the first tick.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;

    const std::unique_ptr<lumarel::Workspace> workspace = lumarel::Workspace::createSystem();
    lumarel::ShellScriptRunnerService runner({workspace.get()});
    lumarel::ShellScriptRunConfiguration configuration;
    configuration.title = QStringLiteral("Endless");
    // In UTF-8 each line is 42 bytes for 40 characters, newline included, so a chunk of output can
    // end inside a letter.
    configuration.source = QStringLiteral("yes 'an endless line of output, with é and ü'");
    const auto result = runner.run(configuration);
    if (!result.ok()) {
        std::fprintf(stderr, "could not start: %s\n", qPrintable(result.error().message));
        return 1;
    }
    lumarel::ShellScriptRunWindow window(result.value());
    window.show();

    // Taken before the event loop runs, hence before live output is shown.
    const long startKiB = residentKiB();
    long peakKiB = startKiB;
    QElapsedTimer clock;
    clock.start();
    QTimer sample;
    int ticks = 0;
    QObject::connect(&sample, &QTimer::timeout, &app, [&] {
        const long now = residentKiB();
        peakKiB = qMax(peakKiB, now);
        const qint64 elapsed = clock.elapsed();
        if (++ticks % 5 == 0)
            std::printf("%5.1f s  RSS %ld KiB  read %.1f MB, kept %lld bytes\n", elapsed / 1000.0, now,
                result.value()->outputBuffer().totalBytes() / 1e6,
                static_cast<long long>(result.value()->outputBuffer().keptBytes()));
        // Checked only on ticks: one at 29,990 ms lets a 30 s run go on for about another second.
        if (elapsed >= seconds * 1000) {
            result.value()->cancel();
            app.quit();
        }
    });
    sample.start(1000);
    app.exec();
    // The window and the session are still alive here, so their memory is included.
    const long endKiB = residentKiB();
    std::printf("start RSS %ld KiB, peak %ld KiB, end %ld KiB; %.1f MB printed, %.1f MB dropped, "
                "window shows %lld "
                "chars\n",
        startKiB, peakKiB, endKiB, result.value()->outputBuffer().totalBytes() / 1e6,
        result.value()->outputBuffer().droppedBytes() / 1e6,
        static_cast<long long>(window.shownOutput().size()));
    return 0;
}
