/*
 * Checks that a path can be turned into bookmark data and back, and that the data notices when
 * another file has taken the path. Creation and resolution report failure through an empty
 * optional together with an error. The tests work on real files in a temporary folder, because
 * staleness depends on which file is on disk and not on its name. The remaining tests cover the
 * Base64 decoder, the sandbox probe and the text form of an error's details.
 */
#include "platform/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace lumarel;

namespace {

class BookmarksTest : public ::testing::Test
{
protected:
    // Resets the marker path after each test, since the sandbox test points it into a temporary
    // folder that is deleted with the fixture.
    void TearDown() override { Bookmarks::setSandboxMarkerPathForTesting(QString()); }

    // Truncate empties an existing file and keeps it the same file on disk, which the staleness
    // test relies on when it writes doc.txt a second time. The content is flushed when `file` goes
    // out of scope.
    QString makeFile(const QString& name, const QByteArray& content = "x") const
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return file.fileName();
    }

    // A failed creation is reported here and gives empty data, so the calling test goes on and
    // does not read an absent value.
    QByteArray bookmark(const QString& path, Bookmarks::Options options = Bookmarks::Options::none) const
    {
        const Bookmarks::Creation creation = Bookmarks::bookmarkData(path, options);
        EXPECT_TRUE(creation.data) << creation.error.message.toStdString();
        return creation.data.value_or(QByteArray());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BookmarksTest, ResolvesOnlyWithTheOptionsItWasMadeWith)
{
    const QString file = makeFile(QStringLiteral("a.txt"));
    using O = Bookmarks::Options;
    // The security scope must agree on both sides: data made with it resolves only with it, and
    // data made without it only without it.
    const struct
    {
        O creation;
        O resolution;
        bool resolves;
    } cases[] = {
        {O::none, O::none, true},
        {O::none, O::resolutionSecurityScope, false},
        {O::creationSecurityScope, O::none, false},
        {O::creationSecurityScope, O::resolutionSecurityScope, true},
    };
    for (const auto& c : cases) {
        const Bookmarks::Resolution resolution = Bookmarks::resolve(bookmark(file, c.creation), c.resolution);
        EXPECT_EQ(resolution.path.has_value(), c.resolves)
            << unsigned(c.creation) << "/" << unsigned(c.resolution);
        // A resolution carries either a path or an error with a message.
        if (resolution.path) {
            EXPECT_EQ(*resolution.path, file);
            EXPECT_FALSE(resolution.isStale);
        } else {
            EXPECT_FALSE(resolution.error.message.isEmpty());
        }
    }
}

TEST_F(BookmarksTest, StalenessFollowsTheFileNotThePath)
{
    const QString file = makeFile(QStringLiteral("doc.txt"));
    const QByteArray data = bookmark(file);

    // Rewriting the same file in place keeps it the same file.
    makeFile(QStringLiteral("doc.txt"), "changed content");
    EXPECT_FALSE(Bookmarks::resolve(data, Bookmarks::Options::none).isStale);

    // Another file moved to the path is a different file.
    const QString other = makeFile(QStringLiteral("other.txt"));
    // other.txt was created while doc.txt still existed, so the two cannot share an inode number.
    // The old file has to be removed first because QFile::rename does not overwrite.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    // A replaced file still resolves to its path; only the stale flag tells the caller that it is
    // a different file.
    const Bookmarks::Resolution replaced = Bookmarks::resolve(data, Bookmarks::Options::none);
    ASSERT_TRUE(replaced.path);
    EXPECT_TRUE(replaced.isStale);

    // With nothing left at the path there is no result at all, and the error names the path that
    // was looked for.
    ASSERT_TRUE(QFile::remove(file));
    const Bookmarks::Resolution missing = Bookmarks::resolve(data, Bookmarks::Options::none);
    EXPECT_FALSE(missing.path);
    EXPECT_EQ(missing.error.code, ENOENT);
    EXPECT_EQ(missing.error.domain, QStringLiteral("POSIX"));
    EXPECT_EQ(missing.error.userInfo.value(QStringLiteral("FilePath")).toString(), file);
}

TEST_F(BookmarksTest, ALinkStandsForTheFileItReaches)
{
    const QString first = makeFile(QStringLiteral("first.txt"));
    const QString second = makeFile(QStringLiteral("second.txt"));
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(first, link));
    const QByteArray data = bookmark(link);
    EXPECT_FALSE(Bookmarks::resolve(data, Bookmarks::Options::none).isStale);
    // Removes the link itself and not its target. The name must be free before a new link can be
    // made.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(second, link));
    const Bookmarks::Resolution retargeted = Bookmarks::resolve(data, Bookmarks::Options::none);
    // The bookmark keeps the link's own path but remembers the file behind it, so pointing the
    // link at second.txt makes it stale.
    EXPECT_EQ(retargeted.path, link);
    EXPECT_TRUE(retargeted.isStale);
}

TEST_F(BookmarksTest, CreationFailures)
{
    // Paths that do not exist give the system's own error code. A relative or empty path is
    // refused under the bookmarks' own domain with code 3.
    const struct
    {
        QString path;
        QString domain;
        int code;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing")), QStringLiteral("POSIX"), ENOENT},
        {m_dir.filePath(QStringLiteral("missing/below")), QStringLiteral("POSIX"), ENOENT},
        {QStringLiteral("relative/path"), QStringLiteral("LumarelBookmarks"), 3},
        {QString(), QStringLiteral("LumarelBookmarks"), 3},
    };
    for (const auto& c : cases) {
        const Bookmarks::Creation creation = Bookmarks::bookmarkData(c.path, Bookmarks::Options::none);
        EXPECT_FALSE(creation.data) << c.path.toStdString();
        EXPECT_EQ(creation.error.domain, c.domain);
        EXPECT_EQ(creation.error.code, c.code);
        EXPECT_FALSE(creation.error.message.isEmpty());
    }
}

TEST_F(BookmarksTest, DataThatIsNoBookmarkIsCorrupt)
{
    // The objects each break one rule: securityScope is absent, the path is relative, the device
    // is not numeric text, or the device and inode are JSON numbers instead of strings.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        R"({"path":"/tmp","device":"1","inode":"2"})",
        R"({"path":"tmp","device":"1","inode":"2","securityScope":false})",
        R"({"path":"/tmp","device":"x","inode":"2","securityScope":false})",
        R"({"path":"/tmp","device":1,"inode":2,"securityScope":false})",
    };
    for (const QByteArray& data : cases) {
        const Bookmarks::Resolution resolution = Bookmarks::resolve(data, Bookmarks::Options::none);
        EXPECT_FALSE(resolution.path) << data.constData();
        EXPECT_EQ(resolution.error.message, QStringLiteral("The bookmark data is corrupted."))
            << data.constData();
    }
}

TEST_F(BookmarksTest, StrictBase64)
{
    // "e30=" decodes to "{}", and empty text is valid and gives empty data. Refused are missing,
    // surplus or misplaced padding, white space, and the "-" of the URL alphabet.
    const struct
    {
        const char* text;
        std::optional<QByteArray> decoded;
    } cases[] = {
        {"e30=", QByteArray("{}")},
        {"", QByteArray()},
        {"YWJj", QByteArray("abc")},
        {"e30", std::nullopt},
        {"e30=\n", std::nullopt},
        {"e3 0=", std::nullopt},
        {"e-0=", std::nullopt},
        {"e===", std::nullopt},
        {"e3=0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bookmarks::decodeBase64(QString::fromLatin1(c.text)), c.decoded) << c.text;
}

TEST_F(BookmarksTest, SandboxProbeLooksForTheMarkerEveryTime)
{
    const QString marker = m_dir.filePath(QStringLiteral("flatpak-info"));
    Bookmarks::setSandboxMarkerPathForTesting(marker);
    // The marker appears and disappears between the calls, so a remembered first answer would fail
    // this test.
    EXPECT_FALSE(Bookmarks::isAppSandboxed());
    makeFile(QStringLiteral("flatpak-info"));
    EXPECT_TRUE(Bookmarks::isAppSandboxed());
    ASSERT_TRUE(QFile::remove(marker));
    EXPECT_FALSE(Bookmarks::isAppSandboxed());
    // Access is granted even though the file at this path has just been removed.
    EXPECT_TRUE(Bookmarks::startAccessingSecurityScopedResource(marker));
}

TEST_F(BookmarksTest, UserInfoText)
{
    Bookmarks::Error error;
    EXPECT_EQ(error.userInfoText(), QStringLiteral("{}"));
    // The keys go in as b, a and come out as a, b: the text is ordered by key, and values are
    // written without quotes.
    error.userInfo.insert(QStringLiteral("b"), QStringLiteral("2"));
    error.userInfo.insert(QStringLiteral("a"), QStringLiteral("/x y"));
    EXPECT_EQ(error.userInfoText(), QStringLiteral("{a = /x y; b = 2}"));
}
