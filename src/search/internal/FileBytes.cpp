#include "search/internal/FileBytes.h"

#include <QFile>

#include <cerrno>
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
    constexpr size_t firstRead = 128 * 1024;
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
