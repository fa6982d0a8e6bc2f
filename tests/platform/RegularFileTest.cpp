#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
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

} // namespace
} // namespace lumarel
