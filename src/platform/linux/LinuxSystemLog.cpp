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

QString oneLine(const QString& line)
{
    QString out = line;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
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
