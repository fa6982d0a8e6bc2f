/*
 * Runs ShortcutsTool against a fake command-line tool copied into a temporary folder. A test first
 * writes config.json with the output, error text and exit status for the argument lists it
 * expects, then calls the tool and compares the returned values, the argument lists recorded in
 * calls.jsonl, or the captured log. Runs awaited through a coroutine need the event loop, which
 * waitUntil() turns. The icon tests start no tool: they check the AppleScript text and feed
 * prepared outcomes through a fake runner.
 */
#include "launcher/Shortcuts.h"

#include "LauncherFakes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// The fake tool in a folder of its own, answering from a config the test writes.
class ShortcutsToolTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so a test can rely on toolPath
    // being in place. The tool gets a fresh folder per test, which keeps one test's config and
    // call log away from the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        toolPath = dir.filePath(QStringLiteral("shortcuts"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMAREL_TEST_DATA "/fake-shortcuts"), toolPath));
        // The copy is started as a process, so it needs the executable bit whatever mode the data
        // file has.
        QFile(toolPath).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        configure({});
    }

    // Joins the arguments with the control character 0x1f instead of a blank, so an argument that
    // holds blanks or quotes, such as Home "Sweet", stays distinguishable from two separate
    // arguments.
    static QString key(const QStringList& arguments) { return arguments.join(QChar(0x1f)); }
    static QJsonObject answer(const QString& stdoutText, int status = 0, const QString& stderrText = {})
    {
        return QJsonObject {{QStringLiteral("stdout"), stdoutText}, {QStringLiteral("stderr"), stderrText},
            {QStringLiteral("status"), status}};
    }

    // Rewrites the whole file: answers from an earlier call are gone unless they are passed again.
    // With configure({}) no listing has an answer, and a run exits with status 0 and no output.
    void configure(const QJsonObject& answers, const QJsonObject& run = answer({}))
    {
        QFile file(dir.filePath(QStringLiteral("config.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(QJsonObject {{QStringLiteral("answers"), answers}, {QStringLiteral("run"), run}})
                .toJson());
    }

    // Reads the recorded calls in file order, one JSON array of arguments per line. A log that
    // cannot be opened counts as no calls.
    QList<QStringList> calls() const
    {
        QList<QStringList> out;
        QFile file(dir.filePath(QStringLiteral("calls.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // A newline at the end of the log makes split() return one empty piece, which is no
            // call.
            if (line.isEmpty())
                continue;
            QStringList arguments;
            for (const QJsonValue& value : QJsonDocument::fromJson(line).array())
                arguments.append(value.toString());
            out.append(arguments);
        }
        return out;
    }

    QTemporaryDir dir;
    QString toolPath;
    LogCapture log;
};

TEST_F(ShortcutsToolTest, RunPassesTheNameAsOneArgument)
{
    const ShortcutsTool tool(toolPath);
    // Quotes, a semicolon, outer blanks, non-ASCII text, a command substitution and the empty
    // string: each would be altered, split or lost if the name passed through a shell command
    // line.
    const QStringList names = {QStringLiteral("Say \"hi\"; rm -rf ~"), QStringLiteral("  spaced name  "),
        QStringLiteral("Café ☕ – Ümlaut"), QStringLiteral("$(touch pwned) `x` \\"), QString()};
    for (const QString& name : names)
        EXPECT_TRUE(tool.runShortcutProcess(name).succeeded()) << name.toStdString();
    QList<QStringList> expected;
    // Each call must hold exactly two arguments. The empty name still counts as a second, empty
    // argument.
    for (const QString& name : names)
        expected.append({QStringLiteral("run"), name});
    EXPECT_EQ(calls(), expected);
    // A shell expanding $(touch pwned) would have created this file in the current directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(ShortcutsToolTest, FailedRunDescriptions)
{
    const ShortcutsTool tool(toolPath);
    // When the tool wrote to stderr, that text is the description, with the outer blanks and the
    // line break cut off.
    configure({}, answer({}, 3, QStringLiteral("  The shortcut is broken.\n")));
    EXPECT_EQ(tool.runShortcutProcess(QStringLiteral("A")).errorDescription,
        QStringLiteral("The shortcut is broken."));
    // Without stderr text the description is a sentence built around the name. The name's own
    // straight quotes stay as they are inside the curly ones.
    configure({}, answer({}, 1));
    EXPECT_EQ(tool.runShortcutProcess(QStringLiteral("Quote \"me\"")).errorDescription,
        QStringLiteral("The shortcut “Quote \"me\"” could not be run."));
    // No tool at all: the start error.
    const ShortcutsTool missing(dir.filePath(QStringLiteral("absent")));
    const RunOutcome outcome = missing.runShortcutProcess(QStringLiteral("A"));
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_FALSE(outcome.errorDescription.isEmpty());
}

TEST_F(ShortcutsToolTest, ListingWithFolders)
{
    // The shortcuts outside a folder are asked for under the folder name none. In that answer the
    // empty line and the line of three blanks are dropped before counting, so "Inner  blanks" gets
    // position 1, not 3; it loses its outer blanks and keeps the two inside.
    configure({
        {key({"list", "--folders"}), answer(QStringLiteral("Work\nHome \"Sweet\"\n"))},
        {key({"list", "--folder-name", "none"}), answer(QStringLiteral("Loose\n\n   \n  Inner  blanks  \n"))},
        {key({"list", "--folder-name", "Work"}), answer(QStringLiteral("Same\nDeploy\n"))},
        {key({"list", "--folder-name", "Home \"Sweet\""}), answer(QStringLiteral("Same\n"))},
    });
    const QList<UserShortcut> shortcuts = ShortcutsTool(toolPath).listUserShortcuts();
    // An id is folder, name and position joined by NUL characters, for example Work, Same and 0.
    // Items outside a folder use none in the id, but have no folder name and a folder order of -1.
    const QChar nul(u'\0');
    const QList<UserShortcut> expected = {
        {QStringLiteral("none") + nul + QStringLiteral("Loose") + nul + QStringLiteral("0"),
            QStringLiteral("Loose"), std::nullopt, -1, 0},
        {QStringLiteral("none") + nul + QStringLiteral("Inner  blanks") + nul + QStringLiteral("1"),
            QStringLiteral("Inner  blanks"), std::nullopt, -1, 1},
        {QStringLiteral("Work") + nul + QStringLiteral("Same") + nul + QStringLiteral("0"),
            QStringLiteral("Same"), QStringLiteral("Work"), 0, 0},
        {QStringLiteral("Work") + nul + QStringLiteral("Deploy") + nul + QStringLiteral("1"),
            QStringLiteral("Deploy"), QStringLiteral("Work"), 0, 1},
        {QStringLiteral("Home \"Sweet\"") + nul + QStringLiteral("Same") + nul + QStringLiteral("0"),
            QStringLiteral("Same"), QStringLiteral("Home \"Sweet\""), 1, 0},
    };
    EXPECT_EQ(shortcuts, expected);
    // Both entries are called Same and stand at position 0 in their folders, so the folder part
    // alone keeps their ids apart.
    EXPECT_NE(shortcuts[2].id, shortcuts[4].id);
}

TEST_F(ShortcutsToolTest, FallbackListingAndLoggedFailures)
{
    // The folder listing succeeds, but both queries for folder contents fail. The names then come
    // from the plain list command, and the log holds one line for each of the two failures.
    configure({
        {key({"list", "--folders"}), answer(QStringLiteral("Broken\n"))},
        {key({"list", "--folder-name", "none"}), answer({}, 1, QStringLiteral("no such folder"))},
        {key({"list", "--folder-name", "Broken"}), answer({}, 2, QStringLiteral("denied"))},
        {key({"list"}), answer(QStringLiteral("One\nTwo\n"))},
    });
    const QList<UserShortcut> shortcuts = ShortcutsTool(toolPath).listUserShortcuts();
    ASSERT_EQ(shortcuts.size(), 2);
    EXPECT_EQ(shortcuts[1].name, QStringLiteral("Two"));
    // Entries from the plain list have folder order 0, unlike the -1 of ungrouped entries in a
    // listing by folder, although they have no folder name either.
    EXPECT_EQ(shortcuts[1].folderOrder, 0);
    EXPECT_EQ(shortcuts[1].shortcutOrder, 1);
    EXPECT_FALSE(shortcuts[1].folderName);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Lumarel shortcuts command failed: ")).size(), 2);

    // Every step failing: an empty list, one log line per step.
    log.clear();
    // The folder listing, the none query and the plain list make three failures. With no folder
    // names known there is no further folder to ask for.
    configure({});
    EXPECT_TRUE(ShortcutsTool(toolPath).listUserShortcuts().isEmpty());
    EXPECT_EQ(log.lines().filter(QStringLiteral("Lumarel shortcuts command failed: ")).size(), 3);
}

TEST_F(ShortcutsToolTest, IconScriptEscapesTheName)
{
    // Each quote and each backslash gets a backslash in front, and the whole is wrapped in quotes:
    // a "b" \c becomes "a \"b\" \\c".
    EXPECT_EQ(ShortcutsTool::appleScriptStringLiteral(QStringLiteral("a \"b\" \\c")),
        QStringLiteral("\"a \\\"b\\\" \\\\c\""));
    // This name would close the string and append a command if its quotes went in unescaped. The
    // expected text shows it staying inside one literal.
    const QString source = ShortcutsTool::iconScriptSource(QStringLiteral("x\") & (do shell script \"rm"));
    EXPECT_TRUE(
        source.contains(QStringLiteral("(shortcuts whose name is \"x\\\") & (do shell script \\\"rm\")")));
    EXPECT_EQ(source.count(QLatin1Char('\n')), 4);
}

// Tool and name are taken by value so that they live in the coroutine's frame; references to the
// caller's temporaries would dangle after the first suspension. The outcome is written through a
// pointer, so its target must outlive the coroutine.
QCoro::Task<> runInto(ShortcutsTool tool, QString name, std::optional<RunOutcome>* outcome)
{
    *outcome = co_await tool.runShortcut(name);
}

TEST_F(ShortcutsToolTest, RunWaitsWithoutBlockingTheCaller)
{
    configure({}, answer({}, 1, QStringLiteral("Nope")));
    std::optional<RunOutcome> outcome;
    auto task = runInto(ShortcutsTool(toolPath), QStringLiteral("Name"), &outcome);
    // The call has returned at the first suspension, so nothing is stored yet. The event loop
    // inside waitUntil() has to run before the coroutine can resume.
    EXPECT_FALSE(outcome) << "the tool runs on another thread";
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome->errorDescription, QStringLiteral("Nope"));
}

// The outer optional tells whether the fetch is over, the inner one whether it found an icon. The
// runner is held by reference and must live until the fetch ends. The shortcut carries just a
// name, which is what the script is built from.
QCoro::Task<> fetchInto(AppleScriptRunner& runner, QString name, std::optional<std::optional<QString>>* icon)
{
    *icon = co_await ShortcutsTool::fetchShortcutIconPNGBase64(runner, UserShortcut {{}, name, {}, 0, 0});
}

TEST(ShortcutIconTest, TheIconScriptRunsOnTheProgramsRunner)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    const struct
    {
        RunOutcome outcome;
        bool hasIcon;
    } cases[] = {
        {RunOutcome::success(QString::fromLatin1(png.toBase64()) + QStringLiteral("\n")), true},
        {RunOutcome::success(QString()), false}, // missing value: no such shortcut
        {RunOutcome::success(QStringLiteral("not an image")), false},
        {RunOutcome::failure(QStringLiteral("Shortcuts got an error.")), false},
    };
    for (const auto& c : cases) {
        FakeAppleScriptRunner runner;
        runner.autoOutcome = c.outcome;
        std::optional<std::optional<QString>> icon;
        auto task = fetchInto(runner, QStringLiteral("Say \"Hi\""), &icon);
        ASSERT_TRUE(waitUntil([&] { return icon.has_value(); }));
        // One fetch is one script run, with the same source text that iconScriptSource() gives for
        // the name.
        ASSERT_EQ(runner.runs.size(), 1);
        EXPECT_EQ(runner.runs[0]->kind, QStringLiteral("osascript"));
        EXPECT_EQ(runner.runs[0]->source, ShortcutsTool::iconScriptSource(QStringLiteral("Say \"Hi\"")));
        EXPECT_EQ(icon->has_value(), c.hasIcon);
        if (c.hasIcon)
            EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(icon->value().toLatin1())).isNull());
    }
}

} // namespace
} // namespace lumarel
