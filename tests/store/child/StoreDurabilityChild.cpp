// Saves changing settings as fast as it can until it is killed. Before each save it appends the version
// number to a log, so that whoever kills it knows which versions settings.json may hold.

#include "model/SettingsCoding.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace lumarel;

namespace {
AppSettings version(const AppSettings& seed, qint64 n)
{
    AppSettings settings = seed;
    settings.docks[0].name = QStringLiteral("Version %1").arg(n);
    settings.docks[0].iconSize = static_cast<double>(n);
    return settings;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_durability_child <data folder> <seed settings> <version log>\n");
        return 2;
    }
    QFile seedFile(QString::fromLocal8Bit(argv[2]));
    if (!seedFile.open(QIODevice::ReadOnly))
        return 3;
    const std::optional<AppSettings> seed = decodeAppSettings(seedFile.readAll()).toOptional();
    if (!seed || seed->docks.isEmpty())
        return 3;
    const int log = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return 4;

    UserDefaults defaults {QString()};
    // Every save here is immediate: no delay waits on the clock.
    const std::unique_ptr<Clock> clock = Clock::createSystem();
    SettingsStore store(SettingsStore::Options {
        QString::fromLocal8Bit(argv[1]), &defaults, clock.get(), QStringLiteral("/opt/lumarel/bin/lumarel")});
    // Continue after the versions of earlier runs so that every version number is written once.
    qint64 n = 0;
    if (const std::optional<AppSettings> onDisk = decodeAppSettings([&] {
            QFile file(store.settingsFileURL());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }())
                                                      .toOptional())
        n = static_cast<qint64>(onDisk->docks.value(0).iconSize);
    n += 1000;

    for (;; ++n) {
        const QByteArray line = QByteArray::number(n) + '\n';
        if (::write(log, line.constData(), line.size()) != line.size())
            return 5;
        if (!store.setSettings(version(*seed, n)))
            return 6;
        if (!store.saveNowAndWait())
            return 7;
        // Backups often, so that kills land inside them too.
        if (n % 2 == 0)
            store.createAutomaticBackup(QStringLiteral("Settings changed"));
        if (n % 3 == 0)
            store.createProtectedBackup(QStringLiteral("Protected %1").arg(n));
    }
}
