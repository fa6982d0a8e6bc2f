/*
 * Runs the real ItemServices over a fake desktop and checks what comes out the other side: URLs
 * opened or revealed, clipboard text, a shortcut's outcome and the stored unread list. Tests build
 * their own desktop and services, so recorded calls do not carry over, while the clipboard belongs
 * to the whole application. The shortcut test has to turn the event loop until its coroutine has
 * stored a result.
 */
#include "launcher/ItemServices.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FakeShortcutsTool.h"
#include "support/FakeWorkspace.h"
#include "support/ModelBuilders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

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
    ItemServices services(workspace, desktop.userDefaults, ShortcutsTool());

    services.showFolderMenu(item(DockItemKind::folder, QStringLiteral("/home/u/Projects")));
    services.showFolderMenu(item(DockItemKind::folder, QString())); // a folder of items only
    services.showAutomationMenu(item(DockItemKind::folder, QStringLiteral("/home/u/Scripts")));
    services.showAutomationMenu(item(DockItemKind::file, QStringLiteral("/home/u/run.sh")));

    // Four calls leave two opens and one reveal: the folder without a target adds nothing to
    // either list, and the file is revealed, not opened. Whole lists are compared, so the order
    // and any extra call count too.
    EXPECT_EQ(workspace.opened(),
        (QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/home/u/Projects")),
            QUrl::fromLocalFile(QStringLiteral("/home/u/Scripts"))}));
    EXPECT_EQ(
        workspace.revealed(), (QList<QList<QUrl>> {{QUrl::fromLocalFile(QStringLiteral("/home/u/run.sh"))}}));

    services.insertClipping(QStringLiteral("Kind regards,\nAda"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Kind regards,\nAda"));
}

// Shortcuts run through the shortcuts tool: success, or the tool's own failure text.
TEST(ItemServicesDefaultsTest, ShortcutsRunThroughTheTool)
{
    QTemporaryDir folder;
    const QString tool = writeFakeShortcutsTool(folder.path());
    const struct
    {
        const char* name;
        bool succeeds;
        QString text;
    } cases[] = {
        {"Resize", true, QString()},
        {"Broken", false, QStringLiteral("It broke.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        ItemServices services(desktop.workspace, desktop.userDefaults, ShortcutsTool(tool));
        // Declared before the task that holds a reference to it, so it is destroyed after the
        // task. It stays empty until the run has ended, which is what the wait below looks for.
        std::optional<RunOutcome> outcome;
        // What the coroutine uses comes in as parameters: a capturing lambda is gone once it has started.
        auto run = [](ItemServices& s, QString name, std::optional<RunOutcome>& out) -> QCoro::Task<> {
            out = co_await s.runShortcut(name);
        }(services, QLatin1String(c.name), outcome);
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->succeeded(), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(outcome->output, c.text);
        } else {
            // Containment leaves room for the description to say more than the tool's own text.
            EXPECT_TRUE(outcome->errorDescription.contains(c.text))
                << outcome->errorDescription.toStdString();
        }
    }
}

TEST(ItemServicesDefaultsTest, OpeningForgetsTheStoredUnreadMark)
{
    FakeDesktop desktop;
    UserDefaults& defaults = desktop.userDefaults;
    ItemServices services(desktop.workspace, defaults, ShortcutsTool());
    const QString key = QStringLiteral("Lumarel.WebsiteChangeMonitor.UnreadItemIDs");
    const QUuid opened = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    services.markWebPageRead(opened);
    // With no stored list, marking a page read must not create the key, not even with an empty
    // list.
    EXPECT_FALSE(defaults.contains(key));

    // QUuid::toString gives lower case, while the list holds upper-case ids without braces, so an
    // id has to be matched in the stored form. The other id must survive exactly as it was
    // written.
    defaults.setStringList(key,
        {opened.toString(QUuid::WithoutBraces).toUpper(), other.toString(QUuid::WithoutBraces).toUpper()});
    services.markWebPageRead(opened);
    EXPECT_EQ(defaults.stringListValue(key), QStringList {other.toString(QUuid::WithoutBraces).toUpper()});
}

} // namespace

} // namespace lumarel
