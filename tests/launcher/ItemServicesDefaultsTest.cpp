#include "launcher/ItemServices.h"
#include "support/FakeWorkspace.h"
#include "support/ModelBuilders.h"
#include "support/ScopedUserDefaults.h"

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
    FakeWorkspace workspace;
    ItemServices services(&workspace);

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
        outcome = co_await ItemServices().runShortcut(QStringLiteral("Resize"));
        done = true;
    }();
    ASSERT_TRUE(done);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_FALSE(outcome.errorDescription.isEmpty());
}

TEST(ItemServicesDefaultsTest, OpeningForgetsTheStoredUnreadMark)
{
    ScopedUserDefaults defaults;
    const QString key = QStringLiteral("Lumarel.WebsiteChangeMonitor.UnreadItemIDs");
    const QUuid opened = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    ItemServices().markWebPageRead(opened);
    EXPECT_FALSE(defaults.defaults().contains(key));

    defaults.defaults().setStringList(key,
        {opened.toString(QUuid::WithoutBraces).toUpper(), other.toString(QUuid::WithoutBraces).toUpper()});
    ItemServices().markWebPageRead(opened);
    EXPECT_EQ(defaults.defaults().stringListValue(key),
        QStringList {other.toString(QUuid::WithoutBraces).toUpper()});
}

} // namespace

} // namespace lumarel
