#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace lumarel::search_internal {

// Asks the system to back the whole pages of fresh memory at once, instead of one page fault at a
// time as they are first written; a hint, without effect where it is not supported.
void prefault(void* data, size_t size);
// Asks the system to back the memory with huge pages where it can, so that a large block is faulted in a
// few steps instead of one page at a time; a hint, without effect where it is not supported.
void adviseHugePages(void* data, size_t size);

struct FileBytesLimits
{
    // Files up to this size are read; larger ones are mapped (each reading thread keeps a buffer up to
    // this large).
    static constexpr size_t readLimit = 1u << 20;
    // A reading thread's first buffer, and so the stretch of a large file read at a time. Just under
    // malloc's threshold for giving a block a mapping of its own (128 KiB), so that it comes from the
    // thread's heap: a fresh mapping needs page tables made when it is first written, and a flush of
    // every processor the search runs on when it is unmapped.
    static constexpr size_t firstRead = 124u << 10;
};

// Room for small files, reused from file to file by one reading thread; grows without clearing.
class ReadBuffer
{
public:
    unsigned char* reserve(size_t size)
    {
        if (size > m_capacity) {
            // Never more than the largest file read.
            m_capacity = std::max(size, std::min(m_capacity * 2, FileBytesLimits::readLimit));
            m_data.reset(new unsigned char[m_capacity]);
            prefault(m_data.get(), size);
        }
        return m_data.get();
    }
    // Like reserve, keeping the first `kept` bytes.
    unsigned char* grow(size_t size, size_t kept)
    {
        if (size <= m_capacity)
            return m_data.get();
        std::unique_ptr<unsigned char[]> old = std::move(m_data);
        m_capacity = std::max(size, std::min(m_capacity * 2, FileBytesLimits::readLimit));
        m_data.reset(new unsigned char[m_capacity]);
        prefault(m_data.get(), size);
        std::copy(old.get(), old.get() + kept, m_data.get());
        return m_data.get();
    }
    size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<unsigned char[]> m_data;
    size_t m_capacity = 0;
};

// What keeps a mapped file's reader from a fault when the file is cut short under it.
struct MapGuard;

// A regular file opened for reading without following a link and without blocking on a FIFO put in
// its place; its bytes are read into a reused buffer when small and mapped when large, so that a file
// of any size costs no more memory than the page cache gives it.
class FileBytes
{
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { close(); }

    // False when the file cannot be opened, is not a regular file, or cannot be read.
    bool open(const QByteArray& nativePath, ReadBuffer& buffer);
    // The same for `name` in the folder open as `folderFd`, for an entry its listing found to be a
    // regular file: its size is asked for only when the buffer's room is not enough to tell. With
    // `stretches`, a file larger than the room is left open, its first bytes in the buffer, to be read
    // on a stretch at a time (`inStretches`).
    bool openAt(int folderFd, const char* name, ReadBuffer& buffer, bool stretches = false);
    void close();

    // Open to be read on: data() holds the first `filled()` of its size() bytes, in `room()`.
    bool inStretches() const { return m_fd >= 0; }
    unsigned char* room() const { return m_room; }
    size_t filled() const { return m_filled; }
    // Reads up to `count` bytes at `offset` of a file open to be read on; the number read, or -1.
    ssize_t readAt(size_t offset, unsigned char* into, size_t count) const;
    // Whether nearly all of a file open to be read on is in the system's page cache, so that reading it
    // costs no waiting for the disk; true where the system cannot tell.
    bool cached() const;
    // Reads or maps the whole of a file open to be read on, as open() would have.
    bool loadWhole(ReadBuffer& buffer);
    // For a file open to be read on whose line did not fit the room: the room doubles (up to the read
    // limit) and holds the file's first bytes again. False when it is that large already or on an error.
    // A long line is then matched a piece of the room at a time: pieces small enough to stay in the
    // core's cache while they are looked through.
    bool growRoom(ReadBuffer& buffer);

    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // False once the mapped file was cut short under the reader (another program truncated it): the
    // pages past its new end then read as zeros, and what was read from them is not the file's.
    bool intact() const;

    static constexpr size_t readLimit = FileBytesLimits::readLimit;
    static constexpr size_t firstRead = FileBytesLimits::firstRead;

private:
    bool readOrMap(int fd, size_t size, ReadBuffer& buffer);

    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
    void* m_map = nullptr;
    MapGuard* m_guard = nullptr; // while mapped
    int m_fd = -1; // open to be read on
    unsigned char* m_room = nullptr;
    size_t m_filled = 0;
};

// The whole file when it is a readable regular file of at most `maximumSize` bytes.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maximumSize);
// The first `count` bytes (fewer when the file is shorter).
std::optional<QByteArray> readFilePrefix(const QString& path, qint64 count);

} // namespace lumarel::search_internal
