/*
 * Builds the request for one script run, finds the script's file again and converts the request to
 * and from JSON. A new request carries both the URL and a bookmark of the file. toJson() writes
 * the bookmark as base64 and leaves its key out when there is none; resolvedScriptURL() prefers
 * the bookmark and falls back to the URL.
 */
#include "vantrel/ScriptExecutionRequest.h"

#include "vantrel/JsonCoding.h"

namespace lumarel::vantrel {

Result<ScriptExecutionRequest, Bookmarks::Error> ScriptExecutionRequest::makeForScriptURL(
    const QUrl& scriptURL)
{
    // toLocalFile() is empty for a URL that is not a local file, so the bookmark is then asked for
    // with an empty path.
    const auto bookmark
        = Bookmarks::bookmarkData(scriptURL.toLocalFile(), Bookmarks::Options::creationSecurityScope);
    if (!bookmark.data)
        return fail(bookmark.error);
    return ScriptExecutionRequest {QUuid::createUuid(), scriptURL, bookmark.data};
}

QUrl ScriptExecutionRequest::resolvedScriptURL() const
{
    if (!securityScopedBookmark)
        return scriptURL;
    const auto resolution
        = Bookmarks::resolve(*securityScopedBookmark, Bookmarks::Options::resolutionSecurityScope);
    if (!resolution.path)
        return scriptURL;
    return QUrl::fromLocalFile(*resolution.path);
}

QJsonObject ScriptExecutionRequest::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("requestID"), uuidText(requestID));
    object.insert(QStringLiteral("scriptURL"), QString::fromUtf8(scriptURL.toEncoded()));
    if (securityScopedBookmark)
        object.insert(QStringLiteral("securityScopedBookmark"),
            QString::fromLatin1(securityScopedBookmark->toBase64()));
    return object;
}

Result<ScriptExecutionRequest> ScriptExecutionRequest::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("request"));
    ScriptExecutionRequest request;
    const auto id = reader.uuid(QStringLiteral("requestID"));
    const auto url = reader.string(QStringLiteral("scriptURL"));
    const auto bookmark = reader.optionalString(QStringLiteral("securityScopedBookmark"));
    // The required values are dereferenced only after this check.
    if (!reader.ok())
        return fail(reader.error());
    request.requestID = *id;
    // toJson() writes the encoded form, so parsing can be strict: a raw space is refused where
    // "%20" passes.
    request.scriptURL = QUrl(*url, QUrl::StrictMode);
    if (url->isEmpty() || !request.scriptURL.isValid())
        return fail(QStringLiteral("request: \"scriptURL\" is not a URL"));
    if (bookmark) {
        const auto bytes = Bookmarks::decodeBase64(*bookmark);
        if (!bytes)
            return fail(QStringLiteral("request: \"securityScopedBookmark\" is not base64"));
        request.securityScopedBookmark = *bytes;
    }
    return request;
}

} // namespace lumarel::vantrel
