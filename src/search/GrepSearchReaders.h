#pragma once

#include "model/GrepSearchConfiguration.h"
#include "search/GrepSearchEntry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumarel {

// File kinds by extension and entry type.
bool isAppleScriptFile(const GrepSearchEntry& entry);
bool isAutomatorWorkflowFile(const GrepSearchEntry& entry);
bool isShortcutFile(const GrepSearchEntry& entry);
// By extension ("eml", "emlx", "mbox") or by a path component "Mail" or ending ".mbox".
bool isEmailFile(const GrepSearchEntry& entry);
// The first 128 bytes are UTF-8, begin with "#!" and name sh, bash or zsh.
bool hasShellShebang(const QString& path);

// Whether the content modes let the file's contents be searched at all.
bool shouldSearchContents(const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);

// Where the text of a file comes from: the file itself read as strict UTF-8 (matched from its bytes
// by the scan), or a text drawn out of it (compiled scripts, bundles, property lists), or nothing.
struct GrepSearchContentSource
{
    enum class Kind
    {
        none,
        utf8File,
        text,
    };
    Kind kind = Kind::none;
    QString path; // utf8File: the file to read
    QString text; // text: what to search
};
GrepSearchContentSource searchableContent(
    const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);

// The text to search in a file, or none.
std::optional<QString> searchableText(
    const GrepSearchEntry& entry, const GrepSearchConfiguration& configuration);

// The readers.
std::optional<QString> appleScriptSearchText(const GrepSearchEntry& entry);
std::optional<QString> automatorSearchText(const GrepSearchEntry& entry);
std::optional<QString> propertyListSearchText(const QString& path);
std::optional<QString> appleScriptBundleMainScriptURL(const QString& bundlePath);
// Runs of printable ASCII (0x21–0x7E) as lines: every other byte separates.
QString printableTextRuns(const QByteArray& bytes);
// The whole file decoded strictly as UTF-8.
std::optional<QString> utf8TextOfFile(const QString& path);

// Text drawn out of compiled scripts and property lists is made in memory; larger files give none.
inline constexpr qint64 derivedTextFileLimit = qint64(64) << 20;

} // namespace lumarel
