#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumarel::vantrel {

// Whether the package can run a script and how.
enum class ScriptType
{
    sourceAppleScript,
    compiledAppleScript,
    scriptBundle,
    appleScriptApplet,
    unsupported,
};

QString storedText(ScriptType type);
std::optional<ScriptType> scriptTypeFromText(const QString& text);
// "AppleScript source", "Compiled AppleScript", "AppleScript bundle", "AppleScript applet", "Unsupported".
QString displayName(ScriptType type);
// By the lower-case extension alone; the content type plays no part.
ScriptType classify(const QString& fileExtension, bool isPackage, bool appletMainScript);

// What a script file or bundle is, from its URL and two questions to the file system; never opens the
// script.
struct ScriptDescriptor
{
    QUrl url;
    // The last path component as written, extension included.
    QString displayName;
    QString fileExtension;
    // The content type the file system reports (a MIME type name here); absent when nothing is there.
    std::optional<QString> typeIdentifier;
    ScriptType scriptType = ScriptType::unsupported;
    bool isPackage = false;
    bool isCompiled = false;

    // Finding the content type reads the system's type database, which a caller that only needs the
    // script's type can skip.
    enum class ContentType
    {
        asked,
        skipped,
    };

    ScriptDescriptor() = default;
    // Never fails: a missing item is classified by its extension alone.
    explicit ScriptDescriptor(const QUrl& url, ContentType contentType = ContentType::asked);
    // The applet's compiled main script inside the bundle.
    static QString appletMainScriptPath(const QString& bundlePath);
};

} // namespace lumarel::vantrel
