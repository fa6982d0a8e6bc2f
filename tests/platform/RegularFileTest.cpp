#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumarel {
namespace {

class RegularFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_dir;
};

TEST_F(RegularFileTest, ReadsRegularFilesAndLinksToThem)
{
    const QString file = write(QStringLiteral("a.lumarel"), "{\"kind\":1}");
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.lumarel"))));
    for (const QString& candidate : {file, path(QStringLiteral("link.lumarel"))}) {
        const RegularFileRead read = readRegularFile(candidate);
        EXPECT_EQ(read.status, RegularFileRead::ok) << candidate.toStdString();
        EXPECT_EQ(read.data, QByteArray("{\"kind\":1}"));
    }
    const RegularFileRead empty = readRegularFile(write(QStringLiteral("empty"), {}));
    EXPECT_EQ(empty.status, RegularFileRead::ok);
    EXPECT_TRUE(empty.data.isEmpty());
}

// Each of these blocked the reader or exhausted memory before; now each answers at once.
TEST_F(RegularFileTest, RefusesWhatIsNotARegularFile)
{
    const QString fifo = path(QStringLiteral("pipe.lumarel"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.json"))));
    ASSERT_TRUE(QFile::link(fifo, path(QStringLiteral("to-pipe.json"))));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.lumarel")));

    const struct
    {
        QString path;
        RegularFileRead::Status status;
    } cases[] = {
        {fifo, RegularFileRead::notRegularFile},
        {path(QStringLiteral("to-pipe.json")), RegularFileRead::notRegularFile},
        {path(QStringLiteral("zero.json")), RegularFileRead::notRegularFile},
        {QStringLiteral("/dev/zero"), RegularFileRead::notRegularFile},
        {path(QStringLiteral("folder.lumarel")), RegularFileRead::notRegularFile},
        {path(QStringLiteral("missing.lumarel")), RegularFileRead::noSuchFile},
        {QString(), RegularFileRead::noSuchFile},
    };
    for (const auto& c : cases) {
        const RegularFileRead read = readRegularFile(c.path);
        EXPECT_EQ(read.status, c.status) << c.path.toStdString();
        EXPECT_FALSE(read);
        EXPECT_TRUE(read.data.isEmpty());
        EXPECT_FALSE(read.reason.isEmpty());
    }
}

TEST_F(RegularFileTest, RefusesFilesPastTheCap)
{
    const QString file = write(QStringLiteral("big"), QByteArray(4097, 'x'));
    EXPECT_EQ(readRegularFile(file, 4096).status, RegularFileRead::tooLarge);
    EXPECT_EQ(readRegularFile(file, 4097).status, RegularFileRead::ok);
    EXPECT_EQ(regularFileSizeLimit, 64LL * 1024 * 1024);
}

// Settings kept in a dotfiles folder: the write goes through the link, atomically in the target's folder,
// and the link stays a link.
TEST_F(RegularFileTest, WritesThroughALinkToARegularFileAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("dotfiles")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config")));
    const QString target = write(QStringLiteral("dotfiles/settings.json"), "old");
    const QString link = path(QStringLiteral("config/settings.json"));
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(writeRegularFile(link, "new", {true, std::nullopt}).ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(readRegularFile(target).data, QByteArray("new"));
    // No temporary file is left beside either.
    EXPECT_EQ(QDir(path(QStringLiteral("dotfiles"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList {QStringLiteral("settings.json")});
    EXPECT_EQ(QDir(path(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList {QStringLiteral("settings.json")});

    // A plain file and a new one are written as they always were.
    EXPECT_TRUE(writeRegularFile(target, "plain").ok());
    EXPECT_EQ(readRegularFile(link).data, QByteArray("plain"));
    EXPECT_TRUE(writeRegularFile(path(QStringLiteral("config/new.json")), "fresh").ok());
    EXPECT_EQ(readRegularFile(path(QStringLiteral("config/new.json"))).data, QByteArray("fresh"));
}

// Renaming over the target replaced a FIFO (or, through a link, a device) with a regular file.
TEST_F(RegularFileTest, NeverReplacesWhatIsNotARegularFile)
{
    const QString fifo = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(fifo, path(QStringLiteral("to-pipe.json"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("folder")), path(QStringLiteral("to-folder.json"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling.json"))));

    for (const QString& name : {QStringLiteral("pipe"), QStringLiteral("to-pipe.json"),
             QStringLiteral("folder"), QStringLiteral("to-folder.json"), QStringLiteral("dangling.json")}) {
        const Result<void> written = writeRegularFile(path(name), "{}");
        EXPECT_FALSE(written.ok()) << name.toStdString();
        if (!written.ok()) {
            EXPECT_FALSE(written.error().isEmpty());
        }
        EXPECT_FALSE(regularFileWriteTarget(path(name)).ok()) << name.toStdString();
    }
    struct stat status
    { };
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still a FIFO";
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder"))).isDir());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("to-pipe.json"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
    // Nothing was left behind: only what the test made.
    EXPECT_EQ(QDir(m_dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .size(),
        5);
}

// Files read at once and then removed skip the disk flush; everything else about the write stays.
TEST_F(RegularFileTest, WritesWithoutTheSyncAsWithIt)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    auto modeOf = [](const QString& file) {
        struct stat status
        { };
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        return status.st_mode & 07777;
    };
    for (const bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "synced" : "not synced");
        const QString folder = path(sync ? QStringLiteral("synced") : QStringLiteral("unsynced"));
        ASSERT_TRUE(QDir().mkpath(folder));
        RegularFileWriteOptions options;
        options.sync = sync;

        const QString fresh = folder + QStringLiteral("/fresh.json");
        ASSERT_TRUE(writeRegularFile(fresh, "one", options).ok());
        EXPECT_EQ(readRegularFile(fresh).data, QByteArray("one"));
        EXPECT_EQ(modeOf(fresh), 0666u & ~mask);

        // An existing file is replaced whole and keeps its permissions.
        ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
        ASSERT_TRUE(writeRegularFile(fresh, "two", options).ok());
        EXPECT_EQ(readRegularFile(fresh).data, QByteArray("two"));
        EXPECT_EQ(modeOf(fresh), 0640u);

        RegularFileWriteOptions owned = options;
        owned.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        ASSERT_TRUE(writeRegularFile(fresh, "three", owned).ok());
        EXPECT_EQ(modeOf(fresh), 0600u);

        // Written through a link, which stays; a FIFO is never replaced.
        const QString link = folder + QStringLiteral("/link.json");
        ASSERT_TRUE(QFile::link(fresh, link));
        ASSERT_TRUE(writeRegularFile(link, "four", options).ok());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readRegularFile(fresh).data, QByteArray("four"));
        const QString fifo = folder + QStringLiteral("/pipe");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        EXPECT_FALSE(writeRegularFile(fifo, "{}", options).ok());
        EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

        // No temporary file is left behind.
        EXPECT_EQ(
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList {
                QStringLiteral("fresh.json"), QStringLiteral("link.json"), QStringLiteral("pipe")}));
    }
}

} // namespace
} // namespace lumarel
