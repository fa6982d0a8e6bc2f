#include "search/internal/ScanPipeline.h"

#include "search/GrepSearchFilters.h"
#include "search/GrepSearchReaders.h"
#include "search/GrepSearchSession.h"
#include "search/GrepSearchTask.h"
#include "search/internal/FileBytes.h"
#include "search/internal/TextMatcher.h"
#include "search/internal/Utf8.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lumarel::search_internal {

namespace {

using Clock = std::chrono::steady_clock;
using State = GrepSearchSession::State;

// Entries handed out but not yet committed; bounds the memory a slow file can hold up.
constexpr size_t windowSize = 8192;
// How often the committer hands what it has to the main thread.
constexpr auto deliveryInterval = std::chrono::milliseconds(50);

struct Job
{
    size_t sequence = 0;
    GrepSearchEntry entry;
};

struct Slot
{
    bool ready = false;
    QList<GrepSearchResult> results;
};

// What the walker, the readers and the committer share.
class Pipeline
{
public:
    Pipeline(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
        std::shared_ptr<GrepSearchTask> task)
        : m_configuration(configuration)
        , m_session(std::move(session))
        , m_task(std::move(task))
        , m_filter(configuration)
        , m_matcher(configuration)
        , m_limit(std::max<qint64>(configuration.maxResults, 1))
        , m_contextCount(std::max<qint64>(configuration.contextLineCount, 0))
        , m_slots(windowSize)
    { }

    void run(int readerCount)
    {
        m_readerCount = size_t(readerCount);
        std::vector<std::thread> readers;
        for (int i = 0; i < readerCount; ++i)
            readers.emplace_back([this] { readLoop(); });
        std::thread committer([this] { commitLoop(); });
        std::vector<std::thread> listers;
        if (m_configuration.includesSubfolders) {
            for (int i = 0; i < listerCount; ++i)
                listers.emplace_back([this] { listLoop(); });
        }
        walk();
        {
            std::lock_guard lock(m_listMutex);
            m_listersDone = true;
        }
        m_listChanged.notify_all();
        for (auto& lister : listers)
            lister.join();
        {
            std::lock_guard lock(m_mutex);
            m_walkDone = true;
        }
        m_jobsChanged.notify_all();
        m_slotsChanged.notify_all();
        for (auto& reader : readers)
            reader.join();
        committer.join();
        m_session.reset();
    }

private:
    bool stopped() const { return m_task->isCancelled() || m_stop.load(std::memory_order_relaxed); }

    // Walker ---------------------------------------------------------------------------------------

    struct Child
    {
        QByteArray name;
        bool isRegularFile = false;
        bool isDirectory = false;
    };

    // The directory's entries sorted by name; false when it cannot be read.
    bool list(const QByteArray& path, std::vector<Child>& children) const
    {
        children.clear();
        DIR* dir = ::opendir(path.constData());
        if (!dir)
            return false;
        const int fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Hidden entries are not listed at all unless asked for, so their folders are not walked.
            if (!m_configuration.includesHiddenFiles && name[0] == '.')
                continue;
            Child child;
            child.name = QByteArray(name);
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info;
                if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_LNK;
            }
            child.isRegularFile = type == DT_REG;
            child.isDirectory = type == DT_DIR;
            children.push_back(std::move(child));
        }
        ::closedir(dir);
        std::sort(
            children.begin(), children.end(), [](const Child& a, const Child& b) { return a.name < b.name; });
        return true;
    }

    void walk()
    {
        const QString rootPath = m_configuration.rootURL.toLocalFile();
        QByteArray root = QFile::encodeName(rootPath);
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        struct Level
        {
            QByteArray path;
            std::vector<Child> children;
            size_t next = 0;
        };
        std::vector<Level> stack(1);
        stack[0].path = root;
        if (!takeListing(root, stack[0].children)) {
            const char* text
                = m_configuration.includesSubfolders ? "Could not enumerate %1." : "Could not read %1.";
            fail(QCoreApplication::translate("GrepSearchRunnerService", text).arg(rootPath));
            return;
        }
        prefetchBelow(stack[0].path, stack[0].children);
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next >= level.children.size()) {
                stack.pop_back();
                continue;
            }
            if (stopped())
                return;
            const Child child = std::move(level.children[level.next++]);
            QByteArray path = level.path;
            if (!path.endsWith('/'))
                path.append('/');
            path.append(child.name);
            GrepSearchEntry entry;
            entry.path = QFile::decodeName(path);
            entry.name = QFile::decodeName(child.name);
            entry.isRegularFile = child.isRegularFile;
            entry.isDirectory = child.isDirectory;
            const bool descend = m_configuration.includesSubfolders && entry.isDirectory
                && !m_filter.shouldSkipDescendants(entry);
            if (m_filter.passesFileFilters(entry))
                enqueue(std::move(entry));
            if (descend) {
                Level below;
                below.path = std::move(path);
                if (takeListing(below.path, below.children)) {
                    prefetchBelow(below.path, below.children);
                    stack.push_back(std::move(below));
                }
            }
            // What a folder held is handed out before the walk goes on, so results come steadily.
            if (stack.back().next >= stack.back().children.size())
                publish();
        }
        publish();
    }

    // Entries are handed to the readers in small groups: waking a thread per entry would cost more
    // than reading most files.
    // Folders are listed ahead of the walk by a few threads of their own, so that the walker, which
    // alone keeps the listing order, seldom waits for the file system. It takes a listing that is
    // ready, waits for one in progress, and lists a folder itself when no one has started on it.
    struct Listing
    {
        bool started = false;
        bool done = false;
        bool ok = false;
        std::vector<Child> children;
    };

    void prefetchBelow(const QByteArray& path, const std::vector<Child>& children)
    {
        if (!m_configuration.includesSubfolders)
            return;
        std::lock_guard lock(m_listMutex);
        for (const Child& child : children) {
            if (!child.isDirectory)
                continue;
            GrepSearchEntry entry;
            entry.name = QFile::decodeName(child.name);
            entry.isDirectory = true;
            if (m_filter.shouldSkipDescendants(entry))
                continue;
            QByteArray childPath = path;
            if (!childPath.endsWith('/'))
                childPath.append('/');
            childPath.append(child.name);
            m_listings.insert(childPath, std::make_shared<Listing>());
            m_listQueue.push_back(std::move(childPath));
        }
        m_listChanged.notify_all();
    }

    bool takeListing(const QByteArray& path, std::vector<Child>& children)
    {
        {
            std::unique_lock lock(m_listMutex);
            const std::shared_ptr<Listing> listing = m_listings.take(path);
            if (listing && listing->started) {
                m_listChanged.wait(lock, [&] { return listing->done; });
                children = std::move(listing->children);
                return listing->ok;
            }
        }
        return list(path, children);
    }

    void listLoop()
    {
        for (;;) {
            std::shared_ptr<Listing> listing;
            QByteArray path;
            {
                std::unique_lock lock(m_listMutex);
                m_listChanged.wait(lock, [this] { return !m_listQueue.empty() || m_listersDone; });
                if (m_listersDone)
                    return;
                path = std::move(m_listQueue.front());
                m_listQueue.pop_front();
                listing = m_listings.value(path);
                if (!listing || listing->started)
                    continue;
                listing->started = true;
            }
            std::vector<Child> children;
            const bool ok = !stopped() && list(path, children);
            {
                std::lock_guard lock(m_listMutex);
                listing->children = std::move(children);
                listing->ok = ok;
                listing->done = true;
            }
            m_listChanged.notify_all();
        }
    }

    void enqueue(GrepSearchEntry entry)
    {
        m_pending.push_back(std::move(entry));
        if (m_pending.size() >= 64)
            publish();
    }

    void publish()
    {
        if (m_pending.empty())
            return;
        std::unique_lock lock(m_mutex);
        // Every entry in flight has a slot of its own until it is committed.
        const auto roomFor = [this] { return m_nextSequence + m_pending.size() - m_committed <= windowSize; };
        if (!roomFor()) {
            m_walkerWaiting = true;
            m_roomChanged.wait(lock, [&] { return roomFor() || stopped(); });
            m_walkerWaiting = false;
        }
        if (stopped())
            return;
        for (GrepSearchEntry& entry : m_pending)
            m_jobs.push_back({m_nextSequence++, std::move(entry)});
        m_pending.clear();
        const int idle = m_idleReaders;
        lock.unlock();
        // Only sleeping readers need a wake-up.
        if (idle > 1)
            m_jobsChanged.notify_all();
        else if (idle == 1)
            m_jobsChanged.notify_one();
    }

    void fail(const QString& message)
    {
        std::lock_guard lock(m_mutex);
        m_failure = message;
    }

    // Readers --------------------------------------------------------------------------------------

    void readLoop()
    {
        TextMatcher matcher(m_matcher);
        ReadBuffer buffer;
        std::vector<TextMatcher::LineHit> hits;
        std::vector<Job> batch;
        std::vector<QList<GrepSearchResult>> done;
        for (;;) {
            batch.clear();
            {
                std::unique_lock lock(m_mutex);
                if (m_jobs.empty() && !m_walkDone && !stopped()) {
                    ++m_idleReaders;
                    m_jobsChanged.wait(lock, [this] { return !m_jobs.empty() || m_walkDone || stopped(); });
                    --m_idleReaders;
                }
                if (stopped() || m_jobs.empty())
                    return;
                // A few entries at a time while there are plenty, so that the lock is taken less often.
                const size_t take = std::clamp<size_t>(m_jobs.size() / (2 * m_readerCount), 1, 16);
                for (size_t i = 0; i < take; ++i) {
                    batch.push_back(std::move(m_jobs.front()));
                    m_jobs.pop_front();
                }
            }
            done.clear();
            for (const Job& job : batch)
                done.push_back(matchEntry(job.entry, matcher, buffer, hits));
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                for (size_t i = 0; i < batch.size(); ++i) {
                    Slot& slot = m_slots[batch[i].sequence % windowSize];
                    slot.results = std::move(done[i]);
                    slot.ready = true;
                    // Only the entry the committer waits for is worth waking it.
                    wake = wake || batch[i].sequence == m_committed;
                }
            }
            if (wake)
                m_slotsChanged.notify_one();
        }
    }

    QList<GrepSearchResult> matchEntry(const GrepSearchEntry& entry, TextMatcher& matcher, ReadBuffer& buffer,
        std::vector<TextMatcher::LineHit>& hits) const
    {
        QList<GrepSearchResult> results;
        QUrl url; // made only for a file with hits
        const auto add = [&](qint64 line, QString preview) {
            if (url.isEmpty())
                url = QUrl::fromLocalFile(entry.path);
            results.append({QUuid::createUuid(), url, line, std::move(preview)});
        };
        const GrepSearchMatchMode mode = m_configuration.matchMode;
        if (mode != GrepSearchMatchMode::contents && matcher.matches(entry.name))
            add(0, QStringLiteral("Name: ") + entry.name);
        if (mode == GrepSearchMatchMode::names || !shouldSearchContents(entry, m_configuration))
            return results;
        // No file can add more than the limit allows.
        const size_t room = size_t(std::max<qint64>(m_limit - results.size(), 0));
        if (room == 0)
            return results;
        const GrepSearchContentSource source = searchableContent(entry, m_configuration);
        if (source.kind == GrepSearchContentSource::Kind::utf8File) {
            FileBytes file;
            if (!file.open(QFile::encodeName(source.path), buffer))
                return results;
            if (!matcher.scanBytes(file.data(), file.size(), room, &m_stop, hits) || stopped())
                return results;
            for (const auto& hit : hits)
                add(hit.lineIndex + 1, bytePreview(file.data(), file.size(), hit));
        } else if (source.kind == GrepSearchContentSource::Kind::text) {
            const QStringList lines = splitLines(source.text);
            size_t found = 0;
            for (qsizetype i = 0; i < lines.size() && found < room; ++i) {
                if (matcher.matches(lines.at(i))) {
                    add(i + 1, makeMatchPreview(i, lines, m_contextCount));
                    ++found;
                }
            }
        }
        return results;
    }

    static QStringList splitLines(const QString& text)
    {
        QStringList lines;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isLineBreak(text.at(i))) {
                lines.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
        lines.append(text.mid(start));
        return lines;
    }

    // The preview of a hit from the file's bytes: only the lines it shows are decoded.
    QString bytePreview(const unsigned char* p, size_t n, const TextMatcher::LineHit& hit) const
    {
        const auto line
            = [p](size_t start, size_t end) { return decodeUtf8(p + start, end - start, start == 0); };
        if (m_contextCount < 1)
            return line(hit.start, hit.end).trimmed();
        struct Row
        {
            size_t start, end;
        };
        std::vector<Row> before;
        size_t start = hit.start;
        for (qint64 k = 0; k < m_contextCount && start > 0; ++k) {
            const size_t end = start - lineBreakBefore(p, start);
            size_t s = end;
            while (s > 0 && lineBreakBefore(p, s) == 0)
                --s;
            before.push_back({s, end});
            start = s;
        }
        std::vector<Row> after;
        size_t end = hit.end;
        for (qint64 k = 0; k < m_contextCount && end < n; ++k) {
            const size_t s = end + lineBreakLength(p, n, end);
            size_t e = s;
            while (e < n && lineBreakLength(p, n, e) == 0)
                ++e;
            after.push_back({s, e});
            end = e;
        }
        QString preview;
        // One allocation: a line's UTF-16 length is at most its byte length.
        size_t room = 0;
        for (const Row& r : before)
            room += r.end - r.start + 24;
        for (const Row& r : after)
            room += r.end - r.start + 24;
        preview.reserve(qsizetype(room + hit.end - hit.start + 24));
        qint64 number = hit.lineIndex + 1 - qint64(before.size());
        const auto row = [&](const Row& r, bool isHit) {
            if (!preview.isEmpty())
                preview.append(QLatin1Char('\n'));
            preview.append(isHit ? QLatin1String("> ") : QLatin1String("  "));
            preview.append(QString::number(number++));
            preview.append(QLatin1String(": "));
            preview.append(line(r.start, r.end));
        };
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            row(*it, false);
        row({hit.start, hit.end}, true);
        for (const Row& r : after)
            row(r, false);
        return preview;
    }

    // Committer ------------------------------------------------------------------------------------

    void commitLoop()
    {
        qint64 pendingCount = 0;
        QList<GrepSearchResult> pendingResults;
        qint64 delivered = 0;
        auto lastDelivery = Clock::now();
        std::optional<State> finalState;
        for (;;) {
            std::unique_lock lock(m_mutex);
            const size_t sequence = m_committed;
            const bool ready = m_slotsChanged.wait_for(lock, deliveryInterval, [&] {
                return m_slots[sequence % windowSize].ready || (m_walkDone && sequence == m_nextSequence)
                    || m_task->isCancelled();
            });
            if (m_task->isCancelled()) {
                finalState = State::cancelled();
                break;
            }
            if (ready && m_walkDone && sequence == m_nextSequence && !m_slots[sequence % windowSize].ready) {
                finalState = m_failure.isEmpty() ? State::succeeded() : State::failed(m_failure);
                break;
            }
            if (ready) {
                Slot& slot = m_slots[sequence % windowSize];
                QList<GrepSearchResult> results = std::move(slot.results);
                slot.results = {};
                slot.ready = false;
                ++m_committed;
                const bool wakeWalker = m_walkerWaiting && m_nextSequence - m_committed < windowSize / 2;
                lock.unlock();
                if (wakeWalker)
                    m_roomChanged.notify_one();
                ++pendingCount;
                if (!results.isEmpty()) {
                    const qint64 room = m_limit - delivered;
                    if (results.size() > room)
                        results.resize(room);
                    delivered += results.size();
                    pendingResults.append(std::move(results));
                    if (delivered >= m_limit) {
                        finalState = State::succeeded();
                        m_stop.store(true);
                        break;
                    }
                }
            } else {
                lock.unlock();
            }
            if ((pendingCount || !pendingResults.isEmpty())
                && Clock::now() - lastDelivery >= deliveryInterval) {
                deliver(pendingCount, std::move(pendingResults), std::nullopt);
                pendingCount = 0;
                pendingResults = {};
                lastDelivery = Clock::now();
            }
        }
        m_stop.store(true);
        m_roomChanged.notify_all();
        m_jobsChanged.notify_all();
        deliver(pendingCount, std::move(pendingResults), finalState);
    }

    void deliver(qint64 count, QList<GrepSearchResult> results, std::optional<State> state)
    {
        GrepSearchSession* target = m_session.get();
        QMetaObject::invokeMethod(
            target,
            [session = m_session, count, results = std::move(results), state, limit = m_limit] {
                session->addScannedFiles(count);
                session->appendGrepSearchResults(results, limit);
                if (state)
                    session->finishGrepSearchSession(*state);
            },
            Qt::QueuedConnection);
    }

    const GrepSearchConfiguration m_configuration;
    std::shared_ptr<GrepSearchSession> m_session;
    const std::shared_ptr<GrepSearchTask> m_task;
    const GrepSearchFilter m_filter;
    const TextMatcher m_matcher;
    const qint64 m_limit;
    const qint64 m_contextCount;

    std::mutex m_mutex;
    std::condition_variable m_jobsChanged;
    std::condition_variable m_slotsChanged;
    std::condition_variable m_roomChanged;
    std::deque<Job> m_jobs;
    std::vector<Slot> m_slots;
    size_t m_nextSequence = 0;
    size_t m_committed = 0;
    static constexpr int listerCount = 2;
    std::mutex m_listMutex;
    std::condition_variable m_listChanged;
    std::deque<QByteArray> m_listQueue;
    QHash<QByteArray, std::shared_ptr<Listing>> m_listings;
    bool m_listersDone = false;
    std::vector<GrepSearchEntry> m_pending; // the walker's own, not yet handed out
    bool m_walkDone = false;
    bool m_walkerWaiting = false;
    int m_idleReaders = 0;
    size_t m_readerCount = 1;
    QString m_failure;
    std::atomic<bool> m_stop {false};
};

} // namespace

void runScan(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
    const std::shared_ptr<GrepSearchTask>& task, int readerCount)
{
    Pipeline pipeline(configuration, std::move(session), task);
    pipeline.run(std::max(readerCount, 1));
}

} // namespace lumarel::search_internal
