#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// Type identifiers of dropped data. X11 drag formats map onto them (see MimeItemProvider).
namespace DropTypes {
inline const QString url = QStringLiteral("public.url");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString text = QStringLiteral("public.text");
inline const QString plainText = QStringLiteral("public.plain-text");
inline const QString utf8PlainText = QStringLiteral("public.utf8-plain-text");
inline const QString webURLsWithTitles = QStringLiteral("WebURLsWithTitlesPboardType");
} // namespace DropTypes

// Whether data of `type` is also data of `parent`: a file URL is a URL; UTF-8 plain text is plain
// text, which is text. Every type conforms to itself.
bool typeConformsTo(const QString& type, const QString& parent);

// What one load yields: a QByteArray (data), a QUrl, a QString, a property-list value (QVariantList,
// QVariantMap, QStringList) or nothing (an invalid QVariant); with the error reported beside it.
struct LoadedItem
{
    QVariant value;
    std::optional<QString> error;
};

// One dragged thing with its representations. Loads report to their completion on the main thread,
// either before the load call returns (data already at hand) or on a later turn of the event loop.
class ItemProvider
{
public:
    using ItemCompletion = std::function<void(const LoadedItem& item)>;
    using URLCompletion
        = std::function<void(const std::optional<QUrl>& url, const std::optional<QString>& error)>;

    virtual ~ItemProvider() = default;

    // The types the provider was registered with, richest first.
    virtual QStringList registeredTypeIdentifiers() const = 0;
    bool hasRegisteredType(const QString& type) const { return registeredTypeIdentifiers().contains(type); }
    bool hasItemConformingTo(const QString& type) const;

    // The item for `type` (or for a type that conforms to it).
    virtual void loadItem(const QString& type, ItemCompletion completion) = 0;
    // Whether a URL object can be read, and reading it.
    virtual bool canLoadURLObject() const = 0;
    virtual void loadURLObject(URLCompletion completion) = 0;
    // The file that the representation of `type` stands for, opened where it lies.
    virtual void loadInPlaceFileRepresentation(const QString& type, URLCompletion completion) = 0;
};

using ItemProviderPtr = std::shared_ptr<ItemProvider>;

} // namespace lumarel
