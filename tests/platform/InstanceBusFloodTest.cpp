/*
 * Runs an InstanceBus on a session bus of its own and checks that, with its main thread blocked,
 * surplus action calls are refused while list calls and Quit are still answered. The fixture
 * starts the daemon, registers the instance and opens a separate client connection. In the flood
 * tests a client thread sends the calls while the test's own thread runs the event loop, where the
 * first show request blocks on a semaphore. The client releases it once it has seen what it needs,
 * then sets clientDone, which ends the wait and lets the thread be joined.
 */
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

// Bounds a single wait or call. The tests with a client thread allow three times as much outside,
// because that thread goes through several such waits in turn.
constexpr int limitMs = 60000;

// Actions whose first show request holds the main thread until the test lets it go, as a slow request
// would.
class HoldingActions final : public InstanceActions
{
public:
    std::optional<Failure> showMiniDock(const QString&) override { return std::nullopt; }
    std::optional<Failure> showMiniDocks() override
    {
        // fetch_add returns the count before adding, so the first call alone sees 0 and blocks.
        // Later calls return at once and just raise the count that the tests compare.
        if (served.fetch_add(1) == 0) {
            holding = true;
            (void)held.try_acquire_for(std::chrono::milliseconds(limitMs)); // a guard against a hang only
            holding = false;
        }
        return std::nullopt;
    }
    std::optional<Failure> hideMiniDock(const QString&) override { return std::nullopt; }
    std::optional<Failure> hideMiniDocks() override { return std::nullopt; }
    std::optional<Failure> toggleMiniDock(const QString& id) override
    {
        // The id goes into the message, so a call with X must come back as "no X". That shows both
        // the argument and the failure text making the round trip.
        return Failure {QStringLiteral("com.orlendt.lumarel.Test.Error"), QStringLiteral("no ") + id};
    }
    std::optional<Failure> showSettings() override { return std::nullopt; }

    std::atomic<int> served = 0;
    std::atomic<bool> holding = false; // the main thread is held now
    // Starts at 0, so the first request has to wait. A release that comes before the wait begins
    // is kept, so the client cannot miss its moment by being early.
    std::binary_semaphore held {0};
};

// One Mini-Dock, which the list of the given ids names when asked for it.
class OneDockLists final : public InstanceLists
{
public:
    OneDockLists(QString id, QString name)
        : m_entity {std::move(id), std::move(name)}
    { }

    QList<Entity> miniDockEntities(const QStringList& ids) const override
    {
        // An id that is not the dock's is left out without an error: asking for A and B when the
        // dock is A gives A alone.
        return ids.contains(m_entity.id) ? QList<Entity> {m_entity} : QList<Entity> {};
    }
    QList<Entity> suggestedMiniDocks() const override { return {m_entity}; }
    QList<Entity> visibleMiniDockEntities(const QStringList&) const override { return {}; }
    QList<Entity> suggestedVisibleMiniDocks() const override { return {}; }

private:
    // Const from construction on, so the list methods can read it without a lock even when they
    // are called off the main thread.
    const Entity m_entity;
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
        // Actions and lists are both set before registering, so the first call to arrive already
        // finds them.
        m_bus->setActions(&m_actions);
        m_bus->setLists(std::make_shared<OneDockLists>(QStringLiteral("A"), QStringLiteral("Alpha")));
        ASSERT_TRUE(m_bus->registerInstance());
        // The client gets a named connection of its own, so its calls travel through the daemon as
        // those of another program would.
        m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("lumarel-test-client"));
        ASSERT_TRUE(m_client.isConnected());
    }

    void TearDown() override
    {
        // This also runs after SetUp has skipped or failed, when m_bus may still be null and the
        // reset does nothing. The bus goes before the daemon, so that it closes while its
        // connection still has a server.
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("lumarel-test-client"));
        stopOwnProcess(m_daemon);
    }

    // Sends the call and runs the event loop until it is answered.
    QDBusMessage callAndWait(const QDBusMessage& message)
    {
        // Waiting with waitForFinished() here would block the main thread, which has to run its
        // event loop to serve an action. If the time runs out, the reply is an invalid message and
        // the caller's checks fail on it.
        QDBusPendingCall pending = m_client.asyncCall(message, limitMs);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
        return pending.reply();
    }

    QProcess m_daemon;
    QString m_address;
    // The bus is handed this object's address, so it is declared before m_bus and therefore
    // destroyed after it.
    HoldingActions m_actions;
    std::unique_ptr<InstanceBus> m_bus;
    QDBusConnection m_client {QString()};
};

TEST_F(InstanceBusFloodTest, RequestsBeyondWhatWaitsForTheMainThreadAreRefusedAtOnce)
{
    // The first request holds the main thread; a flood arrives meanwhile from another thread.
    constexpr int floodSize = 3 * InstanceBus::maximumWaitingRequests;
    std::atomic<bool> clientDone = false;
    // Plain integers are enough: the client thread writes them, and they are read here only after
    // join().
    int answered = 0, refused = 0, other = 0;
    std::thread client([&] {
        QList<QDBusPendingCall> calls;
        // The bound is inclusive, so floodSize + 1 calls are sent: the one that holds the main
        // thread and the flood behind it.
        for (int i = 0; i <= floodSize; ++i)
            calls.append(m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs));
        // Requests are taken in order, so once the last is answered every earlier one has been either
        // refused or handed on.
        calls.last().waitForFinished();
        // Releasing any earlier would let the main thread finish requests and free places during
        // the flood, and the exact counts below would no longer hold.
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
    // This thread serves the actions, so it must run the event loop until the client is done.
    // Joining straight away would leave the client waiting for answers that nobody gives.
    const bool done = waitUntil([&] { return clientDone.load(); }, 3 * limitMs);
    // Joined before the assertion, because ASSERT_TRUE returns from the test and destroying a
    // thread that is still joinable ends the program.
    client.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(answered, InstanceBus::maximumWaitingRequests);
    // Were the maximum 4, the flood would be 12 and the calls 13, with 4 answered and 9 refused.
    // The request being served counts towards the maximum.
    EXPECT_EQ(refused, floodSize + 1 - InstanceBus::maximumWaitingRequests);
    EXPECT_EQ(other, 0);
    // Matches the number answered, so a refused request never reached the actions.
    EXPECT_EQ(m_actions.served.load(), InstanceBus::maximumWaitingRequests);

    // Served again once the main thread has caught up: answers and failures reach the caller.
    const QDBusMessage listed = callAndWait(
        actionCall(QStringLiteral("MiniDocks"), {QStringList {QStringLiteral("A"), QStringLiteral("B")}}));
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage) << listed.errorMessage().toStdString();
    // The reply holds two parallel lists, ids and then names; B is unknown and appears in neither.
    ASSERT_EQ(listed.arguments().size(), 2);
    EXPECT_EQ(listed.arguments().at(0).toStringList(), QStringList {QStringLiteral("A")});
    EXPECT_EQ(listed.arguments().at(1).toStringList(), QStringList {QStringLiteral("Alpha")});
    const QDBusMessage failed
        = callAndWait(actionCall(QStringLiteral("ToggleMiniDock"), {QStringLiteral("X")}));
    EXPECT_EQ(failed.errorName(), QStringLiteral("com.orlendt.lumarel.Test.Error"));
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("no X"));
}

TEST_F(InstanceBusFloodTest, ListCallsAreAnsweredWhileActionsHoldTheMainThread)
{
    std::atomic<bool> clientDone = false;
    bool mainThreadHeld = false, answeredWhileHeld = false, actionRefused = false;
    QDBusMessage listed, suggested;
    std::thread client([&] {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i <= 2 * InstanceBus::maximumWaitingRequests; ++i)
            calls.append(m_client.asyncCall(actionCall(QStringLiteral("ShowMiniDocks")), limitMs));
        calls.last().waitForFinished();
        actionRefused
            = calls.last().reply().errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // The last refusal shows that the places are taken, not that the main thread has already
        // entered the first action, so that is waited for separately.
        while (!m_actions.holding && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mainThreadHeld = m_actions.holding;
        // Every place for actions is taken and the main thread is held: the lists are answered all the
        // same, before it is let go.
        QDBusPendingCall list = m_client.asyncCall(
            actionCall(QStringLiteral("MiniDocks"), {QStringList {QStringLiteral("A")}}), limitMs);
        QDBusPendingCall suggestion
            = m_client.asyncCall(actionCall(QStringLiteral("SuggestedMiniDocks")), limitMs);
        list.waitForFinished();
        suggestion.waitForFinished();
        // Read after both answers and before the release: it is still true only if the lists were
        // answered without waiting for the main thread.
        answeredWhileHeld = m_actions.holding;
        listed = list.reply();
        suggested = suggestion.reply();
        m_actions.held.release();
        // Every accepted action must have finished before clientDone is set, or the count of
        // served requests checked at the end could still be growing.
        for (QDBusPendingCall& call : calls)
            call.waitForFinished();
        clientDone = true;
    });
    const bool done = waitUntil([&] { return clientDone.load(); }, 3 * limitMs);
    client.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(actionRefused);
    ASSERT_TRUE(mainThreadHeld);
    EXPECT_TRUE(answeredWhileHeld);
    for (const QDBusMessage& reply : {listed, suggested}) {
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList {QStringLiteral("A")});
        EXPECT_EQ(reply.arguments().value(1).toStringList(), QStringList {QStringLiteral("Alpha")});
    }
    EXPECT_EQ(m_actions.served.load(), InstanceBus::maximumWaitingRequests);
}

TEST_F(InstanceBusFloodTest, ListCallsAnswerFromTheListsSetLast)
{
    const QDBusMessage first = callAndWait(actionCall(QStringLiteral("SuggestedMiniDocks")));
    EXPECT_EQ(first.arguments().value(1).toStringList(), QStringList {QStringLiteral("Alpha")});
    // Replaced while the instance stays registered; the next call must already see the new lists.
    m_bus->setLists(std::make_shared<OneDockLists>(QStringLiteral("B"), QStringLiteral("Beta")));
    const QDBusMessage second = callAndWait(actionCall(QStringLiteral("SuggestedMiniDocks")));
    EXPECT_EQ(second.arguments().value(0).toStringList(), QStringList {QStringLiteral("B")});
    EXPECT_EQ(second.arguments().value(1).toStringList(), QStringList {QStringLiteral("Beta")});
    // Without lists a call gets an error rather than an empty reply, so a caller can tell "not
    // ready" from "no docks".
    m_bus->setLists(nullptr);
    const QDBusMessage none
        = callAndWait(actionCall(QStringLiteral("MiniDocks"), {QStringList {QStringLiteral("B")}}));
    EXPECT_EQ(none.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    EXPECT_EQ(none.errorMessage(), QStringLiteral("Lumarel is not ready for actions yet."));
}

TEST_F(InstanceBusFloodTest, ClosingTheBusAfterServingRelaysNothingFromTheWrongThread)
{
    // A call is served first, so that the bus is closed after real use and not fresh from
    // registering.
    const QDBusMessage listed = callAndWait(actionCall(QStringLiteral("SuggestedMiniDocks")));
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage);
    // Static because a message handler is a plain function pointer and its lambda can capture
    // nothing. It is cleared since it would keep its contents if the test were repeated in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings.append(message); });
    // Only the closing happens between the two handler changes, so whatever is collected comes
    // from that time. TearDown's own reset then finds nothing left to close.
    m_bus.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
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
        // Waited for before the release, so the answer to Quit does not depend on the waiting
        // actions being worked off first.
        quitCall.waitForFinished();
        quitAnswered = quitCall.reply().type() == QDBusMessage::ReplyMessage;
        m_actions.held.release();
        for (QDBusPendingCall& call : calls)
            call.waitForFinished();
        clientDone = true;
    });
    // An answer to Quit does not show that the signal has reached the main thread, so the wait
    // also asks for the signal.
    const bool done = waitUntil([&] { return clientDone.load() && quitRequests > 0; }, 3 * limitMs);
    client.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(quitAnswered);
    // Exactly one: the refused and the served actions must not raise the signal, nor may Quit
    // raise it twice.
    EXPECT_EQ(quitRequests, 1);
}

} // namespace

} // namespace lumarel
