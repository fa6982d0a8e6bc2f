/*
 * Checks which source gives a helper tool's path: one set for testing comes first, then an
 * absolute path in the tool's own environment variable, then a file with a lumarel- prefix beside
 * the executable. The steps run in order on one ScopedEnvironment, and the later ones rely on
 * values set earlier.
 */
#include "platform/ToolPaths.h"

#include "support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

TEST(ToolPathsTest, LooksUpOverridesEnvironmentThenExecutableFolder)
{
    ScopedEnvironment env;
    // A value already set on the machine running the test would otherwise hide the executable
    // folder.
    env.unset("LUMAREL_TOOL_OSADECOMPILE");
    EXPECT_EQ(ToolPaths::environmentVariableFor(ToolPaths::osadecompile),
        QStringLiteral("LUMAREL_TOOL_OSADECOMPILE"));
    // Hyphen and dot both become underscores.
    EXPECT_EQ(ToolPaths::environmentVariableFor(QStringLiteral("my-tool.v2")),
        QStringLiteral("LUMAREL_TOOL_MY_TOOL_V2"));

    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osadecompile),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumarel-osadecompile")));
    // A relative path from the environment is not taken.
    env.set("LUMAREL_TOOL_OSADECOMPILE", QByteArray("relative/tool"));
    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osadecompile),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumarel-osadecompile")));
    // The doubled slash comes back single.
    env.set("LUMAREL_TOOL_OSADECOMPILE", QByteArray("/opt/tools//decompile"));
    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osadecompile), QStringLiteral("/opt/tools/decompile"));
    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osascript),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumarel-osascript")));

    ToolPaths::setPathForTesting(ToolPaths::osadecompile, QStringLiteral("/test/decompiler"));
    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osadecompile), QStringLiteral("/test/decompiler"));
    // A null string lifts the override, so the variable set above answers again.
    ToolPaths::setPathForTesting(ToolPaths::osadecompile, QString());
    EXPECT_EQ(ToolPaths::pathFor(ToolPaths::osadecompile), QStringLiteral("/opt/tools/decompile"));
}

} // namespace
} // namespace lumarel
