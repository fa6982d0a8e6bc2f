// The lumarel-osacompile and lumarel-osadecompile commands: round trips, their messages and exit codes.

#include "OsaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using lumarel::Result;

namespace {

struct ToolRun
{
    QString out;
    QString err;
    int exitCode = -1;
};

// Closing the write channel gives the child end-of-input at once, so a tool that reads its
// standard input can't hang the test. QProcess buffers both output channels while it waits, so
// reading them after the exit is enough. The waits use EXPECT because ASSERT needs a function that
// returns void.
ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(30000));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()), process.exitCode()};
}

ToolRun compile(const QStringList& arguments)
{
    return run(QStringLiteral(LUMAREL_OSACOMPILE), arguments);
}

ToolRun decompile(const QString& path)
{
    return run(QStringLiteral(LUMAREL_OSADECOMPILE), {path});
}

ToolRun runScript(const QStringList& arguments)
{
    return run(QStringLiteral(LUMAREL_OSASCRIPT), arguments);
}

// The ASSERT leaves only this helper, not the calling test. The file is flushed and closed when
// `file` goes out of scope, so a tool started afterwards sees all the bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(OsacompileTool, CompiledScriptsBundlesAndAppletsRoundTrip)
{
    QTemporaryDir dir;
    const QByteArray source = "property greeting : \"Hello from Ombrecht\"\r-- says hello\rreturn greeting\r";
    const QString sourcePath = dir.filePath(QStringLiteral("BasicReturn.applescript"));
    writeFile(sourcePath, source);
    // The same expectations hold for a plain compiled file, both bundle forms and a name with an
    // unrelated ending.
    for (const char* name : {"BasicReturn.scpt", "BasicReturn.scptd", "BasicReturn.app", "Other.bin"}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        const ToolRun compiled = compile({QStringLiteral("-o"), out, sourcePath});
        EXPECT_EQ(compiled.exitCode, 0);
        EXPECT_EQ(compiled.err, QString());
        const ToolRun ran = runScript({out});
        EXPECT_EQ(ran.out, QStringLiteral("Hello from Ombrecht\n"));
        EXPECT_EQ(ran.exitCode, 0);
        // The source comes back as written, then a line feed.
        EXPECT_EQ(decompile(out).out, QString::fromUtf8(source) + QLatin1Char('\n'));
    }
    // -e lines are joined by line feeds; the decompiled text ends with one.
    const QString fromLines = dir.filePath(QStringLiteral("Lines.scpt"));
    EXPECT_EQ(compile({QStringLiteral("-o"), fromLines, QStringLiteral("-e"), QStringLiteral("set x to 2"),
                          QStringLiteral("-e"), QStringLiteral("x * 3")})
                  .exitCode,
        0);
    // Two -e lines give "set x to 2\nx * 3" plus the final line feed; running them prints 2 * 3 =
    // 6.
    EXPECT_EQ(decompile(fromLines).out, QStringLiteral("set x to 2\nx * 3\n"));
    EXPECT_EQ(runScript({fromLines}).out, QStringLiteral("6\n"));

    // Starts the applet's own executable, with no script argument. It exists only because the loop
    // above compiled BasicReturn.app, and it carries the bundle's base name.
    const ToolRun applet
        = run(dir.filePath(QStringLiteral("BasicReturn.app/Contents/MacOS/BasicReturn")), {});
    EXPECT_EQ(applet.out, QStringLiteral("Hello from Ombrecht\n"));
}

TEST(OsacompileTool, ACompileErrorIsReportedAndLeavesTheOutputAlone)
{
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("Broken.applescript"));
    const QString source = QStringLiteral("set x to \"unfinished");
    writeFile(sourcePath, source.toUtf8());
    const ApplicationRegistry noApps;
    // Compiling the broken text through the library gives the error the tool has to print, so no
    // offsets or wording are typed in here.
    Script probe(ScriptEnvironment(noApps, test::noDesktop()), source);
    const Result<void, ScriptError> probed = probe.compile();
    ASSERT_FALSE(probed);
    // Points into `probed`, which therefore has to live as long as `expected` is used.
    const ScriptError* expected = &probed.error();

    for (const char* name : {"Broken.scpt", "Broken.scptd", "Broken.app"}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        // A working script has to be in place first, or there would be nothing for the failed
        // compile to spoil. ASSERT stops the test if that setup fails.
        ASSERT_EQ(
            compile({QStringLiteral("-o"), out, QStringLiteral("-e"), QStringLiteral("return 1")}).exitCode,
            0);
        // A bundle is a directory, so the bytes to compare are those of the main.scpt inside it;
        // for a plain script they are the output file itself.
        const QByteArray before = readFile(
            QFileInfo(out).isDir() ? out + QStringLiteral("/Contents/Resources/Scripts/main.scpt") : out);

        const ToolRun failed = compile({QStringLiteral("-o"), out, sourcePath});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err,
            QStringLiteral("%1:%2:%3: script error: %4 (%5)\n")
                .arg(sourcePath)
                .arg(expected->range.location)
                .arg(expected->range.end())
                .arg(expected->message)
                .arg(expected->number));
        EXPECT_EQ(
            readFile(
                QFileInfo(out).isDir() ? out + QStringLiteral("/Contents/Resources/Scripts/main.scpt") : out),
            before);
        // Running the old output shows that it still works as a whole, which for a bundle says
        // more than equal main.scpt bytes.
        EXPECT_EQ(runScript({out}).out, QStringLiteral("1\n"));
    }
    // An -e script has no file name in front of the range.
    const ToolRun lines = compile(
        {QStringLiteral("-o"), dir.filePath(QStringLiteral("New.scpt")), QStringLiteral("-e"), source});
    EXPECT_EQ(lines.exitCode, 1);
    EXPECT_TRUE(lines.err.startsWith(
        QStringLiteral("%1:%2: script error: ").arg(expected->range.location).arg(expected->range.end())));
    // This output didn't exist before, so the failed compile must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("New.scpt"))));
    // Nothing temporary is left beside the outputs.
    for (const QString& entry :
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(entry.startsWith(QLatin1Char('.'))) << entry.toStdString();
}

TEST(OsacompileTool, RunOnlyAndUnreadableFilesAreNotDecompiled)
{
    QTemporaryDir dir;
    const QString runOnly = dir.filePath(QStringLiteral("Hidden.scpt"));
    ASSERT_EQ(compile({QStringLiteral("-x"), QStringLiteral("-o"), runOnly, QStringLiteral("-e"),
                          QStringLiteral("return \"still runs\"")})
                  .exitCode,
        0);
    EXPECT_EQ(runScript({runOnly}).out, QStringLiteral("still runs\n"));

    const QString damaged = dir.filePath(QStringLiteral("Damaged.scpt"));
    QByteArray bytes = readFile(runOnly);
    // Flips one bit in the middle byte. The length stays the same, so the damage can only be
    // noticed from the content.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    writeFile(damaged, bytes);

    struct Case
    {
        QString path;
        const char* problem;
    };
    // The damaged copy comes from the run-only script, yet damage is the problem expected for it,
    // not the lack of source. The last case passes a plain directory that is no script bundle.
    const Case cases[] = {
        {runOnly, "The script is run-only: it has no source to show."},
        {damaged, "The compiled script is damaged."},
        {dir.filePath(QStringLiteral("None.scpt")), "wasn’t found."},
        {dir.path(), "can’t be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolRun result = decompile(c.path);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("lumarel-osadecompile: %1: ").arg(c.path)));
        // Only part of the message is compared, since some cases give just its end; the prefix
        // with the path is checked separately.
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.problem))) << result.err.toStdString();
    }
    // A damaged file is not run either.
    const ToolRun ran = runScript({damaged});
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.out, QString());
}

TEST(OsacompileTool, UsageErrors)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("x.scpt"));
    // In order: no output named, -o without its value, an unknown option, and -e lines together
    // with a source file.
    const QStringList cases[] = {
        {QStringLiteral("-e"), QStringLiteral("return 1")},
        {QStringLiteral("-o")},
        {QStringLiteral("-o"), out, QStringLiteral("-q")},
        {QStringLiteral("-o"), out, QStringLiteral("-e"), QStringLiteral("1"), QStringLiteral("file")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun result = compile(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("usage: lumarel-osacompile")));
    }
    // The last two cases name this output, so a usage error has to be found before anything is
    // written.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(run(QStringLiteral(LUMAREL_OSADECOMPILE), {}).exitCode, 1);
}
