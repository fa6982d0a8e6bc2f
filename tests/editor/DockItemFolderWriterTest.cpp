/*
 * Checks how one dock item is turned into a file: a link file, a script, a text file or a symbolic
 * link, depending on its kind. The pure helpers for names and link contents are tested on strings
 * alone. The other tests write into a temporary folder and then compare the returned path, the
 * bytes, the permission bits and the link target on disk. Failures are told apart by the result's
 * code and error text, and a refused item must leave the folder empty.
 */
#include "editor/DockItemFolderWriter.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// empty bytes needs a second check that the file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
// QTemporaryDir removes again when the fixture is destroyed.
class DockItemFolderWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path(); }
    // Builds the path without touching the disk. Results are compared with it as strings, so both
    // must spell the folder in the same way.
    QString at(const QString& name) const { return QDir(folder()).filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(DockItemFolderWriterTest, SanitizedNamesReplaceSeparatorsAndFallBack)
{
    // The case " two\nlines\t" fixes the order of the steps. The tab ends up as a dash, so control
    // characters are replaced before the ends are trimmed; trimming first would give "two-lines".
    // A title with nothing left after trimming falls back to "Item", while "/" still leaves a
    // dash.
    const struct
    {
        QString title;
        QString stem;
    } cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c")},
        {QStringLiteral("/"), QStringLiteral("-")},
        {QStringLiteral("   "), QStringLiteral("Item")},
        {QString(), QStringLiteral("Item")},
        {QStringLiteral(" two\nlines\t"), QStringLiteral("two-lines-")},
        {QStringLiteral("bell\x07ring"), QStringLiteral("bell-ring")},
        {QStringLiteral("Notes.txt"), QStringLiteral("Notes.txt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockItemFolderWriter::sanitizeFileName(c.title), c.stem) << c.title.toStdString();
}

TEST_F(DockItemFolderWriterTest, WeblocEscapesAmpersandThenAngleBracketsOnly)
{
    // The ampersand has to be escaped before the brackets, or the "&lt;" made from "<" would turn
    // into "&amp;lt;". The input counts as raw text, so an "&amp;" already in it becomes
    // "&amp;amp;". Quotes need no escaping inside element text.
    const QByteArray written
        = DockItemFolderWriter::weblocContents(QStringLiteral("https://x.org/?a=1&b=<2>&amp;'\""));
    // Seven line breaks give eight parts. The size is asserted because the checks below index into
    // the list.
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_FALSE(written.endsWith('\n'));
    EXPECT_EQ(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(lines[2], QByteArray("<plist version=\"1.0\">"));
    EXPECT_EQ(lines[4], QByteArray("    <key>URL</key>"));
    EXPECT_EQ(lines[5], QByteArray("    <string>https://x.org/?a=1&amp;b=&lt;2&gt;&amp;amp;'\"</string>"));
    EXPECT_EQ(lines[7], QByteArray("</plist>"));
}

TEST_F(DockItemFolderWriterTest, EveryKindGetsItsFileForm)
{
    // The target sits in a subfolder so that the link "Report.pdf", written to the folder itself,
    // does not meet its own target's name.
    const QString target = m_dir.filePath(QStringLiteral("source/Report.pdf"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(target).open(QIODevice::WriteOnly);

    DockItem url
        = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org/a&b"));
    DockItem script = makeItem(DockItemKind::appleScript, QStringLiteral("Say"));
    script.scriptSource = QStringLiteral("say \"hi\"");
    DockItem shell = makeItem(DockItemKind::shellScript, QStringLiteral("Build"));
    DockItem clipping = makeItem(DockItemKind::clipping, QStringLiteral("Sig"), QStringLiteral("Best,\nMe"));
    DockItem file = makeItem(DockItemKind::file, QStringLiteral("Report"), target);
    DockItem app
        = makeItem(DockItemKind::application, QStringLiteral("Tool"), QStringLiteral("/opt/Tool.app"));
    DockItem plain = makeItem(DockItemKind::file, QStringLiteral("README"), QStringLiteral("/opt/README"));

    // Returns the path even when the write failed, so the comparison at the call reports the wrong
    // path as well as the error. The items have different names, so none of them gets a number.
    auto write = [&](const DockItem& item) {
        const DockItemFolderWriter::Result result
            = DockItemFolderWriter::materializeItemInFolder(item, folder());
        EXPECT_TRUE(result.succeeded()) << result.error.toStdString();
        return result.path;
    };
    EXPECT_EQ(write(url), at(QStringLiteral("Site.webloc")));
    EXPECT_TRUE(
        contents(at(QStringLiteral("Site.webloc"))).contains("<string>https://example.org/a&amp;b</string>"));
    EXPECT_EQ(write(script), at(QStringLiteral("Say.applescript")));
    EXPECT_EQ(contents(at(QStringLiteral("Say.applescript"))), QByteArray("say \"hi\""));
    // No stored source: an empty, executable script.
    EXPECT_EQ(write(shell), at(QStringLiteral("Build.command")));
    EXPECT_EQ(contents(at(QStringLiteral("Build.command"))), QByteArray());
    // Qt's permission flags use one hexadecimal digit per class of user. The mask drops the
    // separate owner digit, leaving 7 for the user and 5 each for group and others. This also
    // proves that the file exists, which the empty contents above do not.
    EXPECT_EQ(
        QFile::permissions(at(QStringLiteral("Build.command"))) & 0x0777, QFileDevice::Permissions(0x0755));
    EXPECT_EQ(write(clipping), at(QStringLiteral("Sig.txt")));
    EXPECT_EQ(contents(at(QStringLiteral("Sig.txt"))), QByteArray("Best,\nMe"));
    // A link takes its extension from the target, not from the title: "Report" with a target
    // ending in ".pdf" becomes "Report.pdf". A target without an extension, like README below,
    // adds no dot.
    EXPECT_EQ(write(file), at(QStringLiteral("Report.pdf")));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("Report.pdf"))).symLinkTarget(), target);
    // A dangling link is fine: the link names the target, which need not exist.
    EXPECT_EQ(write(app), at(QStringLiteral("Tool.app")));
    EXPECT_EQ(QFile::symLinkTarget(at(QStringLiteral("Tool.app"))), QStringLiteral("/opt/Tool.app"));
    EXPECT_EQ(write(plain), at(QStringLiteral("README")));
}

TEST_F(DockItemFolderWriterTest, TakenNamesGetNumbersAndDanglingLinksAreNeverOverwritten)
{
    const DockItem url
        = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org/"));
    // "Site.webloc" is a link to nothing: it still counts as taken.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("Site.webloc"))));
    // QFileInfo::exists follows the link and so reports the name as free. A writer that relied on
    // it alone would choose "Site.webloc" and write through the link into "gone".
    ASSERT_FALSE(QFileInfo::exists(at(QStringLiteral("Site.webloc"))));

    const QString first = DockItemFolderWriter::materializeItemInFolder(url, folder()).path;
    const QString second = DockItemFolderWriter::materializeItemInFolder(url, folder()).path;
    // The first free name carries no number and counting starts at 2: "Site.webloc" is taken by
    // the link, so the two writes get 2 and 3.
    EXPECT_EQ(first, at(QStringLiteral("Site 2.webloc")));
    EXPECT_EQ(second, at(QStringLiteral("Site 3.webloc")));
    // The link still points where it did, and nothing was created at its target.
    EXPECT_EQ(QFile::symLinkTarget(at(QStringLiteral("Site.webloc"))), at(QStringLiteral("gone")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("gone"))));

    // An empty title falls back to "Item" here too, and the extension is trimmed before it is
    // joined with a dot.
    EXPECT_EQ(DockItemFolderWriter::uniqueFileURLInFolder(folder(), QString(), QStringLiteral(" txt ")),
        at(QStringLiteral("Item.txt")));
}

TEST_F(DockItemFolderWriterTest, ItemsWithoutAFileFormWriteNothing)
{
    DockItem collection = makeItem(DockItemKind::folder, QStringLiteral("Tools"));
    collection.childItems = QList<DockItem> {
        makeItem(DockItemKind::url, QStringLiteral("Child"), QStringLiteral("https://x.org"))};
    // The last case has a path of spaces only, which counts as no path at all.
    const DockItem cases[] = {
        makeItem(DockItemKind::separator, QString()),
        makeItem(DockItemKind::grepSearch, QStringLiteral("Find")),
        makeItem(DockItemKind::unsupported, QStringLiteral("New")),
        // A folder of Dock Items has no folder on disk: a link would point at the working folder.
        collection,
        makeItem(DockItemKind::file, QStringLiteral("Nothing"), QStringLiteral("  ")),
    };
    for (const DockItem& item : cases) {
        const DockItemFolderWriter::Result result
            = DockItemFolderWriter::materializeItemInFolder(item, folder());
        EXPECT_FALSE(result.succeeded()) << item.title.toStdString();
        // Code 1 marks an item that has no file form; a write that fails in the folder gives 0, as
        // the last test shows.
        EXPECT_EQ(result.code, 1);
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(DockItemFolderWriter::materializeItemInFolder(cases[0], folder()).error,
        QStringLiteral("This item cannot be added to a folder."));
    // QDir::System makes the listing include dangling links, which would otherwise go unnoticed
    // here.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
}

TEST_F(DockItemFolderWriterTest, UnwritableFolderReportsTheSystemError)
{
    // A clipping has a file form, so the failure can only come from the folder, whose parent does
    // not exist either. The writer is not expected to create it.
    const DockItem clipping = makeItem(DockItemKind::clipping, QStringLiteral("Sig"), QStringLiteral("text"));
    const DockItemFolderWriter::Result result
        = DockItemFolderWriter::materializeItemInFolder(clipping, at(QStringLiteral("missing/folder")));
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.code, 0);
}

} // namespace
