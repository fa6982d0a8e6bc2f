#include "applescript/AppleScriptDebugService.h"

#include "launcher/AutomationHistoryService.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class AppleScriptDebugServiceTest : public ::testing::Test
{
protected:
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
    AppleScriptDebugService m_service {&m_defaults, &m_clock};
};

TEST_F(AppleScriptDebugServiceTest, CompletionByIdReachesItsOwnEntryAndWithoutIdThePendingOne)
{
    const std::optional<QUuid> first = m_service.beginCommand(QStringLiteral("first"));
    m_clock.advance(1);
    const std::optional<QUuid> second = m_service.beginCommand(QStringLiteral("second"));
    ASSERT_TRUE(first && second);

    m_service.completeCommand(false, QStringLiteral("went wrong"), first);
    EXPECT_EQ(status(*first), QStringLiteral("Error"));
    EXPECT_EQ(status(*second), QStringLiteral("Pending"));

    // Without an id the entry begun last is meant, and a second completion overwrites the first.
    m_service.completeCommand(true, std::nullopt, std::nullopt);
    m_service.completeCommand(true, QStringLiteral("done"), std::nullopt);
    EXPECT_EQ(status(*second), QStringLiteral("Success"));
    EXPECT_EQ(m_service.loadHistory().first().result, QStringLiteral("done"));
}

TEST_F(AppleScriptDebugServiceTest, SuppressionDropsBeginsAndCompletionsUntilItsDatePasses)
{
    const std::optional<QUuid> before = m_service.beginCommand(QStringLiteral("before"));
    m_defaults.setDate(AppleScriptDebugService::suppressUntilKey, m_clock.now().addSecs(60));
    EXPECT_FALSE(m_service.beginCommand(QStringLiteral("during")));
    m_service.completeCommand(true, QStringLiteral("ignored"), std::nullopt);
    EXPECT_EQ(status(*before), QStringLiteral("Pending"));
    EXPECT_EQ(m_service.loadHistory().size(), 1);

    // A date equal to now has expired: it is removed and the command recorded.
    m_clock.advance(60);
    EXPECT_TRUE(m_service.beginCommand(QStringLiteral("after")));
    EXPECT_FALSE(m_defaults.contains(AppleScriptDebugService::suppressUntilKey));
}

TEST_F(AppleScriptDebugServiceTest, KeepsTheNewestTwentyFiveByPosition)
{
    QList<QUuid> ids;
    for (int i = 0; i < 26; ++i) {
        // Dates running backwards: trimming goes by stored position, not by date.
        m_clock.advance(-1);
        ids.append(*m_service.beginCommand(QStringLiteral("command %1").arg(i)));
    }
    const QList<AppleScriptDebugService::HistoryEntry> history = m_service.loadHistory();
    ASSERT_EQ(history.size(), 25);
    EXPECT_EQ(history.first().id, ids.last());
    EXPECT_EQ(status(ids.first()), QStringLiteral("missing"));
}

TEST_F(AppleScriptDebugServiceTest, SummaryTexts)
{
    EXPECT_EQ(m_service.historySummaryText(), QStringLiteral("No AppleScript commands recorded."));
    EXPECT_EQ(m_service.lastCommandSummaryText(), QStringLiteral("No AppleScript command received."));

    const QString time = AutomationHistoryService::dateText(m_clock.now());
    const std::optional<QUuid> older = m_service.beginCommand(QStringLiteral("older"));
    m_service.completeCommand(true, QString(), older);
    // A clock set back: the history still shows the latest date first.
    m_clock.advance(-3600);
    const QString earlierTime = AutomationHistoryService::dateText(m_clock.now());
    m_service.beginCommand(QStringLiteral("newer but dated earlier"));
    EXPECT_EQ(m_service.lastCommandSummaryText(),
        QStringLiteral(
            "Command: newer but dated earlier\nStatus: Unknown\nResult: No result recorded\nTime: ")
            + earlierTime);
    EXPECT_EQ(m_service.historySummaryText(),
        QStringLiteral("1. older\n   Status: Success\n   Result: No result recorded\n   Time: ") + time
            + QStringLiteral(
                "\n\n2. newer but dated earlier\n   Status: Pending\n   Result: No result recorded\n"
                "   Time: ")
            + earlierTime);

    m_service.completeCommand(false, std::nullopt, std::nullopt);
    EXPECT_EQ(m_service.lastCommandSummaryText(),
        QStringLiteral("Command: newer but dated earlier\nStatus: Error\nResult: No result message\nTime: ")
            + earlierTime);
}

TEST_F(AppleScriptDebugServiceTest,
    UnreadableStoreReadsAsEmptyAndACompletionWithoutPendingIdTouchesOnlyTheLastKeys)
{
    m_defaults.setData(AppleScriptDebugService::historyKey, QByteArrayLiteral("[{\"id\":1}]"));
    EXPECT_TRUE(m_service.loadHistory().isEmpty());
    m_defaults.setString(AppleScriptDebugService::pendingIDKey, QStringLiteral("not a uuid"));
    m_service.completeCommand(true, QStringLiteral("message"), std::nullopt);
    EXPECT_EQ(m_defaults.boolValue(AppleScriptDebugService::lastSuccessKey), true);
    EXPECT_EQ(m_defaults.stringValue(AppleScriptDebugService::lastResultKey), QStringLiteral("message"));
    EXPECT_EQ(m_defaults.dataValue(AppleScriptDebugService::historyKey), QByteArrayLiteral("[{\"id\":1}]"));

    // The next begin replaces it with the new entry alone, written as dates since 2001.
    m_service.beginCommand(QStringLiteral("fresh"));
    ASSERT_EQ(m_service.loadHistory().size(), 1);
    const QByteArray stored = *m_defaults.dataValue(AppleScriptDebugService::historyKey);
    EXPECT_TRUE(stored.contains("\"command\":\"fresh\"")) << stored.constData();
    EXPECT_FALSE(stored.contains("success")) << stored.constData();
}

} // namespace

} // namespace lumarel
