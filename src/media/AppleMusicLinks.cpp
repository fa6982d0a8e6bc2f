/*
 * Recognises Apple Music links in an item's text, sorts them into playlists and songs by their
 * path, and passes them to the desktop to open. Opening uses the same parser as recognition, so
 * rejected text never reaches the workspace.
 */
#include "media/AppleMusicLinks.h"

#include "platform/Workspace.h"

namespace lumarel {

std::optional<QUrl> parseAppleMusicURL(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return std::nullopt;
    if (scheme == QLatin1String("music"))
        return url;
    if (scheme != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    // The leading dot makes the match end on a whole host label: "geo.music.apple.com" passes,
    // "notmusic.apple.com" does not.
    if (host == appleMusicWebHost || host.endsWith(QLatin1Char('.') + appleMusicWebHost))
        return url;
    return std::nullopt;
}

MediaReferenceKind appleMusicReferenceKind(const QUrl& url)
{
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components)
        if (component.compare(QLatin1String("playlist"), Qt::CaseInsensitive) == 0)
            return MediaReferenceKind::appleMusicPlaylist;
    return MediaReferenceKind::appleMusicSong;
}

void openAppleMusicItem(const DockItem& item, Workspace& workspace)
{
    if (const std::optional<QUrl> link = parseAppleMusicURL(item.target))
        workspace.openURL(*link);
}

} // namespace lumarel
