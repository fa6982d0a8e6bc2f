#pragma once

#include "model/DockItem.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lumarel {

class Workspace;

// The host of Apple Music's shared song and playlist links; https links are accepted for it and its
// subdomains.
inline const QString appleMusicWebHost = QStringLiteral("music.apple.com");

// The link when the text is an Apple Music link ("music:" anything, or https on the Apple Music host),
// unchanged; else nothing.
std::optional<QUrl> parseAppleMusicURL(const QString& text);
// A link with a path component "playlist" (any case) is a playlist; anything else a song.
MediaReferenceKind appleMusicReferenceKind(const QUrl& url);
// Opens the item's link where the desktop opens such links (there is no Music application here); a
// target that is no Apple Music link does nothing. Reports nothing.
void openAppleMusicItem(const DockItem& item, Workspace& workspace);

} // namespace lumarel
