#pragma once

#include "platform/Bookmarks.h"
#include "platform/Result.h"
#include "platform/UserDefaults.h"
#include "vantrel/FavoriteScript.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lumarel::vantrel {

// What resolving a favourite returns.
struct FavoriteScriptResolution
{
    // The refreshed entry.
    FavoriteScript favorite;
    // Where the old bookmark led.
    QUrl url;
    bool bookmarkWasStale = false;
};

// The favourite scripts, sorted by name, kept as JSON text in the user defaults under a key the
// creator chooses. Every change is written at once.
class FavoriteScriptStore : public QObject
{
    Q_OBJECT

public:
    // What the defaults hold: the entries that could be read, and the ones that could not, kept as they
    // were so that saving the list does not erase them.
    struct Loaded
    {
        QList<FavoriteScript> favorites;
        QJsonArray unreadable;
    };

    FavoriteScriptStore(UserDefaults& defaults, QString storageKey, const CompiledScriptSource& compiled,
        QObject* parent = nullptr);

    const QList<FavoriteScript>& favorites() const { return m_favorites; }
    const QString& storageKey() const { return m_storageKey; }
    // Entries that could not be read; written back unchanged on every save.
    const QJsonArray& unreadableEntries() const { return m_unreadable; }

    // Loads and sorts again; writes nothing.
    void reload();
    // The first entry whose last known path is the URL's path (both standardised, compared under
    // canonical equivalence).
    std::optional<QUuid> favoriteID(const QUrl& url) const;
    // The existing entry for the same file, else a new one (scanned, bookmarked, sorted in, saved).
    Result<FavoriteScript, Bookmarks::Error> add(const ScriptDescriptor& descriptor);
    // Removes every entry with the id and saves, even when none had it.
    void remove(const QUuid& id);
    // A fresh entry from the descriptor under the same id, in the old one's place, then sorted and saved.
    Result<FavoriteScript, Bookmarks::Error> replace(const QUuid& id, const ScriptDescriptor& descriptor);
    // Resolves the bookmark and refreshes the entry from the file it leads to, stale or not.
    Result<FavoriteScriptResolution, Bookmarks::Error> resolve(const QUuid& id);
    void save();

    static Loaded loadFavorites(const UserDefaults& defaults, const QString& storageKey);

Q_SIGNALS:
    void favoritesChanged();

private:
    void setFavorites(QList<FavoriteScript> favorites);
    static void sortFavorites(QList<FavoriteScript>& favorites);

    UserDefaults& m_defaults;
    const QString m_storageKey;
    const CompiledScriptSource& m_compiled;
    QList<FavoriteScript> m_favorites;
    QJsonArray m_unreadable;
};

} // namespace lumarel::vantrel
