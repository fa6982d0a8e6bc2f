#include "search/internal/FileBytes.h"

#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel::search_internal {

namespace {

int openRegular(const QByteArray& nativePath, struct stat& info)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `count` bytes through `readSome(done)`, which reads the rest after the first `done`: repeats
// interrupted and short reads until all are read or the end is met. The number read, or -1 on an error.
template <typename ReadSome> ssize_t readRetrying(size_t count, ReadSome readSome)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = readSome(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// Reads up to `count` bytes; the number read, or -1 on an error.
ssize_t readFully(int fd, unsigned char* into, size_t count)
{
    return readRetrying(count, [&](size_t done) { return ::read(fd, into + done, count - done); });
}

} // namespace

// A mapped file that another program truncates (a log rotated in place) raises SIGBUS in whoever reads
// past its new end, which would end the whole program. Each mapping is noted while it is open; a fault in
// one of them gives it zero pages from the faulting one on and marks it, so that its reader drops what
// it read. Any other SIGBUS goes to the handler that was there before.
struct MapGuard
{
    std::atomic<bool> taken = false;
    std::atomic<uintptr_t> begin = 0; // 0 while the guard is not in use
    std::atomic<uintptr_t> end = 0;
    std::atomic<bool> cut = false;
};

namespace {

// Guards are found by the signal handler, which may take no lock: they live in blocks that are only
// ever added to the front of a list, and are taken and given back with atomics alone.
struct MapGuardBlock
{
    std::array<MapGuard, 64> guards;
    MapGuardBlock* next = nullptr;
};

std::atomic<MapGuardBlock*> mapGuardBlocks = nullptr;
struct sigaction previousBusAction;
uintptr_t mapPageSize = 0;

void onBusError(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    // Only a fault has an address; a SIGBUS that was sent is never ours.
    if (info && info->si_code > 0) {
        const auto address = uintptr_t(info->si_addr);
        for (MapGuardBlock* block = mapGuardBlocks.load(std::memory_order_acquire); block;
             block = block->next) {
            for (MapGuard& guard : block->guards) {
                const uintptr_t begin = guard.begin.load(std::memory_order_acquire);
                const uintptr_t end = guard.end.load(std::memory_order_acquire);
                if (begin == 0 || address < begin || address >= end)
                    continue;
                const uintptr_t page = address & ~(mapPageSize - 1);
                // The read that faulted runs again and finds zeros.
                if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                    != MAP_FAILED) {
                    guard.cut.store(true);
                    errno = saved;
                    return;
                }
            }
        }
    }
    // The handler that was there before (the default one, a crash recorder's, a sanitizer's) takes it: a
    // fault happens again when the instruction runs again; a signal that was sent is sent again.
    ::sigaction(SIGBUS, &previousBusAction, nullptr);
    errno = saved;
    if (!info || info->si_code <= 0)
        ::raise(signal);
}

// Installed with the first mapping, after whatever the program installed at its start.
void installBusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mapPageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

MapGuard* guardMapping(const void* map, size_t size)
{
    installBusHandler();
    const auto take = [&](MapGuard& guard) {
        bool free = false;
        if (!guard.taken.compare_exchange_strong(free, true))
            return false;
        guard.cut.store(false);
        guard.end.store(uintptr_t(map) + size, std::memory_order_release);
        guard.begin.store(uintptr_t(map), std::memory_order_release);
        return true;
    };
    for (MapGuardBlock* block = mapGuardBlocks.load(std::memory_order_acquire); block; block = block->next)
        for (MapGuard& guard : block->guards)
            if (take(guard))
                return &guard;
    // Every guard is in use: one more block, kept for the rest of the run.
    auto* block = new MapGuardBlock;
    take(block->guards[0]);
    block->next = mapGuardBlocks.load(std::memory_order_acquire);
    while (!mapGuardBlocks.compare_exchange_weak(
        block->next, block, std::memory_order_acq_rel, std::memory_order_acquire)) { }
    return &block->guards[0];
}

// Before the mapping is gone, so that no guard ever covers memory that may be mapped again.
void releaseGuard(MapGuard* guard)
{
    guard->begin.store(0, std::memory_order_release);
    guard->end.store(0, std::memory_order_release);
    guard->taken.store(false, std::memory_order_release);
}

} // namespace

bool FileBytes::intact() const
{
    return !m_guard || !m_guard->cut.load();
}

void prefault(void* data, size_t size)
{
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void adviseHugePages(void* data, size_t size)
{
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool FileBytes::open(const QByteArray& nativePath, ReadBuffer& buffer)
{
    close();
    struct stat info;
    const int fd = openRegular(nativePath, info);
    if (fd < 0)
        return false;
    const bool ok = readOrMap(fd, size_t(info.st_size), buffer);
    ::close(fd);
    return ok;
}

bool FileBytes::openAt(int folderFd, const char* name, ReadBuffer& buffer, bool stretches)
{
    close();
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Most files fit the buffer: a read that does not fill it has met the end of a regular file. A
    // full one may not have, nor may anything put in the file's place since it was listed: the size
    // and type are then asked for.
    unsigned char* data = buffer.reserve(std::max(buffer.capacity(), firstRead));
    const size_t room = buffer.capacity();
    // One read: on a regular file it comes back short only at the end.
    ssize_t n;
    do
        n = ::read(fd, data, room);
    while (n < 0 && errno == EINTR);
    bool ok = n >= 0;
    if (ok && size_t(n) < room) {
        m_data = n > 0 ? data : nullptr;
        m_size = size_t(n);
    } else if (ok) {
        struct stat info;
        ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        const size_t size = ok ? size_t(info.st_size) : 0;
        if (ok && size > room && stretches) {
            // Kept open to be read on a stretch at a time.
            m_fd = fd;
            m_room = data;
            m_data = data;
            m_filled = room;
            m_size = size;
            return true;
        }
        if (ok && size > readLimit) {
            ok = readOrMap(fd, size, buffer);
        } else if (ok && size <= room) {
            // Grown meanwhile, or exactly the buffer's size: read as it was when opened.
            m_data = size > 0 ? data : nullptr;
            m_size = size;
        } else if (ok) {
            data = buffer.grow(size, room);
            const ssize_t rest = readFully(fd, data + room, size - room);
            ok = rest >= 0;
            m_data = data;
            m_size = ok ? room + size_t(rest) : 0;
        }
    }
    ::close(fd);
    return ok;
}

bool FileBytes::readOrMap(int fd, size_t size, ReadBuffer& buffer)
{
    bool ok = true;
    if (size == 0) {
        m_data = nullptr;
        m_size = 0;
    } else if (size <= readLimit) {
        // A file that grew meanwhile is read as it was when opened.
        unsigned char* data = buffer.reserve(size);
        const ssize_t n = readFully(fd, data, size);
        ok = n >= 0;
        m_data = data;
        m_size = ok ? size_t(n) : 0;
    } else {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            ok = false;
        } else {
            ::madvise(map, size, MADV_SEQUENTIAL);
            m_guard = guardMapping(map, size);
            m_map = map;
            m_data = static_cast<const unsigned char*>(map);
            m_size = size;
        }
    }
    return ok;
}

ssize_t FileBytes::readAt(size_t offset, unsigned char* into, size_t count) const
{
    return readRetrying(
        count, [&](size_t done) { return ::pread(m_fd, into + done, count - done, off_t(offset + done)); });
}

bool FileBytes::cached() const
{
    // cachestat(2), Linux 6.5 on; declared here for older headers.
    struct Range
    {
        quint64 offset;
        quint64 length;
    };
    struct Stat
    {
        quint64 cache;
        quint64 dirty;
        quint64 writeback;
        quint64 evicted;
        quint64 recentlyEvicted;
    };
    constexpr long cachestatCall = 451;
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    Range range {0, m_size};
    Stat counts {};
    if (m_fd < 0 || ::syscall(cachestatCall, m_fd, &range, &counts, 0) != 0)
        return true;
    const quint64 pages = (m_size + page - 1) / page;
    return counts.cache >= pages - pages / 16;
}

bool FileBytes::growRoom(ReadBuffer& buffer)
{
    if (m_fd < 0 || buffer.capacity() >= readLimit)
        return false;
    unsigned char* data = buffer.reserve(std::min(readLimit, buffer.capacity() * 2));
    const ssize_t got = readAt(0, data, std::min(buffer.capacity(), m_size));
    if (got < 0)
        return false;
    m_room = data;
    m_data = data;
    m_filled = size_t(got);
    return true;
}

bool FileBytes::loadWhole(ReadBuffer& buffer)
{
    const int fd = m_fd;
    const size_t size = m_size;
    m_fd = -1;
    close();
    const bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && readOrMap(fd, size, buffer);
    ::close(fd);
    return ok;
}

void FileBytes::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_room = nullptr;
    m_filled = 0;
    if (m_guard)
        releaseGuard(m_guard);
    m_guard = nullptr;
    if (m_map)
        ::munmap(m_map, m_size);
    m_map = nullptr;
    m_data = nullptr;
    m_size = 0;
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maximumSize)
{
    struct stat info;
    const int fd = openRegular(QFile::encodeName(path), info);
    if (fd < 0)
        return std::nullopt;
    if (info.st_size > maximumSize) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    const ssize_t n = readFully(fd, reinterpret_cast<unsigned char*>(bytes.data()), size_t(bytes.size()));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    bytes.truncate(n);
    return bytes;
}

std::optional<QByteArray> readFilePrefix(const QString& path, qint64 count)
{
    struct stat info;
    const int fd = openRegular(QFile::encodeName(path), info);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    const ssize_t n = readFully(fd, reinterpret_cast<unsigned char*>(bytes.data()), size_t(count));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    bytes.truncate(n);
    return bytes;
}

} // namespace lumarel::search_internal
