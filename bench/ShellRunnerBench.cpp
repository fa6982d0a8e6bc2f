// 50 MB printed by a script, read through the runner (process group, UTF-8 decoding across reads,
// bounded tail, published changes) against the same process read raw with QProcess.

#include "platform/Workspace.h"
#include "shell/ShellScriptRunnerService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 50 MB of mixed ASCII and two-byte text in lines.
const QString script
    = QStringLiteral("yes 'output line with é and ü characters, long enough' | head -c 52428800");
constexpr qint64 totalBytes = 52428800;

void rawQProcess(benchmark::State& state)
{
    for (auto _ : state) {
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
        // A login shell, as the runner starts scripts: the same process on both sides.
        process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-lc"), script});
        loop.exec();
        if (bytes != totalBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

void throughRunner(benchmark::State& state)
{
    const std::unique_ptr<lumarel::Workspace> workspace = lumarel::Workspace::createSystem();
    lumarel::ShellScriptRunnerService runner({workspace.get()});
    for (auto _ : state) {
        lumarel::ShellScriptRunConfiguration configuration;
        configuration.title = QStringLiteral("bench");
        configuration.source = script;
        QEventLoop loop;
        qint64 characters = 0;
        const auto result
            = runner.run(configuration, [&](const std::shared_ptr<lumarel::ShellScriptLiveSession>& session) {
                  characters = session->outputBuffer().totalBytes();
                  loop.quit();
              });
        if (!result.ok()) {
            state.SkipWithError("did not start");
            break;
        }
        // Someone watching the output, as the window does.
        int changes = 0;
        QObject::connect(
            result.value().get(), &lumarel::ShellScriptLiveSession::outputChanged, &loop, [&] { ++changes; });
        loop.exec();
        if (characters <= 0)
            state.SkipWithError("no output");
        state.counters["changes"] = changes;
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

} // namespace

BENCHMARK(rawQProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(throughRunner)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    // Login shells read the user's profile: keep that out of the figures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
