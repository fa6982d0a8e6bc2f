/*
 * Gets text out of dropped data providers whose loads may finish at once or later.
 * loadDroppedProviders sorts the providers by how likely they are to hold a web address, and
 * tryProviders asks them one by one until a text is not blank. For each provider loadProviderText
 * walks down its representations, and decodeLoadedItem turns whatever arrives into text. A shared
 * LoadTracker runs the completion once and tells the caller whether that happened before the call
 * returned.
 */
#include "docks/DroppedProviders.h"

#include "platform/TextDecoding.h"

#include <QJsonDocument>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace lumarel {

namespace {

using TextStep = std::function<void(const std::optional<QString>&)>;

// A blank or missing result lets the next representation try.
bool hasText(const std::optional<QString>& text)
{
    // Tests for an empty string only; a text of spaces passes here and is judged by the trimming
    // checks further up the chain.
    return text && !text->isEmpty();
}

void textStep(const ItemProviderPtr& provider, const TextStep& done)
{
    // Holds its own copy of `done`, because the load may finish after this function has returned.
    const auto decodeInto = [done](const LoadedItem& item) { done(decodeLoadedItem(item.value)); };
    // The last step of each chain: its result is passed on even when it is empty or missing.
    if (provider->hasItemConformingTo(DropTypes::text))
        provider->loadItem(DropTypes::text, decodeInto);
    else if (provider->hasItemConformingTo(DropTypes::plainText))
        provider->loadItem(DropTypes::plainText, decodeInto);
    else
        done(std::nullopt);
}

// A URL object that is not a file gives its absolute text; then the text step.
void urlObjectThenTextStep(const ItemProviderPtr& provider, const TextStep& done)
{
    if (!provider->canLoadURLObject()) {
        textStep(provider, done);
        return;
    }
    // Capturing the provider keeps it alive until the callback has run and can still ask it for
    // text.
    provider->loadURLObject([provider, done](const std::optional<QUrl>& url, const std::optional<QString>&) {
        // File URLs, empty URLs and failed loads all move on to the text step.
        if (url && !url->isLocalFile() && !url->isEmpty()) {
            done(url->toString(QUrl::FullyEncoded));
            return;
        }
        textStep(provider, done);
    });
}

void loadProviderText(const ItemProviderPtr& provider, const TextStep& done)
{
    // loadDroppedProviders filters out null providers, but loadDroppedProviderText passes its
    // argument straight on.
    if (!provider) {
        done(std::nullopt);
        return;
    }
    // An explicitly registered URL type is loaded as data first; types that merely conform to a
    // URL are tried through the URL object below.
    if (provider->hasRegisteredType(DropTypes::url)) {
        provider->loadItem(DropTypes::url, [provider, done](const LoadedItem& item) {
            const std::optional<QString> text = decodeLoadedItem(item.value);
            if (hasText(text))
                done(text);
            else
                urlObjectThenTextStep(provider, done);
        });
    } else if (provider->hasRegisteredType(DropTypes::webURLsWithTitles)) {
        // An empty result here goes directly to the text step, without trying a URL object.
        provider->loadItem(DropTypes::webURLsWithTitles, [provider, done](const LoadedItem& item) {
            const std::optional<QString> text = decodeLoadedItem(item.value);
            if (hasText(text))
                done(text);
            else
                textStep(provider, done);
        });
    } else if (provider->hasItemConformingTo(DropTypes::url)
        && !provider->hasItemConformingTo(DropTypes::fileURL)) {
        urlObjectThenTextStep(provider, done);
    } else {
        textStep(provider, done);
    }
}

// Runs `completion` once and tells the caller whether that already happened.
struct LoadTracker
{
    DroppedTextCompletion completion;
    bool finished = false;
    bool gotText = false;

    void finish(const std::optional<QString>& text)
    {
        if (finished)
            return;
        // Set before the completion runs, so a call back into finish from inside it does nothing.
        finished = true;
        gotText = text && !text->trimmed().isEmpty();
        if (completion)
            completion(text);
    }

    ProviderLoadStatus status() const
    {
        // Read after the load was started: still unfinished means that a provider will call back
        // later.
        if (!finished)
            return ProviderLoadStatus::pending;
        return gotText ? ProviderLoadStatus::succeeded : ProviderLoadStatus::failed;
    }
};

void tryProviders(const std::shared_ptr<QList<ItemProviderPtr>>& ordered, qsizetype index,
    const std::shared_ptr<LoadTracker>& tracker)
{
    // Also the way out for an empty list: the completion gets nothing at once and the status
    // becomes failed.
    if (index >= ordered->size()) {
        tracker->finish(std::nullopt);
        return;
    }
    loadProviderText(ordered->at(index), [ordered, index, tracker](const std::optional<QString>& text) {
        // Trimming serves only the test; the text goes on with its spaces. With texts "", " " and
        // "hi" the index runs 0, 1, 2 and "hi" is delivered.
        if (text && !text->trimmed().isEmpty())
            tracker->finish(text);
        else
            tryProviders(ordered, index + 1, tracker);
    });
}

} // namespace

// Searches depth first and skips numbers, empty strings and other values without text: [1, ["",
// "x"]] gives "x".
std::optional<QString> firstTextInPropertyList(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = value.toString();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        for (const QVariant& element : value.toList())
            if (std::optional<QString> text = firstTextInPropertyList(element))
                return text;
        return std::nullopt;
    case QMetaType::QVariantMap:
        // QVariantMap is sorted by key, so the value of the smallest key that yields text wins,
        // not the first one written.
        for (const QVariant& element : value.toMap())
            if (std::optional<QString> text = firstTextInPropertyList(element))
                return text;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> decodeLoadedItem(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        const QUrl url = QUrl::fromEncoded(bytes.trimmed(), QUrl::StrictMode);
        // A plain word such as "hello" parses as a valid relative URL, so the scheme is required
        // too; without it the bytes go on to JSON and then UTF-8.
        if (!bytes.isEmpty() && url.isValid() && !url.scheme().isEmpty())
            return url.toString(QUrl::FullyEncoded);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        // Data that parses as JSON is settled here: "[1,2]" holds no string and gives nothing, not
        // its raw characters.
        if (error.error == QJsonParseError::NoError && !document.isNull())
            return firstTextInPropertyList(document.toVariant());
        return strictUtf8(bytes);
    }
    case QMetaType::QUrl:
        return value.toUrl().toString(QUrl::FullyEncoded);
    case QMetaType::QString:
        return value.toString();
    default:
        return firstTextInPropertyList(value);
    }
}

ProviderLoadStatus loadDroppedProviders(
    const QList<ItemProviderPtr>& providers, DroppedTextCompletion completion)
{
    QList<ItemProviderPtr> webURLs;
    QList<ItemProviderPtr> otherURLs;
    QList<ItemProviderPtr> texts;
    for (const ItemProviderPtr& provider : providers) {
        if (!provider)
            continue;
        // The first matching test wins, so a provider lands in at most one list, and one that
        // matches none is left out. Order within a list is kept: text A, web B, web C are tried as
        // B, C, A.
        if (provider->hasRegisteredType(DropTypes::url)
            || provider->hasRegisteredType(DropTypes::webURLsWithTitles))
            webURLs.append(provider);
        else if (provider->hasItemConformingTo(DropTypes::url)
            && !provider->hasItemConformingTo(DropTypes::fileURL))
            otherURLs.append(provider);
        else if (provider->hasItemConformingTo(DropTypes::text)
            || provider->hasItemConformingTo(DropTypes::plainText))
            texts.append(provider);
    }
    // Shared with the callbacks, which may need the list and the tracker after this function has
    // returned.
    auto ordered = std::make_shared<QList<ItemProviderPtr>>(webURLs + otherURLs + texts);
    auto tracker = std::make_shared<LoadTracker>();
    tracker->completion = std::move(completion);
    tryProviders(ordered, 0, tracker);
    // Read only after tryProviders, so that loads finishing at once are already counted.
    return tracker->status();
}

ProviderLoadStatus loadDroppedProviderText(const ItemProviderPtr& provider, DroppedTextCompletion completion)
{
    auto tracker = std::make_shared<LoadTracker>();
    tracker->completion = std::move(completion);
    // There is no second provider to try, so a blank text still reaches the completion, while the
    // status says failed.
    loadProviderText(provider, [tracker](const std::optional<QString>& text) { tracker->finish(text); });
    return tracker->status();
}

} // namespace lumarel
