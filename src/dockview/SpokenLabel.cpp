#include "dockview/SpokenLabel.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace lumarel {

namespace {

const QChar ellipsis(0x2026);

} // namespace

QString cutText(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit) {
            const qsizetype end = finder.position();
            if (end >= text.size())
                return text;
            return text.left(end) + ellipsis;
        }
    }
    return text;
}

QString spokenLabel(const DockItem& item)
{
    if (item.kind != DockItemKind::url)
        return item.title;
    const QString title = item.title.trimmed();
    const QString lower = title.toLower();
    if (title.isEmpty() || lower.startsWith(QLatin1String("http://"))
        || lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("www.")))
        return urlDisplayText(item.target);
    return title;
}

QString urlDisplayText(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return cutText(text, 320);

    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return cutText(text, 320);
    const QStringList pieces = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString query = url.hasQuery() ? url.query(QUrl::FullyEncoded) : QString();
    const QString suffix = query.isEmpty() ? QString() : QLatin1Char('?') + cutText(query, 120);

    if (pieces.isEmpty())
        return host + suffix;
    if (pieces.size() == 1)
        return host + QLatin1Char('/') + pieces.first() + suffix;
    return cutText(host + QLatin1Char('/') + pieces.first() + QLatin1Char('/') + ellipsis + QLatin1Char('/')
            + pieces.last() + suffix,
        320);
}

} // namespace lumarel
