// lumarel-search-bench FOLDER TEXT
//
// Runs the search service over FOLDER for TEXT as a search item with the default options would
// (case- and diacritic-insensitive plain text, every text file, subfolders, no hidden files, no
// e-mail), except that the result limit is lifted so that every hit is listed. Prints each hit as
// path:line:text on standard output, then on standard error the wall time, and, when ripgrep is on
// the PATH, the time of `rg -uu -F -i -n TEXT FOLDER` and the ratio of the two.

#include "search/GrepSearchRunnerService.h"
#include "search/GrepSearchSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <limits>

using namespace lumarel;

namespace {

// The hit's own line, from the row marked "> N: " of its preview.
QString hitLine(const QString& preview)
{
    for (const QStringView row : QStringView(preview).split(QLatin1Char('\n'))) {
        if (row.startsWith(QLatin1String("> "))) {
            const qsizetype colon = row.indexOf(QLatin1String(": "));
            return row.mid(colon + 2).toString();
        }
    }
    return preview;
}

double runRipgrep(const QString& folder, const QString& text)
{
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty())
        return -1;
    QProcess process;
    process.setProgram(rg);
    process.setArguments({QStringLiteral("-uu"), QStringLiteral("-F"), QStringLiteral("-i"),
        QStringLiteral("-n"), QStringLiteral("--no-messages"), QStringLiteral("--"), text, folder});
    QElapsedTimer timer;
    timer.start();
    process.start();
    process.waitForStarted(-1);
    // Read its output as our own is produced: both pay for their listing.
    qint64 bytes = 0;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(100);
        bytes += process.readAllStandardOutput().size();
    }
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lumarel-search-bench FOLDER TEXT\n");
        return 2;
    }
    const QString folder = args.at(1);
    const QString text = args.at(2);

    GrepSearchRunnerService service;
    GrepSearchConfiguration configuration;
    configuration.title = QStringLiteral("Benchmark");
    configuration.query = text;
    configuration.rootURL = QUrl::fromLocalFile(folder);
    configuration.filePattern = QStringLiteral("*");
    configuration.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    configuration.maxResults = std::numeric_limits<qint64>::max();
    configuration.contextLineCount = 1;
    if (qEnvironmentVariableIsSet("LUMAREL_BENCH_NAMES_ONLY"))
        configuration.matchMode = GrepSearchMatchMode::names;
    if (qEnvironmentVariableIntValue("LUMAREL_BENCH_READERS") > 0)
        service.setReaderCount(qEnvironmentVariableIntValue("LUMAREL_BENCH_READERS"));

    QElapsedTimer timer;
    timer.start();
    GrepSearchRunnerService::Start start = service.start(configuration);
    if (start.error) {
        std::fprintf(stderr, "%s\n", qPrintable(start.error->text()));
        return 1;
    }
    const std::shared_ptr<GrepSearchSession> session = start.session;
    qsizetype printed = 0;
    FILE* out = stdout;
    const auto print = [&] {
        const QList<GrepSearchResult>& results = session->results();
        for (; printed < results.size(); ++printed) {
            const GrepSearchResult& result = results.at(printed);
            const QByteArray line = (result.fileURL.toLocalFile() + QLatin1Char(':')
                + QString::number(result.lineNumber) + QLatin1Char(':') + hitLine(result.preview))
                                        .toUtf8();
            std::fwrite(line.constData(), 1, size_t(line.size()), out);
            std::fputc('\n', out);
        }
    };
    QObject::connect(session.get(), &GrepSearchSession::resultsChanged, &app, print);
    QObject::connect(session.get(), &GrepSearchSession::stateChanged, &app, [&] {
        if (!session->isRunning())
            app.quit();
    });
    if (session->isRunning())
        app.exec();
    print();
    std::fflush(out);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "lumarel: %zu matches in %lld files, %.3f s (%s)\n",
        size_t(session->results().size()), static_cast<long long>(session->scannedFileCount()), seconds,
        qPrintable(session->statusText()));
    const double rg = runRipgrep(folder, text);
    if (rg > 0)
        std::fprintf(stderr, "rg -uu -F -i: %.3f s\nratio lumarel/rg: %.2f\n", rg, seconds / rg);
    else
        std::fprintf(stderr, "rg not found: no ratio\n");
    return session->state().kind == GrepSearchSession::State::Kind::succeeded ? 0 : 1;
}
