#include "platform/InstanceBus.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace lumarel {

namespace {

constexpr int limitMs = 60000;

// Actions whose first show request holds the main thread until the test lets it go, as a slow request
// would.
class HoldingActions final : public InstanceActions
{
public:
    std::optional<Failure> showMiniDock(const QString&) override { return std::nullopt; }
    std::optional<Failure> showMiniDocks() override
    {
        if (served.fetch_add(1) == 0)
            (void)held.try_acquire_for(std::chrono::milliseconds(limitMs)); // a guard against a hang only
        return std::nullopt;
    }
    std::optional<Failure> hideMiniDock(const QString&) override { return std::nullopt; }
    std::optional<Failure> hideMiniDocks() override { return std::nullopt; }
    std::optional<Failure> toggleMiniDock(const QString& id) override
    {
        return Failure {QStringLiteral("com.orlendt.lumarel.Test.Error"), QStringLiteral("no ") + id};
    }
    std::optional<Failure> showSettings() override { return std::nullopt; }
    QList<Entity> miniDockEntities(const QStringList& ids) override
    {
        if (servedBeforeFirstList < 0)
            servedBeforeFirstList = served.load();
        QList<Entity> found;
        if (ids.contains(QStringLiteral("A")))
            found.append({QStringLiteral("A"), QStringLiteral("Alpha")});
        return found;
    }
    QList<Entity> suggestedMiniDocks() override { return {}; }
    QList<Entity> visibleMiniDockEntities(const QStringList&) override { return {}; }
    QList<Entity> suggestedVisibleMiniDocks() override { return {}; }

    std::atomic<int> served = 0;
    int servedBeforeFirstList = -1; // main thread only
    std::binary_semaphore held {0};
};

QDBusMessage actionCall(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        InstanceBus::serviceName, InstanceBus::objectPath, InstanceBus::actionsInterfaceName, method);
    message.setArguments(arguments);
    return message;
}

class InstanceBusFloodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed; the test runs a session bus of its own";
        const std::optional<QString> address = startOwnSessionBus(m_daemon, limitMs);
        ASSERT_TRUE(address) << "the session bus did not start";
        m_address = *address;
        m_bus = InstanceBus::createOnBus(m_address, QStringLiteral("lumarel-test-instance"));
        m_bus->setActions(&m_actions);
        ASSERT_TRUE(m_bus->registerInstance());
        m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("lumarel-test-client"));
        ASSERT_TRUE(m_client.isConnected());
    }

    void TearDown() override
    {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("lumarel-test-client"));
        stopOwnProcess(m_daemon);
    }

    // Sends the call and runs the event loop until it is answered.
    QDBusMessage callAndWait(const QDBusMessage& message)
    {
        QDBusPendingCall pending = m_client.asyncCall(message, limitMs);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
        return pending.reply();
    }

    QProcess m_daemon;
    QString m_address;
    HoldingActions m_actions;
    std::unique_ptr<InstanceBus> m_bus;
    QDBusConnection m_client {QString()};
};

TEST_F(InstanceBusFloodTest, RequestsBeyondWhatWaitsForTheMainThreadAreRefusedAtOnce)
{
    // The first request holds the main thread; a flood arrives meanwhile from another thread.
    constexpr int floodSize = 3 * InstanceBus::maximumWaitingRequests;
    std::atomic<bool> clientDone = false;
    int answered = 0, refused = 0, other = 0;
    std::thread client([&] {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i <= floodSize; ++i)
            calls.append(m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs));
        // Requests are taken in order, so once the last is answered every earlier one has been either
        // refused or handed on.
        calls.last().waitForFinished();
        m_actions.held.release();
        for (QDBusPendingCall& call : calls) {
            call.waitForFinished();
            const QDBusMessage reply = call.reply();
            if (reply.type() == QDBusMessage::ReplyMessage)
                ++answered;
            else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
                ++refused;
            else
                ++other;
        }
        clientDone = true;
    });
    const bool done = waitUntil([&] { return clientDone.load(); }, 3 * limitMs);
    client.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(answered, InstanceBus::maximumWaitingRequests);
    EXPECT_EQ(refused, floodSize + 1 - InstanceBus::maximumWaitingRequests);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(m_actions.served.load(), InstanceBus::maximumWaitingRequests);

    // Served again once the main thread has caught up: answers and failures reach the caller.
    const QDBusMessage listed = callAndWait(
        actionCall(QStringLiteral("MiniDocks"), {QStringList {QStringLiteral("A"), QStringLiteral("B")}}));
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage) << listed.errorMessage().toStdString();
    ASSERT_EQ(listed.arguments().size(), 2);
    EXPECT_EQ(listed.arguments().at(0).toStringList(), QStringList {QStringLiteral("A")});
    EXPECT_EQ(listed.arguments().at(1).toStringList(), QStringList {QStringLiteral("Alpha")});
    const QDBusMessage failed
        = callAndWait(actionCall(QStringLiteral("ToggleMiniDock"), {QStringLiteral("X")}));
    EXPECT_EQ(failed.errorName(), QStringLiteral("com.orlendt.lumarel.Test.Error"));
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("no X"));
}

TEST_F(InstanceBusFloodTest, ListCallsAreServedNextWhileActionsFloodTheMainThread)
{
    std::atomic<bool> clientDone = false;
    bool listRefusedAtOnce = true, actionRefusedAfterList = false;
    QDBusMessage listed;
    std::thread client([&] {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i <= 2 * InstanceBus::maximumWaitingRequests; ++i)
            calls.append(m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs));
        calls.last().waitForFinished();
        // Every place for actions is taken; a list call still gets in, and another action does not. The
        // requests are taken in order, so once that action is answered the list call has been taken or
        // refused.
        QDBusPendingCall list = m_client.asyncCall(
            actionCall(QStringLiteral("MiniDocks"), {QStringList {QStringLiteral("A")}}), limitMs);
        QDBusPendingCall after = m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs);
        after.waitForFinished();
        actionRefusedAfterList
            = after.reply().errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
        listRefusedAtOnce = list.isFinished();
        m_actions.held.release();
        list.waitForFinished();
        listed = list.reply();
        for (QDBusPendingCall& call : calls)
            call.waitForFinished();
        clientDone = true;
    });
    const bool done = waitUntil([&] { return clientDone.load(); }, 3 * limitMs);
    client.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(actionRefusedAfterList);
    EXPECT_FALSE(listRefusedAtOnce);
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage) << listed.errorMessage().toStdString();
    EXPECT_EQ(listed.arguments().value(1).toStringList(), QStringList {QStringLiteral("Alpha")});
    // Only the action that held the main thread ran before it; the waiting ones came after.
    EXPECT_EQ(m_actions.servedBeforeFirstList, 1);
    EXPECT_EQ(m_actions.served.load(), InstanceBus::maximumWaitingRequests);
}

TEST_F(InstanceBusFloodTest, QuitIsNeverRefused)
{
    std::atomic<bool> clientDone = false;
    bool quitAnswered = false;
    int quitRequests = 0;
    QObject::connect(m_bus.get(), &InstanceBus::quitRequested, [&] { ++quitRequests; });
    std::thread client([&] {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i <= 2 * InstanceBus::maximumWaitingRequests; ++i)
            calls.append(m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs));
        calls.last().waitForFinished();
        // Everything waiting is full, yet Quit gets through.
        QDBusMessage quit = QDBusMessage::createMethodCall(InstanceBus::serviceName, InstanceBus::objectPath,
            InstanceBus::interfaceName, QStringLiteral("Quit"));
        QDBusPendingCall quitCall = m_client.asyncCall(quit, limitMs);
        quitCall.waitForFinished();
        quitAnswered = quitCall.reply().type() == QDBusMessage::ReplyMessage;
        m_actions.held.release();
        for (QDBusPendingCall& call : calls)
            call.waitForFinished();
        clientDone = true;
    });
    const bool done = waitUntil([&] { return clientDone.load() && quitRequests > 0; }, 3 * limitMs);
    client.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(quitAnswered);
    EXPECT_EQ(quitRequests, 1);
}

} // namespace

} // namespace lumarel
