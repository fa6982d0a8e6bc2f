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
    GrepSearchRunnerService::Start start = service.start(configuration);
    if (start.error) {
        std::fprintf(stderr, "%s\n", qPrintable(start.error->text()));
        return 1;
    }
    const std::shared_ptr<GrepSearchSession> session = start.session;
    qsizetype printed = 0;
    Output out;
    QUrl lastURL; // the results of one file follow each other: its path is converted once
    QByteArray lastPath;
    const auto print = [&] {
        const QList<GrepSearchResult>& results = session->results();
        for (; printed < results.size(); ++printed) {
            const GrepSearchResult& result = results.at(printed);
            if (result.fileURL != lastURL) {
                lastURL = result.fileURL;
                lastPath = QFile::encodeName(lastURL.toLocalFile());
            }
            char number[24];
            const auto [end, error] = std::to_chars(number, number + sizeof number, result.lineNumber);
            out.append(lastPath);
            out.append(":");
            out.append(QByteArrayView(number, end - number));
            out.append(":");
            out.append(hitLine(result.preview));
            out.append("\n");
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
    out.flush();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "lumarel: %zu matches in %lld files, %.3f s (%s)\n",
        size_t(session->results().size()), static_cast<long long>(session->scannedFileCount()), seconds,
        qPrintable(session->statusText()));
    // LUMAREL_BENCH_NO_RG=1 leaves ripgrep out, for profiling this program alone.
    const double rg = qEnvironmentVariableIsSet("LUMAREL_BENCH_NO_RG") ? -1 : runRipgrep(folder, text);
    if (rg > 0)
        std::fprintf(stderr, "rg -uu -F -i: %.3f s\nratio lumarel/rg: %.2f\n", rg, seconds / rg);
    else
        std::fprintf(stderr, "rg not run or not found: no ratio\n");
    return session->state().kind == GrepSearchSession::State::Kind::succeeded ? 0 : 1;
}
