/*
 * Holds the JSON form of the settings to its rules in both directions. Small helpers wrap raw text
 * into a whole document, so that a case spells out just the dock or item it is about. Accepted
 * documents are decoded, checked, encoded and decoded again; rejected ones must fail with an error
 * that names the key path. The writing side is tested for what it refuses, namely non-finite
 * numbers and nesting too deep to read back, and checkWritable must give the same verdict and the
 * same words as the encoder.
 */
#include "model/SettingsCoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lumarel;

namespace {

// The directory comes from a macro that must be a string literal, since it is joined to the slash
// at compile time. EXPECT is used because ASSERT cannot return from a function that yields a
// value; if the file will not open, the bytes are empty and the decoding that follows fails as
// well.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(LUMAREL_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The text goes between the array brackets unchecked, so a caller may pass several docks separated
// by commas, as the case with two docks on one edge does.
QByteArray settingsWithDock(const QByteArray& dock)
{
    return R"({"reservedSystemDockEdge":"bottom","docks":[)" + dock + "]}";
}

// Puts the item at docks[0].items[0], which is the path the rejected cases expect to find in their
// errors.
QByteArray dockWithItem(const QByteArray& item)
{
    return settingsWithDock(R"({"name":"D","edge":"left","items":[)" + item + "]}");
}

// A bare key and value without braces, meant to stand first in an object, so that cases can leave
// out or spoil any of the other required keys.
const QByteArray itemId = R"("id":"0A1B2C3D-0000-4000-8000-0000000000AA")";

// Begins with the four required keys and adds the comma only when something follows, because JSON
// allows no trailing comma. Passing "mediaVolume":1 gives an object with five keys, the last being
// mediaVolume.
QByteArray item(const QByteArray& extra)
{
    return "{" + itemId + R"(,"title":"T","kind":"file","target":"/x")" + (extra.isEmpty() ? "" : "," + extra)
        + "}";
}

// The reason a result gives; empty when it succeeded.
template <typename T> QString errorOf(const Result<T>& result)
{
    // Two successes both give an empty text, so the reasons of two results can be compared
    // directly without asking first whether they failed.
    return result ? QString() : result.error();
}

// Encodes and parses again as plain JSON, so that tests see the keys really written and not what
// the decoder makes of them. A failed encode is reported and then yields an empty object, which
// lets the caller's checks go on without touching a missing value.
QJsonObject reencoded(const AppSettings& settings)
{
    const Result<QByteArray> bytes = encodeAppSettings(settings, JsonStyle::Compact);
    EXPECT_TRUE(bytes) << errorOf(bytes).toStdString();
    return QJsonDocument::fromJson(bytes.toOptional().value_or(QByteArray())).object();
}

// Gives the key names in sorted order for comparing with a literal list. A value that is not an
// object gives an empty list.
QStringList keysOf(const QJsonValue& value)
{
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

} // namespace

TEST(SettingsCodingTest, FullDocumentSurvivesARoundTripAndDropsUnknownKeys)
{
    const Result<AppSettings> settings = decodeAppSettings(fixture("full-settings.json"));
    ASSERT_TRUE(settings) << errorOf(settings).toStdString();

    // The lines below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(settings->docks.size(), 2);
    const LumarelConfig& work = settings->docks[0];
    EXPECT_EQ(work.id, QUuid::fromString(QStringLiteral("6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a6b")));
    EXPECT_EQ(work.edge, ScreenEdge::left);
    EXPECT_EQ(work.appPairingActivationMode, AppPairingActivationMode::running);
    // Nothing is clamped on reading.
    EXPECT_EQ(work.triggerThickness, 0.0);
    EXPECT_EQ(work.autoHideDelay, 999.0);
    EXPECT_EQ(work.iconSize, 500.0);
    // Run-time fields are never read.
    EXPECT_FALSE(work.shiftHeaderTitle);

    const DockItem& search = work.items[0];
    EXPECT_EQ(search.kind, DockItemKind::grepSearch);
    // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double it
    // would become 9007199254740992, so the check shows that integers keep all their digits.
    EXPECT_EQ(search.grepSearchMaxResults, std::optional<qint64>(9007199254740993LL));
    EXPECT_EQ(search.grepSearchContextLineCount, std::optional<qint64>(0));
    EXPECT_EQ(search.mediaStartTime, std::optional<double>(1.0));
    EXPECT_EQ(search.openWith, DockItemOpenWith::default_);
    EXPECT_EQ(search.grepSearchFileTypeFilters->size(), 5);
    // Blanks around a stored text are part of it and are not trimmed on reading.
    EXPECT_EQ(search.shellScriptWorkingDirectory, QStringLiteral("  /tmp  "));
    // An empty child list and an absent one are different states. The list must be present here,
    // whereas the deepest item below has none at all.
    ASSERT_TRUE(search.childItems);
    EXPECT_TRUE(search.childItems->isEmpty());

    // Second top-level item, its first child, and that child's first child: the reader must treat
    // items alike at every level.
    const DockItem& deepest = (*(*work.items[1].childItems)[0].childItems)[0];
    EXPECT_EQ(deepest.kind, DockItemKind::unsupported);
    EXPECT_EQ(deepest.target, QStringLiteral("x"));
    EXPECT_FALSE(deepest.mediaVolume);
    EXPECT_FALSE(deepest.childItems);

    const LumarelConfig& bare = settings->docks[1];
    EXPECT_FALSE(bare.id.isNull());
    EXPECT_EQ(bare.triggerThickness, 3.0);

    // From here on the raw JSON is inspected, since comparing records could not show a key that
    // was written needlessly.
    const QJsonObject written = reencoded(*settings);
    EXPECT_FALSE(written.contains(QStringLiteral("writtenByALaterVersion")));
    const QJsonObject writtenWork = written[QStringLiteral("docks")][0].toObject();
    EXPECT_FALSE(writtenWork.contains(QStringLiteral("shiftHeaderTitle")));
    // Ids are written in capitals whatever case they were read in, so 6f1c… comes out as 6F1C….
    EXPECT_EQ(
        writtenWork[QStringLiteral("id")].toString(), QStringLiteral("6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B"));
    const QJsonObject writtenSearch = writtenWork[QStringLiteral("items")][0].toObject();
    EXPECT_EQ(writtenSearch.size(), 49) << "every field, no unknown key";
    EXPECT_FALSE(writtenSearch.contains(QStringLiteral("someFutureField")));
    // The enumerator is default_ because default is a reserved word in C++; the stored text has no
    // underscore.
    EXPECT_EQ(writtenSearch[QStringLiteral("openWith")].toString(), QStringLiteral("default"));
    EXPECT_EQ(writtenSearch[QStringLiteral("childItems")].toArray().size(), 0);
    EXPECT_EQ(writtenSearch[QStringLiteral("grepSearchMaxResults")].toInteger(), 9007199254740993LL);
    const QJsonObject writtenDeepest = writtenWork[QStringLiteral("items")][1][QStringLiteral("childItems")]
                                                  [0][QStringLiteral("childItems")][0]
                                                      .toObject();
    // Optional fields that are absent are left out instead of being written as null, so just the
    // four required keys remain.
    EXPECT_EQ(keysOf(writtenDeepest),
        (QStringList {QStringLiteral("id"), QStringLiteral("kind"), QStringLiteral("target"),
            QStringLiteral("title")}));
    EXPECT_EQ(writtenDeepest[QStringLiteral("kind")].toString(), QStringLiteral("unsupported"));

    // Both styles read back to the same record.
    for (JsonStyle style : {JsonStyle::Compact, JsonStyle::PrettySorted}) {
        const Result<QByteArray> bytes = encodeAppSettings(*settings, style);
        ASSERT_TRUE(bytes);
        // A line break is what tells the styles apart: compact output must have none, pretty
        // output at least one.
        EXPECT_EQ(bytes->contains('\n'), style == JsonStyle::PrettySorted);
        // Compared as optionals, so a failed decode shows up as a mismatch and is never
        // dereferenced.
        EXPECT_EQ(decodeAppSettings(*bytes).toOptional(), settings.value());
    }
}

// Every key of the settings, a Mini-Dock, the new-Mini-Dock defaults and the accessibility override,
// each away from its default: written as the file has always held them, and read back whole.
TEST(SettingsCodingTest, EveryKeyOfEachRecordRoundTripsByteForByte)
{
    DockItem item;
    item.id = QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-0000000000aa"));
    item.title = QStringLiteral("T");
    item.kind = DockItemKind::file;
    item.target = QStringLiteral("/x");
    // Absent, not empty: an empty list would be written as "childItems":[] and the expected text
    // gives this item four keys only.
    item.childItems.reset();

    // A field left at its default could be lost on the way and still compare equal after reading.
    // Values such as 5 for a thickness of 3, or 64 for an icon size of 48, make a dropped key
    // visible. A new stored field needs a line here and a place in the expected text.
    LumarelConfig dock;
    dock.id = QUuid::fromString(QStringLiteral("6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a6b"));
    dock.name = QStringLiteral("Work");
    dock.edge = ScreenEdge::right;
    dock.isEnabled = true;
    dock.isPalette = true;
    dock.isShiftItemsDock = true;
    dock.showDockWhileEditing = false;
    dock.autoSizeIcons = false;
    dock.triggerThickness = 5;
    dock.triggerDelay = 0.5;
    dock.autoHideDelay = 1.25;
    dock.iconSize = 64;
    dock.showLabels = false;
    dock.labelMode = DockLabelMode::hoverBubble;
    dock.accessibilityMode = true;
    dock.speakLabelsOnHover = true;
    dock.pairedApplicationBundleIdentifier = QStringLiteral("org.example.editor");
    dock.pairedApplicationPath = QStringLiteral("/usr/share/applications/editor.desktop");
    dock.pairedApplicationName = QStringLiteral("Editor");
    dock.appPairingActivationMode = AppPairingActivationMode::running;
    dock.items = {item};

    MiniDockSettingsDefaults defaults;
    defaults.showDockWhileEditing = false;
    defaults.autoSizeIcons = false;
    defaults.triggerThickness = 2;
    // Has no exact binary form, yet it must be written as 0.1 and read back to the very same
    // double.
    defaults.triggerDelay = 0.1;
    defaults.autoHideDelay = 1.5;
    defaults.iconSize = 32;
    defaults.showLabels = false;
    defaults.labelMode = DockLabelMode::hoverBubble;
    defaults.accessibilityMode = true;
    defaults.speakLabelsOnHover = true;

    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::left;
    settings.docks = {dock};
    settings.userDefaultMiniDockID = dock.id;
    // The values are given by position. The third is the only false one and must come out as
    // usesAccessibilityLabels, so swapping that field with a neighbour would be noticed.
    settings.accessibilityOverride = AccessibilityOverrideSettings {true, true, false, true};
    settings.newMiniDockSettingsDefaults = defaults;
    settings.didInstallAccessibilityStarterDock = true;
    // A flag set to false is still written. The minimal document below shows the other state,
    // where an unset flag leaves no key behind.
    settings.didInstallDefaultShiftItemsDock = false;

    // Keys stand in alphabetical order because QJsonObject keeps them sorted, not in the order of
    // assignment above. Whole numbers carry no decimal point, so 64 is written as 64 and not 64.0.
    // The adjacent raw strings are joined by the compiler without any blank between them, which
    // matters as the comparison is byte for byte.
    const QByteArray expected
        = R"({"accessibilityOverride":{"isEnabled":true,"speaksOnHover":true,)"
          R"("usesAccessibilityIconSize":true,"usesAccessibilityLabels":false},)"
          R"("didInstallAccessibilityStarterDock":true,"didInstallDefaultShiftItemsDock":false,)"
          R"("docks":[{"accessibilityMode":true,"appPairingActivationMode":"running",)"
          R"("autoHideDelay":1.25,"autoSizeIcons":false,"edge":"right","iconSize":64,)"
          R"("id":"6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B","isEnabled":true,"isPalette":true,)"
          R"("isShiftItemsDock":true,"items":[{"id":"0A1B2C3D-0000-4000-8000-0000000000AA",)"
          R"("kind":"file","target":"/x","title":"T"}],"labelMode":"hoverBubble","name":"Work",)"
          R"("pairedApplicationBundleIdentifier":"org.example.editor",)"
          R"("pairedApplicationName":"Editor",)"
          R"("pairedApplicationPath":"/usr/share/applications/editor.desktop",)"
          R"("showDockWhileEditing":false,"showLabels":false,"speakLabelsOnHover":true,)"
          R"("triggerDelay":0.5,"triggerThickness":5}],)"
          R"("newMiniDockSettingsDefaults":{"accessibilityMode":true,"autoHideDelay":1.5,)"
          R"("autoSizeIcons":false,"iconSize":32,"labelMode":"hoverBubble",)"
          R"("showDockWhileEditing":false,"showLabels":false,"speakLabelsOnHover":true,)"
          R"("triggerDelay":0.1,"triggerThickness":2},"reservedSystemDockEdge":"left",)"
          R"("userDefaultMiniDockID":"6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B"})";
    // Turned into std::string so that a mismatch is printed as readable text.
    const Result<QByteArray> encoded = encodeAppSettings(settings, JsonStyle::Compact);
    EXPECT_EQ(encoded.toOptional().value_or(QByteArray()).toStdString(), expected.toStdString())
        << errorOf(encoded).toStdString();
    const Result<AppSettings> decoded = decodeAppSettings(expected);
    EXPECT_EQ(decoded.toOptional(), settings) << errorOf(decoded).toStdString();

    // Each record on its own, as exports and the defaults sheet write them.
    const QJsonObject document = QJsonDocument::fromJson(expected).object();
    // Cutting the objects out of the expected text ties the single-record functions to the same
    // form as the whole document, without a second literal to maintain.
    const QJsonObject dockObject = document[QStringLiteral("docks")][0].toObject();
    EXPECT_EQ(toJson(dock).toOptional(), dockObject);
    EXPECT_EQ(lumarelConfigFromJson(dockObject).toOptional(), dock);
    const QJsonObject defaultsObject = document[QStringLiteral("newMiniDockSettingsDefaults")].toObject();
    EXPECT_EQ(toJson(defaults).toOptional(), defaultsObject);
    EXPECT_EQ(miniDockSettingsDefaultsFromJson(defaultsObject).toOptional(), defaults);
    const QJsonObject overrideObject = document[QStringLiteral("accessibilityOverride")].toObject();
    EXPECT_EQ(toJson(*settings.accessibilityOverride), overrideObject);
    EXPECT_EQ(
        accessibilityOverrideSettingsFromJson(overrideObject).toOptional(), settings.accessibilityOverride);
}

// Nothing may be filled in on the way: the optional id, override and defaults stay absent and
// leave no key. The dock list is required, so it is written even when empty.
TEST(SettingsCodingTest, MinimalSettingsWriteBackExactlyTheRequiredKeys)
{
    const Result<AppSettings> settings = decodeAppSettings(fixture("minimal.json"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->reservedSystemDockEdge, ScreenEdge::left);
    EXPECT_TRUE(settings->docks.isEmpty());
    EXPECT_FALSE(settings->userDefaultMiniDockID);
    EXPECT_FALSE(settings->accessibilityOverride);
    EXPECT_FALSE(settings->newMiniDockSettingsDefaults);
    EXPECT_EQ(keysOf(reencoded(*settings)),
        (QStringList {QStringLiteral("docks"), QStringLiteral("reservedSystemDockEdge")}));
}

TEST(SettingsCodingTest, MiniDockWithOnlyNameAndEdgeGetsTheDocumentedDefaults)
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"name":"N","edge":"left"})").object();
    // The same object is read twice because it has no id. Each reading must make up a new one;
    // otherwise two docks read from such records would share an identity.
    const Result<LumarelConfig> a = lumarelConfigFromJson(object);
    const Result<LumarelConfig> b = lumarelConfigFromJson(object);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->id.isNull());
    EXPECT_NE(a->id, b->id);

    // Compares with a freshly constructed record, so the reader's fallbacks and the struct's own
    // initial values must agree. The literal numbers further down are needed too, since the
    // comparison alone would still pass if both changed together. The id is copied over because it
    // is random.
    LumarelConfig expected;
    expected.id = a->id;
    expected.name = QStringLiteral("N");
    expected.edge = ScreenEdge::left;
    EXPECT_EQ(*a, expected);
    EXPECT_FALSE(
        a->isEnabled || a->isPalette || a->isShiftItemsDock || a->accessibilityMode || a->speakLabelsOnHover);
    EXPECT_TRUE(a->showDockWhileEditing && a->autoSizeIcons && a->showLabels);
    EXPECT_EQ(a->triggerThickness, 3.0);
    EXPECT_EQ(a->triggerDelay, 0.2);
    EXPECT_EQ(a->autoHideDelay, 0.4);
    EXPECT_EQ(a->iconSize, 48.0);
    EXPECT_EQ(a->labelMode, DockLabelMode::alwaysShow);
    EXPECT_EQ(a->appPairingActivationMode, AppPairingActivationMode::frontmost);
    EXPECT_TRUE(a->items.isEmpty());
}

TEST(SettingsCodingTest, RunTimeFieldsAreNeverWritten)
{
    // Sets all five run-time fields, including one override to false, so that a value of false
    // cannot slip into the output either.
    LumarelConfig config;
    config.id = QUuid::createUuid();
    config.name = QStringLiteral("Shift");
    config.shiftHeaderTitle = QStringLiteral("Header");
    config.shiftHeaderSubtitle = QStringLiteral("Sub");
    config.accessibilityIconSizeOverride = true;
    config.accessibilityLabelsOverride = false;
    config.speakLabelsOnHoverOverride = true;
    const Result<QJsonObject> json = toJson(config);
    ASSERT_TRUE(json);
    // The complete dock in the round-trip test above has 21 keys. Taking away the three
    // paired-application texts, which are not set here, leaves 18, so one run-time field too many
    // would break the count.
    EXPECT_EQ(json->size(), 18) << "18 stored keys without the three absent paired-application texts";
    for (const char* key : {"shiftHeaderTitle", "shiftHeaderSubtitle", "accessibilityIconSizeOverride",
             "accessibilityLabelsOverride", "speakLabelsOnHoverOverride", "pairedApplicationPath"})
        EXPECT_FALSE(json->contains(QLatin1String(key))) << key;

    // What reading should give back: the same dock with its run-time fields absent, as they never
    // reached the JSON.
    LumarelConfig stored = config;
    stored.shiftHeaderTitle.reset();
    stored.shiftHeaderSubtitle.reset();
    stored.accessibilityIconSizeOverride.reset();
    stored.accessibilityLabelsOverride.reset();
    stored.speakLabelsOnHoverOverride.reset();
    EXPECT_EQ(lumarelConfigFromJson(*json).toOptional(), stored);
}

// The name becomes part of the test's name, so it has to be unique in its table and made of
// letters, digits or underscores.
struct AcceptedCase
{
    const char* name;
    QByteArray json;
    std::function<void(const AppSettings&)> check;
};

class AcceptedDocumentTest : public ::testing::TestWithParam<AcceptedCase>
{ };

// The case's own check runs on the first decode. The round trip after it applies to every case, so
// a new row is covered for writing without further work.
TEST_P(AcceptedDocumentTest, ReadsAsDescribed)
{
    const Result<AppSettings> settings = decodeAppSettings(GetParam().json);
    ASSERT_TRUE(settings) << errorOf(settings).toStdString();
    GetParam().check(*settings);
    // What was read writes back and reads again to the same record.
    const Result<QByteArray> bytes = encodeAppSettings(*settings, JsonStyle::PrettySorted);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(decodeAppSettings(*bytes).toOptional(), settings.value());
}

// Returns a reference into the settings passed in, valid only as long as they live. The dock and
// its item must exist.
const DockItem& firstItem(const AppSettings& s)
{
    return s.docks.at(0).items.at(0);
}

// An unknown kind is the tolerant spot among the enumerations: it reads as unsupported and the
// item survives. The match is exact, so capitals or a leading blank count as unknown too. A wrong
// label mode, edge or interpreter makes the whole document fail, as the rejected cases show.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedDocumentTest,
    ::testing::Values(AcceptedCase {"UnknownKindReadsAsUnsupportedAndKeepsItsFields",
                          dockWithItem("{" + itemId
                              + R"(,"title":"T","kind":"Application","target":"/x","scriptSource":"s"})"),
                          [](const AppSettings& s) {
                              EXPECT_EQ(firstItem(s).kind, DockItemKind::unsupported);
                              EXPECT_EQ(firstItem(s).scriptSource, QStringLiteral("s"));
                          }},
        AcceptedCase {"KindInCapitalsIsUnsupported",
            dockWithItem("{" + itemId + R"(,"title":"T","kind":"APPLICATION","target":"/x"})"),
            [](const AppSettings& s) { EXPECT_EQ(firstItem(s).kind, DockItemKind::unsupported); }},
        AcceptedCase {"KindWithLeadingBlankIsUnsupported",
            dockWithItem("{" + itemId + R"(,"title":"T","kind":" application","target":"/x"})"),
            [](const AppSettings& s) { EXPECT_EQ(firstItem(s).kind, DockItemKind::unsupported); }},
        AcceptedCase {"NullOptionalReadsAsAbsent",
            dockWithItem(item(R"("childItems":null,"mediaVolume":null)")),
            [](const AppSettings& s) {
                // Null equals absent for optional fields only. A required one, such as the title,
                // is refused when null.
                EXPECT_FALSE(firstItem(s).childItems);
                EXPECT_FALSE(firstItem(s).mediaVolume);
            }},
        AcceptedCase {"EmptyChildListStaysPresent", dockWithItem(item(R"("childItems":[])")),
            [](const AppSettings& s) {
                // ASSERT leaves only this lambda, not the test that calls it, so the round trip
                // still runs after a failure here.
                ASSERT_TRUE(firstItem(s).childItems);
                EXPECT_TRUE(firstItem(s).childItems->isEmpty());
                EXPECT_EQ(toJson(firstItem(s))->value(QStringLiteral("childItems")), QJsonArray());
            }},
        AcceptedCase {"IntegerReadsAsNumber", dockWithItem(item(R"("mediaVolume":1)")),
            [](const AppSettings& s) { EXPECT_EQ(firstItem(s).mediaVolume, std::optional<double>(1.0)); }},
        AcceptedCase {"WholeNumberWrittenAsFloatReadsAsInteger",
            dockWithItem(item(R"("grepSearchMaxResults":250.0)")),
            [](const AppSettings& s) {
                // 250.0 has no fractional part and is taken as the integer 250; 3.5 for the same
                // key is refused in the rejected cases.
                EXPECT_EQ(firstItem(s).grepSearchMaxResults, std::optional<qint64>(250));
            }},
        AcceptedCase {"LowerCaseUuidReads",
            dockWithItem(
                R"({"id":"0a1b2c3d-0000-4000-8000-0000000000aa","title":"T","kind":"file","target":"/x"})"),
            [](const AppSettings& s) {
                EXPECT_EQ(uuidText(firstItem(s).id), QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000AA"));
            }},
        AcceptedCase {"NullPairedApplicationPathIsAbsent",
            settingsWithDock(R"({"name":"D","edge":"right","pairedApplicationPath":null})"),
            [](const AppSettings& s) {
                EXPECT_FALSE(s.docks[0].pairedApplicationPath);
                EXPECT_FALSE(toJson(s.docks[0])->contains(QStringLiteral("pairedApplicationPath")));
            }},
        AcceptedCase {"HoverBubbleLabelMode",
            settingsWithDock(R"({"name":"D","edge":"left","labelMode":"hoverBubble"})"),
            [](const AppSettings& s) { EXPECT_EQ(s.docks[0].labelMode, DockLabelMode::hoverBubble); }},
        AcceptedCase {"TwoEnabledDocksOnOneEdgeAreReadAsTheyAre",
            settingsWithDock(
                R"({"name":"A","edge":"bottom","isEnabled":true},{"name":"B","edge":"bottom","isEnabled":true})"),
            [](const AppSettings& s) {
                // Reading keeps both docks enabled although they share an edge; the decoder does
                // not settle such conflicts.
                ASSERT_EQ(s.docks.size(), 2);
                EXPECT_TRUE(s.docks[0].isEnabled && s.docks[1].isEnabled);
            }},
        AcceptedCase {"NullAccessibilityOverrideIsAbsent",
            R"({"reservedSystemDockEdge":"right","docks":[],"accessibilityOverride":null})",
            [](const AppSettings& s) { EXPECT_FALSE(s.accessibilityOverride); }},
        AcceptedCase {"TemplateWithoutOptionalFlags",
            R"({"reservedSystemDockEdge":"right","docks":[],"newMiniDockSettingsDefaults":{"triggerThickness":3,
                "triggerDelay":0.2,"autoHideDelay":0.4,"iconSize":48,"showLabels":true,"labelMode":"alwaysShow",
                "accessibilityMode":false,"speakLabelsOnHover":false}})",
            [](const AppSettings& s) {
                // These two flags are optional in the defaults record and stay absent when
                // missing, unlike in a dock, where the same keys fall back to true. The full
                // record above has ten keys, so eight are left.
                ASSERT_TRUE(s.newMiniDockSettingsDefaults);
                EXPECT_FALSE(s.newMiniDockSettingsDefaults->showDockWhileEditing);
                EXPECT_FALSE(s.newMiniDockSettingsDefaults->autoSizeIcons);
                const QJsonObject json = *toJson(*s.newMiniDockSettingsDefaults);
                EXPECT_EQ(json.size(), 8);
            }}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

// The fragment is searched for anywhere in the message, so the wording around the key path may
// change freely. Nested cases give the full path with its indices, such as
// docks[0].items[0].target.
struct RejectedCase
{
    const char* name;
    QByteArray json;
    const char* errorFragment; // the key path the error must name
};

class RejectedDocumentTest : public ::testing::TestWithParam<RejectedCase>
{ };

TEST_P(RejectedDocumentTest, FailsAndNamesTheKey)
{
    const Result<AppSettings> settings = decodeAppSettings(GetParam().json);
    // Goes on after a failure on purpose: a document accepted by mistake gives an empty reason,
    // and the next check then prints which key should have been named.
    EXPECT_FALSE(settings);
    const QString error = errorOf(settings);
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().errorFragment)))
        << "error: " << error.toStdString() << "\nexpected to contain: " << GetParam().errorFragment;
}

// List entries are named with their own index, so the second filter, pdf, is reported as
// grepSearchFileTypeFilters[1]. The number 1e30 is whole but far above the 64-bit limit of about
// 9.2e18, hence refused and not cut down. Types are not converted: 1 is no flag and "48" is no
// number. A child without a target fails the whole document instead of being dropped, and the
// braced id is refused although QUuid itself could parse it.
INSTANTIATE_TEST_SUITE_P(Cases, RejectedDocumentTest,
    ::testing::Values(RejectedCase {"NotJson", "{\"docks\": [", "not valid JSON"},
        RejectedCase {"NotAnObject", "[]", "not a JSON object"},
        RejectedCase {"MissingReservedEdge", R"({"docks":[]})", "reservedSystemDockEdge"},
        RejectedCase {"MissingDocks", R"({"reservedSystemDockEdge":"left"})", "docks"},
        RejectedCase {"NullDocks", R"({"reservedSystemDockEdge":"left","docks":null})", "docks"},
        RejectedCase {"TopEdge", settingsWithDock(R"({"name":"D","edge":"top"})"), "docks[0].edge"},
        RejectedCase {"NullEdge", settingsWithDock(R"({"name":"D","edge":null})"), "docks[0].edge"},
        RejectedCase {"MissingName", settingsWithDock(R"({"edge":"left"})"), "docks[0].name"},
        RejectedCase {"CapitalisedLabelMode",
            settingsWithDock(R"({"name":"D","edge":"left","labelMode":"HoverBubble"})"),
            "docks[0].labelMode"},
        RejectedCase {"MalformedDockId",
            settingsWithDock(R"({"id":"{6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B}","name":"D","edge":"left"})"),
            "docks[0].id"},
        RejectedCase {"FlagAsNumber", settingsWithDock(R"({"name":"D","edge":"left","isEnabled":1})"),
            "docks[0].isEnabled"},
        RejectedCase {"NumberAsText", settingsWithDock(R"({"name":"D","edge":"left","iconSize":"48"})"),
            "docks[0].iconSize"},
        RejectedCase {"MissingTarget", dockWithItem("{" + itemId + R"(,"title":"T","kind":"file"})"),
            "docks[0].items[0].target"},
        RejectedCase {"NullTitle",
            dockWithItem("{" + itemId + R"(,"title":null,"kind":"file","target":"/x"})"),
            "docks[0].items[0].title"},
        RejectedCase {"KindNotText", dockWithItem("{" + itemId + R"(,"title":"T","kind":3,"target":"/x"})"),
            "docks[0].items[0].kind"},
        RejectedCase {"UnknownInterpreter", dockWithItem(item(R"("shellScriptInterpreter":"fish")")),
            "docks[0].items[0].shellScriptInterpreter"},
        RejectedCase {"UnknownFilterInList",
            dockWithItem(item(R"("grepSearchFileTypeFilters":["allTextFiles","pdf"])")),
            "docks[0].items[0].grepSearchFileTypeFilters[1]"},
        RejectedCase {"FractionalInteger", dockWithItem(item(R"("grepSearchMaxResults":3.5)")),
            "docks[0].items[0].grepSearchMaxResults"},
        RejectedCase {"IntegerBeyond64Bits", dockWithItem(item(R"("grepSearchContextLineCount":1e30)")),
            "docks[0].items[0].grepSearchContextLineCount"},
        RejectedCase {"BadChildFailsTheParent",
            dockWithItem(item(
                R"("childItems":[{"id":"0A1B2C3D-0000-4000-8000-0000000000AB","title":"c","kind":"file"}])")),
            "docks[0].items[0].childItems[0].target"},
        RejectedCase {"OverrideWithOnlyIsEnabled",
            R"({"reservedSystemDockEdge":"left","docks":[],"accessibilityOverride":{"isEnabled":true}})",
            "accessibilityOverride.usesAccessibilityIconSize"},
        RejectedCase {"TemplateWithoutIconSize",
            R"({"reservedSystemDockEdge":"left","docks":[],"newMiniDockSettingsDefaults":{"triggerThickness":3,
                "triggerDelay":0.2,"autoHideDelay":0.4,"showLabels":true,"labelMode":"alwaysShow",
                "accessibilityMode":false,"speakLabelsOnHover":false}})",
            "newMiniDockSettingsDefaults.iconSize"},
        RejectedCase {"UserDefaultIdNotUuid",
            R"({"reservedSystemDockEdge":"left","docks":[],"userDefaultMiniDockID":"not-a-uuid"})",
            "userDefaultMiniDockID"}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

// JSON has no form for NaN or infinity, and Qt would write null in their place, so the value would
// be lost without a word. The encoder has to refuse and say where. Each step below repairs the
// previous value before spoiling another, so that the error can come from one place only.
TEST(SettingsCodingTest, NonFiniteNumbersAreRefusedOnWriting)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    AppSettings settings;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = QStringLiteral("D");
    DockItem folder = DockItem::makeSeparatorItem();
    DockItem media = DockItem::makeSeparatorItem();
    media.mediaEndTime = inf;
    // The bad number sits in a child, one level below the dock's own items, and the path must
    // follow it down: docks[0].items[0].childItems[0].mediaEndTime.
    folder.childItems = QList<DockItem> {media};
    dock.items = {folder};
    settings.docks = {dock};

    QString error = errorOf(encodeAppSettings(settings, JsonStyle::Compact));
    EXPECT_TRUE(error.contains(QLatin1String("docks[0].items[0].childItems[0].mediaEndTime")))
        << error.toStdString();

    // Clearing the items removes the infinite end time; left in place, it could be the one
    // reported instead of the delay.
    settings.docks[0].items.clear();
    settings.docks[0].autoHideDelay = -inf;
    error = errorOf(encodeAppSettings(settings, JsonStyle::PrettySorted));
    EXPECT_TRUE(error.contains(QLatin1String("docks[0].autoHideDelay"))) << error.toStdString();

    settings.docks[0].autoHideDelay = 0.4;
    settings.newMiniDockSettingsDefaults = MiniDockSettingsDefaults {};
    settings.newMiniDockSettingsDefaults->iconSize = nan;
    error = errorOf(encodeAppSettings(settings, JsonStyle::Compact));
    EXPECT_TRUE(error.contains(QLatin1String("newMiniDockSettingsDefaults.iconSize"))) << error.toStdString();

    // With the last bad value replaced, the same settings encode, which shows that nothing else in
    // them was being refused.
    settings.newMiniDockSettingsDefaults->iconSize = 48;
    EXPECT_TRUE(encodeAppSettings(settings, JsonStyle::Compact));
}

// The store checks every assignment with the walk instead of an encode; the two must agree on what is
// writable and name the same place.
TEST(SettingsCodingTest, WritableCheckAgreesWithTheEncoder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds new settings for each row, so that no change leaks into the next. Two docks, each
    // with a plain item and a folder holding one child, let the rows spoil places with an index
    // other than zero, where a wrongly counted path would show.
    const auto base = [] {
        AppSettings settings;
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("D");
        DockItem folder = DockItem::makeSeparatorItem();
        folder.kind = DockItemKind::folder;
        folder.childItems = QList<DockItem> {DockItem::makeSeparatorItem()};
        dock.items = {DockItem::makeSeparatorItem(), folder};
        settings.docks = {dock, dock};
        settings.newMiniDockSettingsDefaults = MiniDockSettingsDefaults {};
        return settings;
    };
    // Wraps one separator in the given number of folders, from the inside out: deep(2) is a folder
    // holding a folder holding the separator.
    const auto deep = [](int depth) {
        DockItem item = DockItem::makeSeparatorItem();
        for (int i = 0; i < depth; ++i) {
            DockItem folder = DockItem::makeSeparatorItem();
            folder.kind = DockItemKind::folder;
            folder.childItems = QList<DockItem> {item};
            item = folder;
        }
        return item;
    };
    const struct
    {
        const char* name;
        std::function<void(AppSettings&)> change;
    } cases[] = {
        {"unchanged", [](AppSettings&) {}},
        {"nested item", [&](AppSettings& s) { (*s.docks[1].items[1].childItems)[0].mediaVolume = nan; }},
        {"top-level item", [&](AppSettings& s) { s.docks[0].items[0].mediaStartTime = -inf; }},
        {"Mini-Dock", [&](AppSettings& s) { s.docks[1].iconSize = inf; }},
        {"defaults", [&](AppSettings& s) { s.newMiniDockSettingsDefaults->triggerDelay = nan; }},
        {"finite extremes",
            [&](AppSettings& s) {
                // The largest double and minus zero are unusual but finite, so a check that looked
                // for suspicious values instead of non-finite ones would part from the encoder
                // here.
                s.docks[0].items[0].mediaEndTime = std::numeric_limits<double>::max();
                s.docks[0].triggerThickness = -0.0;
            }},
        {"deep but readable", [&](AppSettings& s) { s.docks[0].items.append(deep(450)); }},
        {"too deep", [&](AppSettings& s) { s.docks[1].items.append(deep(520)); }},
    };
    // Compares the two results with each other and not with a fixed expectation. The reason must
    // match word for word, which also covers the key path; when both succeed, both reasons are
    // empty.
    for (const auto& c : cases) {
        AppSettings settings = base();
        c.change(settings);
        const Result<QByteArray> encoded = encodeAppSettings(settings, JsonStyle::Compact);
        const Result<void> checked = checkWritable(settings);
        EXPECT_EQ(checked.ok(), encoded.ok()) << c.name;
        EXPECT_EQ(errorOf(checked), errorOf(encoded)) << c.name;
    }
}

// QUuid's own parser also takes braces and text without hyphens, so the strictness has to come
// from uuidFromText. The row with a leading blank is 36 characters long, just like a proper id,
// and so is the one ending in G; checking the length alone would let both through. The all-zero id
// is valid text, which is why the result is an optional: a null QUuid could not stand for failure.
TEST(SettingsCodingTest, UuidTextIsStrict)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B", true},
        {"6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a6b", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"{6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6B}", false},
        {"6F1C2A4E8B3D4E5F9A7B1C2D3E4F5A6B", false},
        {"6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6G", false},
        {" 6F1C2A4E-8B3D-4E5F-9A7B-1C2D3E4F5A6", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uuidFromText(QString::fromLatin1(c.text)).has_value(), c.valid) << c.text;
    const QUuid id = QUuid::createUuid();
    // The canonical form is capitals with hyphens and no braces, checked on a random id so that it
    // does not hang on one example.
    EXPECT_EQ(uuidText(id), id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(uuidFromText(uuidText(id)), id);
}

TEST(SettingsCodingTest, DeepFoldersRoundTripUntilTheyCouldNotBeReadBack)
{
    // The number counts the folders around the innermost separator. In JSON each of them adds two
    // levels, its own object and its childItems array, on top of four for the document, the dock
    // list, the dock and its items.
    const auto settingsWithDepth = [](int depth) {
        DockItem item = DockItem::makeSeparatorItem();
        for (int i = 0; i < depth; ++i) {
            DockItem folder = DockItem::makeSeparatorItem();
            folder.kind = DockItemKind::folder;
            folder.childItems = QList<DockItem> {item};
            item = folder;
        }
        AppSettings settings;
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QStringLiteral("Deep");
        dock.items = {item};
        settings.docks = {dock};
        return settings;
    };

    // 450 folders make 4 + 2 × 450 + 1 = 905 levels, counting the innermost item, and this must
    // still pass in both directions. The 520 used further down make 1045, so the limit lies
    // between the two.
    const AppSettings deep = settingsWithDepth(450);
    const Result<QByteArray> bytes = encodeAppSettings(deep, JsonStyle::Compact);
    ASSERT_TRUE(bytes) << errorOf(bytes).toStdString();
    const Result<AppSettings> decoded = decodeAppSettings(*bytes);
    EXPECT_EQ(decoded.toOptional(), deep) << errorOf(decoded).toStdString();

    // Deeper than the reader's nesting limit: writing it would produce a file that cannot be read.
    const QString error = errorOf(encodeAppSettings(settingsWithDepth(520), JsonStyle::Compact));
    EXPECT_TRUE(error.contains(QLatin1String("nested too deeply"))) << error.toStdString();

    // A document nested beyond the limit is refused, not crashed on.
    QByteArray tooDeep = R"({"reservedSystemDockEdge":"left","docks":[{"name":"D","edge":"left","items":[)";
    for (int i = 0; i < 600; ++i)
        tooDeep
            += R"({"id":"0A1B2C3D-0000-4000-8000-0000000000AA","title":"","kind":"folder","target":"","childItems":[)";
    EXPECT_FALSE(decodeAppSettings(tooDeep));
}
