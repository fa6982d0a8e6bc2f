#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QImage;
class QNetworkAccessManager;

namespace lumarel {

// Finds the icon of a web site for an item of kind `url`: the icons its page declares (best first),
// then well-known paths on the site, last a public favicon service. The result is base64 text of PNG
// data, or nothing. No cache and no memory of failed sites: every call starts from scratch.
//
// Runs on the main thread and suspends only while waiting for the network. A fetch keeps what it
// uses alive, so it may outlive the fetcher that started it.
class FaviconFetcher
{
public:
    struct Options
    {
        // Not owned, and must outlive every fetch; null: the fetcher makes its own.
        QNetworkAccessManager* network = nullptr;
        // Scheme, host and port of the public favicon service.
        QUrl serviceBaseURL = QUrl(QStringLiteral("https://www.google.com"));
        int requestTimeoutMs = 8000;
        // Bound of one whole fetch. The site's sources stop early enough to leave the service its two
        // requests.
        int totalTimeoutMs = 45000;
        qint64 maxPageBytes = 4 * 1024 * 1024;
        qint64 maxIconBytes = 2 * 1024 * 1024;
        // Only the best few icons a page declares are tried.
        int maxPageCandidates = 10;
        // Larger images are refused before they are decoded.
        int maxIconDimension = 4096;
    };

    struct IconCandidate
    {
        QUrl url;
        int score = 0;
        bool operator==(const IconCandidate&) const = default;
    };

    static inline const QByteArray pageUserAgent
        = QByteArrayLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X) AppleWebKit/605.1.15 Safari/605.1.15");
    static inline const QByteArray iconAccept
        = QByteArrayLiteral("image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8");
    // Tried in this order on the item's host when the page declares no icon that loads.
    static const QStringList& fixedSitePaths();

    FaviconFetcher();
    explicit FaviconFetcher(Options options);
    ~FaviconFetcher();

    const Options& options() const;

    // The only entry point the store uses.
    QCoro::Task<std::optional<QString>> fetchFavicon(const QString& target) const;
    // The page's declared icons, best first (possibly none).
    QCoro::Task<QList<QUrl>> fetchPageIconCandidates(const QUrl& pageURL) const;
    QCoro::Task<std::optional<QString>> downloadIcon(const QUrl& iconURL) const;

    // The trimmed text as a URL; text without a scheme is taken as https.
    static std::optional<QUrl> makeSourceURL(const QString& text);
    // Scored http and https icon links of a page, in page order, each URL once.
    static QList<IconCandidate> parseIconLinks(const QString& html, const QUrl& pageURL);
    static std::optional<QString> extractAttribute(const QString& name, const QString& tag);
    static int sizesScore(const QString& value);
    static std::optional<QByteArray> pngData(const QImage& image);
    // The service's request for `host` at `size` pixels; the host goes in as a query value.
    static QUrl serviceURL(const QUrl& serviceBaseURL, const QString& host, int size);
    // A URL as it may appear in a log line: no user name, password, query or fragment.
    static QString loggableURL(const QUrl& url);

    struct Context;

private:
    std::shared_ptr<Context> m_context;
};

} // namespace lumarel
