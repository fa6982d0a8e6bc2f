#include "platform/FaviconFetcher.h"

#include "platform/ImageReading.h"
#include "platform/SystemLog.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <limits>

namespace lumarel {

struct FaviconFetcher::Context
{
    explicit Context(Options opts)
        : options(std::move(opts))
    {
        if (!options.network) {
            ownNetwork = new QNetworkAccessManager;
            options.network = ownNetwork;
        }
    }
    ~Context()
    {
        // The last fetch may end inside a signal of one of the manager's replies.
        if (ownNetwork)
            ownNetwork->deleteLater();
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Options options;
    QNetworkAccessManager* ownNetwork = nullptr;
};

namespace {

using ContextPtr = std::shared_ptr<FaviconFetcher::Context>;

constexpr int maxRedirects = 10;
// Keeps absurd `sizes` values from overflowing a score.
constexpr qint64 maxSizeValue = 1000000;

struct Response
{
    bool transportFailed = false;
    QString errorText;
    int status = 0;
    QByteArray body;

    bool succeeded() const { return !transportFailed && status >= 200 && status <= 299; }
};

bool isWebScheme(const QString& scheme)
{
    const QString lower = scheme.toLower();
    return lower == QLatin1String("http") || lower == QLatin1String("https");
}

QString pathExtension(const QUrl& url)
{
    return QFileInfo(url.path()).suffix().toLower();
}

// One GET, bounded by the per-request time-out, what is left of `deadline`, and `maxBytes`.
QCoro::Task<Response> get(
    ContextPtr context, QNetworkRequest request, qint64 maxBytes, QDeadlineTimer deadline)
{
    Response response;
    const qint64 remaining = deadline.remainingTime();
    if (remaining == 0) {
        response.transportFailed = true;
        response.errorText = QStringLiteral("The request timed out.");
        co_return response;
    }
    qint64 timeout = context->options.requestTimeoutMs;
    if (remaining > 0)
        timeout = std::min<qint64>(timeout, remaining);

    // Qt's default: redirects only between http and https, never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);

    QNetworkReply* reply = context->options.network->get(request);
    bool timedOut = false;
    bool tooLarge = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [reply, maxBytes, &tooLarge](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
    timer.start(static_cast<int>(timeout));

    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    timer.stop();
    if (!guard) {
        response.transportFailed = true;
        response.errorText = QStringLiteral("The request was cancelled.");
        co_return response;
    }
    reply->disconnect();
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const bool isSuccessStatus = status >= 200 && status <= 299;
    if (timedOut) {
        response.transportFailed = true;
        response.errorText = QStringLiteral("The request timed out.");
    } else if (tooLarge) {
        response.transportFailed = true;
        response.errorText = QStringLiteral("The response is too large.");
    } else if (status > 0 && (reply->error() == QNetworkReply::NoError || !isSuccessStatus)) {
        response.status = status;
        if (isSuccessStatus)
            response.body = reply->readAll();
    } else if (reply->error() != QNetworkReply::NoError) {
        response.transportFailed = true;
        response.errorText = reply->errorString();
    } else {
        // Not an HTTP response (no status).
        response.status = 0;
    }
    co_return response;
}

std::optional<QString> decodeText(const QByteArray& body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // ISO Latin 1 reads any bytes.
    return QString::fromLatin1(body);
}

// The error text without the request's URL in full, which may carry a password or a token.
QString loggableError(QString error, const QUrl& url)
{
    const QString loggable = FaviconFetcher::loggableURL(url);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        if (!form.isEmpty())
            error.replace(form, loggable);
    return error;
}

QCoro::Task<QList<QUrl>> pageCandidates(ContextPtr context, QUrl pageURL, QDeadlineTimer deadline)
{
    QNetworkRequest request(pageURL);
    request.setRawHeader("User-Agent", FaviconFetcher::pageUserAgent);
    const Response response = co_await get(context, request, context->options.maxPageBytes, deadline);
    if (response.transportFailed) {
        SystemLog::print(QStringLiteral("Lumarel favicon page fetch failed for ")
            + FaviconFetcher::loggableURL(pageURL) + QStringLiteral(": ")
            + loggableError(response.errorText, pageURL));
        co_return QList<QUrl> {};
    }
    if (!response.succeeded())
        co_return QList<QUrl> {};
    const std::optional<QString> text = decodeText(response.body);
    if (!text)
        co_return QList<QUrl> {};

    QList<FaviconFetcher::IconCandidate> candidates = FaviconFetcher::parseIconLinks(*text, pageURL);
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const FaviconFetcher::IconCandidate& a, const FaviconFetcher::IconCandidate& b) {
            return a.score > b.score;
        });
    QList<QUrl> urls;
    urls.reserve(candidates.size());
    for (const FaviconFetcher::IconCandidate& candidate : candidates)
        urls.append(candidate.url);
    co_return urls;
}

std::optional<QString> decodeIcon(const QByteArray& body, int maxDimension)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QImage> image = readImageWithin(&buffer, qint64(maxDimension) * maxDimension);
    if (!image || image->width() > maxDimension || image->height() > maxDimension)
        return std::nullopt;
    const std::optional<QByteArray> png = FaviconFetcher::pngData(*image);
    if (!png)
        return std::nullopt;
    return QString::fromLatin1(png->toBase64());
}

QCoro::Task<std::optional<QString>> download(ContextPtr context, QUrl iconURL, QDeadlineTimer deadline)
{
    if (!isWebScheme(iconURL.scheme()) || iconURL.host().isEmpty())
        co_return std::nullopt;
    QNetworkRequest request(iconURL);
    request.setRawHeader("Accept", FaviconFetcher::iconAccept);
    const Response response = co_await get(context, request, context->options.maxIconBytes, deadline);
    if (!response.succeeded())
        co_return std::nullopt;
    co_return decodeIcon(response.body, context->options.maxIconDimension);
}

QCoro::Task<std::optional<QString>> fetch(ContextPtr context, QString target)
{
    const std::optional<QUrl> url = FaviconFetcher::makeSourceURL(target);
    if (!url)
        co_return std::nullopt;
    const QString scheme = url->scheme().toLower();
    const QString host = url->host();
    if (!isWebScheme(scheme) || host.isEmpty())
        co_return std::nullopt;

    const FaviconFetcher::Options& options = context->options;
    const QDeadlineTimer total(options.totalTimeoutMs);
    // The site's own sources get what is left after the service's two requests.
    const QDeadlineTimer site(
        std::max(0, options.totalTimeoutMs - 2 * std::max(0, options.requestTimeoutMs)));

    const QList<QUrl> candidates = co_await pageCandidates(context, *url, site);
    int tried = 0;
    for (const QUrl& candidate : candidates) {
        if (tried++ >= options.maxPageCandidates || site.hasExpired())
            break;
        if (std::optional<QString> icon = co_await download(context, candidate, site))
            co_return icon;
    }

    for (const QString& path : FaviconFetcher::fixedSitePaths()) {
        if (site.hasExpired())
            break;
        QUrl siteURL;
        siteURL.setScheme(scheme);
        siteURL.setHost(host);
        siteURL.setPath(path);
        if (!siteURL.isValid())
            continue;
        if (std::optional<QString> icon = co_await download(context, siteURL, site))
            co_return icon;
    }

    for (const int size : {256, 128}) {
        const QUrl serviceURL = FaviconFetcher::serviceURL(options.serviceBaseURL, host, size);
        if (!serviceURL.isValid())
            continue;
        if (std::optional<QString> icon = co_await download(context, serviceURL, total))
            co_return icon;
    }
    co_return std::nullopt;
}

} // namespace

const QStringList& FaviconFetcher::fixedSitePaths()
{
    static const QStringList paths {
        QStringLiteral("/assets/favicons/favicon-512.png"),
        QStringLiteral("/assets/favicons/favicon-256.png"),
        QStringLiteral("/assets/favicons/favicon-128.png"),
        QStringLiteral("/assets/favicons/favicon-32.png"),
        QStringLiteral("/assets/favicons/apple-touch-icon.png"),
        QStringLiteral("/apple-touch-icon.png"),
        QStringLiteral("/favicon-512.png"),
        QStringLiteral("/favicon-256.png"),
        QStringLiteral("/favicon-128.png"),
        QStringLiteral("/favicon-32.png"),
        QStringLiteral("/favicon.ico"),
        QStringLiteral("/favicon.png"),
        QStringLiteral("/favicon.gif"),
        QStringLiteral("/Themes/default/images/favicon.ico"),
        QStringLiteral("/Themes/default/images/favicon.png"),
        QStringLiteral("/Themes/default/images/logo.png"),
    };
    return paths;
}

FaviconFetcher::FaviconFetcher()
    : FaviconFetcher(Options {})
{ }

FaviconFetcher::FaviconFetcher(Options options)
    : m_context(std::make_shared<Context>(std::move(options)))
{ }

FaviconFetcher::~FaviconFetcher() = default;

const FaviconFetcher::Options& FaviconFetcher::options() const
{
    return m_context->options;
}

QCoro::Task<std::optional<QString>> FaviconFetcher::fetchFavicon(const QString& target) const
{
    return fetch(m_context, target);
}

QCoro::Task<QList<QUrl>> FaviconFetcher::fetchPageIconCandidates(const QUrl& pageURL) const
{
    return pageCandidates(m_context, pageURL, QDeadlineTimer(m_context->options.totalTimeoutMs));
}

QCoro::Task<std::optional<QString>> FaviconFetcher::downloadIcon(const QUrl& iconURL) const
{
    return download(m_context, iconURL, QDeadlineTimer(m_context->options.totalTimeoutMs));
}

std::optional<QUrl> FaviconFetcher::makeSourceURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl direct(trimmed);
    if (direct.isValid() && !direct.scheme().isEmpty())
        return direct;
    const QUrl withScheme(QStringLiteral("https://") + trimmed);
    if (!withScheme.isValid())
        return std::nullopt;
    return withScheme;
}

QList<FaviconFetcher::IconCandidate> FaviconFetcher::parseIconLinks(const QString& html, const QUrl& pageURL)
{
    static const QRegularExpression linkPattern(
        QStringLiteral("<link\\s+[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QList<IconCandidate> candidates;
    QStringList seen;
    QRegularExpressionMatchIterator matches = linkPattern.globalMatch(html);
    while (matches.hasNext()) {
        const QString tag = matches.next().captured(0);
        const QString lower = tag.toLower();
        if (!lower.contains(QLatin1String("icon")))
            continue;
        const std::optional<QString> href = extractAttribute(QStringLiteral("href"), tag);
        if (!href)
            continue;
        const QUrl relative(*href);
        if (!relative.isValid())
            continue;
        const QUrl url = pageURL.resolved(relative);
        // Only what an HTTP request can fetch: never local files or inline data.
        if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
            continue;

        int score = 0;
        if (lower.contains(QLatin1String("apple-touch-icon")))
            score += 1200;
        if (lower.contains(QLatin1String("rel=\"icon\"")) || lower.contains(QLatin1String("rel='icon'"))
            || lower.contains(QLatin1String("rel=icon")))
            score += 1000;
        if (lower.contains(QLatin1String("shortcut icon")))
            score += 700;
        const QString extension = pathExtension(url);
        if (extension == QLatin1String("png"))
            score += 300;
        else if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
            score += 200;
        else if (extension == QLatin1String("webp"))
            score += 150;
        else if (extension == QLatin1String("ico"))
            score += 50;
        if (const std::optional<QString> sizes = extractAttribute(QStringLiteral("sizes"), tag))
            score += sizesScore(*sizes);

        const QString key = url.toString(QUrl::FullyEncoded);
        if (seen.contains(key))
            continue;
        seen.append(key);
        candidates.append({url, score});
    }
    return candidates;
}

std::optional<QString> FaviconFetcher::extractAttribute(const QString& name, const QString& tag)
{
    const QString escaped = QRegularExpression::escape(name);
    const QRegularExpression quoted(
        escaped + QStringLiteral("\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = quoted.match(tag); quoted.isValid() && match.hasMatch())
        return match.captured(1);
    const QRegularExpression unquoted(
        escaped + QStringLiteral("\\s*=\\s*([^\\s>]+)"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = unquoted.match(tag); unquoted.isValid() && match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

int FaviconFetcher::sizesScore(const QString& value)
{
    const QString lower = value.toLower();
    if (lower == QLatin1String("any"))
        return 512;
    std::optional<qint64> best;
    const QStringList pieces = lower.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('x'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        bool firstOK = false;
        bool secondOK = false;
        const qint64 first = parts[0].toLongLong(&firstOK, 10);
        const qint64 second = parts[1].toLongLong(&secondOK, 10);
        if (!firstOK || !secondOK)
            continue;
        const qint64 smaller = std::min(first, second);
        if (!best || smaller > *best)
            best = smaller;
    }
    if (!best)
        return 0;
    return static_cast<int>(std::clamp(*best, -maxSizeValue, maxSizeValue));
}

std::optional<QByteArray> FaviconFetcher::pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || data.isEmpty())
        return std::nullopt;
    return data;
}

QUrl FaviconFetcher::serviceURL(const QUrl& serviceBaseURL, const QString& host, int size)
{
    QUrl url = serviceBaseURL;
    url.setPath(QStringLiteral("/s2/favicons"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), host);
    query.addQueryItem(QStringLiteral("sz"), QString::number(size));
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

QString FaviconFetcher::loggableURL(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace lumarel
