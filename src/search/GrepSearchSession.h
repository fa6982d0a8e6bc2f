#pragma once

#include "search/GrepSearchResult.h"
#include "search/GrepSearchResults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace lumarel {

class GrepSearchTask;

// The live state of one search run. Lives on the main thread; the scan changes it only there, and
// only while it is running.
class GrepSearchSession : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum class Kind
        {
            failed,
            running,
            succeeded,
            cancelled,
        };
        Kind kind = Kind::running;
        QString message; // why it failed

        static State failed(const QString& message) { return {Kind::failed, message}; }
        static State running() { return {Kind::running, {}}; }
        static State succeeded() { return {Kind::succeeded, {}}; }
        static State cancelled() { return {Kind::cancelled, {}}; }
        bool operator==(const State&) const = default;
    };

    // `contextLineCount` lines around each hit line show in the previews made from files.
    GrepSearchSession(
        const QString& title, const QString& query, const QUrl& rootURL, qint64 contextLineCount = 0);
    ~GrepSearchSession() override;

    QUuid id() const { return m_id; }
    QString title() const { return m_title; }
    QString query() const { return m_query; } // trimmed, for display
    QUrl rootURL() const { return m_rootURL; }
    const GrepSearchResults& results() const { return m_results; }
    qint64 scannedFileCount() const { return m_scannedFileCount; }
    State state() const { return m_state; }
    bool isRunning() const { return m_state.kind == State::Kind::running; }

    // "Searching", "Cancelled", "Failed" or "Found N match(es)".
    QString statusText() const;

    // Stops a running search: the state becomes cancelled at once, then the scan is told to stop.
    void cancel();

    std::shared_ptr<GrepSearchTask> task() const { return m_task; }
    void setTask(std::shared_ptr<GrepSearchTask> task) { m_task = std::move(task); }

    // The scan's ways in; each does nothing once the session has left `running`.
    // Appends from the front of `batch` as many results as the limit still allows.
    void appendGrepSearchResults(const GrepSearchResults& batch, qint64 limit);
    // The same, taking the hits of a batch that fits whole rather than copying them.
    void appendGrepSearchResults(GrepSearchResults&& batch, qint64 limit);
    void appendGrepSearchResults(const QList<GrepSearchResult>& batch, qint64 limit);
    void finishGrepSearchSession(const State& state);
    void addScannedFiles(qint64 count);

Q_SIGNALS:
    void resultsChanged();
    void scannedFileCountChanged();
    void stateChanged();

private:
    QUuid m_id;
    QString m_title;
    QString m_query;
    QUrl m_rootURL;
    GrepSearchResults m_results;
    qint64 m_scannedFileCount = 0;
    State m_state;
    std::shared_ptr<GrepSearchTask> m_task;
};

} // namespace lumarel
