#include "launcher/ShortcutRunURL.h"

namespace lumarel {

std::optional<QString> parseShortcutRunURL(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("shortcuts"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.host().compare(QLatin1String("run-shortcut"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!url.hasQuery())
        return std::nullopt;
    // Split by hand: QUrlQuery reads "name" and "name=" alike, but only the second carries a value.
    for (const QString& field : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        const QString key
            = QUrl::fromPercentEncoding(field.left(equals < 0 ? field.size() : equals).toUtf8());
        if (key.compare(QLatin1String("name"), Qt::CaseInsensitive) != 0)
            continue;
        if (equals < 0)
            return std::nullopt;
        // Only percent escapes are decoded: a "+" stays a plus sign.
        return QUrl::fromPercentEncoding(field.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

} // namespace lumarel
