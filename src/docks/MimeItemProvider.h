#pragma once

#include "docks/ItemProvider.h"

#include <QList>
#include <QMimeData>

#include <memory>
#include <optional>

namespace lumarel {

// A provider over the data of a Qt drag. The X11 formats become these types:
//   com.orlendt.lumarel.dock-item-id  -> itself (a drag of our own Dock Items)
//   text/uri-list with a file URL     -> public.file-url
//   text/uri-list with another URL    -> public.url
//   _NETSCAPE_URL                     -> public.url
//   text/x-moz-url (url/title lines)  -> WebURLsWithTitlesPboardType
//   text/plain                        -> public.utf8-plain-text
// The data is copied when the provider is made, so every load completes before it returns.
class MimeItemProvider final : public ItemProvider
{
public:
    explicit MimeItemProvider(const QMimeData& data);

    // One provider per URL when the drag carries several (as a file manager's drag of several files
    // does); otherwise one provider for the whole drag.
    static QList<ItemProviderPtr> providersFor(const QMimeData& data);

    QStringList registeredTypeIdentifiers() const override { return m_types; }
    void loadItem(const QString& type, ItemCompletion completion) override;
    bool canLoadURLObject() const override { return m_url.has_value(); }
    void loadURLObject(URLCompletion completion) override;
    void loadInPlaceFileRepresentation(const QString& type, URLCompletion completion) override;

private:
    std::unique_ptr<QMimeData> m_data;
    QStringList m_types;
    std::optional<QUrl> m_url;
    std::optional<QString> m_text;
    // The URL and title lines of text/x-moz-url.
    QStringList m_webURLs;
    QStringList m_webTitles;
};

// The URLs of a text/uri-list, in order; a line that is a plain absolute path becomes a file URL.
QList<QUrl> uriListURLs(const QMimeData& data);

} // namespace lumarel
