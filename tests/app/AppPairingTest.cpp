/*
 * Checks which mini docks `AppPairing` activates for a given set of running and frontmost
 * applications. Docks built by `paired` go into an `AppSettings`, `activeDockIDs` is asked with a
 * made-up state, and the returned ids are compared. A table covers single docks, while the
 * separate tests cover the limit of two docks per application, the settings that have no
 * influence, and the key by which docks are grouped.
 */
#include "app/AppPairing.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Disabled unless asked otherwise, so a dock that turns out active in these tests owes it to the
// pairing and not to its enabled flag.
LumarelConfig paired(std::optional<QString> bundleIdentifier, std::optional<QString> path,
    AppPairingActivationMode mode = AppPairingActivationMode::running, bool enabled = false)
{
    LumarelConfig config = makeMiniDock(QStringLiteral("Paired"));
    config.isEnabled = enabled;
    config.pairedApplicationBundleIdentifier = std::move(bundleIdentifier);
    config.pairedApplicationPath = std::move(path);
    config.appPairingActivationMode = mode;
    return config;
}

const QString editorID = QStringLiteral("org.example.editor");
const QString editorPath = QStringLiteral("/usr/share/applications/org.example.editor.desktop");

// Leaves the frontmost fields unset: the editor runs, but nothing is known to be in front.
RunningApplicationState editorRunning()
{
    RunningApplicationState state;
    state.runningBundleIdentifiers = {editorID};
    state.runningApplicationPaths = {editorPath};
    return state;
}

// Builds on the running state, as an application in front is also running.
RunningApplicationState editorFrontmost()
{
    RunningApplicationState state = editorRunning();
    state.frontmostBundleIdentifier = editorID;
    state.frontmostApplicationPath = editorPath;
    return state;
}

struct PairingCase
{
    // Becomes the test's name, so it must be unique and made of letters and digits only.
    const char* label;
    LumarelConfig dock;
    RunningApplicationState state;
    bool active;
};

class AppPairingCaseTest : public ::testing::TestWithParam<PairingCase>
{ };

TEST_P(AppPairingCaseTest, DecidesActivation)
{
    const PairingCase& c = GetParam();
    AppSettings settings;
    settings.docks = {c.dock};
    // The settings hold a copy of the dock with the same id, which lets the case's own dock be
    // looked up in the result.
    EXPECT_EQ(AppPairing::activeDockIDs(settings, c.state).contains(c.dock.id), c.active);
}

using Mode = AppPairingActivationMode;

// Either match is enough: `org.other` is not running, yet that dock is active through its path,
// and without a path it is not. Identifiers match in any case, and paths after `.`, `..` and
// doubled slashes are resolved. In frontmost mode a running editor does not suffice, and a dock
// with neither value stays inactive even with an application in front.
INSTANTIATE_TEST_SUITE_P(Cases, AppPairingCaseTest,
    ::testing::Values(PairingCase {"runningByIdentifierAnyCase",
                          paired(QStringLiteral("ORG.Example.Editor"), {}), editorRunning(), true},
        PairingCase {"runningNotRunning", paired(editorID, {}), RunningApplicationState {}, false},
        PairingCase {"runningByPathOnly", paired({}, editorPath), editorRunning(), true},
        PairingCase {"runningPathNeedsStandardising",
            paired({}, QStringLiteral("/usr/share/./applications//x/../org.example.editor.desktop")),
            editorRunning(), true},
        PairingCase {"identifierMismatchFallsBackToPath", paired(QStringLiteral("org.other"), editorPath),
            editorRunning(), true},
        PairingCase {
            "identifierMismatchWithoutPath", paired(QStringLiteral("org.other"), {}), editorRunning(), false},
        PairingCase {"frontmostWhenInFront", paired(editorID, {}, Mode::frontmost), editorFrontmost(), true},
        PairingCase {
            "frontmostWhenOnlyRunning", paired(editorID, {}, Mode::frontmost), editorRunning(), false},
        PairingCase {"frontmostByPath", paired({}, editorPath, Mode::frontmost), editorFrontmost(), true},
        PairingCase {"frontmostPathWithoutFrontmostApp", paired({}, editorPath, Mode::frontmost),
            editorRunning(), false},
        PairingCase {"notPaired", paired({}, {}), editorFrontmost(), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AppPairingTest, OnlyTheFirstTwoMiniDocksPerApplicationTakePart)
{
    AppSettings settings;
    // The first is paired in frontmost mode and not activated, yet it uses one of the two places.
    settings.docks = {paired(editorID, {}, Mode::frontmost), paired(QStringLiteral("ORG.EXAMPLE.EDITOR"), {}),
        paired(editorID, {}), paired({}, editorPath)};
    // Docks 0, 1 and 2 share the key `org.example.editor`. Dock 0 takes a place but is inactive as
    // nothing is in front, dock 1 takes the second and is active, and dock 2 comes too late. Dock
    // 3 is keyed by path and so counted separately.
    const QSet<QUuid> active = AppPairing::activeDockIDs(settings, editorRunning());
    EXPECT_EQ(active, (QSet<QUuid> {settings.docks.at(1).id, settings.docks.at(3).id}));
}

TEST(AppPairingTest, IdentifierAndPathPairingsAreCountedApart)
{
    AppSettings settings;
    settings.docks
        = {paired(editorID, {}), paired(editorID, {}), paired({}, editorPath), paired({}, editorPath)};
    // Two places for the identifier and two for the path make four, although both mean the same
    // editor; one shared count would give 2.
    EXPECT_EQ(AppPairing::activeDockIDs(settings, editorRunning()).size(), 4);
}

TEST(AppPairingTest, EnabledFlagAndDisplayNameDoNotMatter)
{
    AppSettings settings;
    LumarelConfig named = paired(editorID, {}, Mode::running, true);
    named.pairedApplicationName = QStringLiteral("Something Else");
    settings.docks = {named, paired(editorID, {}, Mode::running, false)};
    // Two docks just fit the limit, so a missing one would be due to the disabled flag or the
    // differing name.
    EXPECT_EQ(AppPairing::activeDockIDs(settings, editorRunning()).size(), 2);
}

TEST(AppPairingTest, PairingKeyPrefersTheIdentifier)
{
    // The identifier wins although a path is set, and is lowercased, which is why spellings that
    // differ in case share one count.
    EXPECT_EQ(AppPairing::pairingKey(paired(QStringLiteral("Org.X"), editorPath)), QStringLiteral("org.x"));
    EXPECT_EQ(AppPairing::pairingKey(paired({}, QStringLiteral("/a//b/./c"))), QStringLiteral("/a/b/c"));
    // No key at all, rather than an empty one that unpaired docks would have in common.
    EXPECT_EQ(AppPairing::pairingKey(paired({}, {})), std::nullopt);
}

} // namespace

} // namespace lumarel
