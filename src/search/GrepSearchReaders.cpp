/*
 * Tells the kinds of searchable files apart and gets the text to search out of each. The kind
 * tests go by extension and entry type; searchableContent uses them, the content modes and the
 * type filters to choose a source, which is either a file to read as UTF-8, a text already drawn
 * out of a script or property list, or nothing. searchableText turns that choice into the text
 * itself. A reader that cannot read its file gives no text instead of an error, and no state is
 * kept between calls.
 */
#include "search/GrepSearchReaders.h"

#include "platform/TextDecoding.h"
#include "search/internal/FileBytes.h"
#include "search/internal/PropertyList.h"
#include "search/internal/Utf8.h"

#include <QFileInfo>

namespace lumarel {

using search_internal::readFilePrefix;
using search_internal::readSmallFile;

namespace {

bool has(const GrepSearchConfiguration& configuration, GrepSearchFileTypeFilter filter)
{
    return configuration.fileTypeFilters.count(filter) > 0;
}

// A property list's strings, else the file read as UTF-8 (by the scan, from its bytes).
GrepSearchContentSource propertyListOrUtf8Content(const QString& path)
{
    if (auto text = propertyListSearchText(path))
        return {GrepSearchContentSource::Kind::text, {}, *text};
    // Also the way for a property list that is too large, cannot be parsed or holds no strings.
    return {GrepSearchContentSource::Kind::utf8File, path, {}};
}

GrepSearchContentSource automatorContent(const GrepSearchEntry& entry)
{
    if (entry.hasExtension({QLatin1String("wflow")}))
        return propertyListOrUtf8Content(entry.path);
    if (entry.hasExtension({QLatin1String("workflow"), QLatin1String("action"), QLatin1String("app")})) {
        const QString document = entry.path + QLatin1String("/Contents/document.wflow");
        // An "app" bundle need not be a workflow. Without this check a missing document would come
        // back as a file to read rather than as no content.
        if (!GrepSearchEntry::fromPath(document).isRegularFile)
            return {};
        return propertyListOrUtf8Content(document);
    }
    return {};
}

std::optional<QString> resolve(const GrepSearchContentSource& source)
{
    switch (source.kind) {
    case GrepSearchContentSource::Kind::none:
        return std::nullopt;
    case GrepSearchContentSource::Kind::utf8File:
        // The file is read only here, so a scan that takes its source from searchableContent can
        // match the bytes and never make this string.
        return utf8TextOfFile(source.path);
    case GrepSearchContentSource::Kind::text:
        return source.text;
    }
    return std::nullopt;
}

} // namespace

// The type has to fit the extension: a regular file named "x.scptd" is not a script bundle, and a
// link is neither type and so no script.
bool isAppleScriptFile(const GrepSearchEntry& entry)
{
    if (entry.isRegularFile)
        return entry.hasExtension({QLatin1String("applescript"), QLatin1String("scpt")});
    if (entry.isDirectory)
        return entry.hasExtension({QLatin1String("scptd"), QLatin1String("app")});
    return false;
}

bool isAutomatorWorkflowFile(const GrepSearchEntry& entry)
{
    if (entry.isRegularFile)
        return entry.hasExtension({QLatin1String("wflow")});
    if (entry.isDirectory)
        return entry.hasExtension({QLatin1String("workflow"), QLatin1String("action"), QLatin1String("app")});
    return false;
}

bool isShortcutFile(const GrepSearchEntry& entry)
{
    return entry.isRegularFile && entry.hasExtension({QLatin1String("shortcut")});
}

bool isEmailFile(const GrepSearchEntry& entry)
{
    if (entry.hasExtension({QLatin1String("eml"), QLatin1String("emlx"), QLatin1String("mbox")}))
        return true;
    const QStringView path(entry.path);
    qsizetype start = 0;
    // Whole components are compared, in exact case: "/a/Mail/x" is found at its third component,
    // after "" and "a", while "Mailbox" is not a match. At the last component `end` is the path's
    // size, so `start` passes it and the loop ends.
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView component = path.mid(start, end - start);
        if (component == QLatin1String("Mail") || component.endsWith(QLatin1String(".mbox")))
            return true;
        start = end + 1;
    }
    return false;
}

bool hasShellShebang(const QString& path)
{
    const std::optional<QByteArray> prefix = readFilePrefix(path, 128);
    if (!prefix || prefix->size() < 2)
        return false;
    const std::optional<QString> text = strictUtf8(*prefix);
    if (!text || !text->startsWith(QLatin1String("#!")))
        return false;
    // "#!/usr/bin/env bash" has no "/bash" in it, so the env forms need markers of their own.
    for (const char* marker : {"/sh", "/bash", "/zsh", "/env sh", "/env bash", "/env zsh"}) {
        if (text->contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// A file of one of the three kinds goes by the mode of the first kind it fits. `only` in any mode
// shuts out the files of no kind, but not those of the other kinds.
bool shouldSearchContents(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    if (isAppleScriptFile(entry))
        return configuration.appleScriptContentMode != GrepSearchAppleScriptContentMode::ignore;
    if (isAutomatorWorkflowFile(entry))
        return configuration.workflowContentMode != GrepSearchWorkflowContentMode::ignore;
    if (isShortcutFile(entry))
        return configuration.shortcutContentMode != GrepSearchShortcutContentMode::ignore;
    if (configuration.appleScriptContentMode == GrepSearchAppleScriptContentMode::only
        || configuration.workflowContentMode == GrepSearchWorkflowContentMode::only)
        return false;
    return configuration.shortcutContentMode != GrepSearchShortcutContentMode::only;
}

GrepSearchContentSource searchableContent(
    const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    using Kind = GrepSearchContentSource::Kind;
    const auto fromText = [](std::optional<QString> text) {
        return text ? GrepSearchContentSource {Kind::text, {}, *text} : GrepSearchContentSource {};
    };
    const auto utf8File = [&] { return GrepSearchContentSource {Kind::utf8File, entry.path, {}}; };

    // Each kind is tested on its own here: an application bundle is both an applet and a workflow.
    if ((isAppleScriptFile(entry)
            && configuration.appleScriptContentMode == GrepSearchAppleScriptContentMode::ignore)
        || (isAutomatorWorkflowFile(entry)
            && configuration.workflowContentMode == GrepSearchWorkflowContentMode::ignore)
        || (isShortcutFile(entry)
            && configuration.shortcutContentMode == GrepSearchShortcutContentMode::ignore))
        return {};
    // An "app" bundle that gets this far is read as a script and does not reach the workflow
    // reader.
    if (isAppleScriptFile(entry)) {
        if (entry.hasExtension({QLatin1String("applescript")}))
            return utf8File();
        return fromText(appleScriptSearchText(entry));
    }
    if (isAutomatorWorkflowFile(entry))
        return automatorContent(entry);
    if (isShortcutFile(entry))
        return propertyListOrUtf8Content(entry.path);
    // Left are entries of none of the three kinds. The first filter that is on, in this order,
    // picks the reader, and with none on there is no content.
    if (has(configuration, GrepSearchFileTypeFilter::allTextFiles))
        return utf8File();
    if (has(configuration, GrepSearchFileTypeFilter::appleScript))
        return fromText(appleScriptSearchText(entry));
    if (has(configuration, GrepSearchFileTypeFilter::automator))
        return automatorContent(entry);
    if (has(configuration, GrepSearchFileTypeFilter::shortcuts))
        return propertyListOrUtf8Content(entry.path);
    if (has(configuration, GrepSearchFileTypeFilter::shellScripts))
        return utf8File();
    return {};
}

std::optional<QString> searchableText(
    const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration)
{
    return resolve(searchableContent(entry, configuration));
}

// A compiled script is binary, so its text is the runs of printable ASCII in it: words come out
// one to a line and letters outside ASCII are lost. Source files are decoded whole instead.
std::optional<QString> appleScriptSearchText(const GrepSearchEntry& entry)
{
    const QString ext = entry.pathExtension();
    std::optional<QByteArray> bytes;
    if (ext == QLatin1String("applescript"))
        return utf8TextOfFile(entry.path);
    if (ext == QLatin1String("scpt")) {
        bytes = readSmallFile(entry.path, derivedTextFileLimit);
    } else if (ext == QLatin1String("scptd") || ext == QLatin1String("app")) {
        const std::optional<QString> main = appleScriptBundleMainScriptURL(entry.path);
        if (!main)
            return std::nullopt;
        bytes = readSmallFile(*main, derivedTextFileLimit);
    } else {
        return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    QString runs = printableTextRuns(*bytes);
    if (runs.isEmpty())
        return std::nullopt;
    return runs;
}

// The order is a preference: the first path that exists wins, even if it then cannot be read. In
// that case appleScriptSearchText gives nothing and does not try the next.
std::optional<QString> appleScriptBundleMainScriptURL(const QString& bundlePath)
{
    for (const char* relative : {"Contents/Resources/Scripts/main.recover.rtf",
             "Contents/Resources/Scripts/main.scpt", "Contents/Resources/main.scpt"}) {
        const QString path = bundlePath + QLatin1Char('/') + QLatin1String(relative);
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> automatorSearchText(const GrepSearchEntry& entry)
{
    return resolve(automatorContent(entry));
}

std::optional<QString> propertyListSearchText(const QString& path)
{
    const std::optional<QByteArray> bytes = readSmallFile(path, derivedTextFileLimit);
    if (!bytes)
        return std::nullopt;
    const std::optional<QStringList> strings = search_internal::propertyListStrings(*bytes);
    // No strings counts as a failure, so that propertyListOrUtf8Content turns to the file's own
    // text.
    if (!strings || strings->isEmpty())
        return std::nullopt;
    return strings->join(QLatin1Char('\n'));
}

// A space is below 0x21 and separates too: the bytes of "ab", 0x00, a space and "c" give "ab" and
// "c" on two lines.
QString printableTextRuns(const QByteArray& bytes)
{
    QString out;
    out.reserve(std::min<qsizetype>(bytes.size(), 200000));
    bool pendingSeparator = false;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x21 && byte <= 0x7E) {
            // The newline waits for the next printable byte, so there is none at the start or the
            // end and no empty line between.
            if (pendingSeparator && !out.isEmpty())
                out.append(QLatin1Char('\n'));
            pendingSeparator = false;
            out.append(QLatin1Char(char(byte)));
        } else {
            pendingSeparator = true;
        }
    }
    return out;
}

std::optional<QString> utf8TextOfFile(const QString& path)
{
    search_internal::FileBytes file;
    search_internal::ReadBuffer buffer;
    if (!file.open(QFile::encodeName(path), buffer))
        return std::nullopt;
    if (!search_internal::isValidUtf8(file.data(), file.size()))
        return std::nullopt;
    QString text = search_internal::decodeUtf8(file.data(), file.size());
    // Asked after decoding, since the file can be cut short while it is read; the text made from
    // it is then dropped.
    if (!file.intact())
        return std::nullopt;
    return text;
}

} // namespace lumarel
