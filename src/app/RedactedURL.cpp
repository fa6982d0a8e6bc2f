/*
 * Parses text leniently as a URL and rebuilds it from scheme, host, port and path, percent-encoded
 * where needed.
 */
#include "app/RedactedURL.h"

#include <QUrl>

namespace lumarel {

QString redactedURLText(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (text.isEmpty() || !url.isValid())
        return QStringLiteral("(no valid URL)");
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

} // namespace lumarel
