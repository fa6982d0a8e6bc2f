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
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel::search_internal {

namespace {

using Clock = std::chrono::steady_clock;
using State = GrepSearchSession::State;

// Entries handed out but not yet committed; bounds the memory a slow file can hold up, and lets the
// walk go on past a file with many hits.
constexpr size_t windowSize = 8192;
// Entries waiting per awake reader beyond which a sleeping one is woken to help.
constexpr size_t entriesPerAwakeReader = 8;
// How often the committer hands what it has to the main thread, and how many results it hands over
// sooner, so that the main thread takes them in while the scan goes on rather than all after it.
constexpr auto deliveryInterval = std::chrono::milliseconds(50);
constexpr qsizetype deliveryBatch = 8192;

// Folders kept open for their entries to be opened relative to them; past this many (in all searches
// at once) a folder's entries are opened by their whole path instead, so a search never runs out of
// descriptors.
std::atomic<int> openFolders = 0;
int openFolderBudget()
{
    static const int budget = [] {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 256;
        return int(std::min<rlim_t>(limit.rlim_cur / 4, 4096));
    }();
    return budget;
}

struct Listing;

// A listed folder: its path, its names one after another (each ending in a zero byte), and while the
// budget allows, a descriptor its entries are opened relative to, closed with the last of them.
struct Folder
{
    QByteArray path;
    QByteArray names;
    int fd = -1;
    bool inMail = false; // whether a part of the path is a mail folder or mailbox
    // The listings of the subfolders the walk enters, in the walk's order; the walker's alone once the
    // folder is handed to it, and let go of as it enters each.
    mutable std::vector<std::shared_ptr<Listing>> below;

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (fd >= 0) {
            ::close(fd);
            openFolders.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    const char* name(quint32 offset) const { return names.constData() + offset; }
    QByteArray pathOf(quint32 offset, quint32 length) const
    {
        QByteArray result;
        result.reserve(path.size() + qsizetype(length) + 1);
        result.append(path);
        if (!result.endsWith('/'))
            result.append('/');
        result.append(name(offset), qsizetype(length));
        return result;
    }
};

// An entry of a listed folder.
struct Child
{
    quint32 nameOffset = 0;
    quint32 nameLength = 0;
    bool isRegularFile = false;
    bool isDirectory = false;
    bool entered = false; // a subfolder the walk goes below
};

// A subfolder the walk will enter, listed ahead of the walk by a worker or, when none has started on it,
// by the walker itself. Its state hands it on: whoever moves it out of `queued` lists it; the walker
// takes what a worker listed once it is `done`.
struct Listing
{
    enum State
    {
        queued,
        started,
        done,
        taken
    };
    QByteArray key; // the path below the root with each separator as a zero byte: the queue's order
    QByteArray path;
    std::shared_ptr<const Folder> parent; // let go of once listed, so that folders and listings form no loop
    quint32 nameOffset = 0;
    std::atomic<int> state = queued;
    std::shared_ptr<const Folder> folder; // null when it could not be listed
    std::vector<Child> children;
};

// An entry as the walker found it; the reader that takes it makes its strings (when the filters need
// them) and applies the filters, so that the walk, which alone keeps the listing order, does as little
// as it can per entry.
struct Job
{
    std::shared_ptr<const Folder> folder;
    quint32 nameOffset = 0;
    quint32 nameLength = 0;
    bool isRegularFile = false;
    bool isDirectory = false;
};

// Result ids are random (version 4) as QUuid::createUuid makes them, from a generator seeded once per
// reader: the system generator may cost a slow hardware instruction per id.
class ResultIds
{
public:
    QUuid next()
    {
        const quint64 high = m_random.generate64(), low = m_random.generate64();
        return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),
            uchar(((low >> 56) & 0x3F) | 0x80), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
            uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
    }

private:
    QRandomGenerator64 m_random {QRandomGenerator64::securelySeeded()};
};

// What one reading thread reuses from file to file.
struct ReaderScratch
{
    ReadBuffer buffer;
    ResultIds ids;
    std::vector<TextMatcher::LineHit> hits;
};

// One entry in flight, from the walker through a reader to the committer. Slots are reused in turn:
// the walker writes the entry, one reader alone matches it, writes its results and lets go of its
// folder, the committer takes the results out.
// The list keeps its room for the next entry. The counters of entries handed out, taken and committed,
// and the ready flag, hand a slot on from one to the next.
struct Slot
{
    Job job;
    std::atomic<bool> ready = false;
    bool passed = false; // whether the entry passed the filters, and so counts as scanned
    GrepSearchResults results;
};

// The window's slots, made a block at a time as the walk first reaches them, so that a search of a few
// files touches little memory. Indexed by an entry's sequence number.
class Slots
{
public:
    Slot& operator[](size_t sequence) { return (*m_blocks[block(sequence)])[sequence % blockSize]; }
    // The walker's, before it hands out the entry.
    void prepare(size_t sequence)
    {
        auto& made = m_blocks[block(sequence)];
        if (!made)
            made = std::make_unique<std::array<Slot, blockSize>>();
    }

private:
    static constexpr size_t blockSize = 32;
    static size_t block(size_t sequence) { return sequence % windowSize / blockSize; }
    std::array<std::unique_ptr<std::array<Slot, blockSize>>, windowSize / blockSize> m_blocks;
};

// A large file's parts, runs of whole lines each, matched by whichever thread takes each next: the
// thread that found the file and the helpers started for it. Each part taken is a share of what is left,
// so that the parts grow smaller towards the end and no thread is left waiting long for another's last
// one; a part ends after the first LF past its share. Only a thread holding a part reads the file, and the
// finding thread waits until every part is done, so a helper that comes late, when no part is left,
// touches nothing of the file.
class PartRun
{
public:
    struct Part
    {
        size_t begin = 0;
        size_t end = 0;
        std::vector<TextMatcher::LineHit> hits;
        qint64 lineBreaks = -1;
        std::optional<bool> scanned;
    };

    // For `threads` threads in all, each matching in a buffer of at least `room` bytes; parts hold at
    // least `minimumBytes` but the last.
    PartRun(const FileBytes& bytes, size_t threads, size_t minimumBytes, size_t room, size_t maximumHits,
        const std::atomic<bool>* stop)
        : m_bytes(bytes)
        , m_size(bytes.size())
        , m_threads(threads)
        , m_minimumBytes(minimumBytes)
        , m_room(room)
        , m_maximumHits(maximumHits)
        , m_stop(stop)
    { }

    // Whether no part is left to take.
    bool allTaken() const { return m_allTaken.load(); }

    // Matches parts until none is left to take, with the calling thread's own matcher and buffer. The
    // buffer is made ready before a part is taken: a thread that is not yet ready leaves the parts to
    // those that are.
    void matchParts(TextMatcher& matcher, ReadBuffer& buffer)
    {
        unsigned char* into = buffer.reserve(m_room);
        while (Part* part = take()) {
            const ssize_t got
                = m_bytes.readAt(part->begin, into, std::min(buffer.capacity(), part->end - part->begin));
            if (got < 0)
                part->scanned = false;
            else
                part->scanned
                    = matcher.scanStretches(into, buffer.capacity(), size_t(got), part->end - part->begin,
                        readFrom(part->begin), m_maximumHits, m_stop, part->hits, &part->lineBreaks);
            std::lock_guard lock(m_mutex);
            if (++m_done == m_parts.size() && m_allTaken.load())
                m_allDone.notify_all();
        }
    }

    // Once every part is taken (after matchParts), until every part is done; the parts, in the file's
    // order, are then the caller's alone.
    std::deque<Part>& waitForParts()
    {
        std::unique_lock lock(m_mutex);
        m_allDone.wait(lock, [&] { return m_done == m_parts.size(); });
        return m_parts;
    }

    // The file's bytes from `begin` on.
    TextMatcher::ReadAt readFrom(size_t begin) const
    {
        return [&bytes = m_bytes, begin](size_t offset, unsigned char* into, size_t count) {
            return bytes.readAt(begin + offset, into, count);
        };
    }

private:
    // The next part, or null when all are taken.
    Part* take()
    {
        std::lock_guard lock(m_mutex);
        if (m_next >= m_size)
            return nullptr;
        const size_t begin = m_next;
        const size_t share = std::max(m_minimumBytes, (m_size - begin) / (2 * m_threads));
        m_next = m_size - begin <= share + m_minimumBytes / 2 ? m_size : lineEndAfter(begin + share);
        if (m_next >= m_size)
            m_allTaken.store(true);
        Part& part = m_parts.emplace_back();
        part.begin = begin;
        part.end = m_next;
        return &part;
    }

    // Just past the first LF at or after `at`; the file's end when there is none, or none within a few
    // segments (a line that long goes whole with the rest), or on an error.
    size_t lineEndAfter(size_t at) const
    {
        unsigned char probe[4096];
        for (const size_t from = at; at < m_size && at - from < 4 * TextMatcher::segmentBytes;) {
            const ssize_t got = m_bytes.readAt(at, probe, std::min(sizeof probe, m_size - at));
            if (got <= 0)
                break;
            if (const void* lf = std::memchr(probe, '\n', size_t(got)))
                return at + size_t(static_cast<const unsigned char*>(lf) - probe) + 1;
            at += size_t(got);
        }
        return m_size;
    }

    const FileBytes& m_bytes;
    const size_t m_size;
    const size_t m_threads;
    const size_t m_minimumBytes;
    const size_t m_room;
    const size_t m_maximumHits;
    const std::atomic<bool>* const m_stop;
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    std::deque<Part> m_parts; // under m_mutex as they are taken
    size_t m_next = 0; // under m_mutex: where the next part starts
    size_t m_done = 0; // under m_mutex
    std::atomic<bool> m_allTaken = false; // set under m_mutex
};

// Threads that help match the parts of large files alongside the thread that found each. The first
// helper of a file starts the others, one after another, so that their starts, which may each wait a
// while for a processor, overlap and do not hold up the finding thread. A helper ends when no part is left;
// the finding thread does not wait for that, only for the parts. Ended helpers are joined in batches, and
// the rest when the search ends.
class PartHelpers
{
public:
    PartHelpers(const TextMatcher& matcher, std::shared_ptr<WaitingHelper> waiting)
        : m_matcher(matcher)
        , m_waiting(std::move(waiting))
    { }
    PartHelpers(const PartHelpers&) = delete;
    PartHelpers& operator=(const PartHelpers&) = delete;
    ~PartHelpers() { close(); }

    // Starts `count` helpers on the run.
    void help(const std::shared_ptr<PartRun>& run, size_t count)
    {
        if (count > 0)
            start(run, count - 1);
    }

    // Joins every helper; after the last run is done.
    void close()
    {
        if (m_waiting)
            m_waiting->close();
        std::list<Helper> helpers;
        {
            std::unique_lock lock(m_mutex);
            m_closing = true;
            m_started.wait(lock, [&] { return m_starting == 0; });
            helpers.swap(m_helpers);
        }
        for (Helper& helper : helpers)
            helper.thread.join();
    }

private:
    struct Helper
    {
        std::thread thread;
        std::atomic<bool> ended = false;
    };

    // Starts a helper that first starts `others` more on the run.
    void start(const std::shared_ptr<PartRun>& run, size_t others)
    {
        std::unique_lock lock(m_mutex);
        if (m_closing)
            return;
        if (m_helpers.size() >= reapAt) {
            for (auto it = m_helpers.begin(); it != m_helpers.end();) {
                if (it->thread.joinable() && it->ended.load()) {
                    it->thread.join();
                    it = m_helpers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        Helper& helper = m_helpers.emplace_back();
        ++m_starting;
        lock.unlock();
        std::function<void()> work = [this, run, others, &helper] {
            for (size_t k = 0; k < others; ++k)
                start(run, 0);
            // One that comes when every part is taken makes nothing of its own.
            if (!run->allTaken()) {
                TextMatcher matcher(m_matcher);
                ReadBuffer buffer;
                run->matchParts(matcher, buffer);
            }
            helper.ended.store(true);
        };
        std::optional<std::thread> waiting = m_waiting ? m_waiting->take(work) : std::nullopt;
        std::thread thread = waiting ? std::move(*waiting) : std::thread(std::move(work));
        lock.lock();
        helper.thread = std::move(thread);
        if (--m_starting == 0)
            m_started.notify_all();
    }

    // Ended helpers are joined once there are this many in all.
    static constexpr size_t reapAt = 32;
    const TextMatcher& m_matcher;
    const std::shared_ptr<WaitingHelper> m_waiting; // may be null
    std::mutex m_mutex;
    std::condition_variable m_started;
    std::list<Helper> m_helpers;
    size_t m_starting = 0; // helpers being started, whose thread is not yet in the list
    bool m_closing = false;
};

// What the walker, the readers and the committer share.
class Pipeline
{
public:
    Pipeline(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
        std::shared_ptr<GrepSearchTask> task, std::shared_ptr<WaitingHelper> waiting)
        : m_configuration(configuration)
        , m_session(std::move(session))
        , m_task(std::move(task))
        , m_filter(configuration)
        , m_matcher(configuration)
        , m_limit(std::max<qint64>(configuration.maxResults, 1))
        , m_contextCount(std::max<qint64>(configuration.contextLineCount, 0))
        , m_plainFilesSearched(plainFilesSearched(configuration))
        , m_partHelpers(m_matcher, std::move(waiting))
    { }

    // Workers, which both list folders ahead of the walk and match entries, are started as work comes
    // for them, up to `threadCount`: a search of a few files starts few threads. The committer starts with
    // the first of them; a search the walk reads alone is committed by this thread once it is read.
    void run(int threadCount)
    {
        m_readerCount = size_t(threadCount);
        walk();
        {
            std::lock_guard lock(m_listMutex);
            m_listersDone = true;
            updateListWorkLocked();
        }
        // A listing still in progress is of no more use: its worker goes on to read when it is done.
        m_walkDone.store(true);
        // What the walk matched with is let go of only once the results are delivered.
        std::optional<TextMatcher> restMatcher;
        std::optional<ReaderScratch> restScratch;
        readRest(restMatcher, restScratch);
        std::vector<std::thread> readers;
        std::thread committer;
        {
            std::lock_guard lock(m_jobMutex);
            m_readersClosed = true;
            readers.swap(m_readers);
            committer.swap(m_committer);
        }
        m_jobsChanged.notify_all();
        wakeCommitter();
        for (auto& reader : readers)
            reader.join();
        if (committer.joinable())
            committer.join();
        else
            commitLoop();
        m_partHelpers.close();
        // Listings the walk never came to hold their parents, which hold them.
        for (const Queued& queued : m_listQueue) {
            for (size_t i = queued.next; i < queued.listings.size(); ++i)
                queued.listings[i]->parent.reset();
        }
        m_listQueue.clear();
        m_session.reset();
    }

private:
    bool stopped() const { return m_task->isCancelled() || m_stop.load(std::memory_order_relaxed); }

    // Walker ---------------------------------------------------------------------------------------

    // The folder `name` in `parent` (the root when there is none, at `path`) with its entries sorted by
    // name; null when it cannot be read.
    std::shared_ptr<Folder> list(
        const Folder* parent, const QByteArray& path, const char* name, std::vector<Child>& children) const
    {
        children.clear();
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        const int fd = parent && parent->fd >= 0
            ? ::openat(parent->fd, name, flags | O_NOFOLLOW)
            : ::open(path.constData(), flags | (parent ? O_NOFOLLOW : 0));
        if (fd < 0)
            return nullptr;
        auto folder = std::make_shared<Folder>();
        folder->path = path;
        for (qsizetype start = 0; start <= path.size();) {
            qsizetype end = path.indexOf('/', start);
            if (end < 0)
                end = path.size();
            const QByteArrayView part = QByteArrayView(path).sliced(start, end - start);
            if (part == "Mail" || part.endsWith(".mbox"))
                folder->inMail = true;
            start = end + 1;
        }
        // The entries are read from the folder's own descriptor, a block at a time: no second
        // descriptor, no check of what was just opened as a folder, no stream to set up and free.
        QByteArray& names = folder->names;
        alignas(dirent64) char block[32 * 1024];
        for (;;) {
            const ssize_t got = ::getdents64(fd, block, sizeof block);
            if (got < 0 && errno == EINTR)
                continue;
            // An error part-way ends the listing with what was read, as the end of it would.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(block + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                // Hidden entries are not listed at all unless asked for, so their folders are not walked.
                if (!m_configuration.includesHiddenFiles && name[0] == '.')
                    continue;
                Child child;
                const size_t length = ::strlen(name);
                child.nameOffset = quint32(names.size());
                child.nameLength = quint32(length);
                names.append(name, qsizetype(length + 1));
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
        }
        if (openFolders.fetch_add(1, std::memory_order_relaxed) < openFolderBudget()) {
            folder->fd = fd;
        } else {
            openFolders.fetch_sub(1, std::memory_order_relaxed);
            ::close(fd);
        }
        const char* base = names.constData();
        std::sort(children.begin(), children.end(), [base](const Child& a, const Child& b) {
            const int order
                = std::memcmp(base + a.nameOffset, base + b.nameOffset, std::min(a.nameLength, b.nameLength));
            return order < 0 || (order == 0 && a.nameLength < b.nameLength);
        });
        return folder;
    }

    void walk()
    {
        const QString rootPath = m_configuration.rootURL.toLocalFile();
        QByteArray root = QFile::encodeName(rootPath);
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        m_rootLength = root.size();
        struct Level
        {
            std::shared_ptr<const Folder> folder;
            std::vector<Child> children;
            size_t next = 0;
            size_t nextBelow = 0;
        };
        std::vector<Level> stack(1);
        stack[0].folder = listAndQueueBelow(nullptr, root, nullptr, stack[0].children);
        if (!stack[0].folder) {
            const char* text
                = m_configuration.includesSubfolders ? "Could not enumerate %1." : "Could not read %1.";
            fail(QCoreApplication::translate("GrepSearchRunnerService", text).arg(rootPath));
            return;
        }
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next >= level.children.size()) {
                stack.pop_back();
                continue;
            }
            if (stopped())
                return;
            const Child& child = level.children[level.next++];
            Job job;
            job.folder = level.folder;
            job.nameOffset = child.nameOffset;
            job.nameLength = child.nameLength;
            job.isRegularFile = child.isRegularFile;
            job.isDirectory = child.isDirectory;
            enqueue(std::move(job));
            if (child.entered) {
                Level below;
                below.folder = takeListing(std::move(level.folder->below[level.nextBelow++]), below.children);
                if (below.folder)
                    stack.push_back(std::move(below));
            }
            // What a folder held is handed out before the walk goes on while readers wait for work, so
            // results come steadily. The last entry of the walk the walker reads itself.
            if (stack.back().next >= stack.back().children.size()
                && (stack.size() > 1 || m_pending.size() > 1) && readerWanted())
                publish();
        }
        publish(true);
    }

    // Whether the walk goes below the folder of that name.
    bool entersFolder(const char* name) const
    {
        if (!m_configuration.includesSubfolders)
            return false;
        // Only a name with an extension can be a bundle that is searched as one entry.
        const char* dot = std::strrchr(name, '.');
        if (!dot || dot == name)
            return true;
        GrepSearchEntry entry;
        entry.name = QFile::decodeName(name);
        entry.isDirectory = true;
        return !m_filter.shouldSkipDescendants(entry);
    }

    // Folders are listed ahead of the walk by the workers, as soon as they are found, so that the walker,
    // which alone keeps the listing order, seldom waits for the file system. Each folder listed queues the
    // folders it holds that the walk will enter, and a worker takes the queued folder the walk comes to
    // first: however many list at once, they work through the tree in the walk's own order, just ahead
    // of it. A worker lists before it reads, as the walk hands out no entries while it waits for a
    // folder. The walker takes a listing that is ready, and lists a folder itself when no one has started
    // on it. While the one it comes to is in progress it lists the next queued ones itself, one at a time,
    // and sleeps only when there are none: a sleep and its wake-up cost more than a listing, and the walk
    // catches up with the workers time and again. The workers list no further while many listings wait to be
    // taken. The queue's lock is held only to queue and take folders: every worker meets there once per
    // folder it lists.

    // Listings queued together, in the walk's order (the subfolders of the folders listed at one time),
    // with the heads of their keys, from `next` on: the queue is a heap of these, so that taking a listing
    // mostly moves nothing, and its order is mostly told without going to the listings, which other
    // threads made (the queue is under a lock every worker wants).
    struct Queued
    {
        std::vector<std::shared_ptr<Listing>> listings;
        std::vector<std::array<quint64, 2>> heads;
        size_t next = 0;
    };
    // Orders the queue as a heap whose top holds the folder the walk comes to first: with separators as
    // zero bytes, a folder's subfolders come before the siblings after it, as the walk enters them.
    struct WalksLater
    {
        bool operator()(const Queued& a, const Queued& b) const
        {
            // Heads that differ order as the keys do: a key that ends within its head is zero after its end,
            // where another that goes on and differs has a greater byte.
            if (a.heads[a.next] != b.heads[b.next])
                return a.heads[a.next] > b.heads[b.next];
            const QByteArray& x = a.listings[a.next]->key;
            const QByteArray& y = b.listings[b.next]->key;
            const qsizetype n = std::min(x.size(), y.size());
            const int order = std::memcmp(x.constData(), y.constData(), size_t(n));
            return order > 0 || (order == 0 && x.size() > y.size());
        }
    };

    // Lists a folder and makes the listings of the subfolders the walk enters, to be queued.
    std::shared_ptr<const Folder> listWithBelow(
        const Folder* parent, const QByteArray& path, const char* name, std::vector<Child>& children) const
    {
        std::shared_ptr<Folder> folder = list(parent, path, name, children);
        if (!folder || !m_configuration.includesSubfolders)
            return folder;
        for (Child& child : children) {
            if (!child.isDirectory || !entersFolder(folder->name(child.nameOffset)))
                continue;
            child.entered = true;
            auto listing = std::make_shared<Listing>();
            listing->path = folder->pathOf(child.nameOffset, child.nameLength);
            // Below the root, which every key would begin with.
            listing->key = listing->path.sliced(std::min(m_rootLength, listing->path.size()));
            std::replace(listing->key.begin(), listing->key.end(), '/', '\0');
            listing->parent = folder;
            listing->nameOffset = child.nameOffset;
            folder->below.push_back(std::move(listing));
        }
        return folder;
    }

    // A key's first 16 bytes as numbers, zero past its end.
    static std::array<quint64, 2> keyHead(const QByteArray& key)
    {
        unsigned char head[16] = {};
        std::memcpy(head, key.constData(), std::min<size_t>(sizeof head, size_t(key.size())));
        return {qFromBigEndian<quint64>(head), qFromBigEndian<quint64>(head + 8)};
    }

    // Listings in the walk's order, made ready to be queued outside the lock.
    static Queued toBeQueued(std::vector<std::shared_ptr<Listing>> listings)
    {
        Queued queued;
        queued.heads.reserve(listings.size());
        for (const std::shared_ptr<Listing>& listing : listings)
            queued.heads.push_back(keyHead(listing->key));
        queued.listings = std::move(listings);
        return queued;
    }

    // Under m_listMutex.
    void queueLocked(Queued&& queued)
    {
        if (queued.listings.empty())
            return;
        m_queuedListings += queued.listings.size();
        m_listQueue.push_back(std::move(queued));
        std::push_heap(m_listQueue.begin(), m_listQueue.end(), WalksLater());
    }

    // The walker's own listing, of the root or of a folder no worker has started on.
    std::shared_ptr<const Folder> listAndQueueBelow(
        const Folder* parent, const QByteArray& path, const char* name, std::vector<Child>& children)
    {
        std::shared_ptr<const Folder> folder = listWithBelow(parent, path, name, children);
        if (!folder || folder->below.empty())
            return folder;
        Queued queued = toBeQueued(folder->below);
        {
            std::lock_guard lock(m_listMutex);
            queueLocked(std::move(queued));
            updateListWorkLocked();
        }
        if (m_listWork.load())
            wakeReaders(false);
        return folder;
    }

    std::shared_ptr<const Folder> takeListing(std::shared_ptr<Listing> listing, std::vector<Child>& children)
    {
        int state = Listing::queued;
        if (listing->state.compare_exchange_strong(state, Listing::taken)) {
            // No worker has started on it: the walker lists it now rather than wait.
            const std::shared_ptr<const Folder> parent = std::move(listing->parent);
            return listAndQueueBelow(
                parent.get(), listing->path, parent->name(listing->nameOffset), children);
        }
        if (state == Listing::started) {
            // The readers are not kept waiting while the walk is.
            publish();
            beforeWalkerWaits();
            while (listing->state.load() == Listing::started && listAhead(listAheadLimit, 1)) { }
            if (listing->state.load() == Listing::started) {
                m_walkerWaitsFor.store(listing.get());
                listing->state.wait(Listing::started);
                m_walkerWaitsFor.store(nullptr);
            }
        }
        if (m_listedAhead.fetch_sub(1) == listAheadLimit) {
            {
                std::lock_guard lock(m_listMutex);
                updateListWorkLocked();
            }
            if (m_listWork.load())
                wakeReaders(false);
        }
        children = std::move(listing->children);
        return std::move(listing->folder);
    }

    // Under m_listMutex: takes the queued folders the walk comes to first, a few at a time (up to `batch`)
    // while many wait so that workers meet here less often, as long as fewer than `ahead` listings wait for
    // the walk.
    void takeQueuedLocked(size_t ahead, std::vector<std::shared_ptr<Listing>>& taken, size_t batch)
    {
        const size_t most = std::clamp<size_t>(m_queuedListings / (2 * m_readerCount), 1, batch);
        while (
            taken.size() < most && !m_listersDone && !m_listQueue.empty() && m_listedAhead.load() < ahead) {
            std::pop_heap(m_listQueue.begin(), m_listQueue.end(), WalksLater());
            Queued& top = m_listQueue.back();
            std::shared_ptr<Listing> listing = std::move(top.listings[top.next++]);
            --m_queuedListings;
            if (top.next == top.listings.size())
                m_listQueue.pop_back();
            else
                std::push_heap(m_listQueue.begin(), m_listQueue.end(), WalksLater());
            // The walker may have come to it first and listed it itself.
            if (listing->state.load() == Listing::queued)
                taken.push_back(std::move(listing));
        }
        updateListWorkLocked();
    }

    // Lists the queued folders the walk comes to first, and while fewer than `listFirstLimit` listings
    // wait for the walk, the next ones; the subfolders of those listed are queued as the next are taken.
    // At most `batch` are taken at a time. False when there was none to list.
    bool listAhead(size_t ahead = listAheadLimit, size_t batch = 8)
    {
        ahead = std::min(ahead, listAheadLimit);
        if (!m_listWork.load(std::memory_order_relaxed) || m_listedAhead.load() >= ahead)
            return false;
        std::vector<std::shared_ptr<Listing>> taken;
        // Copied before the folder is handed to the walker, which lets go of its listings as it goes.
        std::vector<std::shared_ptr<Listing>> toQueue;
        bool listed = false;
        for (;;) {
            // Only while listing comes first does a worker go on listing.
            const bool takeMore = !listed || ahead <= listFirstLimit;
            if (!takeMore && toQueue.empty())
                return true;
            {
                Queued queued = toBeQueued(std::move(toQueue));
                toQueue.clear();
                std::lock_guard lock(m_listMutex);
                queueLocked(std::move(queued));
                if (takeMore)
                    takeQueuedLocked(ahead, taken, batch);
                else
                    updateListWorkLocked();
            }
            if (taken.empty())
                return listed;
            listed = true;
            // More work queued: another worker can take it.
            if (m_listWork.load())
                wakeReaders(false);
            for (std::shared_ptr<Listing>& listing : taken) {
                // Each is started only as it is listed: one the walker comes to meanwhile it lists itself
                // rather than wait for those before it here.
                int state = Listing::queued;
                if (!listing->state.compare_exchange_strong(state, Listing::started))
                    continue;
                m_listedAhead.fetch_add(1);
                std::vector<Child> children;
                std::shared_ptr<const Folder> folder;
                const std::shared_ptr<const Folder> parent = std::move(listing->parent);
                if (!stopped())
                    folder = listWithBelow(
                        parent.get(), listing->path, parent->name(listing->nameOffset), children);
                if (folder)
                    toQueue.insert(toQueue.end(), folder->below.begin(), folder->below.end());
                listing->children = std::move(children);
                listing->folder = std::move(folder);
                listing->state.store(Listing::done);
                if (m_walkerWaitsFor.load() == listing.get())
                    listing->state.notify_one();
            }
            taken.clear();
        }
    }

    // Under m_listMutex, after the queue or the count of listings ahead changed.
    void updateListWorkLocked()
    {
        m_listWork.store(!m_listersDone && !m_listQueue.empty() && m_listedAhead.load() < listAheadLimit);
    }

    void enqueue(Job job)
    {
        m_pending.push_back(std::move(job));
        if (m_pending.size() >= 64)
            publish();
    }

    // Whether a sleeping reader is worth waking for `waiting` entries that no reader has taken: only
    // when no reader is awake, or more wait than the awake ones soon take. Every wake-up is a system
    // call, and the walk, which makes most of them, alone keeps the listing order.
    bool wantsAnotherReader(size_t waiting) const
    {
        const size_t idle = size_t(m_idleReaders.load());
        const size_t started = m_startedReaders.load();
        if (waiting == 0 || !readerWanted())
            return false;
        const size_t awake = started - std::min(idle, started);
        return awake == 0 || waiting >= entriesPerAwakeReader * awake;
    }

    // Whether a reader rests or is yet to be started.
    bool readerWanted() const { return m_idleReaders.load() > 0 || m_startedReaders.load() < m_readerCount; }

    // `last`: the walk has ended, and the walker goes on to read as one more reader.
    void publish(bool last = false)
    {
        if (m_pending.empty())
            return;
        // Every entry in flight has a slot of its own until it is committed.
        const auto roomFor = [this] {
            return m_nextSequence.load(std::memory_order_relaxed) + m_pending.size() - m_committed.load()
                <= windowSize;
        };
        if (!roomFor()) {
            beforeWalkerWaits();
            {
                // Room is made as entries are committed.
                std::lock_guard lock(m_jobMutex);
                startCommitterLocked();
            }
            std::unique_lock lock(m_commitMutex);
            m_walkerWaiting.store(true);
            // The committer may sleep with entries ready that no reader woke it for.
            m_slotsChanged.notify_one();
            m_roomChanged.wait(lock, [&] { return roomFor() || stopped(); });
            m_walkerWaiting.store(false);
        }
        if (stopped())
            return;
        // The slots past the last entry handed out are free: no reader nor the committer looks at them.
        size_t sequence = m_nextSequence.load(std::memory_order_relaxed);
        for (Job& job : m_pending) {
            m_slots.prepare(sequence);
            m_slots[sequence++].job = std::move(job);
        }
        m_pending.clear();
        m_nextSequence.store(sequence);
        const size_t waiting = sequence - m_nextJob.load();
        const size_t walkerTakes = last ? std::min(waiting, entriesPerAwakeReader) : 0;
        if (wantsAnotherReader(waiting - walkerTakes))
            wakeReaders(false);
    }

    // A few entries may wait for readers that are busy with long files while others sleep; before the
    // walk stops for a while, a sleeping reader takes them on.
    void beforeWalkerWaits()
    {
        if (readerWanted() && m_nextJob.load() < m_nextSequence.load())
            wakeReaders(false);
    }

    // Wakes one resting reader (or all); starts another when none rests.
    void wakeReaders(bool all)
    {
        {
            std::lock_guard lock(m_jobMutex);
            if (!all && m_idleReaders.load() == 0) {
                if (!m_readersClosed && m_readers.size() < m_readerCount) {
                    startCommitterLocked();
                    m_readers.emplace_back([this] { readLoop(); });
                    m_startedReaders.store(m_readers.size());
                }
                return;
            }
        }
        if (all)
            m_jobsChanged.notify_all();
        else
            m_jobsChanged.notify_one();
    }

    // Starts the committer, which hands what the readers match on to the session in listing order, unless it
    // runs already or no more threads are started; under m_jobMutex.
    void startCommitterLocked()
    {
        if (!m_committer.joinable() && !m_readersClosed)
            m_committer = std::thread([this] { commitLoop(); });
    }

    // Takes the next few entries no reader has taken; their count, 0 when none wait.
    size_t takeJobs(size_t& first)
    {
        size_t next = m_nextJob.load();
        for (;;) {
            const size_t end = m_nextSequence.load();
            if (next >= end)
                return 0;
            // A few entries at a time while there are plenty, so that readers meet less often.
            const size_t count = std::clamp<size_t>((end - next) / (2 * m_readerCount), 1, 16);
            if (m_nextJob.compare_exchange_weak(next, next + count)) {
                first = next;
                // Readers wake each other while work piles up, rather than the walk waking them all.
                if (wantsAnotherReader(end - next - count))
                    wakeReaders(false);
                return count;
            }
        }
    }

    void fail(const QString& message)
    {
        std::lock_guard lock(m_jobMutex);
        m_failure = message;
    }

    // Readers --------------------------------------------------------------------------------------

    // A reader is one of the workers: it lists a queued folder when there is one to list, else matches
    // entries.
    void readLoop()
    {
        TextMatcher matcher(m_matcher);
        ReaderScratch scratch;
        for (;;) {
            if (stopped())
                return;
            // Listing comes first while the walk is close behind; once it is well ahead, entries come
            // first, so that a few workers never list far ahead while entries wait.
            if (listAhead(listFirstLimit))
                continue;
            size_t first = 0;
            size_t count = takeJobs(first);
            if (count == 0 && listAhead())
                continue;
            if (count == 0) {
                std::unique_lock lock(m_jobMutex);
                const auto hasJobs = [this] { return m_nextJob.load() < m_nextSequence.load(); };
                ++m_idleReaders;
                m_jobsChanged.wait(
                    lock, [&] { return hasJobs() || m_listWork.load() || m_walkDone.load() || stopped(); });
                --m_idleReaders;
                lock.unlock();
                if (stopped())
                    return;
                if (listAhead())
                    continue;
                count = takeJobs(first);
                if (count == 0) {
                    if (m_walkDone.load() && !hasJobs())
                        return;
                    continue;
                }
            }
            readJobs(first, count, matcher, scratch);
        }
    }

    // Once the walk has ended, the walker reads what no reader has taken: a search of a few files needs
    // no reader of its own.
    void readRest(std::optional<TextMatcher>& matcher, std::optional<ReaderScratch>& scratch)
    {
        if (stopped() || m_nextJob.load() >= m_nextSequence.load())
            return;
        matcher.emplace(m_matcher);
        scratch.emplace();
        size_t first = 0;
        for (size_t count = 0; !stopped() && (count = takeJobs(first)) > 0;)
            readJobs(first, count, *matcher, *scratch);
    }

    // Matches the entries taken; their slots are the caller's alone until they are marked ready.
    void readJobs(size_t first, size_t count, TextMatcher& matcher, ReaderScratch& scratch)
    {
        m_matching.fetch_add(1);
        bool found = false; // read before the slots are handed on
        for (size_t sequence = first; sequence < first + count; ++sequence) {
            Slot& slot = m_slots[sequence];
            slot.results.clear();
            slot.passed = matchEntry(slot.job, matcher, scratch, slot.results);
            found = found || !slot.results.isEmpty();
            // A folder stays open only while entries of it wait.
            slot.job.folder.reset();
        }
        m_matching.fetch_sub(1);
        for (size_t sequence = first; sequence < first + count; ++sequence)
            m_slots[sequence].ready.store(true);
        // Only the entry the committer sleeps on is worth waking it, and only when it is wanted before its
        // next delivery: for results (which may reach the limit), for room for the walk, or for the end.
        // Entries without results it takes when it next wakes to deliver.
        if (m_committerSleeping.load() && (found || m_walkerWaiting.load() || m_walkDone.load())) {
            const size_t awaited = m_committed.load();
            if (first <= awaited && awaited < first + count)
                wakeCommitter();
        }
    }

    void wakeCommitter()
    {
        {
            std::lock_guard lock(m_commitMutex);
        }
        m_slotsChanged.notify_one();
    }

    // Matches one entry; false when it does not pass the filters (it is then not counted).
    bool matchEntry(
        const Job& job, TextMatcher& matcher, ReaderScratch& scratch, GrepSearchResults& results) const
    {
        const Folder& folder = *job.folder;
        const char* name = folder.name(job.nameOffset);
        std::vector<TextMatcher::LineHit>& hits = scratch.hits;
        // Made only for a file with hits, and shared by all of them.
        qsizetype file = -1;
        QByteArray bytesPath;
        const auto fileIndex = [&] {
            if (file < 0)
                file = results.addFile(folder.pathOf(job.nameOffset, job.nameLength), bytesPath);
            return file;
        };
        if (m_plainFilesSearched && job.isRegularFile && isPlainName(name, job.nameLength)
            && !(folder.inMail && m_configuration.emailMode == GrepSearchEmailMode::exclude)) {
            // The filters pass such a file and its own bytes are searched, without its strings.
            const size_t room = size_t(std::max<qint64>(m_limit - results.size(), 0));
            if (room == 0)
                return true;
            FileBytes bytes;
            const bool opened = folder.fd >= 0
                ? bytes.openAt(folder.fd, name, scratch.buffer, true)
                : bytes.open(folder.pathOf(job.nameOffset, job.nameLength), scratch.buffer);
            if (!opened)
                return true;
            std::optional<bool> scanned;
            if (bytes.inStretches())
                scanned = scanInParts(bytes, matcher, room, scratch, hits);
            if (bytes.inStretches() && !scanned) {
                const auto scan = [&] {
                    return matcher.scanStretches(
                        bytes.room(), scratch.buffer.capacity(), bytes.filled(), bytes.size(),
                        [&bytes](size_t offset, unsigned char* into, size_t count) {
                            return bytes.readAt(offset, into, count);
                        },
                        room, &m_stop, hits);
                };
                scanned = scan();
                // A line longer than the buffer is matched a piece at a time in a buffer twice as large;
                // one that even then cannot be, with the file matched whole.
                if (!scanned && bytes.growRoom(scratch.buffer))
                    scanned = scan();
                if (!scanned && !bytes.loadWhole(scratch.buffer))
                    return true;
            }
            if (!scanned)
                scanned = matcher.scanMappedBytes(bytes.data(), bytes.size(), room, &m_stop, hits);
            // A file cut short while it was matched is left out, as one that could not be read.
            if (!*scanned || stopped() || !bytes.intact())
                return true;
            for (const auto& hit : hits)
                results.addLineHit(fileIndex(), scratch.ids.next(), hit.lineIndex + 1, hit.start, hit.match);
            return true;
        }
        const QByteArray nativePath = folder.pathOf(job.nameOffset, job.nameLength);
        GrepSearchEntry entry;
        entry.path = QFile::decodeName(nativePath);
        entry.name = QString::fromLocal8Bit(QByteArrayView(name, qsizetype(job.nameLength)));
        entry.isRegularFile = job.isRegularFile;
        entry.isDirectory = job.isDirectory;
        if (!m_filter.passesFileFilters(entry))
            return false;
        const GrepSearchMatchMode mode = m_configuration.matchMode;
        if (mode != GrepSearchMatchMode::contents && matcher.matches(entry.name))
            results.addNameHit(fileIndex(), scratch.ids.next());
        if (mode == GrepSearchMatchMode::names || !shouldSearchContents(entry, m_configuration))
            return true;
        // No file can add more than the limit allows.
        const size_t room = size_t(std::max<qint64>(m_limit - results.size(), 0));
        if (room == 0)
            return true;
        const GrepSearchContentSource source = searchableContent(entry, m_configuration);
        if (source.kind == GrepSearchContentSource::Kind::utf8File) {
            FileBytes bytes;
            const bool ownBytes = source.path == entry.path;
            const QByteArray path = ownBytes ? nativePath : QFile::encodeName(source.path);
            if (!bytes.open(path, scratch.buffer))
                return true;
            if (!matcher.scanMappedBytes(bytes.data(), bytes.size(), room, &m_stop, hits) || stopped()
                || !bytes.intact())
                return true;
            // Previews are made from the bytes when they are shown; a file with a name hit already has
            // its entry, which then reads its own bytes.
            if (!ownBytes && !hits.empty()) {
                bytesPath = path;
                file = -1;
            }
            for (const auto& hit : hits)
                results.addLineHit(fileIndex(), scratch.ids.next(), hit.lineIndex + 1, hit.start, hit.match);
        } else if (source.kind == GrepSearchContentSource::Kind::text) {
            const QStringList lines = splitLines(source.text);
            size_t found = 0;
            for (qsizetype i = 0; i < lines.size() && found < room; ++i) {
                const QString& line = lines.at(i);
                if (matcher.matches(line)) {
                    const qsizetype at = line.size() > previewLineLength ? matcher.matchStart(line) : 0;
                    results.addHit(fileIndex(), scratch.ids.next(), i + 1,
                        makeMatchPreview(i, lines, m_contextCount, at));
                    ++found;
                }
            }
        }
        return true;
    }

    // Takes up to `wanted` of the threads the search may use that are not matching now; how many it took,
    // to be given back.
    size_t reserveHelpers(size_t wanted) const
    {
        size_t busy = m_matching.load();
        for (;;) {
            const size_t spare = m_readerCount > busy ? m_readerCount - busy : 0;
            const size_t taken = std::min(spare, wanted);
            if (taken == 0 || m_matching.compare_exchange_weak(busy, busy + taken))
                return taken;
        }
    }

    // A large file read on a stretch at a time is matched in parts, runs of whole lines each, by as many
    // threads as the search has to spare: one large file then takes no longer than the many small files
    // the other workers would match meanwhile. Nothing when no thread is to spare, or a part holds a line
    // longer than the room (it is then matched as one).
    std::optional<bool> scanInParts(FileBytes& bytes, TextMatcher& matcher, size_t room,
        ReaderScratch& scratch, std::vector<TextMatcher::LineHit>& hits) const
    {
        const size_t size = bytes.size();
        const size_t wanted = std::min(size / bytesPerPartThread, maximumThreads);
        // A file that must come from the disk is read by this thread alone, front to back: the disk, not
        // the matching, then takes the time, and one stream lets the system read ahead where several
        // would have it go back and forth between them.
        if (wanted <= 1 || !bytes.cached())
            return std::nullopt;
        const size_t helpers = reserveHelpers(wanted - 1);
        if (helpers == 0)
            return std::nullopt;
        const auto giveBack = qScopeGuard([&] { m_matching.fetch_sub(helpers); });
        // This thread matches its parts in the buffer that holds the file's first bytes (they are read
        // again with the first part), the helpers in buffers as large.
        const auto run = std::make_shared<PartRun>(
            bytes, helpers + 1, minimumPartBytes, scratch.buffer.capacity(), room, &m_stop);
        m_partHelpers.help(run, helpers);
        run->matchParts(matcher, scratch.buffer);
        std::deque<PartRun::Part>& parts = run->waitForParts();
        hits.clear();
        qint64 lines = 0;
        for (PartRun::Part& part : parts) {
            if (!part.scanned) {
                // The file is matched as one: its room holds its first bytes again.
                if (bytes.readAt(0, bytes.room(), bytes.filled()) != ssize_t(bytes.filled()))
                    return false;
                return std::nullopt;
            }
            // A file's text is all or nothing.
            if (!*part.scanned)
                return false;
            if (hits.size() < room) {
                for (TextMatcher::LineHit hit : part.hits) {
                    hit.lineIndex += lines;
                    hit.start += part.begin;
                    hit.end += part.begin;
                    hit.match += part.begin;
                    hits.push_back(hit);
                    if (hits.size() >= room)
                        break;
                }
                lines += part.lineBreaks;
            }
        }
        if (hits.empty())
            return true;
        // The parts without hits did not check that their bytes are text.
        for (const PartRun::Part& part : parts) {
            if (part.hits.empty()
                && !TextMatcher::bytesAreText(run->readFrom(0), part.begin, part.end, bytes.room(),
                    scratch.buffer.capacity(), &m_stop)) {
                hits.clear();
                return false;
            }
        }
        return true;
    }

    // Whether every filter passes a regular file of any name without a special extension, and its own
    // bytes are what is searched, with no name hits to look for.
    static bool plainFilesSearched(const GrepSearchConfiguration& configuration)
    {
        return configuration.matchMode == GrepSearchMatchMode::contents
            && configuration.fileTypeFilters.count(GrepSearchFileTypeFilter::allTextFiles) > 0
            && configuration.emailMode != GrepSearchEmailMode::only
            && (configuration.filePattern.trimmed().isEmpty()
                || configuration.filePattern.trimmed() == QLatin1String("*"))
            && configuration.excludePattern.trimmed().isEmpty()
            && configuration.appleScriptContentMode != GrepSearchAppleScriptContentMode::only
            && configuration.workflowContentMode != GrepSearchWorkflowContentMode::only
            && configuration.shortcutContentMode != GrepSearchShortcutContentMode::only;
    }

    // Whether a name's extension, if any, is plain ASCII and none a script, workflow, shortcut or mail
    // has, and the name no mail folder's.
    static bool isPlainName(const char* name, quint32 length)
    {
        if (std::string_view(name, length) == "Mail")
            return false;
        const char* dot = static_cast<const char*>(::memrchr(name, '.', length));
        if (!dot)
            return true;
        char ext[12];
        const size_t size = size_t(name + length - dot - 1);
        if (size >= sizeof ext)
            return std::none_of(dot + 1, name + length, [](char c) { return uchar(c) >= 0x80; });
        for (size_t i = 0; i < size; ++i) {
            const uchar c = uchar(dot[1 + i]);
            if (c >= 0x80)
                return false;
            ext[i] = char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        }
        const std::string_view extension(ext, size);
        for (const char* special : {"applescript", "scpt", "scptd", "app", "wflow", "workflow", "action",
                 "shortcut", "eml", "emlx", "mbox"}) {
            if (extension == special)
                return false;
        }
        return true;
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

    // Committer ------------------------------------------------------------------------------------

    // Whether the entry has been handed out and matched; a slot is made before its entry is handed out.
    bool isReady(size_t sequence)
    {
        return sequence < m_nextSequence.load() && m_slots[sequence].ready.load();
    }

    void commitLoop()
    {
        qint64 pendingCount = 0;
        GrepSearchResults pendingResults(m_contextCount);
        qint64 delivered = 0;
        auto lastDelivery = Clock::now();
        std::optional<State> finalState;
        while (!finalState) {
            const size_t first = m_committed.load();
            const auto walkEnded
                = [&](size_t committed) { return m_walkDone.load() && committed == m_nextSequence.load(); };
            if (!isReady(first) && !walkEnded(first) && !m_task->isCancelled()) {
                // Readers wake this thread when the entry it waits for is ready and wanted now (see
                // readJobs); else it takes what is ready at its next delivery.
                std::unique_lock lock(m_commitMutex);
                m_committerSleeping.store(true);
                m_slotsChanged.wait_for(lock, deliveryInterval,
                    [&] { return isReady(first) || walkEnded(first) || m_task->isCancelled(); });
                m_committerSleeping.store(false);
            }
            if (m_task->isCancelled()) {
                finalState = State::cancelled();
                break;
            }
            // Every entry that is ready in listing order, in one go. Ready slots stay this thread's
            // until m_committed passes them.
            size_t taken = 0;
            while (!finalState && isReady(first + taken)) {
                Slot& slot = m_slots[first + taken];
                ++taken;
                slot.ready.store(false, std::memory_order_relaxed);
                if (!slot.passed)
                    continue;
                ++pendingCount;
                GrepSearchResults& results = slot.results;
                if (results.isEmpty())
                    continue;
                const qint64 room = m_limit - delivered;
                const qsizetype count = qsizetype(std::min<qint64>(results.size(), room));
                delivered += count;
                pendingResults.append(std::move(results), count);
                // Few files have hits: their slots keep no room for the next entry.
                results = GrepSearchResults();
                // The entries after the one that reached the limit are neither counted nor reported.
                if (delivered >= m_limit)
                    finalState = State::succeeded();
            }
            m_committed.store(first + taken);
            if (m_walkerWaiting.load() && m_nextSequence.load() - (first + taken) < windowSize / 2) {
                {
                    std::lock_guard lock(m_commitMutex);
                }
                m_roomChanged.notify_one();
            }
            if (!finalState && walkEnded(first + taken)) {
                std::lock_guard lock(m_jobMutex);
                finalState = m_failure.isEmpty() ? State::succeeded() : State::failed(m_failure);
            }
            if (!finalState && (pendingCount || !pendingResults.isEmpty())
                && (pendingResults.size() >= deliveryBatch
                    || Clock::now() - lastDelivery >= deliveryInterval)) {
                deliver(pendingCount, std::move(pendingResults), std::nullopt);
                pendingCount = 0;
                pendingResults = GrepSearchResults(m_contextCount);
                lastDelivery = Clock::now();
            }
        }
        m_stop.store(true);
        {
            std::lock_guard lock(m_commitMutex);
        }
        m_roomChanged.notify_all();
        wakeReaders(true);
        deliver(pendingCount, std::move(pendingResults), finalState);
    }

    void deliver(qint64 count, GrepSearchResults results, std::optional<State> state)
    {
        GrepSearchSession* target = m_session.get();
        QMetaObject::invokeMethod(
            target,
            [session = m_session, count, results = std::move(results), state, limit = m_limit]() mutable {
                session->addScannedFiles(count);
                session->appendGrepSearchResults(std::move(results), limit);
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

    // Entries are handed out and taken, and marked ready, without a lock. Readers sleep under
    // m_jobMutex; the committer sleeps, and the walker waits for room, under m_commitMutex. Each
    // sleeper counts itself or sets its flag before it looks at what it waits for, and each waker
    // changes that before it reads the count or flag, so no wake-up is lost while most are never made.
    std::mutex m_jobMutex;
    std::condition_variable m_jobsChanged;
    std::atomic<size_t> m_nextJob = 0; // the first entry no reader has taken
    std::atomic<size_t> m_nextSequence = 0; // the first entry not handed out
    std::atomic<int> m_idleReaders = 0; // changed under m_jobMutex
    std::vector<std::thread> m_readers; // under m_jobMutex
    std::thread m_committer; // under m_jobMutex
    bool m_readersClosed = false; // under m_jobMutex: no more readers are started
    std::atomic<size_t> m_startedReaders = 0;
    Slots m_slots;
    std::mutex m_commitMutex;
    std::condition_variable m_slotsChanged;
    std::condition_variable m_roomChanged;
    std::atomic<size_t> m_committed = 0;
    std::atomic<bool> m_committerSleeping = false;
    std::atomic<bool> m_walkerWaiting = false;
    // Folders listed but not yet taken by the walk; the workers list no further at this many.
    static constexpr size_t listAheadLimit = 1024;
    // Listings waiting for the walk below which a worker lists before it matches entries.
    static constexpr size_t listFirstLimit = 64;
    std::mutex m_listMutex;
    std::vector<Queued> m_listQueue; // a heap, by WalksLater
    size_t m_queuedListings = 0; // under m_listMutex: in m_listQueue from their `next` on
    std::atomic<const Listing*> m_walkerWaitsFor = nullptr;
    std::atomic<size_t> m_listedAhead = 0; // listings a worker started that the walk has not taken
    bool m_listersDone = false; // under m_listMutex: the walk has ended
    std::atomic<bool> m_listWork = false; // a folder waits to be listed ahead; set under m_listMutex
    std::vector<Job> m_pending; // the walker's own, not yet handed out
    std::atomic<bool> m_walkDone = false; // every entry handed out
    QString m_failure; // under m_jobMutex
    size_t m_readerCount = 1;
    qsizetype m_rootLength = 0; // of the root's path; set before any worker starts
    std::atomic<bool> m_stop {false};
    mutable std::atomic<size_t> m_matching = 0; // threads matching entries or parts of a file
    // A file is matched by one more thread for each `bytesPerPartThread`, up to so many threads in all,
    // in parts of at least `minimumPartBytes`.
    static constexpr size_t maximumThreads = 8;
    static constexpr size_t minimumPartBytes = size_t(256) << 10;
    const bool m_plainFilesSearched;
    mutable PartHelpers m_partHelpers; // started by matching, which is otherwise const
};

} // namespace

void WaitingHelper::start(const std::shared_ptr<WaitingHelper>& helper)
{
    std::thread thread([helper] {
        std::function<void()> work;
        {
            std::unique_lock lock(helper->m_mutex);
            helper->m_wake.wait(lock, [&] { return helper->m_work || helper->m_closed; });
            work = std::move(helper->m_work);
        }
        if (work)
            work();
    });
    std::lock_guard lock(helper->m_mutex);
    // A search that ended first joins nothing: the thread sees it closed and ends.
    if (helper->m_closed)
        thread.detach();
    else
        helper->m_thread = std::move(thread);
}

std::optional<std::thread> WaitingHelper::take(std::function<void()> work)
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || !m_thread.joinable())
            return std::nullopt;
        m_work = std::move(work);
        thread = std::move(m_thread);
    }
    m_wake.notify_one();
    return thread;
}

void WaitingHelper::close()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_one();
    // It touches nothing but this helper, which it holds: waiting for it, which may not have run yet,
    // would only hold up the end of the search.
    if (thread.joinable())
        thread.detach();
}

void runScan(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
    const std::shared_ptr<GrepSearchTask>& task, int readerCount, std::shared_ptr<WaitingHelper> waiting)
{
    Pipeline pipeline(configuration, std::move(session), task, std::move(waiting));
    pipeline.run(std::max(readerCount, 1));
}

} // namespace lumarel::search_internal
