#pragma once

#include "platform/Bookmarks.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lumarel::vantrel {

// Names the script of one run; the content of the helper's request file.
struct ScriptExecutionRequest
{
    QUuid requestID;
    QUrl scriptURL;
    // Lets another process find the file again.
    std::optional<QByteArray> securityScopedBookmark;

    // A new id and a bookmark of the file; the bookmark service's error when it cannot be made.
    static Result<ScriptExecutionRequest, Bookmarks::Error> makeForScriptURL(const QUrl& scriptURL);

    // The bookmark's file when it resolves (staleness ignored), else scriptURL. Starts no access.
    QUrl resolvedScriptURL() const;

    QJsonObject toJson() const;
    static Result<ScriptExecutionRequest> fromJson(const QJsonObject& object);
};

} // namespace lumarel::vantrel
