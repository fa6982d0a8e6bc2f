#include "docks/MimeItemProvider.h"

#include "docks/DragPasteboard.h"
#include "docks/InternalItemDragRecord.h"

#include <QStringDecoder>
#include <QVariantList>

namespace lumarel {

namespace {

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString mozURLFormat = QStringLiteral("text/x-moz-url");
const QString netscapeURLFormat = QStringLiteral("_NETSCAPE_URL");

QUrl urlFromEntry(const QByteArray& entry)
{
    if (entry.startsWith('/'))
        return QUrl::fromLocalFile(QString::fromUtf8(entry));
    return QUrl::fromEncoded(entry, QUrl::TolerantMode);
}

// text/x-moz-url is UTF-16 in the byte order of the sender (with or without a byte-order mark); a
// few programs send UTF-8.
QString decodeMozURL(const QByteArray& bytes)
{
    if (!bytes.contains('\0'))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf16);
    QString text = decoder.decode(bytes);
    text.remove(QChar::Null);
    return text;
}

QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

LoadedItem failure(const QString& type)
{
    return LoadedItem {{}, QStringLiteral("Cannot load representation of type %1").arg(type)};
}

} // namespace

QList<QUrl> uriListURLs(const QMimeData& data)
{
    QList<QUrl> urls;
    for (QByteArray line : data.data(uriListFormat).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = urlFromEntry(line);
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

MimeItemProvider::MimeItemProvider(const QMimeData& data)
    : m_data(DragPasteboard::copyOf(data))
{
    if (m_data->hasFormat(internalDragTypeIdentifier))
        m_types.append(internalDragTypeIdentifier);

    const QList<QUrl> listed = uriListURLs(*m_data);
    if (!listed.isEmpty()) {
        m_url = listed.first();
        m_types.append(m_url->isLocalFile() ? DropTypes::fileURL : DropTypes::url);
    }
    if (m_data->hasFormat(netscapeURLFormat)) {
        const QStringList lines = nonEmptyLines(QString::fromUtf8(m_data->data(netscapeURLFormat)));
        if (!m_url && !lines.isEmpty())
            m_url = QUrl(lines.first());
        if (!m_types.contains(DropTypes::url))
            m_types.append(DropTypes::url);
    }
    if (m_data->hasFormat(mozURLFormat)) {
        const QStringList lines = nonEmptyLines(decodeMozURL(m_data->data(mozURLFormat)));
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            m_webURLs.append(lines.at(i));
            m_webTitles.append(i + 1 < lines.size() ? lines.at(i + 1) : QString());
        }
        if (!m_url && !m_webURLs.isEmpty())
            m_url = QUrl(m_webURLs.first());
        m_types.append(DropTypes::webURLsWithTitles);
    }
    m_text = DragPasteboard::plainTextOf(*m_data);
    if (m_text)
        m_types.append(DropTypes::utf8PlainText);
}

QList<ItemProviderPtr> MimeItemProvider::providersFor(const QMimeData& data)
{
    const QList<QUrl> urls = uriListURLs(data);
    QList<ItemProviderPtr> providers;
    if (urls.size() <= 1) {
        providers.append(std::make_shared<MimeItemProvider>(data));
        return providers;
    }
    for (const QUrl& url : urls) {
        QMimeData single;
        single.setData(uriListFormat, url.toEncoded() + "\r\n");
        providers.append(std::make_shared<MimeItemProvider>(single));
    }
    return providers;
}

void MimeItemProvider::loadItem(const QString& type, ItemCompletion completion)
{
    LoadedItem item = failure(type);
    if (type == internalDragTypeIdentifier && m_data->hasFormat(type)) {
        item = LoadedItem {m_data->data(type), std::nullopt};
    } else if ((type == DropTypes::url || type == DropTypes::fileURL) && m_url
        && (type == DropTypes::url || m_url->isLocalFile())) {
        item = LoadedItem {*m_url, std::nullopt};
    } else if (type == DropTypes::webURLsWithTitles && !m_webURLs.isEmpty()) {
        item = LoadedItem {QVariantList {QVariant(m_webURLs), QVariant(m_webTitles)}, std::nullopt};
    } else if ((type == DropTypes::text || type == DropTypes::plainText || type == DropTypes::utf8PlainText)
        && m_text) {
        item = LoadedItem {*m_text, std::nullopt};
    }
    completion(item);
}

void MimeItemProvider::loadURLObject(URLCompletion completion)
{
    if (m_url)
        completion(m_url, std::nullopt);
    else
        completion(std::nullopt, QStringLiteral("The drag carries no URL."));
}

void MimeItemProvider::loadInPlaceFileRepresentation(const QString& type, URLCompletion completion)
{
    if (typeConformsTo(type, DropTypes::fileURL) && m_url && m_url->isLocalFile())
        completion(m_url, std::nullopt);
    else
        completion(std::nullopt, QStringLiteral("Cannot load a file representation of type %1").arg(type));
}

} // namespace lumarel
