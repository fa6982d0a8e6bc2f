#include "search/internal/FileBytes.h"
#include "search/SearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumarel::test {
namespace {

using namespace search_internal;

// Larger than what is read into a buffer, so that it is mapped.
constexpr qsizetype mappedSize = qsizetype(FileBytes::readLimit) * 3;

// A file of `size` bytes of 'a', with a line break every 100 bytes.
QByteArray lines(qsizetype size)
{
    QByteArray bytes(size, 'a');
    for (qsizetype i = 99; i < size; i += 100)
        bytes[i] = '\n';
    return bytes;
}

unsigned char byteAt(const FileBytes& bytes, size_t offset)
{
    return static_cast<const volatile unsigned char*>(bytes.data())[offset];
}

void cut(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

// How many of the file's pages are in the page cache, as mincore(2) sees them through a mapping.
size_t residentPages(int fd, size_t size)
{
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return 0;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const int ok = ::mincore(map, size, resident.data());
    ::munmap(map, size);
    return ok == 0
        ? size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }))
        : 0;
}

// A large file is matched in parts by several threads only when it is in the page cache: one that must
// come from the disk is read front to back. Whether it is in the cache agrees with what mincore sees.
TEST(FileBytesCache, AFileIsCachedWhenNearlyAllOfItsPagesAreInThePageCache)
{
    if (::syscall(451, -1, nullptr, nullptr, 0) != 0 && errno == ENOSYS)
        GTEST_SKIP() << "the kernel cannot tell what of a file is cached";
    SearchTree tree;
    constexpr size_t size = size_t(4) << 20;
    const QString path = tree.write(QStringLiteral("big.log"), lines(qsizetype(size)));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    ASSERT_EQ(::fsync(fd), 0); // written back, so that its pages can be dropped
    const int folder = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    FileBytes bytes;
    ReadBuffer buffer;
    ASSERT_TRUE(bytes.openAt(folder, "big.log", buffer, true));
    ASSERT_TRUE(bytes.inStretches());
    EXPECT_TRUE(bytes.cached()) << "just written";

    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const size_t pages = size / size_t(::sysconf(_SC_PAGESIZE));
    if (residentPages(fd, size) > pages / 2)
        GTEST_SKIP() << "this file system keeps the pages";
    EXPECT_FALSE(bytes.cached()) << "dropped";

    // Read back without reading ahead: half of it, then the rest.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    std::vector<char> chunk(64 * 1024);
    const auto readBack = [&](size_t from, size_t to) {
        for (size_t at = from; at < to; at += chunk.size())
            ASSERT_GT(::pread(fd, chunk.data(), chunk.size(), off_t(at)), 0);
    };
    readBack(0, size / 2);
    EXPECT_LT(residentPages(fd, size), pages * 3 / 4);
    EXPECT_FALSE(bytes.cached()) << "half of it";
    readBack(size / 2, size);
    EXPECT_EQ(residentPages(fd, size), pages);
    EXPECT_TRUE(bytes.cached()) << "read back whole";
}

// Another program may truncate a file while it is mapped (a log rotated in place): reading past its new
// end must not end the program. The pages past it read as zeros, the file is marked, and only the file
// that was cut is.
TEST(FileBytesCutShort, PagesPastTheNewEndReadAsZerosAndOnlyThatFileIsMarked)
{
    SearchTree tree;
    const QString cutFile = tree.write(QStringLiteral("cut.log"), lines(mappedSize));
    const QString keptFile = tree.write(QStringLiteral("kept.log"), lines(mappedSize));
    FileBytes cutBytes, keptBytes;
    ReadBuffer cutBuffer, keptBuffer;
    ASSERT_TRUE(cutBytes.open(QFile::encodeName(cutFile), cutBuffer));
    ASSERT_TRUE(keptBytes.open(QFile::encodeName(keptFile), keptBuffer));
    ASSERT_EQ(cutBytes.size(), size_t(mappedSize));
    EXPECT_EQ(cutBuffer.capacity(), 0u) << "mapped, not read";
    EXPECT_EQ(byteAt(cutBytes, size_t(mappedSize) - 2), 'a'); // faulted in before the cut
    EXPECT_TRUE(cutBytes.intact());

    // Cut within a page: what is left of it reads as the file.
    const qint64 left = 3 * 4096 + 100;
    cut(cutFile, left);
    EXPECT_EQ(byteAt(cutBytes, 0), 'a');
    EXPECT_EQ(byteAt(cutBytes, size_t(left) - 2), 'a');
    EXPECT_TRUE(cutBytes.intact()) << "nothing was read past the new end yet";
    for (const size_t offset : {size_t(mappedSize) - 2, size_t(FileBytes::readLimit), size_t(left) + 8192}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(byteAt(cutBytes, offset), 0);
        EXPECT_FALSE(cutBytes.intact());
    }
    EXPECT_EQ(byteAt(keptBytes, size_t(mappedSize) - 2), 'a');
    EXPECT_TRUE(keptBytes.intact());

    // Opened again, it is the file as it is now.
    cutBytes.close();
    ASSERT_TRUE(cutBytes.open(QFile::encodeName(cutFile), cutBuffer));
    EXPECT_EQ(cutBytes.size(), size_t(left));
    EXPECT_TRUE(cutBytes.intact());
}

// A result window keeps the last file it made previews from: one cut short meanwhile shows an empty
// preview past its new end, and later ones from the file as it is now.
TEST(FileBytesCutShort, APreviewOfAFileCutShortIsEmptyAndTheNextIsOfTheFileAsItIsNow)
{
    SearchTree tree;
    QByteArray text = lines(mappedSize);
    text.replace(0, 8, "first hi");
    text.replace(mappedSize - 10, 8, "last hit");
    const QString path = tree.write(QStringLiteral("big.log"), text);
    GrepSearchRunnerService service;
    const auto session = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("hi")));
    const GrepSearchResults& results = session->results();
    ASSERT_EQ(results.size(), 2);
    const QString firstPreview = results.preview(0);
    EXPECT_TRUE(firstPreview.startsWith(QStringLiteral("first hi"))) << firstPreview.toStdString();

    cut(path, 4096 * 2);
    EXPECT_EQ(results.preview(1), QString());
    EXPECT_EQ(results.preview(0), firstPreview);
    EXPECT_EQ(results.preview(1), QString()) << "the file is too short for it now";
}

// A SIGBUS that is not a guarded file's still ends the program as it would have.
TEST(FileBytesCutShort, AnyOtherBusErrorStillEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SearchTree tree;
    const QString guarded = tree.write(QStringLiteral("guarded.log"), lines(mappedSize));
    const QString other = tree.write(QStringLiteral("other.log"), lines(mappedSize));
    EXPECT_EXIT(
        {
            FileBytes bytes;
            ReadBuffer buffer;
            if (!bytes.open(QFile::encodeName(guarded), buffer))
                std::_Exit(3);
            const int fd = ::open(QFile::encodeName(other).constData(), O_RDWR | O_CLOEXEC);
            void* map
                = fd < 0 ? MAP_FAILED : ::mmap(nullptr, size_t(mappedSize), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map == MAP_FAILED || ::ftruncate(fd, 0) != 0)
                std::_Exit(4);
            [[maybe_unused]] const unsigned char byte = static_cast<const volatile unsigned char*>(map)[8192];
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    // Sent, not raised by a fault.
    EXPECT_EXIT(
        {
            FileBytes bytes;
            ReadBuffer buffer;
            if (!bytes.open(QFile::encodeName(guarded), buffer))
                std::_Exit(3);
            ::kill(::getpid(), SIGBUS);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
}

} // namespace
} // namespace lumarel::test
