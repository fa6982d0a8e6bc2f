// The settings store on a large file: 5,000 items in six Mini-Docks (folders and web items with favicons
// among them). Prints, besides Google Benchmark's table: the store's load (decode, checks, post-load steps)
// against the bare QJsonDocument parse; the caller's time of one item edit that saves at once (the file
// follows on the store's writer thread, and that time is printed too); 50 dropped files added at once.
// Goals on this machine: ratio <= 3, updateItem <= 5 ms, 50 files <= 100 ms. Build Release to measure.

#include "model/FactoryDefaults.h"
#include "model/SettingsCoding.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace lumarel;

namespace {

// Times the settings store on generated data. One shared Fixture, built on first use, encodes the
// items into a temporary folder and keeps the same bytes in memory for the bare parse. A bench
// that needs a store opens its own on that folder through the fixture's options, so it starts from
// the file as the benches before it left it. The load comparison has to stay registered, and so
// run, ahead of the item edit, which writes there.
constexpr int itemCount = 5000;

QString filler(int n, char c)
{
    // Both lengths in use are multiples of four, so the text is well-formed Base64 without
    // padding: 240 letters decode to 180 bytes, 600 to 450.
    return QString(n, QLatin1Char(c));
}

DockItem makeBenchItem(int i)
{
    DockItem item;
    item.id = QUuid::createUuid();
    // The remainder picks the kind, so any five numbers in a row cover all five: 7 % 5 = 2 gives a
    // file, 9 % 5 = 4 a clip.
    switch (i % 5) {
    case 0:
        item.kind = DockItemKind::application;
        item.title = QStringLiteral("Application %1").arg(i);
        item.target = QStringLiteral("/usr/share/applications/app-%1.desktop").arg(i);
        item.bookmarkDataBase64 = filler(240, 'A');
        break;
    case 1:
        item.kind = DockItemKind::url;
        item.title = QStringLiteral("Site %1").arg(i);
        // One arg() call replaces both %1 marks, so item 6 has a 6 in its host name and in its
        // query.
        item.target = QStringLiteral("https://example%1.org/some/page?x=%1").arg(i);
        item.faviconDataBase64 = filler(600, 'F');
        item.websiteChangeMonitoringEnabled = false;
        break;
    case 2:
        item.kind = DockItemKind::file;
        item.title = QStringLiteral("Document %1.pdf").arg(i);
        item.target = QStringLiteral("/home/user/Documents/Document %1.pdf").arg(i);
        item.bookmarkDataBase64 = filler(240, 'B');
        item.openWith = DockItemOpenWith::finder;
        break;
    case 3:
        item.kind = DockItemKind::shellScript;
        item.title = QStringLiteral("Script %1").arg(i);
        item.target = QString();
        item.scriptSource = QStringLiteral("#!/bin/sh\necho \"hello %1\"\nls -la \"$HOME\"\n").arg(i);
        item.shellScriptInterpreter = ShellScriptInterpreter::bash;
        item.shellScriptInputMode = ShellScriptInputMode::none;
        break;
    default:
        item.kind = DockItemKind::media;
        item.title = QStringLiteral("Clip %1").arg(i);
        item.target = QStringLiteral("/home/user/Music/clip-%1.mp3").arg(i);
        item.mediaReferenceKind = MediaReferenceKind::localFile;
        item.mediaStartTime = 1.5;
        item.mediaEndTime = 30.25;
        item.mediaVolume = 0.8;
        break;
    }
    return item;
}

// 5,000 items: six Mini-Docks; every 50th item is a folder holding the next nine.
AppSettings makeLargeSettings()
{
    AppSettings settings = defaultAppSettings();
    settings.docks.clear();
    int made = 0;
    for (int d = 0; d < 6; ++d) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("Dock %1").arg(d);
        dock.edge = d % 2 ? ScreenEdge::right : ScreenEdge::left;
        // Docks 0 and 1 are enabled, one on each edge. The benches that edit use index 3,
        // generated as disabled.
        dock.isEnabled = d < 2;
        // The first five docks take 833 numbers each, 4,165 together; the last takes the remaining
        // 835, so the total is exact.
        const int share = d == 5 ? itemCount - made : itemCount / 6;
        for (int i = 0; i < share;) {
            // A folder uses ten numbers, its own included, so it starts only where ten are left.
            // With a share of 833 the last one starts at 800, which makes 17 folders and 680
            // top-level entries.
            if (i % 50 == 0 && share - i >= 10) {
                DockItem folder = makeBenchItem(made);
                // Only the kind is replaced; title, target and the other fields stay those that
                // the number gave.
                folder.kind = DockItemKind::folder;
                QList<DockItem> children;
                for (int c = 1; c < 10; ++c)
                    children.append(makeBenchItem(made + c));
                folder.childItems = children;
                dock.items.append(folder);
                i += 10;
                made += 10;
            } else {
                dock.items.append(makeBenchItem(made));
                ++i;
                ++made;
            }
        }
        settings.docks.append(dock);
    }
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    return settings;
}

// Owns what the stores borrow: options() hands out raw pointers to the defaults and the clock, so
// the fixture must outlive each store made from it. The folder is declared first and therefore
// removed last.
struct Fixture
{
    QTemporaryDir dir;
    QByteArray bytes;
    std::unique_ptr<UserDefaults> defaults;
    // Spelled with its namespace, because plain Clock further down means the steady clock.
    std::unique_ptr<lumarel::Clock> clock = lumarel::Clock::createSystem();
    QList<QUrl> droppedFiles;

    Fixture()
    {
        bytes = *encodeAppSettings(makeLargeSettings(), JsonStyle::Compact);
        QFile file(dir.filePath(QStringLiteral("settings.json")));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // Closing flushes the file, so a store opened later reads it whole.
        file.close();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        QDir().mkpath(dir.filePath(QStringLiteral("drop")));
        for (int i = 0; i < 50; ++i) {
            const QString path = dir.filePath(QStringLiteral("drop/file-%1.txt").arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // The file is flushed and closed when f goes out of scope at the end of each pass.
            f.write("x");
            droppedFiles.append(QUrl::fromLocalFile(path));
        }
    }

    SettingsStore::Options options() const
    {
        SettingsStore::Options o;
        o.dataFolder = dir.path();
        o.userDefaults = defaults.get();
        o.clock = clock.get();
        o.applicationPath = QStringLiteral("/usr/bin/lumarel");
        return o;
    }
};

// The library may call a bench function several times while it looks for an iteration count; the
// static keeps the data from being generated again. Benches call this before their loop, so the
// first build stays out of the timing.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start)
{
    // Keeps fractions of a millisecond: 2,500,000 ns gives 2.5.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calling thread's CPU time: on a busy machine it moves less than the wall clock with the other work.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are both brought to milliseconds: 1 s and 500,000,000 ns give 1000 +
    // 500 = 1500.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_BareParse(benchmark::State& state)
{
    const QByteArray& bytes = fixture().bytes;
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// The store's whole load against the bare parse of the same bytes, interleaved so that both see the same
// machine load.
void BM_LoadAgainstParse(benchmark::State& state)
{
    Fixture& f = fixture();
    double parseMs = 0;
    double loadMs = 0;
    double parseCpuMs = 0;
    double loadCpuMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        double cpuStart = threadCpuMs();
        QJsonDocument document = QJsonDocument::fromJson(f.bytes);
        benchmark::DoNotOptimize(document);
        parseMs += msSince(start);
        parseCpuMs += threadCpuMs() - cpuStart;
        start = Clock::now();
        cpuStart = threadCpuMs();
        SettingsStore store(f.options());
        benchmark::DoNotOptimize(store.settings().docks.size());
        // Both totals are closed before the pass ends, so destroying the store and the document
        // counts in neither. The library's own time column does include it, along with the parse.
        loadMs += msSince(start);
        loadCpuMs += threadCpuMs() - cpuStart;
    }
    state.counters["parse_ms"] = parseMs / double(state.iterations());
    state.counters["load_ms"] = loadMs / double(state.iterations());
    // The totals can be divided directly, since the iteration count cancels out: 60 ms against 20
    // ms is 3, whatever the number of passes.
    state.counters["ratio"] = loadMs / parseMs;
    state.counters["cpu_ratio"] = loadCpuMs / parseCpuMs;
    std::printf("load/parse ratio: %.2f (load %.2f ms, parse %.2f ms; goal <= 3); in thread CPU time %.2f\n",
        loadMs / parseMs, loadMs / double(state.iterations()), parseMs / double(state.iterations()),
        loadCpuMs / parseCpuMs);
}
// The fixed count spares the trial runs, so the summary line is printed once per run of this
// bench.
BENCHMARK(BM_LoadAgainstParse)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UpdateItem(benchmark::State& state)
{
    Fixture& f = fixture();
    SettingsStore store(f.options());
    const LumarelConfig& dock = store.settings().docks.at(3);
    const QUuid dockID = dock.id;
    // The item and the dock's id are copies, so the loop does not touch the reference into the
    // store once edits begin.
    DockItem item = dock.items.at(dock.items.size() / 2);
    int n = 0;
    double total = 0;
    double written = 0;
    for (auto _ : state) {
        // The number makes each title differ from that of the pass before.
        item.title = QStringLiteral("Renamed %1").arg(++n);
        const auto start = Clock::now();
        store.updateItem(dockID, item);
        total += msSince(start);
        // The file is encoded and written on the store's writer thread; wait for it outside the timing so
        // that every edit is measured alone.
        state.PauseTiming();
        const auto writeStart = Clock::now();
        store.waitForWrites();
        // Counts only what is left of the write once updateItem has returned, not work the writer
        // did meanwhile.
        written += msSince(writeStart);
        state.ResumeTiming();
    }
    std::printf("updateItem: %.2f ms on the main thread (goal <= 5 ms); the file written %.2f ms later\n",
        total / double(state.iterations()), written / double(state.iterations()));
}
BENCHMARK(BM_UpdateItem)->Unit(benchmark::kMillisecond);

void BM_AddItemsFromURLs50(benchmark::State& state)
{
    Fixture& f = fixture();
    SettingsStore store(f.options());
    const AppSettings original = store.settings();
    const QUuid dockID = original.docks.at(3).id;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        store.addItemsFromURLs(f.droppedFiles, dockID);
        total += msSince(start);
        state.PauseTiming();
        // Puts back the copy taken before the first pass. Without it the dock would grow by the
        // dropped files each time, and later passes would measure a larger store.
        store.setSettings(original);
        state.ResumeTiming();
    }
    std::printf(
        "addItemsFromURLs (50 files): %.2f ms (goal <= 100 ms)\n", total / double(state.iterations()));
}
BENCHMARK(BM_AddItemsFromURLs50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Made before the benches run; their stores are local to the bench functions and so are gone
    // before it is.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
