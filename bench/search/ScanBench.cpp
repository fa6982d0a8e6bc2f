// lumarel-scan-bench FILE TEXT [ROUNDS]: one thread matching a file's bytes, already in memory, as a
// default search item does (case and diacritics ignored); prints the hits and the time of a scan as
// min/median/max over the rounds. The cost per byte of the matcher alone, without reading or threads.

#include "model/GrepSearchConfiguration.h"
#include "search/internal/TextMatcher.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lumarel;
using lumarel::search_internal::TextMatcher;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumarel-scan-bench FILE TEXT [ROUNDS]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;

    GrepSearchConfiguration configuration;
    configuration.query = QString::fromLocal8Bit(argv[2]);
    TextMatcher matcher(configuration);
    std::vector<TextMatcher::LineHit> hits;
    std::vector<double> times;
    qint64 breaks = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        matcher.scanBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
            size_t(-1), nullptr, hits, &breaks);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu hits, %lld line breaks; scan %.3f/%.3f/%.3f ms (%.2f GB/s at the median)\n", hits.size(),
        static_cast<long long>(breaks), times.front(), times[times.size() / 2], times.back(),
        double(bytes.size()) / times[times.size() / 2] / 1e6);
    return 0;
}
