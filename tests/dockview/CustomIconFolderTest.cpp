/*
 * Covers the folder that holds custom icons and the encoding of a picture as base64 PNG text. The
 * fixture points DataPaths at a temporary folder, and the expected paths are built from that same
 * root. The copy tests prepare the icon folder, pass in a source path and compare the returned
 * path and the directory listing, some also the bytes. The encoding tests need no files: they
 * decode the text again and look at the resulting picture.
 */
#include "launcher/CustomIconFolder.h"
#include "platform/DataPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace lumarel {

namespace {

// Keeps the data folder and the source files in two separate temporary directories, so a file can
// only get into the icon folder by being put there. Both directories are removed when the fixture
// is destroyed, which is after TearDown.
class CustomIconFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test goes on with
        // a directory that could not be created.
        ASSERT_TRUE(m_data.isValid() && m_elsewhere.isValid());
        // The subfolder does not exist yet, which lets a test observe its creation and lets
        // another put a plain file in its place.
        DataPaths::setDataFolderOverride(m_data.path() + QStringLiteral("/Lumarel"));
    }
    // The override is set through a static call and would outlast this fixture, while the
    // directory it names is about to be deleted.
    void TearDown() override { DataPaths::setDataFolderOverride(QString()); }

    QString folder() const { return m_data.path() + QStringLiteral("/Lumarel/Custom Icons"); }
    QString inFolder(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    QString source(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_elsewhere.path() + QLatin1Char('/') + name;
        write(path, bytes);
        return path;
    }
    // Creates missing parent folders first, so callers may write into the icon folder before it
    // exists. A failed ASSERT_TRUE leaves only this helper; the calling test continues with the
    // failure recorded.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, so compare with non-empty bytes to tell a
    // missing file from a present one.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList folderEntries() const
    {
        // Hidden files are listed too, because some cases expect names such as ".hidden-2". A
        // folder that does not exist gives an empty list.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_data;
    QTemporaryDir m_elsewhere;
};

TEST_F(CustomIconFolderTest, EnsureCreatesTheFolderWithItsParents)
{
    EXPECT_FALSE(QFileInfo::exists(folder()));
    const Result<QString> first = CustomIconFolder::ensureCustomIconFolder();
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first.value(), folder());
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    // An existing folder is no error.
    EXPECT_TRUE(CustomIconFolder::ensureCustomIconFolder().ok());
}

TEST_F(CustomIconFolderTest, EnsureFailsWhenAFileIsInTheWay)
{
    // The file takes the name of the icon folder's parent, so that parent cannot be created as a
    // directory.
    write(m_data.path() + QStringLiteral("/Lumarel"), "not a folder");
    const Result<QString> result = CustomIconFolder::ensureCustomIconFolder();
    EXPECT_FALSE(result.ok());
}

// One row of the naming table. The source always contains "mine", so an existing file with those
// bytes is identical to it and any other content is a clash.
struct NamingCase
{
    const char* name;
    QList<std::pair<QString, QByteArray>> existing; // already in the folder
    QString sourceName;
    QString expected; // the file returned
    bool copies; // a new file appears
};

void PrintTo(const NamingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CustomIconNamingTest : public CustomIconFolderTest, public testing::WithParamInterface<NamingCase>
{ };

TEST_P(CustomIconNamingTest, ReusesIdenticalFilesAndNumbersTheRest)
{
    const NamingCase& c = GetParam();
    QDir().mkpath(folder());
    for (const auto& [name, bytes] : c.existing)
        write(inFolder(name), bytes);
    const QStringList before = folderEntries();

    const Result<QString> result
        = CustomIconFolder::copyImageToCustomIconFolder(source(c.sourceName, "mine"));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(result.value(), inFolder(c.expected));
    EXPECT_EQ(read(result.value()), QByteArray("mine"));
    // The listing grows by one when a copy is made and stays the same when an identical file is
    // reused.
    EXPECT_EQ(folderEntries().size(), before.size() + (c.copies ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Table, CustomIconNamingTest,
    testing::Values(
        NamingCase {"FreshName", {}, QStringLiteral("photo.png"), QStringLiteral("photo.png"), true},
        NamingCase {"SameBytesUnderTheSameName", {{QStringLiteral("photo.png"), "mine"}},
            QStringLiteral("photo.png"), QStringLiteral("photo.png"), false},
        NamingCase {"Photo2Reused",
            {{QStringLiteral("photo.png"), "other"}, {QStringLiteral("photo-2.png"), "mine"}},
            QStringLiteral("photo.png"), QStringLiteral("photo-2.png"), false},
        NamingCase {"Photo3Created",
            {{QStringLiteral("photo.png"), "other"}, {QStringLiteral("photo-2.png"), "different"}},
            QStringLiteral("photo.png"), QStringLiteral("photo-3.png"), true},
        // A gap in the numbers is filled before a later identical file is looked at.
        NamingCase {"GapFilledFirst",
            {{QStringLiteral("photo.png"), "other"}, {QStringLiteral("photo-3.png"), "mine"}},
            QStringLiteral("photo.png"), QStringLiteral("photo-2.png"), true},
        NamingCase {"NoExtension", {{QStringLiteral("badge"), "other"}}, QStringLiteral("badge"),
            QStringLiteral("badge-2"), true},
        NamingCase {"LastExtensionOnly", {{QStringLiteral("icon.tar.png"), "other"}},
            QStringLiteral("icon.tar.png"), QStringLiteral("icon.tar-2.png"), true},
        NamingCase {"LeadingDotIsNoExtension", {{QStringLiteral(".hidden"), "other"}},
            QStringLiteral(".hidden"), QStringLiteral(".hidden-2"), true},
        NamingCase {"EmptyBaseBecomesCustomIcon", {{QStringLiteral("Custom Icon.png"), "other"}},
            QStringLiteral(".png"), QStringLiteral(".png"), true}),
    [](const testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

TEST_F(CustomIconFolderTest, AFileAlreadyInTheFolderIsReturnedUnchanged)
{
    QDir().mkpath(folder());
    write(inFolder(QStringLiteral("a.png")), "same");
    write(inFolder(QStringLiteral("b.png")), "same");
    // The path has a "/./" in it and must still be recognised as inside the folder. Since a.png
    // holds the same bytes, a choice by content alone could return the wrong file.
    const Result<QString> result
        = CustomIconFolder::copyImageToCustomIconFolder(folder() + QStringLiteral("/./b.png"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), inFolder(QStringLiteral("b.png")));
    EXPECT_EQ(folderEntries(), (QStringList {QStringLiteral("a.png"), QStringLiteral("b.png")}));
}

TEST_F(CustomIconFolderTest, UnreadableSourceFailsAndCopiesNothing)
{
    const Result<QString> result
        = CustomIconFolder::copyImageToCustomIconFolder(m_elsewhere.path() + QStringLiteral("/missing.png"));
    EXPECT_FALSE(result.ok());
    // Holds whether the folder was left uncreated or created and left empty, as both give an empty
    // listing.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(CustomIconFolderTest, DanglingLinkInTheFolderIsNeverWrittenThrough)
{
    QDir().mkpath(folder());
    const QString outside = m_elsewhere.path() + QStringLiteral("/outside.png");
    // The link occupies photo.png, but its target does not exist. An existence check that follows
    // links would call the name free, and writing to it would create the target outside the
    // folder. The copy must therefore move on to photo-2.png.
    ASSERT_TRUE(QFile::link(outside, inFolder(QStringLiteral("photo.png"))));
    const Result<QString> result
        = CustomIconFolder::copyImageToCustomIconFolder(source(QStringLiteral("photo.png"), "mine"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), inFolder(QStringLiteral("photo-2.png")));
    EXPECT_FALSE(QFileInfo::exists(outside));
}

struct EncodeCase
{
    const char* name;
    QSize size;
    // No value means the encoder is expected to return nothing, as for an empty picture.
    std::optional<QSize> encoded;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodeIconTest : public testing::TestWithParam<EncodeCase>
{ };

TEST_P(EncodeIconTest, ReducedTo512OnTheLongerSideNeverEnlarged)
{
    const EncodeCase& c = GetParam();
    QImage image;
    // For a size of 0 x 0 the image stays a null QImage, which is the input of the empty case.
    if (!c.size.isEmpty()) {
        image = QImage(c.size, QImage::Format_ARGB32);
        image.fill(QColor(20, 40, 200));
    }
    const std::optional<QString> encoded = CustomIconFolder::encodeIconImageAsPNGBase64(image);
    ASSERT_EQ(encoded.has_value(), c.encoded.has_value());
    if (!encoded)
        return;
    // Checked on the text itself, because fromBase64 by default skips characters outside the
    // alphabet and would decode text with line breaks just as well.
    EXPECT_FALSE(encoded->contains(QLatin1Char('\n')));
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(encoded->toLatin1()), "PNG");
    EXPECT_EQ(decoded.size(), *c.encoded);
    // PNG is lossless and the picture has a single colour, so scaling must leave the pixel exactly
    // as it was filled.
    EXPECT_EQ(decoded.pixelColor(0, 0).rgb(), QColor(20, 40, 200).rgb());
}

// The longer side is brought down to 512 and the other follows in proportion: 1024 x 256 is halved
// to 512 x 128, and 300 x 900 gives 300 * 512 / 900 = 170.7, rounded to 171. For 2000 x 1 the
// short side would be 0.256, so it is kept at 1. Pictures already within 512 keep their size.
INSTANTIATE_TEST_SUITE_P(Table, EncodeIconTest,
    testing::Values(EncodeCase {"Wide1024x256", QSize(1024, 256), QSize(512, 128)},
        EncodeCase {"Small100x50", QSize(100, 50), QSize(100, 50)},
        EncodeCase {"Thin2000x1", QSize(2000, 1), QSize(512, 1)},
        EncodeCase {"Tall300x900", QSize(300, 900), QSize(171, 512)},
        EncodeCase {"Exactly512", QSize(512, 512), QSize(512, 512)},
        EncodeCase {"Empty", QSize(0, 0), std::nullopt}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(EncodeIconHighDensityTest, SizeIsTakenInPoints)
{
    // A 2x picture of 1200 x 600 pixels is 600 x 300 points: 512 x 256.
    QImage image(1200, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(2);
    const std::optional<QString> encoded = CustomIconFolder::encodeIconImageAsPNGBase64(image);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(encoded->toLatin1()), "PNG").size(), QSize(512, 256));
}

} // namespace

} // namespace lumarel
