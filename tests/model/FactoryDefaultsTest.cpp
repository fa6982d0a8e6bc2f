/*
 * Checks the settings, docks and item lists that the program creates by itself. A fake machine
 * answers the lookups for the default browser, the mail application, existing files and the
 * program's own path, so the expected lists do not depend on the computer that runs the tests. It
 * has to be set up before the content is built and stay alive meanwhile. Small helpers reduce
 * items to titles, or to title, kind and target, because ids differ from one call to the next.
 */
#include "model/FactoryDefaults.h"
#include "model/ActiveDocks.h"
#include "model/BuiltInContent.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// The part of an item that stays the same between two calls; the id is left out so that separately
// made lists can be compared with ==.
struct Entry
{
    QString title;
    DockItemKind kind;
    QString target;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Entry. Without it a failed comparison would print raw bytes.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.title.toStdString() << " (" << rawValue(e.kind).toStdString() << ") " << e.target.toStdString();
}

QList<Entry> entries(const QList<DockItem>& items)
{
    QList<Entry> out;
    for (const DockItem& item : items)
        out.append({item.title, item.kind, item.target});
    return out;
}

QStringList titles(const QList<DockItem>& items)
{
    QStringList out;
    for (const DockItem& item : items)
        out.append(item.title);
    return out;
}

// Gathers the ids of the docks and their top-level items, not of nested children. A set swallows
// duplicates, and the size check in FactorySettings relies on that.
QSet<QUuid> ids(const AppSettings& settings)
{
    QSet<QUuid> out;
    for (const LumarelConfig& dock : settings.docks) {
        out.insert(dock.id);
        for (const DockItem& item : dock.items)
            out.insert(item.id);
    }
    return out;
}

// A machine described by the test.
class FakeMachine
{
public:
    std::optional<QString> browser;
    std::optional<QString> mail;
    QSet<QString> existing;

    FakeMachine()
    {
        // The lambdas hold the object and not its current values, so a test may change browser,
        // mail or existing after construction and the next lookup sees it.
        BuiltInContent::Environment env;
        env.defaultBrowserApplication = [this] { return browser; };
        env.defaultMailApplication = [this] { return mail; };
        env.fileExists = [this](const QString& path) { return existing.contains(path); };
        env.ownApplicationPath = [] { return QStringLiteral("/opt/lumarel/lumarel"); };
        BuiltInContent::setEnvironmentForTesting(env);
    }
    // Takes the hooks out together with the object, as they read its members; left in place, they
    // would refer to a destroyed object in later tests.
    ~FakeMachine() { BuiltInContent::setEnvironmentForTesting(std::nullopt); }
};

const QString magnifier = QStringLiteral("/System/Applications/Utilities/Magnifier.app");

} // namespace

TEST(FactoryDefaultsTest, FactorySettings)
{
    FakeMachine machine;
    const AppSettings settings = defaultAppSettings();
    EXPECT_EQ(settings.reservedSystemDockEdge, ScreenEdge::bottom);
    EXPECT_FALSE(settings.userDefaultMiniDockID || settings.accessibilityOverride
        || settings.newMiniDockSettingsDefaults);
    EXPECT_EQ(settings.didInstallAccessibilityStarterDock, std::optional<bool>(true));
    EXPECT_FALSE(settings.didInstallDefaultShiftItemsDock);
    // Ends the test on a wrong count, as the loop below indexes docks 0 to 2.
    ASSERT_EQ(settings.docks.size(), 3);

    const struct
    {
        const char* name;
        ScreenEdge edge;
        bool enabled;
        double thickness, triggerDelay, autoHideDelay, iconSize;
        bool accessibilityMode;
    } expected[] = {
        {"Mini-Dock A", ScreenEdge::left, true, 1.0, 0.02, 0.01, 60.0, false},
        {"Mini-Dock B", ScreenEdge::right, true, 1.0, 0.02, 0.01, 50.0, false},
        {"Accessibility", ScreenEdge::left, false, 3.0, 0.2, 0.4, 80.0, true},
    };
    for (int i = 0; i < 3; ++i) {
        const LumarelConfig& dock = settings.docks[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(dock.name, QString::fromLatin1(e.name));
        EXPECT_EQ(dock.edge, e.edge);
        EXPECT_EQ(dock.isEnabled, e.enabled);
        // The doubles are compared for exact equality, which holds as long as the defaults are set
        // from the same literals and not calculated with rounding.
        EXPECT_EQ(dock.triggerThickness, e.thickness);
        EXPECT_EQ(dock.triggerDelay, e.triggerDelay);
        EXPECT_EQ(dock.autoHideDelay, e.autoHideDelay);
        EXPECT_EQ(dock.iconSize, e.iconSize);
        EXPECT_EQ(dock.accessibilityMode, e.accessibilityMode);
        EXPECT_FALSE(dock.isPalette || dock.isShiftItemsDock || dock.speakLabelsOnHover);
        EXPECT_TRUE(dock.showDockWhileEditing && dock.autoSizeIcons && dock.showLabels);
        EXPECT_EQ(dock.labelMode, DockLabelMode::alwaysShow);
        EXPECT_EQ(dock.appPairingActivationMode, AppPairingActivationMode::frontmost);
        EXPECT_FALSE(
            dock.pairedApplicationPath || dock.shiftHeaderTitle || dock.accessibilityIconSizeOverride);
    }
    // Exactly two active, on the left and the right edge.
    const QList<LumarelConfig> active = activeDocks(settings);
    // The Accessibility dock is on the left edge as well but disabled, so it drops out and the two
    // Mini-Docks remain, in the order of the settings.
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].edge, ScreenEdge::left);
    EXPECT_EQ(active[1].edge, ScreenEdge::right);

    const AppSettings again = defaultAppSettings();
    // A second set of defaults must share no id with the first, while its items are otherwise
    // equal.
    EXPECT_TRUE(ids(settings).intersect(ids(again)).isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entries(settings.docks[i].items), entries(again.docks[i].items));
    // Each dock and each item adds one id, so the set has this size only if no two are the same; a
    // single duplicate would make it one smaller.
    EXPECT_EQ(ids(settings).size(),
        3 + settings.docks[0].items.size() + settings.docks[1].items.size() + settings.docks[2].items.size());
}

TEST(FactoryDefaultsTest, ShiftItemsDock)
{
    FakeMachine machine;
    const LumarelConfig dock = defaultShiftItemsDock();
    EXPECT_EQ(dock.name, QStringLiteral("Default Shift Items"));
    EXPECT_EQ(dock.edge, ScreenEdge::left);
    EXPECT_TRUE(dock.isShiftItemsDock);
    EXPECT_FALSE(dock.isEnabled);
    EXPECT_EQ(dock.iconSize, 48.0);
    EXPECT_EQ(dock.triggerThickness, 3.0);
    EXPECT_NE(dock.id, defaultShiftItemsDock().id);
}

TEST(FactoryDefaultsTest, TemplateFromConfig)
{
    // The fields not set here keep their initial values, which is where the true expected for
    // showDockWhileEditing comes from.
    LumarelConfig config;
    config.autoSizeIcons = false;
    config.iconSize = 72.0;
    config.labelMode = DockLabelMode::hoverBubble;
    const MiniDockSettingsDefaults defaults = MiniDockSettingsDefaults::makeFromConfig(config);
    // Compared with a filled optional, so a value left absent fails as well as a wrong one.
    EXPECT_EQ(defaults.autoSizeIcons, std::optional<bool>(false));
    EXPECT_EQ(defaults.showDockWhileEditing, std::optional<bool>(true));
    EXPECT_EQ(defaults.iconSize, 72.0);
    EXPECT_EQ(defaults.labelMode, DockLabelMode::hoverBubble);
}

TEST(BuiltInContentTest, DefaultMiniDockItemsFollowTheDefaultBrowser)
{
    FakeMachine machine;
    // The title comes from the file name without its suffix, also when that is in capitals:
    // "Browser.APP" gives "Browser", while the target keeps the path unchanged. With no default
    // browser the entry falls back to Safari.
    const struct
    {
        std::optional<QString> browser;
        Entry second;
    } cases[] = {
        {std::nullopt,
            {QStringLiteral("Safari"), DockItemKind::application,
                QStringLiteral("/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app")}},
        {QStringLiteral("/usr/share/applications/firefox-esr.desktop"),
            {QStringLiteral("firefox-esr"), DockItemKind::application,
                QStringLiteral("/usr/share/applications/firefox-esr.desktop")}},
        {QStringLiteral("/Applications/Browser.APP"),
            {QStringLiteral("Browser"), DockItemKind::application,
                QStringLiteral("/Applications/Browser.APP")}},
    };
    for (const auto& c : cases) {
        machine.browser = c.browser;
        const QList<DockItem> items = BuiltInContent::makeDefaultMiniDockItems();
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(entries(items)[1], c.second);
        EXPECT_EQ(entries(items)[0],
            (Entry {QStringLiteral("Finder"), DockItemKind::application,
                QStringLiteral("/System/Library/CoreServices/Finder.app")}));
        // Mail is listed although the fake machine names no mail application; the shift items have
        // no mail entry in that situation.
        EXPECT_EQ(titles(items).mid(2),
            (QStringList {QStringLiteral("Mail"), QStringLiteral("Music"), QStringLiteral("Messages")}));
    }
}

TEST(BuiltInContentTest, ShiftItemsIncludeTheMailApplicationOnlyWhenThereIsOne)
{
    FakeMachine machine;
    EXPECT_EQ(titles(BuiltInContent::makeDefaultShiftItems()),
        (QStringList {QStringLiteral("Finder"), QStringLiteral("Notes"), QStringLiteral("Lumarel")}));
    // The new entry goes in before Lumarel, which moves from index 2 to index 3.
    machine.mail = QStringLiteral("/usr/share/applications/thunderbird.desktop");
    const QList<DockItem> items = BuiltInContent::makeDefaultShiftItems();
    EXPECT_EQ(titles(items),
        (QStringList {QStringLiteral("Finder"), QStringLiteral("Notes"), QStringLiteral("thunderbird"),
            QStringLiteral("Lumarel")}));
    EXPECT_EQ(items[3].target, QStringLiteral("/opt/lumarel/lumarel"));
}

TEST(BuiltInContentTest, AccessibilityStarterItemsListOnlyInstalledTools)
{
    FakeMachine machine;
    // Six items are listed even when no file exists; Magnifier becomes the seventh once its path
    // does.
    EXPECT_EQ(BuiltInContent::makeAccessibilityStarterItems().size(), 6);
    machine.existing = {magnifier};
    const QList<DockItem> items = BuiltInContent::makeAccessibilityStarterItems();
    EXPECT_EQ(titles(items),
        (QStringList {QStringLiteral("Accessibility Settings"), QStringLiteral("Magnifier"),
            QStringLiteral("Apple Accessibility"), QStringLiteral("Accessibility Support"),
            QStringLiteral("Mac Accessibility Guide"), QStringLiteral("VoiceOver User Guide"),
            QStringLiteral("Voice Control, Switch Control, and Accessibility Keyboard")}));
    EXPECT_EQ(items[0].kind, DockItemKind::appleScript);
    EXPECT_EQ(items[1].target, magnifier);
    for (const DockItem& web : items.mid(2)) {
        EXPECT_EQ(web.kind, DockItemKind::url);
        EXPECT_TRUE(web.target.startsWith(QLatin1String("https://"))) << web.target.toStdString();
    }
    // Index 4 is the Mac Accessibility Guide, counted with Magnifier in place at index 1. Just the
    // end of the address is compared.
    EXPECT_TRUE(items[4].target.endsWith(QLatin1String("/guide/mac-help/get-started-mh35884/mac")));
}

TEST(BuiltInContentTest, SystemAndWebPageItems)
{
    FakeMachine machine;
    // No file exists on this fake machine, yet App Store and System Settings are listed: unlike
    // the accessibility tools, they are not filtered by what is installed.
    const QList<DockItem> items = BuiltInContent::makeSystemAndWebPageItems();
    EXPECT_EQ(entries(items),
        (QList<Entry> {
            {QStringLiteral("Lumarel"), DockItemKind::application, QStringLiteral("/opt/lumarel/lumarel")},
            {QStringLiteral("Lumarel Web Page"), DockItemKind::url, BuiltInContent::productWebPageURL()},
            {QStringLiteral("App Store"), DockItemKind::application,
                QStringLiteral("/System/Applications/App Store.app")},
            {QStringLiteral("System Settings"), DockItemKind::application,
                QStringLiteral("/System/Applications/System Settings.app")},
        }));
    // The application item comes without bookmark data, and its child list is present but empty
    // rather than absent.
    EXPECT_FALSE(items[0].bookmarkDataBase64);
    ASSERT_TRUE(items[0].childItems);
    EXPECT_TRUE(items[0].childItems->isEmpty());
    // Every call makes new ids.
    const QList<DockItem> again = BuiltInContent::makeSystemAndWebPageItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_NE(items[i].id, again[i].id);
}
