#include "vantrel/FavoriteScriptStore.h"

#include "vantrel/JsonCoding.h"
#include "vantrel/NameOrdering.h"

#include <QDir>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace lumarel::vantrel {

namespace {

QString standardizedPath(const QString& path)
{
    return QDir::cleanPath(path).normalized(QString::NormalizationForm_C);
}

} // namespace

FavoriteScriptStore::FavoriteScriptStore(
    UserDefaults& defaults, QString storageKey, const CompiledScriptSource& compiled, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_storageKey(std::move(storageKey))
    , m_compiled(compiled)
{
    Loaded loaded = loadFavorites(m_defaults, m_storageKey);
    sortFavorites(loaded.favorites);
    m_favorites = std::move(loaded.favorites);
    m_unreadable = std::move(loaded.unreadable);
}

FavoriteScriptStore::Loaded FavoriteScriptStore::loadFavorites(
    const UserDefaults& defaults, const QString& key)
{
    Loaded loaded;
    const auto text = defaults.stringValue(key);
    if (!text)
        return loaded;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return loaded;
    // One entry that cannot be read must not cost the others: each is decoded on its own.
    for (const QJsonValue& value : document.array()) {
        const auto favorite = value.isObject() ? FavoriteScript::fromJson(value.toObject())
                                               : Result<FavoriteScript>(QString());
        if (favorite)
            loaded.favorites.append(*favorite);
        else
            loaded.unreadable.append(value);
    }
    return loaded;
}

void FavoriteScriptStore::sortFavorites(QList<FavoriteScript>& favorites)
{
    std::stable_sort(
        favorites.begin(), favorites.end(), [](const FavoriteScript& a, const FavoriteScript& b) {
            return localizedStandardCompare(a.displayName, b.displayName) < 0;
        });
}

void FavoriteScriptStore::setFavorites(QList<FavoriteScript> favorites)
{
    m_favorites = std::move(favorites);
    Q_EMIT favoritesChanged();
}

void FavoriteScriptStore::reload()
{
    Loaded loaded = loadFavorites(m_defaults, m_storageKey);
    sortFavorites(loaded.favorites);
    m_unreadable = std::move(loaded.unreadable);
    setFavorites(std::move(loaded.favorites));
}

void FavoriteScriptStore::save()
{
    QJsonArray array;
    for (const FavoriteScript& favorite : m_favorites)
        array.append(favorite.toJson());
    for (const QJsonValue& value : m_unreadable)
        array.append(value);
    const QByteArray bytes = serializeJson(array, {JsonLayout::compact, true});
    m_defaults.setString(m_storageKey, QString::fromUtf8(bytes));
}

std::optional<QUuid> FavoriteScriptStore::favoriteID(const QUrl& url) const
{
    const QString wanted = standardizedPath(url.toLocalFile());
    for (const FavoriteScript& favorite : m_favorites) {
        if (standardizedPath(favorite.lastKnownPath) == wanted)
            return favorite.id;
    }
    return std::nullopt;
}

Result<FavoriteScript, Bookmarks::Error> FavoriteScriptStore::add(const ScriptDescriptor& descriptor)
{
    if (const auto existing = favoriteID(descriptor.url)) {
        for (const FavoriteScript& favorite : m_favorites) {
            if (favorite.id == *existing)
                return favorite;
        }
    }
    auto made = FavoriteScript::makeFromDescriptor(descriptor, m_compiled);
    if (!made)
        return made;
    QList<FavoriteScript> favorites = m_favorites;
    favorites.append(*made);
    sortFavorites(favorites);
    setFavorites(std::move(favorites));
    save();
    return made;
}

void FavoriteScriptStore::remove(const QUuid& id)
{
    QList<FavoriteScript> favorites = m_favorites;
    favorites.removeIf([&id](const FavoriteScript& favorite) { return favorite.id == id; });
    setFavorites(std::move(favorites));
    save();
}

Result<FavoriteScript, Bookmarks::Error> FavoriteScriptStore::replace(
    const QUuid& id, const ScriptDescriptor& descriptor)
{
    const auto found = std::find_if(m_favorites.cbegin(), m_favorites.cend(),
        [&id](const FavoriteScript& favorite) { return favorite.id == id; });
    if (found == m_favorites.cend())
        return fail(favoriteNotFoundError());
    const qsizetype index = found - m_favorites.cbegin();
    auto made = FavoriteScript::makeFromDescriptor(descriptor, m_compiled);
    if (!made)
        return made;
    FavoriteScript replacement = *made;
    replacement.id = id;
    QList<FavoriteScript> favorites = m_favorites;
    favorites[index] = replacement;
    sortFavorites(favorites);
    setFavorites(std::move(favorites));
    save();
    return replacement;
}

Result<FavoriteScriptResolution, Bookmarks::Error> FavoriteScriptStore::resolve(const QUuid& id)
{
    const auto found = std::find_if(m_favorites.cbegin(), m_favorites.cend(),
        [&id](const FavoriteScript& favorite) { return favorite.id == id; });
    if (found == m_favorites.cend())
        return fail(favoriteNotFoundError());
    const auto resolution = found->resolveBookmark();
    if (!resolution)
        return fail(resolution.error());
    const QString path = resolution->url.toLocalFile();
    const bool accessing = Bookmarks::startAccessingSecurityScopedResource(path);
    const auto refreshed = replace(id, ScriptDescriptor(resolution->url));
    if (accessing)
        Bookmarks::stopAccessingSecurityScopedResource(path);
    if (!refreshed)
        return fail(refreshed.error());
    return FavoriteScriptResolution {*refreshed, resolution->url, resolution->isStale};
}

} // namespace lumarel::vantrel
