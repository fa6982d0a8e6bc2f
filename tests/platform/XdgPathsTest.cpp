/*
 * Checks how XdgPaths turns the XDG variables into directories, both the single homes and the
 * search lists. Each test sets its variables in a ScopedEnvironment and then compares what the
 * functions return.
 */
#include "platform/XdgPaths.h"

#include "support/ScopedEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// The XDG rules, also under Qt's test mode (in which QStandardPaths ignores XDG_CONFIG_HOME and
// XDG_DATA_HOME) and where Qt 6 takes relative values as they are.
TEST(XdgPathsTest, RelativeOrMissingValuesFallBackToTheDefaults)
{
    ScopedEnvironment env;
    // Fixes the home directory, so that the expected defaults do not depend on who runs the tests.
    env.set("HOME", QByteArray("/home/someone"));
    const struct
    {
        const char* label;
        // The same value goes into all four variables, so "/x/y" is expected both as a home and as
        // a list of one entry.
        const char* value; // nullptr: unset
        QString configHome;
        QString dataHome;
        QStringList configDirs;
        QStringList dataDirs;
    } cases[] = {
        {"unset", nullptr, QStringLiteral("/home/someone/.config"),
            QStringLiteral("/home/someone/.local/share"), {QStringLiteral("/etc/xdg")},
            {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}},
        {"relative", "relative/dir", QStringLiteral("/home/someone/.config"),
            QStringLiteral("/home/someone/.local/share"), {QStringLiteral("/etc/xdg")},
            {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}},
        {"absolute", "/x/y", QStringLiteral("/x/y"), QStringLiteral("/x/y"), {QStringLiteral("/x/y")},
            {QStringLiteral("/x/y")}},
    };
    for (const auto& c : cases) {
        // Setting or unsetting all four keeps values of the previous case, or of the surrounding
        // session, from leaking in.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
            if (c.value)
                env.set(name, QByteArray(c.value));
            else
                env.unset(name);
        }
        EXPECT_EQ(XdgPaths::configHome(), c.configHome) << c.label;
        EXPECT_EQ(XdgPaths::dataHome(), c.dataHome) << c.label;
        EXPECT_EQ(XdgPaths::configDirs(), c.configDirs) << c.label;
        EXPECT_EQ(XdgPaths::dataDirs(), c.dataDirs) << c.label;
    }
}

TEST(XdgPathsTest, ListsKeepTheirAbsoluteEntriesInOrder)
{
    ScopedEnvironment env;
    // Four parts come out of the split: the relative and the empty one are dropped, "/a/" loses
    // its slash, and "/b" stays ahead of "/a" because nothing is sorted.
    env.set("XDG_CONFIG_DIRS", QByteArray("/b:relative::/a/"));
    env.set("XDG_DATA_DIRS", QByteArray("/d:relative::/c/"));
    EXPECT_EQ(XdgPaths::configDirs(), (QStringList {QStringLiteral("/b"), QStringLiteral("/a")}));
    EXPECT_EQ(XdgPaths::dataDirs(), (QStringList {QStringLiteral("/d"), QStringLiteral("/c")}));
}

} // namespace

} // namespace lumarel
