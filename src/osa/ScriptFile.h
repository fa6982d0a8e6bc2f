#pragma once

#include "base/Result.h"
#include "osa/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace lumarel::osa {

// Script files come from anywhere (downloads, the search, the editor); larger ones are refused unread.
inline constexpr qsizetype maxScriptFileBytes = qsizetype(16) << 20;

enum class ScriptFileKind
{
    Text, // .applescript and anything unknown
    Compiled, // .scpt
    Bundle, // .scptd: Contents/Resources/Scripts/main.scpt and its resources
    Applet, // .app: a bundle with Contents/Info.plist and Contents/MacOS/<name>
};

// By the path's extension, case-insensitively.
ScriptFileKind scriptFileKind(const QString& path);

// Script text: UTF-8 (a byte order mark is dropped), UTF-16 with a byte order mark, else Mac OS Roman. None
// for a binary file (a NUL, broken UTF-16).
std::optional<QString> decodeScriptText(const QByteArray& bytes);

// Whether the bytes start like one of our compiled scripts (nothing else is checked).
bool looksCompiled(const QByteArray& bytes);

// A compiled script file that checked out: its magic, version, digest, sizes and token text.
struct CompiledScript
{
    bool runOnly = false;
    QString source; // empty when run-only
    QString compiledText; // what runs: the script's tokens without comments
    // The properties in declaration order with their initial values (absent: computed when it runs).
    std::vector<std::pair<QString, std::optional<Value>>> properties;
};

// Reads a compiled script; fails with the reason when the bytes do not check out.
Result<CompiledScript> readCompiledScript(const QByteArray& bytes);

// The file of a compiled script. `source` must compile (the caller compiled it); `properties` are the
// values to start from. Script objects among them are kept only when `program` (the compiled program the
// values belong to) made them; others are computed again when the script runs.
QByteArray writeCompiledScript(const QString& source, bool runOnly,
    const std::vector<std::pair<QString, std::optional<Value>>>& properties, const void* program = nullptr);

// Where a bundle or applet keeps its main script and its resources.
QString bundleMainScriptPath(const QString& bundlePath);
QString bundleResourcesPath(const QString& bundlePath);

struct SaveOptions
{
    bool stayOpen = false; // applets only
    QString osascriptPath; // the runner an applet's executable starts
};

// Saves a compiled script as `outPath` in the form its extension asks for (a bundle for .scptd, an applet
// for .app, a single file otherwise). Everything is built beside it and renamed into place, so a failure
// leaves `outPath` as it was; a bundle's other resources are kept.
Result<void> saveCompiledScript(
    const QString& outPath, const QByteArray& compiled, const SaveOptions& options = {});

// The source text of any script file; fails with the reason for run-only, unreadable or broken files.
Result<QString> decompileScriptFile(const QString& path);

} // namespace lumarel::osa
