/*
 * Checks a search configuration, builds the session and task for it and hands both to a detached
 * thread that runs the scan. The session is shared by the caller and the scan, while the service
 * keeps only weak references to the tasks, enough to cancel and await them on destruction. The
 * mutex guards that list alone.
 */
#include "search/GrepSearchRunnerService.h"

#include "search/GrepSearchSession.h"
#include "search/GrepSearchTask.h"
#include "search/internal/ScanPipeline.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <thread>

#include <sys/stat.h>

namespace lumarel {

GrepSearchRunnerService::GrepSearchRunnerService() = default;

// The tasks are locked into strong references first, so the mutex is free while waiting. All are
// cancelled before the first wait, which lets them wind down side by side; the ten seconds apply
// to each task in turn, not to the whole.
GrepSearchRunnerService::~GrepSearchRunnerService()
{
    std::vector<std::shared_ptr<GrepSearchTask>> running;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& weak : m_tasks) {
            if (auto task = weak.lock())
                running.push_back(std::move(task));
        }
    }
    for (const auto& task : running)
        task->cancel();
    for (const auto& task : running)
        task->waitForFinished(std::chrono::seconds(10));
}

Result<void, Error> GrepSearchRunnerService::validate(const GrepSearchConfiguration& configuration)
{
    using namespace GrepSearchRunnerError;
    const QString trimmed = configuration.query.trimmed();
    if (trimmed.isEmpty())
        return make(emptyQuery);
    if (configuration.usesRegex) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (!configuration.caseSensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        // The pattern is compiled without its outer blanks, so " a+ " is checked as "a+".
        const QRegularExpression regex(trimmed, options);
        if (!regex.isValid())
            return make(invalidRegex, regex.errorString());
    }
    if (configuration.rootURL.isEmpty() || !configuration.rootURL.isLocalFile())
        return make(missingRoot);
    const QString path = configuration.rootURL.toLocalFile();
    // What the scan opens: the path's bytes, a link followed.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return make(unreadableRoot, path);
    return {};
}

Result<std::shared_ptr<GrepSearchSession>, Error> GrepSearchRunnerService::start(
    const GrepSearchConfiguration& configuration)
{
    if (Result<void, Error> valid = validate(configuration); !valid)
        return valid.error();

    // The last holder may be a scan thread; the session is then deleted on its own thread.
    std::shared_ptr<GrepSearchSession> session(new GrepSearchSession(configuration.title, configuration.query,
                                                   configuration.rootURL, configuration.contextLineCount),
        [](GrepSearchSession* s) {
            if (QThread::currentThread() == s->thread())
                delete s;
            else
                s->deleteLater();
        });
    auto task = std::make_shared<GrepSearchTask>();
    session->setTask(task);
    {
        std::lock_guard lock(m_mutex);
        // Tasks that nobody holds any more are dropped here, so the list does not grow with each
        // search.
        std::erase_if(m_tasks, [](const std::weak_ptr<GrepSearchTask>& weak) { return weak.expired(); });
        m_tasks.push_back(task);
    }
    // With a count of 0 on eight processors this gives 8; it is never below 1.
    const int readers = m_readerCount > 0 ? m_readerCount : std::max(1, QThread::idealThreadCount());
    // A helper for a large file waits from the start: one started when the file is found comes late.
    auto waiting = readers > 1 ? std::make_shared<search_internal::WaitingHelper>() : nullptr;
    std::thread([configuration, session, task, readers, waiting]() mutable {
        search_internal::runScan(configuration, std::move(session), task, readers, std::move(waiting));
        // Comes after the scan has returned, since it releases a destructor waiting on this task.
        task->markFinished();
    }).detach();
    if (waiting)
        search_internal::WaitingHelper::start(waiting);
    return session;
}

} // namespace lumarel
