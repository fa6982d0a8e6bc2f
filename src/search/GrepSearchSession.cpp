/*
 * Holds the results, file count and state of one search and announces their changes by signals. A
 * session starts out running and leaves that state once, through cancel or
 * finishGrepSearchSession; after that, the running check at the top of the methods the scan
 * delivers through turns late calls away. There is no lock, so these calls belong on the thread
 * the session lives on.
 */
#include "search/GrepSearchSession.h"

#include "search/GrepSearchTask.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumarel {

GrepSearchSession::GrepSearchSession(
    const QString& title, const QString& query, const QUrl& rootURL, qint64 contextLineCount)
    : m_id(QUuid::createUuid())
    , m_title(title)
    , m_query(query.trimmed())
    , m_rootURL(rootURL)
    , m_results(contextLineCount)
{ }

GrepSearchSession::~GrepSearchSession() = default;

QString GrepSearchSession::statusText() const
{
    switch (m_state.kind) {
    case State::Kind::running:
        return QCoreApplication::translate("GrepSearchSession", "Searching");
    case State::Kind::cancelled:
        return QCoreApplication::translate("GrepSearchSession", "Cancelled");
    case State::Kind::failed:
        return QCoreApplication::translate("GrepSearchSession", "Failed");
    case State::Kind::succeeded:
        break;
    }
    // Only success gets here; a search without hits reads "Found 0 matches".
    const qsizetype count = m_results.size();
    return count == 1 ? QCoreApplication::translate("GrepSearchSession", "Found 1 match")
                      : QCoreApplication::translate("GrepSearchSession", "Found %1 matches").arg(count);
}

void GrepSearchSession::cancel()
{
    if (!isRunning())
        return;
    // The state changes before the task is told, so batches already on their way are refused.
    m_state = State::cancelled();
    Q_EMIT stateChanged();
    if (m_task)
        m_task->cancel();
}

void GrepSearchSession::appendGrepSearchResults(const GrepSearchResults& batch, qint64 limit)
{
    if (!isRunning() || batch.isEmpty())
        return;
    // With a limit of 1000 and 990 results held, room is 10 and a batch of 25 loses its last 15.
    const qint64 room = limit - m_results.size();
    if (room < 1)
        return;
    m_results.append(batch, qsizetype(std::min<qint64>(room, batch.size())));
    Q_EMIT resultsChanged();
}

void GrepSearchSession::appendGrepSearchResults(GrepSearchResults&& batch, qint64 limit)
{
    if (!isRunning() || batch.isEmpty())
        return;
    const qint64 room = limit - m_results.size();
    if (room < 1)
        return;
    m_results.append(std::move(batch), qsizetype(std::min<qint64>(room, batch.size())));
    Q_EMIT resultsChanged();
}

void GrepSearchSession::appendGrepSearchResults(const QList<GrepSearchResult>& batch, qint64 limit)
{
    if (!isRunning() || batch.isEmpty())
        return;
    const qint64 room = limit - m_results.size();
    if (room < 1)
        return;
    for (qsizetype i = 0; i < batch.size() && i < room; ++i)
        m_results.append(batch.at(i));
    // One signal covers the whole batch, not one per result.
    Q_EMIT resultsChanged();
}

void GrepSearchSession::finishGrepSearchSession(const State& state)
{
    // The first final state stays: a scan that reports success after a cancel changes nothing.
    if (!isRunning() || state.kind == State::Kind::running)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void GrepSearchSession::addScannedFiles(qint64 count)
{
    if (!isRunning() || count <= 0)
        return;
    m_scannedFileCount += count;
    Q_EMIT scannedFileCountChanged();
}

} // namespace lumarel
