// lumarel-search-bench FOLDER TEXT
//
// Runs the search service over FOLDER for TEXT as a search item with the default options would
// (case- and diacritic-insensitive plain text, every text file, subfolders, no hidden files, no
// e-mail), except that the result limit is lifted so that every hit is listed. The time is the search's
// until its last hit is in the session, with the previews of the first 500 rows (what a result window
// first shows). Then prints each hit as path:line:text on standard output, and on standard error the
// time, and, when ripgrep is on the PATH, the time of `rg -uu -F -i -n TEXT FOLDER` and the ratio.

#include "search/GrepSearchRunnerService.h"
#include "search/GrepSearchSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <charconv>
#include <cstdio>
#include <limits>

#include <unistd.h>

using namespace lumarel;

namespace {

// The hit's own line, from the row marked "> N: " of its preview.
QStringView hitLine(QStringView preview)
{
    qsizetype row = 0;
    while (row < preview.size()) {
        qsizetype end = preview.indexOf(QLatin1Char('\n'), row);
        if (end < 0)
            end = preview.size();
        const QStringView text = preview.sliced(row, end - row);
        if (text.startsWith(QLatin1String("> ")))
            return text.sliced(text.indexOf(QLatin1String(": ")) + 2);
        row = end + 1;
    }
    return preview;
}

constexpr qsizetype firstScreenRows = 500;

// Standard output through a large buffer of our own, written out a megabyte at a time.
class Output
{
public:
    Output() { m_buffer.reserve(chunk + 4096); }
    ~Output() { flush(); }
    void append(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= chunk)
            flush();
    }
    void append(QStringView text)
    {
        // ASCII as it is, written straight into the buffer; from the first other character on, through
        // the encoder.
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + text.size());
        char* out = m_buffer.data() + at;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80) {
                m_buffer.truncate(at + i);
                m_buffer.append(text.sliced(i).toUtf8());
                return;
            }
            out[i] = char(c);
        }
    }
    void flush()
    {
        const char* p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        m_buffer.resize(0); // keeps its capacity
    }

private:
    static constexpr qsizetype chunk = 1 << 20;
    QByteArray m_buffer;
};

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
    const Result<std::shared_ptr<GrepSearchSession>, Error> start = service.start(configuration);
    if (!start) {
        std::fprintf(stderr, "%s\n", qPrintable(start.error().message));
        return 1;
    }
    const std::shared_ptr<GrepSearchSession> session = *start;
    QObject::connect(session.get(), &GrepSearchSession::stateChanged, &app, [&] {
        if (!session->isRunning())
            app.quit();
    });
    if (session->isRunning())
        app.exec();
    // A result window shows a screenful of rows first: their previews are made from the files.
    const GrepSearchResults& results = session->results();
    qsizetype previewed = 0;
    for (; previewed < std::min<qsizetype>(results.size(), firstScreenRows); ++previewed)
        results.preview(previewed);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "lumarel: %zu matches in %lld files, %.6f s (%s)\n", size_t(results.size()),
        static_cast<long long>(session->scannedFileCount()), seconds, qPrintable(session->statusText()));

    // LUMAREL_BENCH_QUIET=1 lists no hits; else every hit is listed with the text of its line, which
    // makes every preview (timed apart, as no window ever shows them all).
    if (!qEnvironmentVariableIsSet("LUMAREL_BENCH_QUIET")) {
        QElapsedTimer listing;
        listing.start();
        Output out;
        qsizetype lastFile = -1; // the results of one file follow each other: its path is converted once
        QByteArray lastPath;
        for (qsizetype i = 0; i < results.size(); ++i) {
            if (results.fileIndex(i) != lastFile) {
                lastFile = results.fileIndex(i);
                lastPath = QFile::encodeName(results.filePath(i));
            }
            char number[24];
            const auto [end, error] = std::to_chars(number, number + sizeof number, results.lineNumber(i));
            out.append(lastPath);
            out.append(":");
            out.append(QByteArrayView(number, end - number));
            out.append(":");
            out.append(hitLine(results.preview(i)));
            out.append("\n");
        }
        out.flush();
        std::fprintf(stderr, "listing every hit with its line: %.3f s\n", listing.nsecsElapsed() / 1e9);
    }
    // LUMAREL_BENCH_NO_RG=1 leaves ripgrep out, for profiling this program alone.
    const double rg = qEnvironmentVariableIsSet("LUMAREL_BENCH_NO_RG") ? -1 : runRipgrep(folder, text);
    if (rg > 0)
        std::fprintf(stderr, "rg -uu -F -i: %.3f s\nratio lumarel/rg: %.2f\n", rg, seconds / rg);
    else
        std::fprintf(stderr, "rg not run or not found: no ratio\n");
    return session->state().kind == GrepSearchSession::State::Kind::succeeded ? 0 : 1;
}
