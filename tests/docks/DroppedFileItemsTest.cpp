#include "docks/DroppedFileItems.h"

#include "platform/Bookmarks.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// Creates the parent directories first, since QFile::open does not make them. The bytes are
// flushed when the QFile closes at the end of the function, so a child process can read them
// afterwards. A failed ASSERT_TRUE leaves this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// GoogleTest builds a new fixture object for each test, so files and scripts written by one test
// are not seen by the next.
class DroppedFileItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // No test writes a file of this name, so the app counts as not sandboxed until a test
        // points the marker at a file that exists.
        Bookmarks::setSandboxMarkerPathForTesting(dir.filePath(QStringLiteral("no-such-marker")));
        // A stand-in decompiler: one argument, the "compiled" file's text as the source.
        installDecompiler(
            QByteArrayLiteral("if [ \"$#\" -ne 1 ]; then echo \"expected one argument\" >&2; exit 2; fi\n"
                              "cat -- \"$1\"\n"));
    }
    // Both settings are process-wide rather than members of the fixture, so they would carry over
    // into later tests if they were not reset here.
    void TearDown() override
    {
        Bookmarks::setSandboxMarkerPathForTesting(QString());
        setRootVolumeNameSourceForTesting(nullptr);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // Writes to the same path each time, so a second call replaces the script that SetUp
    // installed. The failure table relies on this to change the tool's behaviour from case to
    // case.
    void installDecompiler(const QByteArray& body)
    {
        const QString tool = path(QStringLiteral("tools/fake-osadecompile"));
        writeFile(tool, QByteArrayLiteral("#!/bin/sh\n") + body);
        // Without the owner's execute bit the script could not be started as a program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.set("LUMAREL_TOOL_OSADECOMPILE", tool);
    }

    // Removes the whole tree when the fixture is destroyed. It is declared before env, so it is
    // destroyed after it.
    QTemporaryDir dir;
    ScopedEnvironment env;
};

// Kind depends on both the suffix and what is on disk. Plugin.bundle is a directory yet becomes a
// plain file item, while Projects becomes a folder. An application loses its ".app" suffix in the
// title, and a desktop entry shows its Name value instead of the file name.
TEST_F(DroppedFileItemsTest, ItemsOfEveryKind)
{
    writeFile(path(QStringLiteral("Report.pdf")), "%PDF");
    QDir().mkpath(path(QStringLiteral("Projects")));
    QDir().mkpath(path(QStringLiteral("Tool.app")));
    QDir().mkpath(path(QStringLiteral("Plugin.bundle")));
    writeFile(path(QStringLiteral("editor.desktop")),
        "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=ed\n");
    writeFile(path(QStringLiteral("Hello.applescript")), "display dialog \"Grüße\"\n");
    // The bytes 0xFC 0xDF are ü and ß in Latin-1 but are not valid UTF-8, so the item is expected
    // to be an AppleScript item with no source. The literal is split because the hex escape would
    // otherwise swallow the following "e".
    writeFile(path(QStringLiteral("Legacy.applescript")),
        "display dialog \"Gr\xfc\xdf"
        "e\"\n");
    writeFile(path(QStringLiteral("Compiled.scpt")), "  say \"compiled\"  \n");
    // The upper-case suffix has to be recognised as a compiled script as well.
    writeFile(path(QStringLiteral("LOUD.SCPT")), "beep\n");

    const struct
    {
        const char* name;
        DockItemKind kind;
        QString title;
        std::optional<QString> source;
    } cases[] = {
        {"Report.pdf", DockItemKind::file, QStringLiteral("Report.pdf"), std::nullopt},
        {"Projects", DockItemKind::folder, QStringLiteral("Projects"), std::nullopt},
        {"Tool.app", DockItemKind::application, QStringLiteral("Tool"), std::nullopt},
        {"Plugin.bundle", DockItemKind::file, QStringLiteral("Plugin.bundle"), std::nullopt},
        {"editor.desktop", DockItemKind::application, QStringLiteral("Text Editor"), std::nullopt},
        {"Hello.applescript", DockItemKind::appleScript, QStringLiteral("Hello.applescript"),
            QStringLiteral("display dialog \"Grüße\"\n")},
        {"Legacy.applescript", DockItemKind::appleScript, QStringLiteral("Legacy.applescript"), std::nullopt},
        {"Compiled.scpt", DockItemKind::appleScript, QStringLiteral("Compiled.scpt"),
            QStringLiteral("say \"compiled\"")},
        {"LOUD.SCPT", DockItemKind::appleScript, QStringLiteral("LOUD.SCPT"), QStringLiteral("beep")},
        {"Missing.txt", DockItemKind::file, QStringLiteral("Missing.txt"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl fileURL = url(QString::fromUtf8(c.name));
        // makeItem is a coroutine, so waitFor runs the event loop until it has finished, including
        // any run of the tool.
        const DockItem item = QCoro::waitFor(makeItem(fileURL));
        EXPECT_FALSE(item.id.isNull());
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.title, c.title);
        // The target holds the plain local path, not the file URL.
        EXPECT_EQ(item.target, fileURL.toLocalFile());
        EXPECT_EQ(item.scriptSource, c.source);
        EXPECT_EQ(item.childItems, QList<DockItem> {});
        EXPECT_FALSE(item.faviconDataBase64);
        // A file that is not there gets no bookmark; the item is still made.
        EXPECT_EQ(item.bookmarkDataBase64.has_value(), QFileInfo::exists(fileURL.toLocalFile()));
    }
}

// The caller's title and kind win over what the file would give: a.txt becomes a media item called
// "Song". makeFileItem returns the item directly, so nothing has to be awaited.
TEST_F(DroppedFileItemsTest, MakeFileItemKeepsAGivenTitle)
{
    writeFile(path(QStringLiteral("a.txt")), "a");
    const DockItem item
        = makeFileItem(url(QStringLiteral("a.txt")), DockItemKind::media, QStringLiteral("Song"));
    EXPECT_EQ(item.title, QStringLiteral("Song"));
    EXPECT_EQ(item.kind, DockItemKind::media);
    EXPECT_TRUE(item.bookmarkDataBase64);
}

// Whether the marker file exists decides how the bookmark is made. The same folder is dropped in
// both states, and the stored data is then resolved with and without the security scope option.
TEST_F(DroppedFileItemsTest, BookmarkIsScopedOnlyInsideTheSandbox)
{
    QDir().mkpath(path(QStringLiteral("Folder")));
    writeFile(path(QStringLiteral("marker")), "");
    for (const bool sandboxed : {false, true}) {
        SCOPED_TRACE(sandboxed ? "sandboxed" : "not sandboxed");
        Bookmarks::setSandboxMarkerPathForTesting(
            path(sandboxed ? QStringLiteral("marker") : QStringLiteral("none")));
        ASSERT_EQ(Bookmarks::isAppSandboxed(), sandboxed);
        const DockItem item = QCoro::waitFor(makeItem(url(QStringLiteral("Folder"))));
        ASSERT_TRUE(item.bookmarkDataBase64);
        // The item stores the bookmark as Base64 text, so it has to be decoded before it can be
        // resolved.
        const std::optional<QByteArray> data = Bookmarks::decodeBase64(*item.bookmarkDataBase64);
        ASSERT_TRUE(data);
        const Bookmarks::Resolution plain = Bookmarks::resolve(*data, Bookmarks::Options::none);
        const Bookmarks::Resolution scoped
            = Bookmarks::resolve(*data, Bookmarks::Options::resolutionSecurityScope);
        // Each bookmark resolves in just one of the two ways: plain outside the sandbox, scoped
        // inside it.
        EXPECT_EQ(plain.path.has_value(), !sandboxed);
        EXPECT_EQ(scoped.path.has_value(), sandboxed);
    }
}

TEST_F(DroppedFileItemsTest, DecompilerFailuresLeaveTheSourceOutWithOneLogLine)
{
    writeFile(path(QStringLiteral("Broken.scpt")), "data");
    // Blank output counts as failure even with exit status 0, and the trimmed error text becomes
    // the reason. With status 1 the printed "source" is ignored. Octal 377 376 is not valid UTF-8,
    // so the reason becomes "Unknown error". In the last case the tool writes no error text, so
    // nothing follows the colon.
    const struct
    {
        const char* label;
        QByteArray tool;
        QString expectedLine;
    } cases[] = {
        {"blank output", "printf '  \\n\\t'\necho ' nothing to show ' >&2\n",
            QStringLiteral("Lumarel could not decompile Broken.scpt: nothing to show")},
        {"failure status", "echo 'source'\necho 'bad file' >&2\nexit 1\n",
            QStringLiteral("Lumarel could not decompile Broken.scpt: bad file")},
        {"error text not UTF-8", "printf '\\377\\376' >&2\nexit 3\n",
            QStringLiteral("Lumarel could not decompile Broken.scpt: Unknown error")},
        {"output not UTF-8", "printf 'ok\\377'\n",
            QStringLiteral("Lumarel could not decompile Broken.scpt: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        installDecompiler(c.tool);
        // Created inside the loop so that each case counts its own lines from zero.
        LogCapture log;
        const DockItem item = QCoro::waitFor(makeItem(url(QStringLiteral("Broken.scpt"))));
        EXPECT_EQ(item.kind, DockItemKind::appleScript);
        EXPECT_FALSE(item.scriptSource);
        EXPECT_TRUE(item.bookmarkDataBase64);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first(), c.expectedLine);
    }
}

// The tool path names a file that does not exist, so there is no process and no error output to
// quote.
TEST_F(DroppedFileItemsTest, DecompilerThatCannotStartIsLogged)
{
    env.set("LUMAREL_TOOL_OSADECOMPILE", path(QStringLiteral("tools/absent")));
    writeFile(path(QStringLiteral("x.scpt")), "data");
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(decompileScriptFile(url(QStringLiteral("x.scpt")))));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Lumarel could not decompile x.scpt: ")));
    // Some reason has to follow the prefix, but its wording is left open.
    EXPECT_GT(log.lines().first().size(), QStringLiteral("Lumarel could not decompile x.scpt: ").size());
}

TEST_F(DroppedFileItemsTest, DecompilerThatHangsIsStopped)
{
    // With exec, sleep takes the place of the shell, so the process being stopped is the one that
    // hangs and no child is left running.
    installDecompiler("exec sleep 30\n");
    writeFile(path(QStringLiteral("slow.scpt")), "data");
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(
        decompileScriptFile(url(QStringLiteral("slow.scpt")), std::chrono::milliseconds(200))));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("did not finish")));
}

// The tool prints its argument count and first argument, so the expected output is "1|" and then
// the exact path. Splitting at the spaces would change the count, and running the substitution
// would create a file named pwned. Both the working directory and the temporary directory are
// searched for it.
TEST_F(DroppedFileItemsTest, PathReachesTheToolAsOneArgument)
{
    // A file name a shell would act on: spaces, quotes, command substitution.
    const QString name = QStringLiteral("a b'$(touch pwned)\";.scpt");
    writeFile(path(name), "said");
    installDecompiler("printf '%s|%s' \"$#\" \"$1\"\n");
    const std::optional<QString> output = QCoro::waitFor(decompileScriptFile(url(name)));
    EXPECT_EQ(output, QStringLiteral("1|") + path(name));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pwned"))));
}

// Just "/" and "/System/Volumes/Data", with or without a final slash, count as the startup disk;
// other paths give no value. An empty name, a blank one or "/" turns into "Startup Disk". A usable
// name is kept as it is, so " Padded " keeps its blanks.
TEST_F(DroppedFileItemsTest, StartupDiskTitles)
{
    const struct
    {
        const char* path;
        std::optional<QString> volumeName;
        std::optional<QString> expected;
    } cases[] = {
        {"/", QStringLiteral("Main Disk"), QStringLiteral("Main Disk")},
        {"/System/Volumes/Data", QStringLiteral("Main Disk"), QStringLiteral("Main Disk")},
        {"/System/Volumes/Data/", QStringLiteral(" Padded "), QStringLiteral(" Padded ")},
        {"/", QString(), QStringLiteral("Startup Disk")},
        {"/", QStringLiteral("  "), QStringLiteral("Startup Disk")},
        {"/", QStringLiteral("/"), QStringLiteral("Startup Disk")},
        {"/System", QStringLiteral("Main Disk"), std::nullopt},
        {"/home", QStringLiteral("Main Disk"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString name = c.volumeName.value_or(QString());
        // The name is captured by value because the source stays installed after this iteration's
        // local variable is gone.
        setRootVolumeNameSourceForTesting([name] { return name; });
        const QUrl rootURL = QUrl::fromLocalFile(QString::fromUtf8(c.path));
        EXPECT_EQ(startupDiskTitle(rootURL), c.expected);
        // fileItemTitle has to agree with startupDiskTitle wherever the latter gives a title.
        if (c.expected) {
            EXPECT_EQ(fileItemTitle(rootURL), *c.expected);
        }
    }
}

// de_AT finds its own Name entry, de_DE falls back to the one for "de", and en_US takes the plain
// one. The Name in the action group must not replace it. A file without a Desktop Entry group
// falls back to its file name, and outer blanks are trimmed from a title.
TEST_F(DroppedFileItemsTest, FileTitlesPreferTheDesktopName)
{
    writeFile(path(QStringLiteral("viewer.desktop")),
        "[Desktop Entry]\nName=Image Viewer\nName[de]=Bildbetrachter\nName[de_AT]=Bildanzeige\n"
        "[Desktop Action New]\nName=New Window\n");
    writeFile(path(QStringLiteral("broken.desktop")), "[Other]\nName=Elsewhere\n");
    writeFile(path(QStringLiteral("  spaced  ")), "");
    // A default-constructed QLocale copies the current default. The loop changes that default for
    // the whole process, so it is put back at the end. The loop uses EXPECT checks, which do not
    // return, so a mismatch still reaches the restore.
    const QLocale saved;
    const struct
    {
        const char* locale;
        const char* file;
        QString expected;
    } cases[] = {
        {"de_DE", "viewer.desktop", QStringLiteral("Bildbetrachter")},
        {"de_AT", "viewer.desktop", QStringLiteral("Bildanzeige")},
        {"en_US", "viewer.desktop", QStringLiteral("Image Viewer")},
        {"en_US", "broken.desktop", QStringLiteral("broken.desktop")},
        {"en_US", "  spaced  ", QStringLiteral("spaced")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QLocale::setDefault(QLocale(QString::fromUtf8(c.locale)));
        EXPECT_EQ(fileItemTitle(url(QString::fromUtf8(c.file))), c.expected);
    }
    QLocale::setDefault(saved);
}

} // namespace
} // namespace lumarel
