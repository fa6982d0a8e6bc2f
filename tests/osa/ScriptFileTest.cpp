// Compiled scripts, script text encodings, bundles and applets.

#include "OsaTestSupport.h"

#include "osa/ScriptFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using lumarel::Result;
using namespace lumarel::osa::test;

namespace {

const ApplicationRegistry& noApplications()
{
    // One registry lives until the program ends, so the reference returned here cannot dangle,
    // however long a script environment is in use.
    static const ApplicationRegistry none;
    return none;
}

// Compiles without any file. If compiling fails, the test is marked as failed and the caller gets
// an empty array; gtest's ASSERT macros can't be used here because they return void.
QByteArray compiledFrom(const QString& source, bool runOnly = false)
{
    Script script(ScriptEnvironment(noApplications(), noDesktop()), source);
    const Result<QByteArray, ScriptError> bytes = script.compiledBytes(runOnly);
    EXPECT_TRUE(bytes.ok()) << bytes.error().message.toStdString();
    return bytes.ok() ? *bytes : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders first, which lets a test drop a file deep inside a bundle.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT leaves this helper but not the test that called it, so the test goes on without the
    // file. The QFile destructor closes and flushes, so a later read sees all the bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty array, the same as an empty file, so compare
    // against known content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads a new Script on each call, so no state passes from one call to the next except through the
// file. A failure to load comes back as "error number: message", which lets tests compare it like
// a result.
QString runFile(const QString& path)
{
    Result<std::unique_ptr<Script>, ScriptError> script
        = Script::fromFile(ScriptEnvironment(noApplications(), noDesktop()), path);
    if (!script)
        return QStringLiteral("error %1: %2").arg(script.error().number).arg(script.error().message);
    return outcomeText((*script)->execute());
}

// Signs a hand-edited file again, so that only the edit itself is under test.
QByteArray resigned(QByteArray bytes)
{
    // The last 32 bytes of a compiled file are the SHA-256 digest of everything before them. The
    // old digest has to go before hashing, or it would be counted as content.
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

TEST(CompiledScript, RunsFromItsFileAndNeverWritesPropertiesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PersistentProperty.scpt"));
    writeFile(path,
        compiledFrom(QStringLiteral("property counter : 0\nset counter to counter + 1\nreturn counter")));
    const QByteArray before = readFile(path);
    EXPECT_EQ(runFile(path), QStringLiteral("1"));
    // The second run is the real check: had the first one stored counter as 1 in the file, this
    // would give 2.
    EXPECT_EQ(runFile(path), QStringLiteral("1"));
    EXPECT_EQ(readFile(path), before);
}

TEST(CompiledScript, StartsFromThePropertyValuesItWasSavedWith)
{
    // The initializer is evaluated when the script is saved, not when it runs.
    const QByteArray bytes = compiledFrom(
        QStringLiteral("property stuff : {1, \"two\", {three:3.5, four:missing value}}\nreturn stuff"));
    auto script = Script::fromCompiled(ScriptEnvironment(noApplications(), noDesktop()), bytes, QString());
    ASSERT_TRUE(script);
    EXPECT_EQ(
        outcomeText((*script)->execute()), QStringLiteral("{1, \"two\", {three:3.5, four:missing value}}"));
}

TEST(CompiledScript, KeepsScriptObjectsWithTheirPropertiesAndHandlers)
{
    const QByteArray bytes = compiledFrom(QStringLiteral("script s\n  property n : {5, \"x\"}\n"
                                                         "  on twice()\n    return (item 1 of n) * 2\n"
                                                         "  end twice\nend script\n"
                                                         "return {n of s, s's twice(), class of s}"));
    const Result<CompiledScript> compiled = readCompiledScript(bytes);
    ASSERT_TRUE(compiled.ok());
    // The top level has one property, the script object s itself; n belongs to s and is not listed
    // here.
    ASSERT_EQ(compiled->properties.size(), 1u);
    // The value is optional, so it must be known to be there before the next check dereferences
    // it.
    ASSERT_TRUE(compiled->properties[0].second.has_value());
    EXPECT_EQ(compiled->properties[0].second->kind(), ValueClass::Script);
    auto script = Script::fromCompiled(ScriptEnvironment(noApplications(), noDesktop()), bytes, QString());
    ASSERT_TRUE(script);
    // The handler reads the restored property: item 1 of n is 5, and twice that is 10.
    EXPECT_EQ(outcomeText((*script)->execute()), QStringLiteral("{{5, \"x\"}, 10, script}"));
}

TEST(CompiledScript, KeepsWordsAndTextAsPlainUtf8AndDecompilesToTheSource)
{
    const QString source
        = QStringLiteral("-- greets\non greet(who)\n\treturn \"Hello from \" & who\nend greet\n"
                         "return greet(\"Ombrecht — 日本\")");
    const QByteArray bytes = compiledFrom(source);
    EXPECT_TRUE(bytes.contains("greet"));
    // The literal in this file and the text in the compiled bytes must both be UTF-8 for this
    // search to match.
    EXPECT_TRUE(bytes.contains("Ombrecht — 日本"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Greeting.scpt"));
    writeFile(path, bytes);
    // The comment, the tabs and the line breaks must all survive, since the whole text is compared
    // with the source.
    EXPECT_EQ(decompileScriptFile(path).toOptional(), std::optional<QString>(source));
    EXPECT_EQ(runFile(path), QStringLiteral("\"Hello from Ombrecht — 日本\""));
}

TEST(CompiledScript, RunOnlyRunsButHasNoSource)
{
    const QByteArray bytes
        = compiledFrom(QStringLiteral("(* secret plan *)\nreturn \"display\" & \" done\" -- note"), true);
    // Both phrases occur just in comments, so finding either would mean that source text was kept.
    // The string "display" must stay, because the script needs it to run.
    EXPECT_FALSE(bytes.contains("secret plan"));
    EXPECT_FALSE(bytes.contains("note"));
    EXPECT_TRUE(bytes.contains("display"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Hidden.scpt"));
    writeFile(path, bytes);
    EXPECT_EQ(runFile(path), QStringLiteral("\"display done\""));
    const Result<QString> decompiled = decompileScriptFile(path);
    ASSERT_FALSE(decompiled);
    EXPECT_TRUE(decompiled.error().contains(QStringLiteral("run-only")));
}

TEST(CompiledScript, RefusesFilesThatDoNotCheckOut)
{
    const QByteArray good = compiledFrom(QStringLiteral("property p : 2\nreturn p * 21"));
    // Offsets in the header: the version is at 8, the flags at 10 and the source size at 12, as
    // four little-endian bytes. The source follows at 16 and the token count right after it, so a
    // source of 28 bytes puts the count at 44.
    const qsizetype sourceSizeAt = 12;
    const quint32 sourceSize = qFromLittleEndian<quint32>(good.constData() + sourceSizeAt);
    const qsizetype tokenCountAt = sourceSizeAt + 4 + sourceSize;
    // Overwrites as many bytes as it is given, so nothing behind them moves, and signs the result.
    // The reader must then refuse the field itself, not the digest.
    auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return resigned(b);
    };
    // Read as an unsigned 32-bit number this is 4294967295, far more tokens than the file could
    // hold.
    QByteArray hugeCount(4, '\xff');
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The truncated and the changed file keep no matching digest. The patched and edited ones are
    // signed again, so they get past that check and must be refused for their content. In the last
    // case the 32 zero bytes are filler for resigned() to cut off, which leaves "xx" under a valid
    // digest.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArrayLiteral("return 1")},
        {"truncated", good.left(good.size() - 40)},
        {"one byte changed",
            [&] {
                QByteArray b = good;
                // Byte 20 is the fifth byte of the source, and flipping its lowest bit turns the
                // "e" of "property" into "d". The digest is left as it was.
                b[20] = char(b[20] ^ 1);
                return b;
            }()},
        {"newer version", patched(8, QByteArray("\x02\x00", 2))},
        {"unknown flag", patched(10, QByteArray("\x04\x00", 2))},
        {"token count beyond the file", patched(tokenCountAt, hugeCount)},
        {"source edited without its tokens",
            [&] {
                QByteArray b = good;
                // The source comes before the tokens, so the first "21" is the one in the source.
                // "99" has the same length, so the stored size still holds.
                const qsizetype at = b.indexOf("21", sourceSizeAt);
                b.replace(at, 2, "99");
                return resigned(b);
            }()},
        {"tokens edited without the source",
            [&] {
                QByteArray b = good;
                // Searching from the end finds the copy in the tokens, leaving the source at 21.
                const qsizetype at = b.lastIndexOf("21");
                b.replace(at, 2, "99");
                return resigned(b);
            }()},
        {"trailing bytes", resigned(good.left(good.size() - 32) + "xx" + QByteArray(32, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<CompiledScript> read = readCompiledScript(c.bytes);
        // Both ways in are checked, the plain reader and the script loader. ASSERT ends the whole
        // test at the first case that is accepted, and the trace names that case.
        ASSERT_FALSE(read);
        EXPECT_FALSE(read.error().isEmpty());
        const auto script
            = Script::fromCompiled(ScriptEnvironment(noApplications(), noDesktop()), c.bytes, QString());
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error().number, errors::general);
    }
    // The untouched file still reads.
    auto script = Script::fromCompiled(ScriptEnvironment(noApplications(), noDesktop()), good, QString());
    ASSERT_TRUE(script);
    EXPECT_EQ(outcomeText((*script)->execute()), QStringLiteral("42"));
}

TEST(ScriptText, DecodesUtf8Utf16AndMacRoman)
{
    const QString text = QStringLiteral("return \"Café\"");
    QByteArray utf16le("\xff\xfe", 2);
    QByteArray utf16be("\xfe\xff", 2);
    for (const QChar c : text) {
        // QString holds UTF-16 units, so splitting each into two bytes gives the encoding
        // directly. For é, U+00E9, that is E9 00 in little-endian order and 00 E9 in big-endian.
        const char16_t u = c.unicode();
        utf16le.append(char(u & 0xff)).append(char(u >> 8));
        utf16be.append(char(u >> 8)).append(char(u & 0xff));
    }
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // In the last case 0x8E stands before a quote with no lead byte in front of it, which is not
    // valid UTF-8, so the decoder has to fall back.
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 LE with BOM", utf16le},
        {"UTF-16 BE with BOM", utf16be},
        // Text that is not UTF-8 is the classic Mac OS Roman: é is 0x8E there.
        {"Mac OS Roman", QByteArray("return \"Caf\x8E\"")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeScriptText(c.bytes), std::optional<QString>(text));
        const QString path = dir.filePath(QStringLiteral("Encoded.applescript"));
        // Each round overwrites the same file, which works because it is opened with Truncate.
        writeFile(path, c.bytes);
        EXPECT_EQ(runFile(path), QStringLiteral("\"Café\""));
    }
    // The classic symbols: ¬ (0xC2) continues a line, ≠ (0xAD), ≥ (0xB3), « (0xC7) and » (0xC8).
    const QByteArray classic("set x to 1 + \xC2\n2\nreturn {x \xAD 3, x \xB3 3, \"\xC7\xC8\"}");
    EXPECT_EQ(decodeScriptText(classic),
        std::optional<QString>(QStringLiteral("set x to 1 + ¬\n2\nreturn {x ≠ 3, x ≥ 3, \"«»\"}")));
    const QString classicPath = dir.filePath(QStringLiteral("Classic.applescript"));
    writeFile(classicPath, classic);
    // The continued line makes x 1 + 2 = 3, so x ≠ 3 is false and x ≥ 3 is true.
    EXPECT_EQ(runFile(classicPath), QStringLiteral("{false, true, \"«»\"}"));
    // Binary files are no script text.
    EXPECT_EQ(decodeScriptText(QByteArray("\xff\xfer\x00e", 5)), std::nullopt);
    // The literal is split because the E would otherwise be read as a further hex digit of \x7f.
    // The length is given because the data holds a zero byte, where a plain C string would end.
    EXPECT_EQ(decodeScriptText(QByteArray("\x7f"
                                          "ELF\x00\x01",
                  6)),
        std::nullopt);
}

TEST(ScriptBundle, FindsItsResourcesAndKeepsThemWhenSavedAgain)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("BundleResource.scptd"));
    const QString source = QStringLiteral("return {resourceLocation:(path to resource \"message.txt\") as "
                                          "text, scriptLocation:(path to me) as text}");
    ASSERT_TRUE(saveCompiledScript(bundle, compiledFrom(source)).ok());
    // The resource goes in after the first save, which has already created the bundle.
    writeFile(bundleResourcesPath(bundle) + QStringLiteral("/message.txt"), "Bundled resource OK");
    const QString first = runFile(bundle);
    EXPECT_TRUE(first.contains(QStringLiteral("BundleResource.scptd/Contents/Resources/message.txt")))
        << first.toStdString();
    // The path to me is the bundle, not the main script inside it. Just the start is compared, so
    // whatever follows the bundle's name is left open.
    EXPECT_TRUE(first.contains(QStringLiteral("scriptLocation:\"%1").arg(bundle))) << first.toStdString();

    // Saving over it keeps what was put into the bundle.
    ASSERT_TRUE(
        saveCompiledScript(bundle, compiledFrom(QStringLiteral("return path to resource \"message.txt\"")))
            .ok());
    // Saving replaces the script but must leave other files in Resources alone; a save that
    // rebuilt the folder from nothing would lose this one.
    EXPECT_EQ(readFile(bundleResourcesPath(bundle) + QStringLiteral("/message.txt")), "Bundled resource OK");
    // Without "as text" the path comes back as an alias, so its source form starts with that word.
    EXPECT_TRUE(runFile(bundle).startsWith(QStringLiteral("alias")));

    ASSERT_TRUE(
        saveCompiledScript(bundle, compiledFrom(QStringLiteral("return path to resource \"none.txt\"")))
            .ok());
    // The bundle itself loads; the error arises when the script asks for a resource that isn't
    // there.
    EXPECT_EQ(runFile(bundle), QStringLiteral("error -192: A resource wasn’t found."));
    // Nothing of the build is left beside the bundle.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("BundleResource.scptd")});
}

TEST(ScriptBundle, ABundleWithoutMainScriptOrAFileNamedLikeOneIsAnError)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("Empty.scptd"));
    QDir().mkpath(empty);
    // The folder exists but has no main script, which is reported as -43, unlike the -2700 for
    // content of the wrong kind below.
    EXPECT_TRUE(runFile(empty).startsWith(QStringLiteral("error -43:")));
    const QString flat = dir.filePath(QStringLiteral("Flat.scptd"));
    writeFile(flat, "return 1");
    EXPECT_TRUE(runFile(flat).startsWith(QStringLiteral("error -2700:")));
    const QString textAsCompiled = dir.filePath(QStringLiteral("Text.scpt"));
    writeFile(textAsCompiled, "return 1");
    // "return 1" would run from an .applescript file, but under .scpt it must be compiled data,
    // and there is no fallback to text.
    EXPECT_TRUE(runFile(textAsCompiled).startsWith(QStringLiteral("error -2700:")));
}

TEST(Applet, RunsItsMainScriptWithItsArguments)
{
    QTemporaryDir dir;
    // The spaces and the apostrophe are there on purpose: the name ends up in a path, in the name
    // of the executable and in XML.
    const QString applet = dir.filePath(QStringLiteral("Basic Return's Applet.app"));
    SaveOptions options;
    options.osascriptPath = QStringLiteral(LUMAREL_OSASCRIPT);
    ASSERT_TRUE(saveCompiledScript(applet,
        compiledFrom(QStringLiteral(
            "on run argv\nreturn \"Applet completed successfully.\" & (count of argv)\nend run")),
        options)
                    .ok());
    const QString plist = QString::fromUtf8(readFile(applet + QStringLiteral("/Contents/Info.plist")));
    // XML allows the apostrophe both escaped and as it stands, so either form passes.
    EXPECT_TRUE(plist.contains(QStringLiteral("<string>Basic Return&#x27;s Applet</string>"))
        || plist.contains(QStringLiteral("<string>Basic Return's Applet</string>")));
    EXPECT_TRUE(plist.contains(QStringLiteral("<key>OSAAppletStayOpen</key>\n\t<false/>")));

    QProcess process;
    // The arguments go as a list with no shell between, so "b c" must arrive as one. The script
    // counts 2; splitting at the space would give 3.
    process.start(applet + QStringLiteral("/Contents/MacOS/Basic Return's Applet"),
        {QStringLiteral("a"), QStringLiteral("b c")});
    // The exit code means something only once the process has ended, so a timeout or a failed
    // start stops the test here.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), "Applet completed successfully.2\n");
}

// A stay-open applet runs its script, then stays until it is told to quit.
TEST(Applet, AStayOpenAppletStaysUntilToldToQuit)
{
    QTemporaryDir dir;
    const QString applet = dir.filePath(QStringLiteral("Lifecycle.app"));
    SaveOptions options;
    options.osascriptPath = QStringLiteral(LUMAREL_OSASCRIPT);
    options.stayOpen = true;
    ASSERT_TRUE(saveCompiledScript(applet, compiledFrom(QStringLiteral("return \"started\"")), options).ok());
    EXPECT_TRUE(readFile(applet + QStringLiteral("/Contents/Info.plist"))
                    .contains("<key>OSAAppletStayOpen</key>\n\t<true/>"));

    QProcess process;
    process.start(applet + QStringLiteral("/Contents/MacOS/Lifecycle"));
    ASSERT_TRUE(process.waitForStarted(60000));
    // Its script has run; the applet is still there.
    QByteArray output;
    // Output may arrive in pieces, so it is collected up to the first line break. The loop also
    // ends when no data comes within a minute, and the comparison below then fails.
    while (!output.contains('\n') && process.waitForReadyRead(60000))
        output += process.readAllStandardOutput();
    EXPECT_EQ(output, "started\n");
    EXPECT_EQ(process.state(), QProcess::Running);

    // On Unix this sends SIGTERM, which a program may handle, unlike kill().
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    // A process ended by the signal itself would report CrashExit, so the applet has to catch the
    // request and leave by itself with code 0.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
