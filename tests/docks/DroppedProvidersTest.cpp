/*
 * Follows dropped data from its drag formats to the one text that is handed on. MimeItemProvider
 * turns QMimeData into item providers, loadDroppedProviders chooses among them and asks them for
 * values, and decodeLoadedItem turns a loaded value into text. FakeItemProvider holds fixed
 * contents and records the item and URL object loads asked of it, so tests can check which loads
 * ran and in what order as well as the final text. loadAll runs the event loop until the callback
 * has come, so it serves both immediate and deferred loads.
 */
#include "docks/DroppedProviders.h"

#include "docks/InternalItemDragRecord.h"
#include "docks/MimeItemProvider.h"
#include "support/EventLoop.h"

#include <QMimeData>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// A provider with fixed contents; loads answer at once or on a later turn of the event loop.
class FakeItemProvider final : public ItemProvider
{
public:
    QStringList types;
    QMap<QString, QVariant> items;
    std::optional<QUrl> urlObject;
    bool deferred = false;
    // Requests in the order they came: type identifiers, or "URL object" for that load. In-place
    // file requests are not recorded.
    QStringList loads;

    QStringList registeredTypeIdentifiers() const override { return types; }

    // The type has to match a key of items exactly, and a missing key answers with a null value
    // and the error "no item". The item is copied into the lambda, so a deferred answer does not
    // depend on the provider still holding it.
    void loadItem(const QString& type, ItemCompletion completion) override
    {
        loads.append(type);
        const LoadedItem item = items.contains(type) ? LoadedItem {items.value(type), std::nullopt}
                                                     : LoadedItem {{}, QStringLiteral("no item")};
        answer([completion, item] { completion(item); });
    }
    bool canLoadURLObject() const override { return urlObject.has_value(); }
    // Without a URL object this answers with neither a URL nor an error.
    void loadURLObject(URLCompletion completion) override
    {
        loads.append(QStringLiteral("URL object"));
        const std::optional<QUrl> url = urlObject;
        answer([completion, url] { completion(url, std::nullopt); });
    }
    // Fails at once, even when deferred is set.
    void loadInPlaceFileRepresentation(const QString&, URLCompletion completion) override
    {
        completion(std::nullopt, QStringLiteral("none"));
    }

private:
    // A deferred call runs after the load method has returned, so the lambdas passed in have to
    // own copies of all they use.
    void answer(const std::function<void()>& call)
    {
        if (deferred)
            QTimer::singleShot(0, call);
        else
            call();
    }
};

// Returns the concrete type rather than ItemProviderPtr so that a test can still read the recorded
// loads.
std::shared_ptr<FakeItemProvider> provider(QStringList types, QMap<QString, QVariant> items,
    std::optional<QUrl> url = std::nullopt, bool deferred = false)
{
    auto made = std::make_shared<FakeItemProvider>();
    made->types = std::move(types);
    made->items = std::move(items);
    made->urlObject = std::move(url);
    made->deferred = deferred;
    return made;
}

// The status is what the call returned, not how the load ended, so deferred loads leave it at
// pending even when text arrives later. Counting the calls shows whether the callback ran more
// than once.
struct Outcome
{
    ProviderLoadStatus status = ProviderLoadStatus::pending;
    int calls = 0;
    std::optional<QString> text;
};

Outcome loadAll(const QList<ItemProviderPtr>& providers)
{
    Outcome outcome;
    // With immediate loads the callback runs inside this call, before status is assigned, so the
    // callback writes just the other two fields.
    outcome.status = loadDroppedProviders(providers, [&outcome](const std::optional<QString>& text) {
        ++outcome.calls;
        outcome.text = text;
    });
    waitUntil([&outcome] { return outcome.calls > 0; });
    // Lets further events run after the first callback, so that a second one would show up in the
    // count.
    drainEvents();
    return outcome;
}

TEST(DecodeLoadedItemTest, DecodesEachKindOfValue)
{
    const struct
    {
        const char* label;
        QVariant value;
        std::optional<QString> expected;
    } cases[] = {
        {"missing", QVariant(), std::nullopt},
        {"string", QStringLiteral("hello"), QStringLiteral("hello")},
        {"url", QUrl(QStringLiteral("https://example.com/a b")), QStringLiteral("https://example.com/a%20b")},
        {"data that is a URL", QByteArray("https://example.com/x"), QStringLiteral("https://example.com/x")},
        {"data as a JSON list", QByteArray(R"([["https://a.example/", "https://b.example/"], ["A", "B"]])"),
            QStringLiteral("https://a.example/")},
        {"data as UTF-8", QByteArray("plain words"), QStringLiteral("plain words")},
        {"data not UTF-8", QByteArray("\xff\xfe\x41", 3), std::nullopt},
        {"list skips empty strings", QVariantList {QString(), QVariantList {}, QStringLiteral("found")},
            QStringLiteral("found")},
        {"nested map", QVariantMap {{QStringLiteral("k"), QVariantList {QStringLiteral("in map")}}},
            QStringLiteral("in map")},
        {"string list", QStringList {QStringLiteral("first"), QStringLiteral("second")},
            QStringLiteral("first")},
        {"number", 42, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeLoadedItem(c.value), c.expected) << c.label;
}

TEST(MimeItemProviderTest, MapsDragFormatsToTypes)
{
    // text/x-moz-url carries UTF-16, so the literal's bytes are used as they lie in memory. It has
    // 26 code units and a terminator, 54 bytes in all, and subtracting 2 drops the terminator.
    // fromRawData does not copy, which works here because a string literal lives as long as the
    // program.
    const QByteArray mozURL
        = QByteArray::fromRawData(reinterpret_cast<const char*>(u"https://moz.example/\ntitle"),
            qsizetype(sizeof(u"https://moz.example/\ntitle") - 2));
    // Several formats of one drag merge into one provider whose types follow the expected order. A
    // file gives no text, so its load fails. A Netscape URL gets the same type as a web link from
    // a URI list, and the title after the line break is dropped. An unknown format still gives a
    // provider, but one without types.
    const struct
    {
        const char* label;
        QList<std::pair<QString, QByteArray>> formats;
        QStringList expectedTypes;
        std::optional<QString> expectedText;
    } cases[] = {
        {"file", {{"text/uri-list", "file:///tmp/a.txt\r\n"}}, {DropTypes::fileURL}, std::nullopt},
        {"web link from a browser",
            {{"text/uri-list", "https://example.com/page\r\n"}, {"text/x-moz-url", mozURL},
                {"text/plain", "https://example.com/page"}},
            {DropTypes::url, DropTypes::webURLsWithTitles, DropTypes::utf8PlainText},
            QStringLiteral("https://example.com/page")},
        {"moz url only", {{"text/x-moz-url", mozURL}}, {DropTypes::webURLsWithTitles},
            QStringLiteral("https://moz.example/")},
        {"netscape url", {{"_NETSCAPE_URL", "https://ns.example/\nTitle"}}, {DropTypes::url},
            QStringLiteral("https://ns.example/")},
        {"text", {{"text/plain", "some words"}}, {DropTypes::utf8PlainText}, QStringLiteral("some words")},
        {"our own item",
            {{"com.orlendt.lumarel.dock-item-id", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
                {"text/plain", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}},
            {internalDragTypeIdentifier, DropTypes::utf8PlainText},
            QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")},
        {"nothing known", {{"image/png", "\x89PNG"}}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QMimeData data;
        for (const auto& [format, bytes] : c.formats)
            data.setData(format, bytes);
        const QList<ItemProviderPtr> providers = MimeItemProvider::providersFor(data);
        ASSERT_EQ(providers.size(), 1);
        EXPECT_EQ(providers[0]->registeredTypeIdentifiers(), c.expectedTypes);
        const Outcome outcome = loadAll(providers);
        // The data is already at hand, so the call itself reports success or failure and pending
        // is not expected.
        EXPECT_EQ(
            outcome.status, c.expectedText ? ProviderLoadStatus::succeeded : ProviderLoadStatus::failed);
        EXPECT_EQ(outcome.text, c.expectedText);
    }
}

// Each line of the URI list becomes a provider of its own, in list order. The plain text set
// beside it adds no fourth provider and does not appear among the types of the first two.
TEST(MimeItemProviderTest, SeveralURLsBecomeOneProviderEach)
{
    QMimeData data;
    data.setData(
        QStringLiteral("text/uri-list"), "file:///tmp/a\r\nhttps://example.com/\r\nfile:///tmp/b\r\n");
    data.setText(QStringLiteral("/tmp/a /tmp/b"));
    const QList<ItemProviderPtr> providers = MimeItemProvider::providersFor(data);
    ASSERT_EQ(providers.size(), 3);
    EXPECT_EQ(providers[0]->registeredTypeIdentifiers(), QStringList {DropTypes::fileURL});
    EXPECT_EQ(providers[1]->registeredTypeIdentifiers(), QStringList {DropTypes::url});
    // A file URL also counts as a URL, but a web URL does not count as a file URL.
    EXPECT_TRUE(providers[0]->hasItemConformingTo(DropTypes::url));
    EXPECT_FALSE(providers[1]->hasItemConformingTo(DropTypes::fileURL));

    std::optional<QUrl> file;
    // The callback has to run before this call returns, since the result is read straight away
    // without running the event loop.
    providers[2]->loadInPlaceFileRepresentation(DropTypes::fileURL,
        [&file](const std::optional<QUrl>& url, const std::optional<QString>&) { file = url; });
    EXPECT_EQ(file, QUrl(QStringLiteral("file:///tmp/b")));
    std::optional<QString> error;
    providers[1]->loadInPlaceFileRepresentation(DropTypes::fileURL,
        [&error](const std::optional<QUrl>&, const std::optional<QString>& e) { error = e; });
    EXPECT_TRUE(error);
}

// The QMimeData is destroyed at the end of the inner block, so the provider has to hold its own
// copy of the contents to load them later.
TEST(MimeItemProviderTest, DataOutlivesTheDrag)
{
    ItemProviderPtr kept;
    {
        QMimeData data;
        data.setText(QStringLiteral("kept"));
        kept = MimeItemProvider::providersFor(data).first();
    }
    EXPECT_EQ(loadAll({kept}).text, QStringLiteral("kept"));
}

TEST(LoadDroppedProvidersTest, OrdersURLProvidersBeforeText)
{
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred loads" : "immediate loads");
        // The value is stored under DropTypes::text although the registered type is utf8PlainText,
        // because the loader asks for the general text type.
        auto text = provider({DropTypes::utf8PlainText},
            {{DropTypes::text, QStringLiteral("text first in list")}}, std::nullopt, deferred);
        auto webURL = provider({DropTypes::webURLsWithTitles},
            {{DropTypes::webURLsWithTitles,
                QVariantList {QStringList {QStringLiteral("https://web.example/")},
                    QStringList {QStringLiteral("W")}}}},
            std::nullopt, deferred);

        Outcome outcome = loadAll({text, webURL});
        EXPECT_EQ(outcome.text, QStringLiteral("https://web.example/"));
        EXPECT_EQ(outcome.calls, 1);
        // The text provider comes first in the list, yet it is not even asked once the URL
        // provider has given a text.
        EXPECT_TRUE(text->loads.isEmpty());
        EXPECT_EQ(outcome.status, deferred ? ProviderLoadStatus::pending : ProviderLoadStatus::succeeded);

        // With no URL provider beside it, the same text provider is used.
        outcome = loadAll({text});
        EXPECT_EQ(outcome.text, QStringLiteral("text first in list"));
    }
}

// Three blanks are no usable URL, so the search goes on to the next provider. The blank one is
// asked just once, as it has no text type registered.
TEST(LoadDroppedProvidersTest, BlankURLFallsThroughToLaterText)
{
    auto blankURL = provider({DropTypes::url}, {{DropTypes::url, QStringLiteral("   ")}});
    auto fileWithText = provider({DropTypes::fileURL, DropTypes::utf8PlainText},
        {{DropTypes::fileURL, QUrl(QStringLiteral("file:///tmp/x"))},
            {DropTypes::text, QStringLiteral("  padded  ")}});
    const Outcome outcome = loadAll({blankURL, fileWithText});
    // The text step of the URL provider had nothing; the file provider's text is handed on untrimmed.
    EXPECT_EQ(outcome.text, QStringLiteral("  padded  "));
    EXPECT_EQ(blankURL->loads, (QStringList {DropTypes::url}));
    // The provider also offers a file URL, but that is not loaded when looking for text.
    EXPECT_EQ(fileWithText->loads, QStringList {DropTypes::text});
}

// For one URL provider the item is asked for first and the URL object second, and the object is
// skipped when the item already gave a URL. A file URL object is asked for but rejected. No text
// load appears in the record, as these providers register no text type.
TEST(LoadDroppedProvidersTest, URLProviderFallsBackToURLObjectThenText)
{
    const struct
    {
        const char* label;
        std::optional<QUrl> urlObject;
        QMap<QString, QVariant> items;
        std::optional<QString> expected;
        QStringList loads;
    } cases[] = {
        {"item", std::nullopt, {{DropTypes::url, QUrl(QStringLiteral("https://item.example/"))}},
            QStringLiteral("https://item.example/"), {DropTypes::url}},
        {"object", QUrl(QStringLiteral("https://object.example/")), {},
            QStringLiteral("https://object.example/"), {DropTypes::url, QStringLiteral("URL object")}},
        {"file object is no web URL", QUrl(QStringLiteral("file:///tmp/f")), {}, std::nullopt,
            {DropTypes::url, QStringLiteral("URL object")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto p = provider({DropTypes::url}, c.items, c.urlObject);
        std::optional<QString> text;
        // The loads answer at once, so the text is already set when this call returns.
        const ProviderLoadStatus status
            = loadDroppedProviderText(p, [&text](const std::optional<QString>& t) { text = t; });
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(p->loads, c.loads);
        EXPECT_EQ(status, c.expected ? ProviderLoadStatus::succeeded : ProviderLoadStatus::failed);
    }
}

// The first provider has no item and the second holds just white space, so both loads end without
// text and the callback still comes exactly once. The image provider has no type that could give
// text, so it is not asked at all.
TEST(LoadDroppedProvidersTest, AllLoadsFailingIsReportedAsFailure)
{
    auto broken = provider({DropTypes::url}, {}, std::nullopt, true);
    auto blank = provider(
        {DropTypes::utf8PlainText}, {{DropTypes::text, QStringLiteral(" \n ")}}, std::nullopt, true);
    auto image = provider({QStringLiteral("public.png")}, {});
    Outcome outcome = loadAll({broken, blank, image});
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.text);
    EXPECT_TRUE(image->loads.isEmpty());

    // An empty list still runs the callback once, so a caller waiting for it is not left hanging.
    outcome = loadAll({});
    EXPECT_EQ(outcome.status, ProviderLoadStatus::failed);
    EXPECT_EQ(outcome.calls, 1);

    // Data at hand: the failure is known before the call returns.
    auto immediate = provider({DropTypes::utf8PlainText}, {{DropTypes::text, QString()}});
    outcome = loadAll({immediate});
    EXPECT_EQ(outcome.status, ProviderLoadStatus::failed);
}

} // namespace
} // namespace lumarel
