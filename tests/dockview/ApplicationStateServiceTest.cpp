/*
 * Checks how ApplicationStateService turns the applications given by a FakeRunningApplications
 * source into a set of identifiers, a set of paths and a frontmost pair. Each test builds the
 * service directly on the fake and reads its getters, its isRunning query or its four change
 * signals. State set before construction is readable at once, while a later change to the source
 * reaches the getters only after the event loop has run. The fake is declared before the service
 * in each test, so it is destroyed after it.
 */
#include "dockview/ApplicationStateService.h"

#include "support/EventLoop.h"
#include "support/FakeRunningApplications.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using App = FakeRunningApplications;

TEST(ApplicationStateServiceTest, ReadsAtCreationLowerCasedAndStandardised)
{
    FakeRunningApplications source;
    // The first path cleans to /usr/share/applications/editor.desktop. The second application has
    // no identifier and so adds only a path, and the third, with true as its last argument, must
    // appear in neither set.
    source.setRunning({App::application(QStringLiteral("Org.Example.Editor"),
                           QStringLiteral("/usr/share//applications/./editor.desktop")),
        App::application({}, QStringLiteral("/opt/tool.desktop"), 101),
        App::application(QStringLiteral("org.gone"), QStringLiteral("/gone.desktop"), 102, true)});
    // Another spelling of the same file: "x/.." cancels out, so the frontmost path must come out
    // equal to the one in the running set.
    source.setFrontmost(App::application(
        QStringLiteral("Org.Example.Editor"), QStringLiteral("/usr/share/applications/x/../editor.desktop")));

    // No event loop runs between here and the checks, so the service has to have its values ready
    // without waiting for a notification.
    ApplicationStateService service(source);
    EXPECT_EQ(service.runningBundleIdentifiers(), QSet<QString> {QStringLiteral("org.example.editor")});
    EXPECT_EQ(service.runningApplicationPaths(),
        (QSet<QString> {
            QStringLiteral("/usr/share/applications/editor.desktop"), QStringLiteral("/opt/tool.desktop")}));
    EXPECT_EQ(service.frontmostBundleIdentifier(), QStringLiteral("org.example.editor"));
    EXPECT_EQ(service.frontmostApplicationPath(), QStringLiteral("/usr/share/applications/editor.desktop"));
}

TEST(ApplicationStateServiceTest, IsRunningByIdentifierOrPath)
{
    FakeRunningApplications source;
    // Two entries share one identifier but differ in path, so the four applications yield two
    // identifiers and four paths.
    source.setRunning(
        {App::application(QStringLiteral("org.example.editor"), QStringLiteral("/apps/editor.desktop")),
            App::application({}, QStringLiteral("/apps/noid.desktop"), 7),
            App::application(QStringLiteral("org.example.twice"), QStringLiteral("/a/twice.desktop"), 8),
            App::application(QStringLiteral("org.example.twice"), QStringLiteral("/b/twice.desktop"), 9)});
    ApplicationStateService service(source);

    // Identifier and path are alternatives: an unknown identifier together with a known path still
    // counts as running. An empty path matches nothing, just as a missing one does, although one
    // running application has no identifier.
    const struct
    {
        std::optional<QString> identifier;
        std::optional<QString> path;
        bool running;
    } cases[] = {
        {QStringLiteral("ORG.example.EDITOR"), std::nullopt, true},
        {std::nullopt, QStringLiteral("/apps/noid.desktop"), true},
        {QStringLiteral("org.unknown"), QStringLiteral("/apps/noid.desktop"), true},
        {std::nullopt, QStringLiteral("/apps/./x/../noid.desktop"), true},
        {std::nullopt, QStringLiteral("/apps//noid.desktop"), true},
        {std::nullopt, std::nullopt, false},
        {QStringLiteral("org.unknown"), std::nullopt, false},
        {std::nullopt, QString(), false},
        {std::nullopt, QStringLiteral("/apps/other.desktop"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.isRunning(c.identifier, c.path), c.running)
            << c.identifier.value_or(QStringLiteral("-")).toStdString() << " "
            << c.path.value_or(QStringLiteral("-")).toStdString();
    EXPECT_EQ(service.runningBundleIdentifiers().size(), 2);
    EXPECT_EQ(service.runningApplicationPaths().size(), 4);
}

TEST(ApplicationStateServiceTest, ReportsRefreshAfterTheNotificationHandlerReturns)
{
    FakeRunningApplications source;
    ApplicationStateService service(source);
    QStringList order;
    QObject::connect(&service, &ApplicationStateService::runningBundleIdentifiersChanged,
        [&] { order.append(QStringLiteral("ids")); });
    QObject::connect(&service, &ApplicationStateService::runningApplicationPathsChanged,
        [&] { order.append(QStringLiteral("paths")); });
    QObject::connect(&service, &ApplicationStateService::frontmostBundleIdentifierChanged,
        [&] { order.append(QStringLiteral("frontId")); });
    QObject::connect(&service, &ApplicationStateService::frontmostApplicationPathChanged,
        [&] { order.append(QStringLiteral("frontPath")); });

    // The source has changed when this returns, but the service refreshes in a later turn of the
    // event loop, so its getter still shows the old, empty set.
    source.setRunning({App::application(QStringLiteral("org.a"), {})});
    EXPECT_TRUE(service.runningBundleIdentifiers().isEmpty()); // not inside the notification
    EXPECT_TRUE(
        waitUntil([&] { return service.runningBundleIdentifiers().contains(QStringLiteral("org.a")); }));
    // The wait above ends as soon as the identifier is visible, and the list is compared without
    // more waiting, so all four signals must have been sent by then, in this order.
    EXPECT_EQ(order,
        (QStringList {QStringLiteral("ids"), QStringLiteral("paths"), QStringLiteral("frontId"),
            QStringLiteral("frontPath")}));

    // Every refresh announces all four, changed or not; a quit empties the sets.
    order.clear();
    source.setRunning({});
    // Counts signals instead of watching the sets, because the paths and the frontmost pair were
    // empty before and give no change to wait for.
    EXPECT_TRUE(waitUntil([&] { return order.size() == 4; }));
    EXPECT_TRUE(service.runningBundleIdentifiers().isEmpty());
    // This tests that the optional holds no value, which is different from holding an empty
    // string.
    EXPECT_FALSE(service.frontmostBundleIdentifier());
    EXPECT_FALSE(service.frontmostApplicationPath());
}

} // namespace

} // namespace lumarel
