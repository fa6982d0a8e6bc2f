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
        const qsizetype needed = m_results.size() + batch.size();
        if (needed > m_results.capacity() && size_t(needed) * sizeof(GrepSearchResult) >= hugeListBytes) {
            // A long list moves into room that is backed by huge pages as it fills, where the system has
            // them, rather than a page at a time.
            QList<GrepSearchResult> grown;
            grown.reserve(std::max(needed, 2 * m_results.capacity()));
            search_internal::adviseHugePages(
                grown.data(), size_t(grown.capacity()) * sizeof(GrepSearchResult));
            grown.append(std::move(m_results));
            m_results = std::move(grown);
        }
        m_results.append(std::move(batch));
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
