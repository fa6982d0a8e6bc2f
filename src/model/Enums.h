/*
 * Defines the enumerations that settings records use, with one table per enumeration that pairs
 * its cases with their stored texts. `rawValue`, `fromRawValue` and `allCases` walk that table, so
 * a new enumeration needs a table rather than conversion code of its own. SettingsCoding
 * recognises a stored enumeration by its table and goes through the same functions for reading and
 * writing. An enumerator and its pair in the table must therefore be added together.
 */
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace lumarel {

// Every option the settings file stores. Enumerators are spelled as their stored values; `default`
// is a keyword, so that one case carries a trailing underscore.

enum class DockItemKind
{
    application,
    file,
    folder,
    url,
    separator,
    appleScript,
    shellScript,
    grepSearch,
    automatorWorkflow,
    media,
    clipping,
    // Also what reading gives for a kind name that is not in the table, so one unfamiliar item
    // does not make the whole record fail. Such an item is written back with the text
    // "unsupported".
    unsupported,
};

// There is no case for the top edge, so a stored "top" fails to read.
enum class ScreenEdge
{
    left,
    right,
    bottom,
};

enum class DockLabelMode
{
    alwaysShow,
    hoverBubble,
};

enum class AppPairingActivationMode
{
    frontmost,
    running,
};

enum class AppleScriptRunnerMode
{
    safeOsascript,
    compatibleNative,
    automatic,
};

// An automation menu and an opener exclude each other in ItemRules: turning the menu on clears the
// opener, and turning the BBEdit opener on goes back to `flyout`.
enum class DockItemFolderDisplayMode
{
    flyout,
    automationMenu,
};

// Items hold this as an optional, so having no opener is a state apart from `default_`. The
// toggles in ItemRules clear the field and do not set `default_`.
enum class DockItemOpenWith
{
    default_,
    finder,
    bbedit,
    xcode,
    other,
};

// A new interpreter needs its pair in the table and a case in both `programPath` and `label`;
// without those cases it would get bash's path and name.
enum class ShellScriptInterpreter
{
    bash,
    zsh,
    sh,
    python3,
    ruby,
};

enum class ShellScriptInputMode
{
    none,
    prompt,
    finderSelection,
    clipboardText,
    fixedValues,
};

enum class GrepSearchMatchMode
{
    names,
    contents,
    namesAndContents,
};

// Search options keep these in a `std::set`, so several can apply together, duplicates collapse,
// and declaration order is the order of iteration.
enum class GrepSearchFileTypeFilter
{
    allTextFiles,
    appleScript,
    automator,
    shortcuts,
    shellScripts,
};

// The workflow and shortcut modes below have the same three stored texts, but each is a type of
// its own, so the compiler refuses one in place of another. `searchOptions` falls back to `ignore`
// for all three.
enum class GrepSearchAppleScriptContentMode
{
    search,
    ignore,
    only,
};

enum class GrepSearchWorkflowContentMode
{
    search,
    ignore,
    only,
};

enum class GrepSearchShortcutContentMode
{
    search,
    ignore,
    only,
};

// An item that leaves this out is searched with `exclude`.
enum class GrepSearchEmailMode
{
    include,
    exclude,
    only,
};

enum class MediaReferenceKind
{
    localFile,
    appleMusicSong,
    appleMusicPlaylist,
};

enum class MediaContentKind
{
    audio,
    video,
};

// Stored values per enumeration, in declaration order. `offersAllCases` tells whether the
// enumeration hands out the list of its cases.
template <typename E> struct EnumInfo;

// Writes one `EnumInfo` specialisation. The preprocessor splits arguments at commas inside braces
// too, so the pairs arrive through the variadic part and `__VA_ARGS__` joins them again. `#Type`
// becomes the name used in read errors, for example: "top" is not a ScreenEdge value. An
// enumerator without a pair would be written as empty text, which no table entry matches on
// reading.
#define LUMAREL_ENUM_INFO(Type, offers, ...)                                                                 \
    template <> struct EnumInfo<Type>                                                                        \
    {                                                                                                        \
        static constexpr std::string_view typeName = #Type;                                                  \
        static constexpr bool offersAllCases = offers;                                                       \
        static constexpr auto cases = std::to_array<std::pair<Type, std::string_view>>({__VA_ARGS__});       \
    };

// The quoted texts are part of the stored format. An enumerator can be renamed freely, but with a
// changed text, records that hold the old one fail to read or, for an item kind, read as
// `unsupported`. The order of the pairs is the order `allCases` returns for the types that offer
// it.
LUMAREL_ENUM_INFO(DockItemKind, false, {DockItemKind::application, "application"},
    {DockItemKind::file, "file"}, {DockItemKind::folder, "folder"}, {DockItemKind::url, "url"},
    {DockItemKind::separator, "separator"}, {DockItemKind::appleScript, "appleScript"},
    {DockItemKind::shellScript, "shellScript"}, {DockItemKind::grepSearch, "grepSearch"},
    {DockItemKind::automatorWorkflow, "automatorWorkflow"}, {DockItemKind::media, "media"},
    {DockItemKind::clipping, "clipping"}, {DockItemKind::unsupported, "unsupported"})
LUMAREL_ENUM_INFO(ScreenEdge, false, {ScreenEdge::left, "left"}, {ScreenEdge::right, "right"},
    {ScreenEdge::bottom, "bottom"})
LUMAREL_ENUM_INFO(DockLabelMode, true, {DockLabelMode::alwaysShow, "alwaysShow"},
    {DockLabelMode::hoverBubble, "hoverBubble"})
LUMAREL_ENUM_INFO(AppPairingActivationMode, true, {AppPairingActivationMode::frontmost, "frontmost"},
    {AppPairingActivationMode::running, "running"})
LUMAREL_ENUM_INFO(AppleScriptRunnerMode, true, {AppleScriptRunnerMode::safeOsascript, "safeOsascript"},
    {AppleScriptRunnerMode::compatibleNative, "compatibleNative"},
    {AppleScriptRunnerMode::automatic, "automatic"})
LUMAREL_ENUM_INFO(DockItemFolderDisplayMode, true, {DockItemFolderDisplayMode::flyout, "flyout"},
    {DockItemFolderDisplayMode::automationMenu, "automationMenu"})
LUMAREL_ENUM_INFO(DockItemOpenWith, true, {DockItemOpenWith::default_, "default"},
    {DockItemOpenWith::finder, "finder"}, {DockItemOpenWith::bbedit, "bbedit"},
    {DockItemOpenWith::xcode, "xcode"}, {DockItemOpenWith::other, "other"})
LUMAREL_ENUM_INFO(ShellScriptInterpreter, true, {ShellScriptInterpreter::bash, "bash"},
    {ShellScriptInterpreter::zsh, "zsh"}, {ShellScriptInterpreter::sh, "sh"},
    {ShellScriptInterpreter::python3, "python3"}, {ShellScriptInterpreter::ruby, "ruby"})
LUMAREL_ENUM_INFO(ShellScriptInputMode, true, {ShellScriptInputMode::none, "none"},
    {ShellScriptInputMode::prompt, "prompt"}, {ShellScriptInputMode::finderSelection, "finderSelection"},
    {ShellScriptInputMode::clipboardText, "clipboardText"},
    {ShellScriptInputMode::fixedValues, "fixedValues"})
LUMAREL_ENUM_INFO(GrepSearchMatchMode, true, {GrepSearchMatchMode::names, "names"},
    {GrepSearchMatchMode::contents, "contents"}, {GrepSearchMatchMode::namesAndContents, "namesAndContents"})
LUMAREL_ENUM_INFO(GrepSearchFileTypeFilter, true, {GrepSearchFileTypeFilter::allTextFiles, "allTextFiles"},
    {GrepSearchFileTypeFilter::appleScript, "appleScript"},
    {GrepSearchFileTypeFilter::automator, "automator"}, {GrepSearchFileTypeFilter::shortcuts, "shortcuts"},
    {GrepSearchFileTypeFilter::shellScripts, "shellScripts"})
LUMAREL_ENUM_INFO(GrepSearchAppleScriptContentMode, true,
    {GrepSearchAppleScriptContentMode::search, "search"},
    {GrepSearchAppleScriptContentMode::ignore, "ignore"}, {GrepSearchAppleScriptContentMode::only, "only"})
LUMAREL_ENUM_INFO(GrepSearchWorkflowContentMode, true, {GrepSearchWorkflowContentMode::search, "search"},
    {GrepSearchWorkflowContentMode::ignore, "ignore"}, {GrepSearchWorkflowContentMode::only, "only"})
LUMAREL_ENUM_INFO(GrepSearchShortcutContentMode, true, {GrepSearchShortcutContentMode::search, "search"},
    {GrepSearchShortcutContentMode::ignore, "ignore"}, {GrepSearchShortcutContentMode::only, "only"})
LUMAREL_ENUM_INFO(GrepSearchEmailMode, true, {GrepSearchEmailMode::include, "include"},
    {GrepSearchEmailMode::exclude, "exclude"}, {GrepSearchEmailMode::only, "only"})
LUMAREL_ENUM_INFO(MediaReferenceKind, false, {MediaReferenceKind::localFile, "localFile"},
    {MediaReferenceKind::appleMusicSong, "appleMusicSong"},
    {MediaReferenceKind::appleMusicPlaylist, "appleMusicPlaylist"})
LUMAREL_ENUM_INFO(
    MediaContentKind, false, {MediaContentKind::audio, "audio"}, {MediaContentKind::video, "video"})

#undef LUMAREL_ENUM_INFO

// The stored value of a case.
template <typename E> QString rawValue(E value)
{
    // A linear search is enough, since the longest table has twelve entries. The length is passed
    // along because a `string_view` need not end in a zero character. For example,
    // `DockItemOpenWith::default_` gives "default".
    for (const auto& [c, text] : EnumInfo<E>::cases)
        if (c == value)
            return QString::fromLatin1(text.data(), qsizetype(text.size()));
    // Reached only by a value without a pair in the table, such as an out-of-range number cast to
    // the enumeration.
    return {};
}

// The case whose stored value is exactly `text` (case-sensitive, no trimming); nothing otherwise.
template <typename E> std::optional<E> fromRawValue(const QString& text)
{
    // Compares in place, without building a `QString` for each stored text. "zsh" gives
    // `ShellScriptInterpreter::zsh`, while "Zsh" and "zsh " give nothing.
    for (const auto& [c, stored] : EnumInfo<E>::cases)
        if (text == QLatin1StringView(stored.data(), qsizetype(stored.size())))
            return c;
    return std::nullopt;
}

// Every case in declaration order, for the enumerations that offer the list.
template <typename E> QList<E> allCases()
{
    // Depends on `E`, so it stops the build only where `allCases` is used with a type whose table
    // says false, such as `ScreenEdge`.
    static_assert(EnumInfo<E>::offersAllCases, "this enumeration does not offer the list of its cases");
    QList<E> out;
    for (const auto& entry : EnumInfo<E>::cases)
        out.append(entry.first);
    return out;
}

// "Application", "Lumarel Search" and the others: how items name their kind to the user.
QString displayName(DockItemKind kind);

// False only for `names`: whether file contents are read at all.
bool includesContents(GrepSearchMatchMode mode);

// "/bin/bash" and the others.
QString programPath(ShellScriptInterpreter interpreter);
// "bash", "Python 3" and the others.
QString label(ShellScriptInterpreter interpreter);

} // namespace lumarel
