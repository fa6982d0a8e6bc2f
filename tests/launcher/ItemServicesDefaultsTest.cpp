#include "launcher/ItemServices.h"
#include "support/FakeDesktop.h"
#include "support/FakeWorkspace.h"
#include "support/ModelBuilders.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

DockItem item(DockItemKind kind, const QString& target)
{
    return makeItem(kind, QStringLiteral("T"), target);
}

// What clicks on not-yet-served kinds do with the plain item services.
TEST(ItemServicesDefaultsTest, DoThePlainestUsefulThing)
{
    FakeDesktop desktop;
    FakeWorkspace& workspace = desktop.workspace;
    ItemServices services(workspace, desktop.userDefaults);

    services.showFolderMenu(item(DockItemKind::folder, QStringLiteral("/home/u/Projects")));
    services.showFolderMenu(item(DockItemKind::folder, QString())); // a folder of items only
    services.showAutomationMenu(item(DockItemKind::folder, QStringLiteral("/home/u/Scripts")));
    services.showAutomationMenu(item(DockItemKind::file, QStringLiteral("/home/u/run.sh")));

    EXPECT_EQ(workspace.opened(),
        (QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/home/u/Projects")),
            QUrl::fromLocalFile(QStringLiteral("/home/u/Scripts"))}));
    EXPECT_EQ(
        workspace.revealed(), (QList<QList<QUrl>> {{QUrl::fromLocalFile(QStringLiteral("/home/u/run.sh"))}}));

    services.insertClipping(QStringLiteral("Kind regards,\nAda"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Kind regards,\nAda"));
}

TEST(ItemServicesDefaultsTest, ShortcutsFailUntilServed)
{
    bool done = false;
    RunOutcome outcome;
    [&]() -> QCoro::Task<> {
        FakeDesktop desktop;
        outcome = co_await ItemServices(desktop.workspace, desktop.userDefaults)
                      .runShortcut(QStringLiteral("Resize"));
        done = true;
    }();
    ASSERT_TRUE(done);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_FALSE(outcome.errorDescription.isEmpty());
}

TEST(ItemServicesDefaultsTest, OpeningForgetsTheStoredUnreadMark)
{
    FakeDesktop desktop;
    UserDefaults& defaults = desktop.userDefaults;
    ItemServices services(desktop.workspace, defaults);
    const QString key = QStringLiteral("Lumarel.WebsiteChangeMonitor.UnreadItemIDs");
    const QUuid opened = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    services.markWebPageRead(opened);
    EXPECT_FALSE(defaults.contains(key));

    defaults.setStringList(key,
        {opened.toString(QUuid::WithoutBraces).toUpper(), other.toString(QUuid::WithoutBraces).toUpper()});
    services.markWebPageRead(opened);
    EXPECT_EQ(defaults.stringListValue(key), QStringList {other.toString(QUuid::WithoutBraces).toUpper()});
}

} // namespace

} // namespace lumarel
