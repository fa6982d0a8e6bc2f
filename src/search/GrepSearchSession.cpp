#include "search/GrepSearchSession.h"

#include "search/GrepSearchTask.h"
#include "search/internal/FileBytes.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumarel {

namespace {
constexpr size_t hugeListBytes = 4 << 20;
} // namespace

GrepSearchSession::GrepSearchSession(const QString& title, const QString& query, const QUrl& rootURL)
    : m_id(QUuid::createUuid())
    , m_title(title)
    , m_query(query.trimmed())
    , m_rootURL(rootURL)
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
    const qsizetype count = m_results.size();
    return count == 1 ? QCoreApplication::translate("GrepSearchSession", "Found 1 match")
                      : QCoreApplication::translate("GrepSearchSession", "Found %1 matches").arg(count);
}

void GrepSearchSession::cancel()
{
    if (!isRunning())
        return;
    m_state = State::cancelled();
    Q_EMIT stateChanged();
    if (m_task)
        m_task->cancel();
}

void GrepSearchSession::appendGrepSearchResults(QList<GrepSearchResult> batch, qint64 limit)
{
    if (!isRunning() || batch.isEmpty())
        return;
    const qint64 room = limit - m_results.size();
    if (room < 1)
        return;
    if (batch.size() > room)
        batch.resize(room);
    if (m_results.isEmpty()) {
        m_results = std::move(batch);
    } else {
        // The list grows in place: results are relocatable, so a large list is moved to its new size by
        // the system rather than copied into fresh memory, which is costly to fault in.
        const qsizetype oldCapacity = m_results.capacity();
        m_results.append(std::move(batch));
        const size_t bytes = size_t(m_results.capacity()) * sizeof(GrepSearchResult);
        // The room it has grown by is backed by huge pages as it fills, where the system has them.
        if (m_results.capacity() != oldCapacity && bytes >= hugeListBytes)
            search_internal::adviseHugePages(m_results.data(), bytes);
    }
    Q_EMIT resultsChanged();
}

void GrepSearchSession::finishGrepSearchSession(const State& state)
{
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
