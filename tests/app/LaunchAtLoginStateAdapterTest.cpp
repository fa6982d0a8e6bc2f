#include "app/LaunchAtLoginStateAdapter.h"

#include "app/LaunchAtLoginService.h"
#include "platform/UserDefaults.h"
#include "support/FakeLoginItem.h"
#include "support/FakeWorkspace.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

TEST(LaunchAtLoginStateAdapterTest, PassesTheServiceThroughAndShowsTheAutostartEntry)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", config.path().toUtf8());
    UserDefaults defaults {QString()};
    LaunchAtLoginService service(std::make_unique<FakeLoginItem>(LoginItem::Status::notRegistered), defaults);
    FakeWorkspace workspace;
    LaunchAtLoginStateAdapter adapter(service, workspace);
    int changed = 0;
    QObject::connect(&adapter, &LaunchAtLoginState::changed, [&changed] { ++changed; });

    adapter.setRequestedEnabled(true);
    EXPECT_TRUE(adapter.requestedEnabled());
    EXPECT_EQ(adapter.status(), LoginItem::Status::enabled);
    EXPECT_GE(changed, 1);

    // No autostart folder yet: nothing to show.
    adapter.openLoginItemsSettings();
    EXPECT_TRUE(workspace.opened().isEmpty());
    EXPECT_TRUE(workspace.revealed().isEmpty());

    ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("autostart")));
    adapter.openLoginItemsSettings();
    ASSERT_EQ(workspace.opened().size(), 1);
    EXPECT_EQ(workspace.opened().first().toLocalFile(), config.path() + QStringLiteral("/autostart"));

    QFile entry(config.path() + QStringLiteral("/autostart/com.orlendt.lumarel.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    adapter.openLoginItemsSettings();
    ASSERT_EQ(workspace.revealed().size(), 1);
    EXPECT_EQ(workspace.revealed().first().first().toLocalFile(), entry.fileName());
}

} // namespace

} // namespace lumarel
