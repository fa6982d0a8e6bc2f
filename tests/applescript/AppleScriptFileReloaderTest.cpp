// Reloading an AppleScript item's script from its file.

#include "applescript/AppleScriptFileReloader.h"
#include "applescript/AppleScriptRunnerService.h"

#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace lumarel {
namespace {

// Awaits one reload and stores its answer. The two optionals keep apart three states: outer empty
// means still running, inner empty means finished without an updated item, and both set means
// reloaded. The item is taken by value so that the coroutine has its own copy while it is
// suspended; the reloader and the output are references and must outlive the task.
QCoro::Task<> reloadInto(
    AppleScriptFileReloader& reloader, DockItem item, std::optional<std::optional<DockItem>>& out)
{
    out = co_await reloader.reloadItem(std::move(item));
}

// Runs the reloader with the real script tools but with fake alerts and file dialogs, so a test
// can queue the panel's answers and read what was shown. The reloader is built on the other
// members and is declared after them, so it goes first.
class AppleScriptFileReloaderTest : public ::testing::Test
{
protected:
    AppleScriptFileReloaderTest()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        m_runner = std::make_unique<AppleScriptRunnerService>(m_clock,
            AppleScriptRunnerService::Places {m_dir.filePath(QStringLiteral("tmp")),
                QStringLiteral(LUMAREL_OSASCRIPT), QStringLiteral(LUMAREL_OSACOMPILE),
                QStringLiteral(LUMAREL_OSADECOMPILE), m_dir.filePath(QStringLiteral("applets"))},
            AppleScriptRunnerService::hostConfiguration(QStringLiteral(LUMAREL_VOSQUIN), std::nullopt, {}));
        m_reloader = std::make_unique<AppleScriptFileReloader>(m_alerts, m_dialogs, *m_runner);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Compiles the source into a script file with the build's tool. Both the wait and the exit
    // code are checked, so a broken setup shows up here and not as a puzzling reload failure.
    QString compiled(const QString& name, const QString& source)
    {
        const QString path = m_dir.filePath(name);
        QProcess compile;
        compile.start(
            QStringLiteral(LUMAREL_OSACOMPILE), {QStringLiteral("-o"), path, QStringLiteral("-e"), source});
        EXPECT_TRUE(compile.waitForFinished(60000));
        EXPECT_EQ(compile.exitCode(), 0);
        return path;
    }
    // Fills in a title, a runner mode, an icon and an old source, so that comparing whole items
    // reveals a reload that loses or alters one of them. Without an argument the item has no
    // script path.
    static DockItem scriptItem(const QString& target = QString())
    {
        DockItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Backup");
        item.kind = DockItemKind::appleScript;
        item.target = target;
        item.scriptSource = QStringLiteral("old source");
        item.appleScriptRunnerMode = AppleScriptRunnerMode::safeOsascript;
        item.customIconDataBase64 = QStringLiteral("iVBORw0KGgo=");
        return item;
    }
    // Starts a reload and turns the event loop until it has answered. A refused reload and one
    // that ran out of time both return nothing, but the second also fails the expectation.
    std::optional<DockItem> reload(const DockItem& item)
    {
        std::optional<std::optional<DockItem>> out;
        auto task = reloadInto(*m_reloader, item, out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
        return out.value_or(std::nullopt);
    }
    // Joins each alert's title and text into one line, to explain a failed assertion.
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const Alert& alert : m_alerts.alerts())
            texts.append(alert.messageText + QStringLiteral(": ") + alert.informativeText);
        return texts;
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    FakeAlertPresenter m_alerts;
    FakeFileDialogs m_dialogs;
    std::unique_ptr<AppleScriptRunnerService> m_runner;
    std::unique_ptr<AppleScriptFileReloader> m_reloader;
};

TEST_F(AppleScriptFileReloaderTest, OnlyScriptItemsAreReloaded)
{
    // The file exists and holds a good script, so the item's kind is the sole reason for the
    // refusal.
    DockItem item = scriptItem(write(QStringLiteral("a.applescript"), "return 1"));
    item.kind = DockItemKind::shellScript;
    EXPECT_FALSE(reload(item));
    EXPECT_TRUE(m_dialogs.openPanels.isEmpty());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(AppleScriptFileReloaderTest, TheBookmarkedFileComesFirstAndOnlyThreeFieldsChange)
{
    const QString bookmarked = write(QStringLiteral("moved.applescript"), "\n\n  return \"moved\"  \n\n");
    // The path leads to a readable script as well, with a different text, so the source that comes
    // back tells which of the two was used.
    DockItem item = scriptItem(write(QStringLiteral("old.applescript"), "return \"old path\""));
    item.bookmarkDataBase64 = DockItem::makeBookmarkData(QUrl::fromLocalFile(bookmarked)).value();
    // Replaced by another file of the same name: the bookmark is stale and still finds it.
    const QString replacement = write(QStringLiteral("replacement"), "\n\n  return \"moved\"  \n\n");
    // Renaming over an existing file replaces it, which QFile::rename would refuse to do. The name
    // stays the same but now belongs to another file.
    ASSERT_EQ(
        ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(bookmarked).constData()), 0);
    // Confirms that the bookmark really is stale; without that the check for a fresh one below
    // would prove nothing.
    ASSERT_TRUE(DockItem::resolveBookmark(item)->isStale);

    const std::optional<DockItem> updated = reload(item);
    ASSERT_TRUE(updated);
    // The blank lines and the spaces around the script are trimmed off, unlike in the editor's
    // import.
    EXPECT_EQ(updated->scriptSource, QStringLiteral("return \"moved\""));
    EXPECT_EQ(updated->target, bookmarked);
    EXPECT_FALSE(DockItem::resolveBookmark(*updated)->isStale);
    // Starts from the original item and takes over just the path, the bookmark and the source from
    // the result. A change to any other compared field makes the two differ.
    DockItem expected = item;
    expected.target = updated->target;
    expected.bookmarkDataBase64 = updated->bookmarkDataBase64;
    expected.scriptSource = updated->scriptSource;
    EXPECT_EQ(*updated, expected);
    EXPECT_TRUE(m_dialogs.openPanels.isEmpty());

    // Without a bookmark the path is used.
    item.bookmarkDataBase64.reset();
    // The item still has its old path, since the reload returned a changed copy and left the
    // original alone.
    EXPECT_EQ(reload(item)->scriptSource, QStringLiteral("return \"old path\""));
}

TEST_F(AppleScriptFileReloaderTest, AMissingScriptIsLocatedThroughThePanel)
{
    // No answer is queued, so the panel gives no file. That counts as a cancel: nothing is
    // returned and no alert is shown.
    EXPECT_FALSE(reload(scriptItem()));
    ASSERT_EQ(m_dialogs.openPanels.size(), 1);
    EXPECT_EQ(m_dialogs.openPanels[0].message,
        QStringLiteral("Choose an AppleScript file to load into this Dock Item."));
    EXPECT_EQ(m_dialogs.openPanels[0].title, QStringLiteral("Locate AppleScript"));
    EXPECT_EQ(m_dialogs.openPanels[0].prompt, QStringLiteral("Reload Script"));
    // The item has no path, so there is no folder to suggest.
    EXPECT_TRUE(m_dialogs.openPanels[0].directory.isEmpty());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    // A compiled script chosen at its new place is decompiled; an upper-case extension counts.
    const QString scpt = compiled(QStringLiteral("NEW.SCPT"), QStringLiteral("return \"compiled\""));
    // Queued before the reload starts, because the panel asks for its answer while the reload is
    // running.
    m_dialogs.opens.queued.append({scpt});
    const std::optional<DockItem> updated
        = reload(scriptItem(m_dir.filePath(QStringLiteral("gone/x.applescript"))));
    ASSERT_EQ(m_dialogs.openPanels.size(), 2);
    EXPECT_TRUE(m_dialogs.openPanels[1].message.startsWith(
        QStringLiteral("The original script is no longer available.")));
    // The panel is given the folder of the lost script, here "gone", although this test did not
    // create it.
    EXPECT_EQ(m_dialogs.openPanels[1].directory, m_dir.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(updated) << alertTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(updated->scriptSource, QStringLiteral("return \"compiled\""));
    EXPECT_EQ(updated->target, scpt);
}

// An imported item can name one of Qt's resources (":/…"): that is no file of the item's, and the panel
// opens where it would for no path.
TEST_F(AppleScriptFileReloaderTest, AResourcePathIsNoScriptFile)
{
    EXPECT_FALSE(reload(scriptItem(QStringLiteral(":/scripts/Backup.applescript"))));
    ASSERT_EQ(m_dialogs.openPanels.size(), 1);
    EXPECT_TRUE(m_dialogs.openPanels[0].directory.isEmpty())
        << m_dialogs.openPanels[0].directory.toStdString();
}

// The reload waits for the panel without holding the program: nothing is read or answered while the
// panel is open, and the reload goes on with the file chosen once it closes.
TEST_F(AppleScriptFileReloaderTest, TheReloadWaitsForThePanelWithoutHoldingTheProgram)
{
    // Leaves the panel unanswered until answerOpen is called, so the test can look at the state in
    // between.
    m_dialogs.opens.keepOpen();
    const QString chosen = write(QStringLiteral("found.applescript"), "return \"found\"");
    std::optional<std::optional<DockItem>> out;
    auto task = reloadInto(*m_reloader, scriptItem(), out);
    // The event loop has not turned yet, so the reload must have run up to the open panel as soon
    // as it was started.
    ASSERT_EQ(m_dialogs.opens.openCount(), 1);
    bool turned = false;
    // This timer can fire only when the event loop turns, so a reload that blocked on the panel
    // would leave the flag false.
    QTimer::singleShot(0, [&] { turned = true; });
    EXPECT_TRUE(waitUntil([&] { return turned; })) << "the event loop goes on";
    EXPECT_FALSE(out.has_value()) << "no answer while the panel is open";

    m_dialogs.opens.answerOpen({chosen});
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
    // The outer value says that the reload has finished; this checks the inner one, that it
    // produced an item.
    ASSERT_TRUE(*out);
    EXPECT_EQ((*out)->scriptSource, QStringLiteral("return \"found\""));
    EXPECT_EQ((*out)->target, chosen);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(AppleScriptFileReloaderTest, FailuresAreShownAndChangeNothing)
{
    // Each case is a file that exists but cannot be used: blank once trimmed, a wrong extension, a
    // byte that is not valid UTF-8, and a damaged compiled script. An empty message means that the
    // wording is left open and the alert just has to say something.
    const struct
    {
        QString name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {QStringLiteral("blank.applescript"), "\n  \n\t\n",
            QStringLiteral("The selected script does not contain AppleScript source.")},
        {QStringLiteral("notes.txt"), "return 1",
            QStringLiteral("Choose an .applescript, .scpt, or .scptd file.")},
        {QStringLiteral("latin.applescript"), "return \"caf\xE9\"",
            QStringLiteral("The file \u201Clatin.applescript\u201D is not UTF-8 text.")},
        {QStringLiteral("damaged.scpt"), "not a compiled script", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The rounds share one presenter, so the earlier alert is cleared for the count of 1 to
        // concern this file alone.
        m_alerts.clear();
        EXPECT_FALSE(reload(scriptItem(write(c.name, c.bytes))));
        ASSERT_EQ(m_alerts.alerts().size(), 1);
        EXPECT_EQ(m_alerts.alerts()[0].messageText, QStringLiteral("Could Not Reload AppleScript"));
        EXPECT_EQ(m_alerts.alerts()[0].buttons, QStringList {QStringLiteral("OK")});
        if (!c.message.isEmpty())
            EXPECT_EQ(m_alerts.alerts()[0].informativeText, c.message);
        else
            EXPECT_FALSE(m_alerts.alerts()[0].informativeText.isEmpty());
    }
}

} // namespace
} // namespace lumarel
