/*
 * Checks the texts under which enum values are stored, and some names and paths derived from the
 * values. A template helper goes through an enum's case table, converts each value to text and
 * back, and compares the collected texts with a list written out by hand. A renamed, added,
 * removed or reordered case therefore makes a test fail until that list is changed too.
 */
#include "model/Enums.h"

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// Every case's stored value reads back as that case, and nothing else reads at all.
template <typename E> void expectStoredValuesRoundTrip(std::initializer_list<const char*> expectedInOrder)
{
    QStringList stored;
    for (const auto& entry : EnumInfo<E>::cases) {
        const QString text = rawValue(entry.first);
        stored.append(text);
        EXPECT_EQ(fromRawValue<E>(text), entry.first) << text.toStdString();
        // Near misses must give no value: "bash" is tried as "BASHx" and as " bash", so a lookup
        // that trims or that matches prefixes regardless of case would fail here.
        EXPECT_FALSE(fromRawValue<E>(text.toUpper() + QLatin1Char('x'))) << text.toStdString();
        EXPECT_FALSE(fromRawValue<E>(QLatin1Char(' ') + text)) << text.toStdString();
    }
    QStringList expected;
    for (const char* text : expectedInOrder)
        expected.append(QLatin1String(text));
    // Comparing whole lists checks spelling, number and order at once; the type name tells which
    // call failed.
    EXPECT_EQ(stored, expected) << EnumInfo<E>::typeName;
}

} // namespace

TEST(EnumsTest, StoredValuesInDeclarationOrder)
{
    expectStoredValuesRoundTrip<DockItemKind>({"application", "file", "folder", "url", "separator",
        "appleScript", "shellScript", "grepSearch", "automatorWorkflow", "media", "clipping", "unsupported"});
    expectStoredValuesRoundTrip<ScreenEdge>({"left", "right", "bottom"});
    expectStoredValuesRoundTrip<DockLabelMode>({"alwaysShow", "hoverBubble"});
    expectStoredValuesRoundTrip<AppPairingActivationMode>({"frontmost", "running"});
    expectStoredValuesRoundTrip<AppleScriptRunnerMode>({"safeOsascript", "compatibleNative", "automatic"});
    expectStoredValuesRoundTrip<DockItemFolderDisplayMode>({"flyout", "automationMenu"});
    // "default" is a C++ keyword, so the enumerator behind that text must have another name:
    // stored texts and enumerator names are not interchangeable.
    expectStoredValuesRoundTrip<DockItemOpenWith>({"default", "finder", "bbedit", "xcode", "other"});
    expectStoredValuesRoundTrip<ShellScriptInterpreter>({"bash", "zsh", "sh", "python3", "ruby"});
    expectStoredValuesRoundTrip<ShellScriptInputMode>(
        {"none", "prompt", "finderSelection", "clipboardText", "fixedValues"});
    expectStoredValuesRoundTrip<GrepSearchMatchMode>({"names", "contents", "namesAndContents"});
    expectStoredValuesRoundTrip<GrepSearchFileTypeFilter>(
        {"allTextFiles", "appleScript", "automator", "shortcuts", "shellScripts"});
    // This type and the next two have the same texts but are separate enums, each with a case
    // table of its own.
    expectStoredValuesRoundTrip<GrepSearchAppleScriptContentMode>({"search", "ignore", "only"});
    expectStoredValuesRoundTrip<GrepSearchWorkflowContentMode>({"search", "ignore", "only"});
    expectStoredValuesRoundTrip<GrepSearchShortcutContentMode>({"search", "ignore", "only"});
    expectStoredValuesRoundTrip<GrepSearchEmailMode>({"include", "exclude", "only"});
    expectStoredValuesRoundTrip<MediaReferenceKind>({"localFile", "appleMusicSong", "appleMusicPlaylist"});
    expectStoredValuesRoundTrip<MediaContentKind>({"audio", "video"});
}

TEST(EnumsTest, KindTextsThatNameNoCaseGiveNoKind)
{
    // The lookup is case-sensitive, and a display name such as "Lumarel Search" is not accepted in
    // place of the stored "grepSearch".
    for (const char* text : {"Application", "APPLICATION", " application", "Lumarel Search", ""})
        EXPECT_FALSE(fromRawValue<DockItemKind>(QString::fromLatin1(text))) << text;
}

TEST(EnumsTest, DisplayNamesAndDerivedValues)
{
    EXPECT_EQ(displayName(DockItemKind::grepSearch), QStringLiteral("Lumarel Search"));
    EXPECT_EQ(rawValue(DockItemKind::grepSearch), QStringLiteral("grepSearch"));
    EXPECT_EQ(displayName(DockItemKind::shellScript), QStringLiteral("Shell Script"));
    EXPECT_EQ(displayName(DockItemKind::automatorWorkflow), QStringLiteral("Automator Workflow"));
    EXPECT_EQ(displayName(DockItemKind::url), QStringLiteral("URL"));
    EXPECT_EQ(displayName(DockItemKind::unsupported), QStringLiteral("Unsupported"));

    // Walks all cases instead of naming them, so a mode added later is expected to include
    // contents.
    for (GrepSearchMatchMode mode : allCases<GrepSearchMatchMode>())
        EXPECT_EQ(includesContents(mode), mode != GrepSearchMatchMode::names);

    // The interpreters do not share one folder: python3 is in /usr/bin, bash in /bin.
    EXPECT_EQ(programPath(ShellScriptInterpreter::python3), QStringLiteral("/usr/bin/python3"));
    EXPECT_EQ(label(ShellScriptInterpreter::python3), QStringLiteral("Python 3"));
    EXPECT_EQ(programPath(ShellScriptInterpreter::bash), QStringLiteral("/bin/bash"));
    EXPECT_EQ(label(ShellScriptInterpreter::ruby), QStringLiteral("Ruby"));

    EXPECT_EQ(allCases<DockLabelMode>(),
        (QList<DockLabelMode> {DockLabelMode::alwaysShow, DockLabelMode::hoverBubble}));
}
