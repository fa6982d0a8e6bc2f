#pragma once

#include "platform/Bookmarks.h"
#include "platform/Result.h"
#include "vantrel/ScriptCapability.h"
#include "vantrel/ScriptDescriptor.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lumarel::vantrel {

// A remembered script: a bookmark of its file and what was known about it when last refreshed.
struct FavoriteScript
{
    QUuid id;
    // Base64 of the bookmark.
    QString bookmark;
    QString displayName;
    // The plain path when the entry was made or last refreshed.
    QString lastKnownPath;
    QString fileExtension;
    ScriptType scriptType = ScriptType::unsupported;
    QList<ScriptCapability> capabilities;

    struct BookmarkResolution
    {
        QUrl url;
        bool isStale = false;
    };

    // A new id and a bookmark of the descriptor's file; the capabilities as given, else scanned.
    static Result<FavoriteScript, Bookmarks::Error> makeFromDescriptor(const ScriptDescriptor& descriptor,
        const CompiledScriptSource& compiled,
        std::optional<QList<ScriptCapability>> capabilities = std::nullopt);
    // Decodes and resolves the bookmark, refreshing nothing.
    Result<BookmarkResolution, Bookmarks::Error> resolveBookmark() const;

    QJsonObject toJson() const;
    static Result<FavoriteScript> fromJson(const QJsonObject& object);

    bool operator==(const FavoriteScript&) const = default;
};

// The errors the favourites raise themselves.
Bookmarks::Error favoriteNotFoundError();
Bookmarks::Error damagedBookmarkError();

} // namespace lumarel::vantrel
