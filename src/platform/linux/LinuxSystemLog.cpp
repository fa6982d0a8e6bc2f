#include "platform/SystemLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <syslog.h>

namespace lumarel {

namespace {
QMutex sinkMutex;
SystemLog::Sink& currentSink()
{
    static SystemLog::Sink sink;
    return sink;
}

// Characters that would let outside text (a URL, a file name) forge or disguise log lines: controls,
// and the marks that reorder text on screen.
bool mustEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// One line, with line breaks as spaces and every other such character written as an escape.
QString oneLine(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (c == u'\n' || c == u'\r')
            out.append(QLatin1Char(' '));
        else if (!mustEscape(c))
            out.append(ch);
        else if (c < 0x80)
            out.append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
        else
            out.append(QStringLiteral("\\u")
                + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return out;
}
} // namespace

void SystemLog::log(const QString& line)
{
    const QString text = oneLine(line);
    {
        QMutexLocker lock(&sinkMutex);
        if (currentSink()) {
            currentSink()(text);
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    static const bool opened = [] {
        openlog("lumarel", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    syslog(LOG_NOTICE, "%s", utf8.constData());
    std::fprintf(stderr, "%s\n", utf8.constData());
}

void SystemLog::print(const QString& line)
{
    const QString text = oneLine(line);
    {
        QMutexLocker lock(&sinkMutex);
        if (currentSink()) {
            currentSink()(text);
            return;
        }
    }
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

SystemLog::Sink SystemLog::setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace lumarel
