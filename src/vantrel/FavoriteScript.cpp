#include "vantrel/FavoriteScript.h"

#include "vantrel/JsonCoding.h"

#include <QJsonArray>

namespace lumarel::vantrel {

Bookmarks::Error favoriteNotFoundError()
{
    return Bookmarks::Error {
        {QStringLiteral("NSCocoaErrorDomain"), 4, QStringLiteral("The favourite script could not be found.")},
        {}};
}

Bookmarks::Error damagedBookmarkError()
{
    return Bookmarks::Error {{QStringLiteral("NSCocoaErrorDomain"), 259,
                                 QStringLiteral("The favourite script's bookmark is damaged.")},
        {}};
}

Result<FavoriteScript, Bookmarks::Error> FavoriteScript::makeFromDescriptor(
    const ScriptDescriptor& descriptor, const CompiledScriptSource& compiled,
    std::optional<QList<ScriptCapability>> capabilities)
{
    QList<ScriptCapability> found
        = capabilities ? std::move(*capabilities) : ScriptCapability::detect(descriptor, compiled);
    const auto made
        = Bookmarks::bookmarkData(descriptor.url.toLocalFile(), Bookmarks::Options::creationSecurityScope);
    if (!made.data)
        return fail(made.error);
    FavoriteScript favorite;
    favorite.id = QUuid::createUuid();
    favorite.bookmark = QString::fromLatin1(made.data->toBase64());
    favorite.displayName = descriptor.displayName;
    favorite.lastKnownPath = descriptor.url.toLocalFile();
    favorite.fileExtension = descriptor.fileExtension;
    favorite.scriptType = descriptor.scriptType;
    favorite.capabilities = std::move(found);
    return favorite;
}

Result<FavoriteScript::BookmarkResolution, Bookmarks::Error> FavoriteScript::resolveBookmark() const
{
    const auto bytes = Bookmarks::decodeBase64(bookmark);
    if (!bytes)
        return fail(damagedBookmarkError());
    const auto resolution = Bookmarks::resolve(*bytes, Bookmarks::Options::resolutionSecurityScope);
    if (!resolution.path)
        return fail(resolution.error);
    return BookmarkResolution {QUrl::fromLocalFile(*resolution.path), resolution.isStale};
}

QJsonObject FavoriteScript::toJson() const
{
    QJsonArray capabilityArray;
    for (const ScriptCapability& capability : capabilities)
        capabilityArray.append(capability.toJson());
    return QJsonObject {
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("bookmark"), bookmark},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("lastKnownPath"), lastKnownPath},
        {QStringLiteral("fileExtension"), fileExtension},
        {QStringLiteral("scriptType"), storedText(scriptType)},
        {QStringLiteral("capabilities"), capabilityArray},
    };
}

Result<FavoriteScript> FavoriteScript::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("favourite"));
    FavoriteScript favorite;
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto bookmark = reader.string(QStringLiteral("bookmark"));
    const auto name = reader.string(QStringLiteral("displayName"));
    const auto path = reader.string(QStringLiteral("lastKnownPath"));
    const auto extension = reader.string(QStringLiteral("fileExtension"));
    const auto type = reader.string(QStringLiteral("scriptType"));
    const auto capabilityArray = reader.array(QStringLiteral("capabilities"));
    if (type && !scriptTypeFromText(*type))
        reader.fail(QStringLiteral("\"scriptType\" is not a script type"));
    if (!reader.ok())
        return fail(reader.error());
    for (const QJsonValue& value : *capabilityArray) {
        if (!value.isObject())
            return fail(QStringLiteral("favourite: a capability is not an object"));
        const auto capability = ScriptCapability::fromJson(value.toObject());
        if (!capability)
            return fail(capability.error());
        favorite.capabilities.append(*capability);
    }
    favorite.id = *id;
    favorite.bookmark = *bookmark;
    favorite.displayName = *name;
    favorite.lastKnownPath = *path;
    favorite.fileExtension = *extension;
    favorite.scriptType = *scriptTypeFromText(*type);
    return favorite;
}

} // namespace lumarel::vantrel
