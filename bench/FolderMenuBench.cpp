// How long building the menu of a large folder takes (listing, sorting and the entries of one menu),
// and how long a QMenu of those entries takes to lay itself out before it can show.

#include "launcher/ItemMenus.h"
#include "launcher/MenuActionTargetStorage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folderOf(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < count; ++i) {
            QFile file(dir->filePath(QStringLiteral("Document %1.txt").arg(i)));
            file.open(QIODevice::WriteOnly);
        }
        for (int i = 0; i < count / 100; ++i)
            QDir(dir->path()).mkdir(QStringLiteral("Folder %1").arg(i));
    }
    return *dir;
}

lumarel::DockItem folderItem(const QString& path)
{
    lumarel::DockItem item;
    item.id = QUuid::createUuid();
    item.kind = lumarel::DockItemKind::folder;
    item.title = QStringLiteral("Big");
    item.target = path;
    return item;
}

void buildFolderMenu(benchmark::State& state)
{
    lumarel::MenuActionTargetStorage menuTargets;
    const lumarel::ItemMenus menus({}, menuTargets);
    const lumarel::DockItem item = folderItem(folderOf(int(state.range(0))).path());
    for (auto _ : state) {
        auto built = menus.buildFolderMenu(item);
        // What showing costs before the first frame: the menu's size over all its entries.
        benchmark::DoNotOptimize(built->menu->sizeHint());
    }
}
BENCHMARK(buildFolderMenu)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
