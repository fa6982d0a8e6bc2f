/*
 * Checks how AppleScript commands are recorded: beginCommand puts an entry in the history and
 * returns its id, and completeCommand later settles the entry that id names. The service holds its
 * changes in memory and writes them to the user defaults afterwards, so loadHistory shows a change
 * at once, while a test that reads a key of the defaults directly calls flushHistory first. The
 * fixture's tests share one kind of setup, a service over its own defaults and a fake clock that
 * decides entry dates and when suppression ends. The write-behind test uses a real file instead,
 * to see when the data reaches it.
 */
#include "applescript/AppleScriptDebugService.h"

#include "launcher/AutomationHistoryService.h"
#include "platform/UserDefaults.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class AppleScriptDebugServiceTest : public ::testing::Test
{
protected:
    // Turns the entry's optional success flag into one word: no value is "Pending", true is
    // "Success", false is "Error". An id that is not in the history gives "missing", so a trimmed
    // entry can be told from an unfinished one. The history is loaded anew on each call, so no
    // flush is needed before asking.
    QString status(const QUuid& id) const
    {
        for (const AppleScriptDebugService::HistoryEntry& entry : m_service.loadHistory())
            if (entry.id == id)
                return entry.success ? (*entry.success ? QStringLiteral("Success") : QStringLiteral("Error"))
                                     : QStringLiteral("Pending");
        return QStringLiteral("missing");
    }

    UserDefaults m_defaults {QString()};
    FakeClock m_clock;
    // Declared after the defaults and the clock it is built on, so it is destroyed before them.
    // That order matters because a service writes what it still holds back when it ends.
    AppleScriptDebugService m_service {m_defaults, m_clock};
};

TEST_F(AppleScriptDebugServiceTest, CompletionReachesOnlyTheEntryItNames)
{
    const std::optional<QUuid> first = m_service.beginCommand(QStringLiteral("first"));
    m_clock.advance(1);
    const std::optional<QUuid> second = m_service.beginCommand(QStringLiteral("second"));
    ASSERT_TRUE(first && second);

    // The older entry is the one completed. A service that settled whichever command began last
    // would turn "second" into "Error" here.
    m_service.completeCommand(false, QStringLiteral("went wrong"), first);
    EXPECT_EQ(status(*first), QStringLiteral("Error"));
    EXPECT_EQ(status(*second), QStringLiteral("Pending"));

    // Without an id no entry is touched (the one begun last may be another request's); only the last
    // command's outcome is recorded.
    m_service.completeCommand(true, QStringLiteral("not mine"), std::nullopt);
    EXPECT_EQ(status(*second), QStringLiteral("Pending"));
    // The last result is held back along with the history, and the next check reads the defaults
    // rather than the service.
    m_service.flushHistory();
    EXPECT_EQ(m_defaults.stringValue(AppleScriptDebugService::lastResultKey), QStringLiteral("not mine"));

    // A second completion of the same entry overwrites the first.
    m_service.completeCommand(true, std::nullopt, second);
    m_service.completeCommand(true, QStringLiteral("done"), second);
    EXPECT_EQ(status(*second), QStringLiteral("Success"));
    // New entries go to the front, so the first one is "second", and its text comes from the later
    // completion, which replaced one without a result.
    EXPECT_EQ(m_service.loadHistory().first().result, QStringLiteral("done"));
}

// A 200 MB result went whole into the history and the last result, and so into the preferences file.
TEST_F(AppleScriptDebugServiceTest, AHugeResultIsKeptAsASummary)
{
    // 20 * 1024 * 1024 is 20,971,520 characters after the 11 of the first line, about 40 MB as
    // UTF-16.
    const QString huge = QStringLiteral("first line\n") + QString(20 * 1024 * 1024, QLatin1Char('x'));
    const std::optional<QUuid> id = m_service.beginCommand(QStringLiteral("Source: Dock Item\nItem: Huge"));
    ASSERT_TRUE(id);
    m_service.completeCommand(true, huge, id);
    m_service.flushHistory();
    const std::optional<QString> last = m_defaults.stringValue(AppleScriptDebugService::lastResultKey);
    // value(0) gives a default entry when the history is empty, so a lost entry fails the check
    // for a text below instead of reading out of range.
    const std::optional<QString> kept = m_service.loadHistory().value(0).result;
    for (const std::optional<QString>& text : {last, kept}) {
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->startsWith(QStringLiteral("first line\nxxx")));
        // The extra 100 characters leave room for the wording that marks the text as cut, which
        // comes on top of the kept part.
        EXPECT_LT(text->size(), AutomationHistoryService::summaryCharacterLimit + 100);
        EXPECT_TRUE(text->contains(QStringLiteral("cut")));
    }
    // The command keeps its full text and its line break; the shortening concerns the result.
    EXPECT_EQ(m_service.loadHistory().value(0).command, QStringLiteral("Source: Dock Item\nItem: Huge"));
}

TEST_F(AppleScriptDebugServiceTest, SuppressionDropsBeginsAndCompletionsUntilItsDatePasses)
{
    const std::optional<QUuid> before = m_service.beginCommand(QStringLiteral("before"));
    // Suppression ends 60 seconds from now. The clock stands still until the advance by 60 below,
    // which makes now exactly equal to this date.
    m_defaults.setDate(AppleScriptDebugService::suppressUntilKey, m_clock.now().addSecs(60));
    // A suppressed begin returns no id, so its caller has nothing to complete later.
    EXPECT_FALSE(m_service.beginCommand(QStringLiteral("during")));
    m_service.completeCommand(true, QStringLiteral("ignored"), std::nullopt);
    EXPECT_EQ(status(*before), QStringLiteral("Pending"));
    EXPECT_EQ(m_service.loadHistory().size(), 1);
    // The command begun before the quiet spell (one that started a script run) is still completed by its
    // id: nothing new is recorded, and its entry does not stay pending for ever.
    m_service.completeCommand(true, QStringLiteral("Dock item opened."), before);
    EXPECT_EQ(status(*before), QStringLiteral("Success"));
    EXPECT_EQ(m_service.loadHistory().size(), 1);

    // A date equal to now has expired: it is removed and the command recorded.
    m_clock.advance(60);
    EXPECT_TRUE(m_service.beginCommand(QStringLiteral("after")));
    EXPECT_FALSE(m_defaults.contains(AppleScriptDebugService::suppressUntilKey));
}

TEST_F(AppleScriptDebugServiceTest, KeepsTheNewestTwentyFiveByPosition)
{
    QList<QUuid> ids;
    // One command more than the 25 that are kept, so exactly "command 0" has to go.
    for (int i = 0; i < 26; ++i) {
        // Dates running backwards: trimming goes by stored position, not by date.
        m_clock.advance(-1);
        ids.append(*m_service.beginCommand(QStringLiteral("command %1").arg(i)));
    }
    const QList<AppleScriptDebugService::HistoryEntry> history = m_service.loadHistory();
    ASSERT_EQ(history.size(), 25);
    // The last command has the earliest date of all, yet it stands first: the list runs by
    // position, newest begun in front.
    EXPECT_EQ(history.first().id, ids.last());
    EXPECT_EQ(status(ids.first()), QStringLiteral("missing"));
}

TEST_F(AppleScriptDebugServiceTest, SummaryTexts)
{
    EXPECT_EQ(m_service.historySummaryText(), QStringLiteral("No AppleScript commands recorded."));
    EXPECT_EQ(m_service.lastCommandSummaryText(), QStringLiteral("No AppleScript command received."));

    // Taken before the command begins. The clock does not move in between, so this is also the
    // text of the entry's own date.
    const QString time = AutomationHistoryService::dateText(m_clock.now());
    const std::optional<QUuid> older = m_service.beginCommand(QStringLiteral("older"));
    // An empty result is summarised as "No result recorded", just like a missing one.
    m_service.completeCommand(true, QString(), older);
    // A clock set back: the history still shows the latest date first.
    m_clock.advance(-3600);
    const QString earlierTime = AutomationHistoryService::dateText(m_clock.now());
    m_service.beginCommand(QStringLiteral("newer but dated earlier"));
    // Beginning a command clears the previous outcome: "older" has just succeeded, but the status
    // here is Unknown. This summary follows the command begun last, whatever its date.
    EXPECT_EQ(m_service.lastCommandSummaryText(),
        QStringLiteral(
            "Command: newer but dated earlier\nStatus: Unknown\nResult: No result recorded\nTime: ")
            + earlierTime);
    // The summary sorts by date, unlike loadHistory. "older" is dated an hour later than the other
    // entry, so it is number 1 although it was begun first. An unfinished entry reads Pending
    // here, where the last-command summary says Unknown.
    EXPECT_EQ(m_service.historySummaryText(),
        QStringLiteral("1. older\n   Status: Success\n   Result: No result recorded\n   Time: ") + time
            + QStringLiteral(
                "\n\n2. newer but dated earlier\n   Status: Pending\n   Result: No result recorded\n"
                "   Time: ")
            + earlierTime);

    // With neither a result nor an id, the outcome alone is recorded. The text then changes from
    // "No result recorded" to "No result message", which tells a finished command without a
    // message from one with no outcome yet.
    m_service.completeCommand(false, std::nullopt, std::nullopt);
    EXPECT_EQ(m_service.lastCommandSummaryText(),
        QStringLiteral("Command: newer but dated earlier\nStatus: Error\nResult: No result message\nTime: ")
            + earlierTime);
}

TEST_F(AppleScriptDebugServiceTest,
    UnreadableStoreReadsAsEmptyAndACompletionWithoutPendingIdTouchesOnlyTheLastKeys)
{
    // Well-formed JSON whose entry has a number for its id and lacks the other fields. It makes
    // the whole list read as empty.
    m_defaults.setData(AppleScriptDebugService::historyKey, QByteArrayLiteral("[{\"id\":1}]"));
    EXPECT_TRUE(m_service.loadHistory().isEmpty());
    m_defaults.setString(AppleScriptDebugService::pendingIDKey, QStringLiteral("not a uuid"));
    m_service.completeCommand(true, QStringLiteral("message"), std::nullopt);
    m_service.flushHistory();
    EXPECT_EQ(m_defaults.boolValue(AppleScriptDebugService::lastSuccessKey), true);
    EXPECT_EQ(m_defaults.stringValue(AppleScriptDebugService::lastResultKey), QStringLiteral("message"));
    // The unreadable bytes are still there: neither loading nor a completion without an id
    // rewrites the stored history.
    EXPECT_EQ(m_defaults.dataValue(AppleScriptDebugService::historyKey), QByteArrayLiteral("[{\"id\":1}]"));

    // The next begin replaces it with the new entry alone, written as dates since 2001.
    m_service.beginCommand(QStringLiteral("fresh"));
    ASSERT_EQ(m_service.loadHistory().size(), 1);
    m_service.flushHistory();
    const QByteArray stored = *m_defaults.dataValue(AppleScriptDebugService::historyKey);
    EXPECT_TRUE(stored.contains("\"command\":\"fresh\"")) << stored.constData();
    // A pending entry is written without the success field at all, so its absence is what marks
    // the entry as unfinished.
    EXPECT_FALSE(stored.contains("success")) << stored.constData();
}

// Once written, the stored history belongs to the user defaults: a clear or another writer's history
// must be what the next command builds on, not the list held from before.
TEST_F(AppleScriptDebugServiceTest, ChangesToTheStoredHistoryAfterAWriteAreBuiltOn)
{
    const AppleScriptDebugService::HistoryEntry outsider {QUuid::createUuid(), QStringLiteral("outsider"),
        m_clock.now().toUTC(), true, QStringLiteral("elsewhere")};
    // Each case alters the stored history behind the service's back, after the service has written
    // its own list.
    const struct
    {
        const char* name;
        std::function<void(UserDefaults&)> change;
        QStringList before; // the history read right after the change
    } cases[] = {
        {"cleared",
            [](UserDefaults& defaults) {
                AutomationHistoryService::clearHistory(defaults, AutomationHistoryKind::appleScript);
            },
            {}},
        {"replaced",
            [&](UserDefaults& defaults) {
                defaults.setData(
                    AppleScriptDebugService::historyKey, AppleScriptDebugService::encodeHistory({outsider}));
            },
            {QStringLiteral("outsider")}},
        {"made unreadable",
            [](UserDefaults& defaults) { defaults.setString(AppleScriptDebugService::historyKey, "%%"); },
            {}},
    };
    const auto commands = [](const QList<AppleScriptDebugService::HistoryEntry>& entries) {
        QStringList names;
        for (const AppleScriptDebugService::HistoryEntry& entry : entries)
            names.append(entry.command);
        return names;
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        UserDefaults defaults {QString()};
        AppleScriptDebugService service {defaults, m_clock};
        // The inner begin runs first and its id goes straight to the completion, leaving one
        // finished entry that the service has held and then writes.
        service.completeCommand(true, QString(), service.beginCommand(QStringLiteral("held")));
        service.flushHistory();

        test.change(defaults);
        EXPECT_EQ(commands(service.loadHistory()), test.before);
        const std::optional<QUuid> next = service.beginCommand(QStringLiteral("next"));
        // In the "replaced" case this settles an entry that the service did not begin, which works
        // because it has taken over the stored list. In the other two cases the id matches nothing
        // and the call changes no entry.
        service.completeCommand(true, QStringLiteral("done"), outsider.id);
        service.flushHistory();

        // A second service has no list held from before, so it shows what was really stored.
        AppleScriptDebugService reader {defaults, m_clock};
        const QList<AppleScriptDebugService::HistoryEntry> stored = reader.loadHistory();
        // The expected list is "next" then "outsider" in the "replaced" case and "next" alone in
        // the others. "held" must not come back in any of them.
        EXPECT_EQ(commands(stored), QStringList {QStringLiteral("next")} + test.before);
        EXPECT_EQ(stored, service.loadHistory());
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored.first().id, next);
        if (stored.size() > 1)
            EXPECT_EQ(stored.last().result, QStringLiteral("done"));
    }
}

TEST(AppleScriptDebugServiceWriteBehind, AFloodOfCommandsIsWrittenTogetherLaterAndAtTheEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("defaults.json"));
    FakeClock clock;
    // Opens the file afresh on each call, so the answer is what has been written and not what the
    // objects under test hold in memory.
    const auto stored = [&] {
        UserDefaults reader(file);
        AppleScriptDebugService view(reader, clock);
        return std::make_pair(
            view.loadHistory(), reader.stringValue(AppleScriptDebugService::lastCommandKey));
    };
    UserDefaults defaults(file);
    // Held by pointer so that the test can end the service while the defaults it writes to are
    // still alive.
    auto service = std::make_unique<AppleScriptDebugService>(defaults, clock);

    // Without a turn of the event loop nothing reaches the file, yet the history reads every change.
    for (int i = 0; i < 200; ++i) {
        const std::optional<QUuid> id = service->beginCommand(QStringLiteral("command %1").arg(i));
        // Even numbers succeed and odd ones fail, so command 199, the last, is an Error.
        service->completeCommand(i % 2 == 0, QStringLiteral("result %1").arg(i), id);
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    const QList<AppleScriptDebugService::HistoryEntry> held = service->loadHistory();
    ASSERT_EQ(held.size(), AppleScriptDebugService::maximumEntryCount);
    EXPECT_EQ(held.first().command, QStringLiteral("command 199"));
    EXPECT_EQ(held.first().success, false);
    EXPECT_TRUE(service->lastCommandSummaryText().startsWith(
        QStringLiteral("Command: command 199\nStatus: Error\nResult: result 199\n")));

    // Written behind, all at once.
    ASSERT_TRUE(waitUntil([&] { return !stored().first.isEmpty(); }, 20000));
    EXPECT_FALSE(service->hasUnwrittenChanges());
    // One write carries the whole state: the 25 entries kept, from command 199 down to 175, and
    // the last command with them.
    EXPECT_EQ(stored().first, held);
    EXPECT_EQ(stored().second, QStringLiteral("command 199"));

    // What is still held back when the history ends is written then.
    service->beginCommand(QStringLiteral("last words"));
    EXPECT_TRUE(service->hasUnwrittenChanges());
    EXPECT_EQ(stored().second, QStringLiteral("command 199"));
    // Destroying the service writes the pending change without any turn of the event loop.
    service.reset();
    EXPECT_EQ(stored().first.first().command, QStringLiteral("last words"));
    EXPECT_EQ(stored().second, QStringLiteral("last words"));
}

} // namespace

} // namespace lumarel
