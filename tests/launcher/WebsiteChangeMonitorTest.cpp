/*
 * Drives WebsiteChangeMonitor against a local HTTP server and checks when a page counts as
 * changed. A test routes a page, stores an item for it in the settings, attaches the monitor to
 * the store and starts checks, then turns the event loop until they finish. The first good reply
 * becomes the baseline fingerprint; a later, different body marks the item unread and moves the
 * baseline. Fingerprints and unread marks are kept in the user defaults, and attach() merges them
 * with what the items themselves carry.
 */
#include "launcher/WebsiteChangeMonitor.h"
#include "model/DockItemTree.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"
#include "support/ModelBuilders.h"
#include "support/ScopedUserDefaults.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

class WebsiteChangeMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(data.isValid());
        store = std::make_unique<SettingsStore>(
            SettingsStore::Options {data.path(), &defaults.defaults(), &clock, QString()});
        // The limits are set before the monitor is built because it receives them in its
        // constructor. They are small enough for a test to exceed: a body of 65537 bytes is too
        // large, and a reply after more than 3 seconds is too late.
        limits.deadlineMs = 3000;
        limits.maximumBodyBytes = 64 * 1024;
        monitor = std::make_unique<WebsiteChangeMonitor>(defaults.defaults(), network, limits);
    }

    // A monitored page item inside a folder of the first Mini-Dock.
    DockItem addPage(const QByteArray& path, bool monitored = true)
    {
        // The returned item is the one built here, while the store holds its own copy inside a new
        // folder. Later changes to the stored item do not show in the returned one, so tests use
        // its id to look things up.
        DockItem page = makeItem(
            DockItemKind::url, QStringLiteral("Page"), server.url(QString::fromLatin1(path)).toString());
        page.websiteChangeMonitoringEnabled = monitored;
        AppSettings settings = store->settings();
        settings.docks.first().items.append(makeFolder(QStringLiteral("Folder"), {page}));
        EXPECT_TRUE(store->setSettings(settings));
        return page;
    }

    // Shows the first Mini-Dock and waits until its checks are over.
    void showDock(int checks = 1)
    {
        // The counter starts again for each call, and the signal is connected before the checks
        // start so that no finish is missed. The number passed in must match the checks that will
        // end, or the wait runs into its 10 second limit.
        finished = 0;
        auto connection = QObject::connect(
            monitor.get(), &WebsiteChangeMonitor::checkFinished, [this](const QUuid&) { ++finished; });
        monitor->checkMonitoredItems(store->settings().docks.first());
        // This is an expectation rather than a fatal assertion, so the connection below is removed
        // even after a timeout and cannot count into the next call.
        EXPECT_TRUE(waitUntil([&] { return finished >= checks; }, 10000));
        QObject::disconnect(connection);
    }

    QByteArray storedFingerprints()
    {
        // A missing value becomes an empty object. QJsonObject keeps its keys sorted, so equal
        // contents give equal bytes and two snapshots can be compared directly.
        return QJsonDocument(defaults.defaults()
                                 .jsonValue(WebsiteChangeMonitor::fingerprintsDefaultsKey)
                                 .value_or(QJsonValue())
                                 .toObject())
            .toJson();
    }

    // Members are destroyed in reverse order: the monitor goes first, then the store, the network
    // manager, the server and the defaults they work with. Keep the monitor after everything it
    // uses.
    ScopedUserDefaults defaults;
    FakeClock clock;
    QTemporaryDir data;
    LocalHttpServer server;
    QNetworkAccessManager network;
    WebsiteChangeMonitor::Limits limits;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<WebsiteChangeMonitor> monitor;
    int finished = 0;
};

TEST_F(WebsiteChangeMonitorTest, BaselineThenChangeThenOpened)
{
    server.routeBody("/page", "first", "text/html");
    const DockItem page = addPage("/page");
    monitor->attach(store.get());

    // The first check has nothing to compare with, so it stores a baseline and marks nothing.
    showDock();
    EXPECT_FALSE(monitor->isUnread(page.id));
    const std::optional<QString> baseline = monitor->fingerprint(page.id);
    ASSERT_TRUE(baseline);
    // SHA-256 yields 32 bytes, which are 64 hexadecimal digits.
    EXPECT_EQ(baseline->size(), 64);
    EXPECT_EQ(*baseline,
        QString::fromLatin1(QCryptographicHash::hash("first", QCryptographicHash::Sha256).toHex()));

    // Unchanged: nothing is written.
    const QByteArray before = storedFingerprints();
    showDock();
    EXPECT_FALSE(monitor->isUnread(page.id));
    EXPECT_EQ(storedFingerprints(), before);

    // One byte more: unread, and the baseline moves.
    server.routeBody("/page", "first!", "text/html");
    int unreadChanges = 0;
    // The connection lasts to the end of the test, so the count is compared right after this one
    // check, before markOpened() changes the marks again.
    QObject::connect(monitor.get(), &WebsiteChangeMonitor::unreadItemIDsChanged, [&] { ++unreadChanges; });
    showDock();
    EXPECT_TRUE(monitor->isUnread(page.id));
    EXPECT_EQ(unreadChanges, 1);
    EXPECT_NE(monitor->fingerprint(page.id), baseline);
    // Ids are stored in upper case and without braces, so the expected text is converted the same
    // way.
    EXPECT_EQ(defaults.defaults().stringListValue(WebsiteChangeMonitor::unreadItemIDsDefaultsKey),
        QStringList {page.id.toString(QUuid::WithoutBraces).toUpper()});

    // Opened: read, but the same body does not mark it again.
    monitor->markOpened(page.id);
    EXPECT_FALSE(monitor->isUnread(page.id));
    showDock();
    EXPECT_FALSE(monitor->isUnread(page.id));
    // Every check goes to the server, past any cache.
    EXPECT_EQ(server.requests().last().headers.value("cache-control"), QByteArray("no-cache"));
}

TEST_F(WebsiteChangeMonitorTest, FailedOversizedAndSlowPagesChangeNothing)
{
    // A baseline has to exist first: without one, a wrongly accepted reply would become the
    // baseline and not show up as a change.
    server.routeBody("/page", "baseline", "text/html");
    const DockItem page = addPage("/page");
    monitor->attach(store.get());
    showDock();
    const std::optional<QString> baseline = monitor->fingerprint(page.id);
    ASSERT_TRUE(baseline);

    struct Case
    {
        const char* name;
        LocalHttpServer::Response response;
    };
    LocalHttpServer::Response notFound;
    notFound.status = 404;
    notFound.body = "gone";
    LocalHttpServer::Response error;
    error.status = 500;
    error.body = "oops";
    LocalHttpServer::Response oversized;
    // One byte above the limit of 65536.
    oversized.body = QByteArray(limits.maximumBodyBytes + 1, 'x');
    LocalHttpServer::Response oversizedUnannounced = oversized;
    // Without a Content-Length header the size is not known in advance, so the limit has to take
    // effect while the body is being read.
    oversizedUnannounced.omitContentLength = true;
    LocalHttpServer::Response slow;
    slow.body = "late";
    // The reply comes after 4500 ms, past the 3000 ms deadline but well inside the 10 seconds that
    // showDock() waits.
    slow.delayMs = limits.deadlineMs + 1500;
    for (const Case& c : {Case {"404", notFound}, Case {"500", error}, Case {"oversized", oversized},
             Case {"oversized, no length", oversizedUnannounced}, Case {"slow", slow}}) {
        SCOPED_TRACE(c.name);
        server.route("/page", c.response);
        // Each of these checks must still end with checkFinished, since showDock() waits for it.
        showDock();
        EXPECT_EQ(monitor->fingerprint(page.id), baseline);
        EXPECT_FALSE(monitor->isUnread(page.id));
        EXPECT_FALSE(monitor->isChecking(page.id));
    }
}

TEST_F(WebsiteChangeMonitorTest, OneFetchAtATimeAndOnlyWebPages)
{
    LocalHttpServer::Response slow;
    slow.body = "slow";
    slow.delayMs = 300;
    server.route("/slow", slow);
    const DockItem page = addPage("/slow");
    monitor->attach(store.get());
    monitor->checkMonitoredItems(store->settings().docks.first());
    // The second call arrives while the reply to the first is still held back for 300 ms. It must
    // join or skip that fetch, so the server sees a single request.
    monitor->checkMonitoredItems(store->settings().docks.first());
    ASSERT_TRUE(waitUntil([&] { return !monitor->isChecking(page.id); }, 10000));
    EXPECT_EQ(server.requests().size(), 1);

    for (const char* target :
        {"ftp://example.com/x", "mailto:a@example.com", "shortcuts://run-shortcut?name=x"}) {
        DockItem other = page;
        // A fresh id keeps the state already held for the page out of these checks.
        other.id = QUuid::createUuid();
        other.target = QString::fromLatin1(target);
        monitor->checkItem(other);
        // The refusal is visible as soon as checkItem() returns, so there is no need to wait.
        EXPECT_FALSE(monitor->isChecking(other.id)) << target;
        monitor->setMonitoringEnabled(other);
        EXPECT_FALSE(store->settings().docks.first().items.isEmpty());
    }
}

TEST_F(WebsiteChangeMonitorTest, RedirectToAnotherHostIsFollowed)
{
    LocalHttpServer other;
    other.routeBody("/moved", "moved here", "text/html");
    // The target differs from the first server in its port and is addressed as localhost. The
    // fingerprint must come from the body at the end of the redirect, not from the redirect reply.
    server.redirect("/old", "http://localhost:" + QByteArray::number(other.port()) + "/moved");
    const DockItem page = addPage("/old");
    monitor->attach(store.get());
    showDock();
    EXPECT_EQ(other.requestedTargets(), QList<QByteArray> {"/moved"});
    EXPECT_EQ(monitor->fingerprint(page.id),
        QString::fromLatin1(QCryptographicHash::hash("moved here", QCryptographicHash::Sha256).toHex()));
}

TEST_F(WebsiteChangeMonitorTest, SwitchingMonitoringAndResultsForGoneItems)
{
    server.routeBody("/page", "body", "text/html");
    const DockItem page = addPage("/page", false);
    monitor->attach(store.get());

    // On: stored in the item and a baseline taken at once.
    monitor->setMonitoringEnabled(page);
    const DockItem* found = DockItemTree::find(page.id, store->settings().docks.first().items);
    ASSERT_TRUE(found);
    // The pointer refers into the item list, so the item is copied before the settings change
    // again.
    const DockItem stored = *found;
    EXPECT_EQ(stored.websiteChangeMonitoringEnabled, true);
    EXPECT_EQ(stored.websiteChangeHasUnreadChange, false);
    ASSERT_TRUE(waitUntil([&] { return monitor->fingerprint(page.id).has_value(); }, 10000));

    // Off: fingerprint and mark gone at once; a fetch finishing afterwards is thrown away.
    LocalHttpServer::Response slow;
    slow.body = "changed";
    slow.delayMs = 200;
    server.route("/page", slow);
    // The order matters: the check starts while monitoring is on, and monitoring goes off while
    // the reply is still held back for 200 ms.
    monitor->checkItem(stored);
    monitor->setMonitoringEnabled(stored);
    EXPECT_FALSE(monitor->fingerprint(page.id));
    // Waits until the late reply has been dealt with. The checks after it would prove nothing
    // while the fetch is still running.
    ASSERT_TRUE(waitUntil([&] { return !monitor->isChecking(page.id); }, 10000));
    EXPECT_FALSE(monitor->fingerprint(page.id));
    EXPECT_FALSE(monitor->isUnread(page.id));
}

TEST_F(WebsiteChangeMonitorTest, AttachMergesStoredStateAndDropsBadEntries)
{
    DockItem page = addPage("/page");
    AppSettings settings = store->settings();
    // addPage() appended the folder last, and the page is its first child. The fingerprint and
    // mark are set on this stored copy.
    DockItem& inFolder = (*settings.docks.first().items.last().childItems)[0];
    inFolder.websiteChangeFingerprint = QStringLiteral("aa");
    inFolder.websiteChangeHasUnreadChange = true;
    ASSERT_TRUE(store->setSettings(settings));
    // This id belongs to no item in the settings. It is stored in lower case and is still read,
    // and it keeps its mark although nothing refers to it.
    const QUuid kept = QUuid::createUuid();
    defaults.defaults().setStringList(WebsiteChangeMonitor::unreadItemIDsDefaultsKey,
        {QStringLiteral("not a uuid"), kept.toString(QUuid::WithoutBraces)});

    monitor->attach(store.get());
    EXPECT_TRUE(monitor->isUnread(page.id));
    EXPECT_TRUE(monitor->isUnread(kept));
    // The page's mark comes from the item and the other from the defaults. The text that is no
    // UUID is dropped alone, without costing its neighbour.
    EXPECT_EQ(monitor->unreadItemIDs().size(), 2);
    EXPECT_EQ(monitor->fingerprint(page.id), QStringLiteral("aa"));

    // A dictionary with one value that is no text is dropped whole; the item's own value fills in.
    defaults.defaults().setJsonValue(WebsiteChangeMonitor::fingerprintsDefaultsKey,
        QJsonObject {{page.id.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("bb")},
            {QStringLiteral("X"), 3}});
    // A second monitor reads the defaults afresh. The value bb is valid by itself, but the number
    // 3 beside it makes the whole dictionary unusable, so aa from the item is what remains.
    WebsiteChangeMonitor again(defaults.defaults(), network, limits);
    again.attach(store.get());
    EXPECT_EQ(again.fingerprint(page.id), QStringLiteral("aa"));
}

} // namespace
} // namespace lumarel
