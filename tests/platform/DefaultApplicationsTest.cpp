#include "platform/DefaultApplications.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

using namespace lumarel;

namespace {
// Paths are relative to the fake tree: "ch" = XDG_CONFIG_HOME, "cd1"/"cd2" = XDG_CONFIG_DIRS,
// "dh" = XDG_DATA_HOME, "dd1"/"dd2" = XDG_DATA_DIRS.
using Files = std::vector<std::pair<const char*, const char*>>;

// GIO counts an entry as installed only when its program is.
const char* const app = "[Desktop Entry]\nType=Application\nName=App\nExec=true %u\n";
const char* const hiddenApp = "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n";

struct HandlerCase
{
    const char* name;
    Files files;
    const char* mimeType;
    std::optional<const char*> expected; // relative to the tree; absent = no handler
};

void PrintTo(const HandlerCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const https = "x-scheme-handler/https";

const HandlerCase handlerCases[] = {
    {"DefaultInConfigHome",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
            {"dd2/applications/firefox.desktop", app}},
        https, "dd2/applications/firefox.desktop"},
    {"DesktopSpecificListWins",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
            {"ch/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=epiphany.desktop\n"},
            {"dd1/applications/firefox.desktop", app}, {"dd1/applications/epiphany.desktop", app}},
        https, "dd1/applications/epiphany.desktop"},
    {"FirstCurrentDesktopWins",
        {{"ch/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=epiphany.desktop\n"},
            {"ch/ubuntu-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=chromium.desktop\n"},
            {"dd1/applications/chromium.desktop", app}, {"dd1/applications/epiphany.desktop", app}},
        https, "dd1/applications/chromium.desktop"},
    {"ConfigHomeBeatsSystemConfig",
        {{"cd1/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=system.desktop\n"},
            {"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=mine.desktop\n"},
            {"dd1/applications/system.desktop", app}, {"dh/applications/mine.desktop", app}},
        https, "dh/applications/mine.desktop"},
    {"SystemConfigBeatsDataFolders",
        {{"dh/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=old.desktop\n"},
            {"cd2/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=admin.desktop\n"},
            {"dd1/applications/old.desktop", app}, {"dd1/applications/admin.desktop", app}},
        https, "dd1/applications/admin.desktop"},
    {"DataDirsListUsedWhenNothingElse",
        {{"dd2/applications/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=vendor.desktop\n"},
            {"dd2/applications/vendor.desktop", app}},
        https, "dd2/applications/vendor.desktop"},
    {"MissingDesktopFileSkippedWithinAList",
        {{"ch/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=gone.desktop;firefox.desktop;\n"},
            {"dd1/applications/firefox.desktop", app}},
        https, "dd1/applications/firefox.desktop"},
    // GIO's rule: a hidden entry named as the default leaves the type without a handler.
    {"HiddenDefaultLeavesNoHandler",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=hidden.desktop\n"},
            {"cd1/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
            {"dd1/applications/hidden.desktop", hiddenApp}, {"dd1/applications/firefox.desktop", app}},
        https, std::nullopt},
    {"AnyDefaultBeatsAddedAssociations",
        {{"ch/mimeapps.list", "[Added Associations]\nx-scheme-handler/https=added.desktop\n"},
            {"dd1/applications/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/https=vendor.desktop\n"},
            {"dd1/applications/added.desktop", app}, {"dd1/applications/vendor.desktop", app}},
        https, "dd1/applications/vendor.desktop"},
    {"AddedAssociationWhenNoDefault",
        {{"ch/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=gone.desktop\n"
             "[Added Associations]\nx-scheme-handler/https=added.desktop;\n"},
            {"dd1/applications/added.desktop", app}},
        https, "dd1/applications/added.desktop"},
    {"MimeCacheWhenNoList",
        {{"dd1/applications/mimeinfo.cache",
             "[MIME "
             "Cache]\ntext/plain=editor.desktop;\nx-scheme-handler/https=gone.desktop;cached.desktop;\n"},
            {"dd1/applications/cached.desktop", app}},
        https, "dd1/applications/cached.desktop"},
    {"RemovedAssociationHidesLowerSources",
        {{"ch/mimeapps.list",
             "[Removed Associations]\nx-scheme-handler/https=added.desktop;cached.desktop\n"},
            {"cd1/mimeapps.list", "[Added Associations]\nx-scheme-handler/https=added.desktop\n"},
            {"dd1/applications/mimeinfo.cache",
                "[MIME Cache]\nx-scheme-handler/https=cached.desktop;other.desktop;\n"},
            {"dd1/applications/added.desktop", app}, {"dd1/applications/cached.desktop", app},
            {"dd1/applications/other.desktop", app}},
        https, "dd1/applications/other.desktop"},
    {"PrefixedIdInSubfolder",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=kde-kmail2.desktop\n"},
            {"dd1/applications/kde/kmail2.desktop", app}},
        "x-scheme-handler/mailto", "dd1/applications/kde/kmail2.desktop"},
    {"UserEntryShadowsSystemEntry",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
            {"dh/applications/firefox.desktop", app}, {"dd1/applications/firefox.desktop", app}},
        https, "dh/applications/firefox.desktop"},
    {"UserHiddenEntryHidesSystemEntry",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
            {"dh/applications/firefox.desktop", hiddenApp}, {"dd1/applications/firefox.desktop", app}},
        https, std::nullopt},
    {"IdsThatLeaveTheFolderAreIgnored",
        {{"ch/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=../../secret.desktop;..-x.desktop\n"},
            {"dd1/secret.desktop", app}, {"dd1/applications/..-x.desktop", app}},
        https, std::nullopt},
    {"OtherTypeOnly",
        {{"ch/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"},
            {"dd1/applications/firefox.desktop", app}},
        https, std::nullopt},
    {"NothingInstalled", {}, https, std::nullopt},
};

class DefaultApplicationsTest : public ::testing::TestWithParam<HandlerCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        const QString root = m_home.root();
        m_folders = {{"ch", root + "/ch"}, {"cd1", root + "/cd1"}, {"cd2", root + "/cd2"},
            {"dh", root + "/dh"}, {"dd1", root + "/dd1"}, {"dd2", root + "/dd2"}};
        ScopedEnvironment& env = m_home.environment();
        env.set("XDG_CONFIG_HOME", root + "/ch");
        env.set("XDG_CONFIG_DIRS", root + "/cd1:" + root + "/cd2");
        env.set("XDG_DATA_HOME", root + "/dh");
        env.set("XDG_DATA_DIRS", root + "/dd1:relative/ignored:" + root + "/dd2");
        env.set("XDG_CURRENT_DESKTOP", QByteArray("ubuntu:GNOME"));
        DefaultApplications::rereadEnvironmentForTesting();
    }

    QString place(const char* relative) const
    {
        const QString text = QString::fromUtf8(relative);
        const qsizetype slash = text.indexOf('/');
        return m_folders.value(text.left(slash)) + text.mid(slash);
    }

    void write(const Files& files)
    {
        for (const auto& [relative, content] : files) {
            const QString path = place(relative);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        DefaultApplications::rereadEnvironmentForTesting();
    }

    TempHome m_home;
    QHash<QString, QString> m_folders;
};
} // namespace

// A list of one desktop ("gnome-mimeapps.list").
static bool namesADesktop(const Files& files)
{
    for (const auto& file : files)
        if (QString::fromUtf8(file.first).endsWith(QLatin1String("-mimeapps.list")))
            return true;
    return false;
}

TEST_P(DefaultApplicationsTest, FindsTheDefaultHandler)
{
    const HandlerCase& c = GetParam();
    write(c.files);
    const std::optional<QString> expected
        = c.expected ? std::optional<QString>(place(*c.expected)) : std::nullopt;
    if (!namesADesktop(c.files)) {
        const auto found = DefaultApplications::findDefaultHandler(QString::fromUtf8(c.mimeType));
        EXPECT_EQ(found, expected) << found.value_or(QString()).toStdString();
        return;
    }
    // GIO reads XDG_CURRENT_DESKTOP once per process, so whichever test used it first in this process
    // decided it: the desktop's own lists are looked up in a fresh copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto found = DefaultApplications::findDefaultHandler(QString::fromUtf8(c.mimeType));
            std::fprintf(stderr, "found: %s\n", qPrintable(found.value_or(QStringLiteral("nothing"))));
            QDir(m_home.root()).removeRecursively();
            std::_Exit(found == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "expected: " << expected.value_or(QStringLiteral("nothing")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultApplicationsTest, ::testing::ValuesIn(handlerCases),
    [](const auto& info) { return std::string(info.param.name); });

class DefaultApplicationsProbeTest : public DefaultApplicationsTest
{ };

TEST_F(DefaultApplicationsProbeTest, BrowserAndMailComeFromTheirSchemes)
{
    EXPECT_EQ(DefaultApplications::defaultBrowserApplicationURL(), std::nullopt);
    EXPECT_EQ(DefaultApplications::defaultMailApplicationURL(), std::nullopt);

    write({{"ch/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=browser.desktop\n"
               "x-scheme-handler/http=other.desktop\nx-scheme-handler/mailto=org.example.Mail.desktop\n"},
        {"dd1/applications/browser.desktop", app}, {"dd1/applications/other.desktop", app},
        {"dd2/applications/org.example.Mail.desktop", app}});

    EXPECT_EQ(DefaultApplications::defaultBrowserApplicationURL(), place("dd1/applications/browser.desktop"));
    EXPECT_EQ(
        DefaultApplications::defaultMailApplicationURL(), place("dd2/applications/org.example.Mail.desktop"));
    EXPECT_EQ(DefaultApplications::defaultHandlerForURL(QUrl("HTTPS://Example.org/page")),
        place("dd1/applications/browser.desktop"));
    EXPECT_EQ(DefaultApplications::defaultHandlerForURL(QUrl("relative/path")), std::nullopt);
    EXPECT_EQ(DefaultApplications::defaultHandlerForURL(QUrl()), std::nullopt);
}

TEST_F(DefaultApplicationsProbeTest, DesktopFileForId)
{
    write({{"dh/applications/user.desktop", app}, {"dd1/applications/org.gnome.Nautilus.desktop", app},
        {"dd2/applications/kde/dolphin.desktop", app}, {"dd2/applications/a/b-c/d.desktop", app},
        {"dd1/applications/hidden.desktop", hiddenApp}});
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"user.desktop", "dh/applications/user.desktop"},
        {"org.gnome.Nautilus.desktop", "dd1/applications/org.gnome.Nautilus.desktop"},
        {"kde-dolphin.desktop", "dd2/applications/kde/dolphin.desktop"},
        {"a-b-c-d.desktop", "dd2/applications/a/b-c/d.desktop"},
        {"hidden.desktop", std::nullopt},
        {"missing.desktop", std::nullopt},
        {"kde/dolphin.desktop", std::nullopt},
        {"", std::nullopt},
        {"user", std::nullopt},
    };
    for (const auto& [id, expected] : cases) {
        const auto found = DefaultApplications::desktopFileForId(QString::fromUtf8(id));
        if (expected)
            EXPECT_EQ(found, place(*expected)) << id;
        else
            EXPECT_EQ(found, std::nullopt) << id;
    }
}
