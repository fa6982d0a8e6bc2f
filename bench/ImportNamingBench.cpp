// Importing a Mini-Dock export that holds many Mini-Docks of one name: naming them must stay linear.

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/DockTransferPackage.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace lumarel;

namespace {

// Each dock gets its own random id, so within the export the docks clash by name alone.
QByteArray exportOfSameNamedDocks(int count)
{
    DockTransferPackage package;
    package.kind = DockTransferPackage::dockCollectionKind;
    for (int i = 0; i < count; ++i) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("Imported");
        package.docks.append(dock);
    }
    return package.encode().value();
}

void importSameNamedDocks(benchmark::State& state)
{
    // Encoded once, ahead of the loop, so building the export is not timed.
    const QByteArray data = exportOfSameNamedDocks(int(state.range(0)));
    for (auto _ : state) {
        // Each pass starts with a new folder and store, so docks imported by an earlier pass
        // cannot add to the name clashes.
        state.PauseTiming();
        QTemporaryDir dir;
        UserDefaults defaults {QString()};
        const std::unique_ptr<Clock> clock = Clock::createSystem();
        // The store takes pointers to defaults and clock, which are declared before it and so
        // outlive it.
        SettingsStore store(SettingsStore::Options {dir.filePath(QStringLiteral("Lumarel")), &defaults,
            clock.get(), QStringLiteral("/opt/lumarel/bin/lumarel")});
        state.ResumeTiming();
        const StoreResult<std::optional<int>> imported = store.importSettingsData(data);
        if (!imported)
            state.SkipWithError("import failed");
    }
    // Gives the curve fit its N, the number of docks.
    state.SetComplexityN(state.range(0));
}

} // namespace

// From 250 to 5000 docks is 20 times the input: linear naming takes about 20 times as long,
// quadratic about 400.
BENCHMARK(importSameNamedDocks)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
