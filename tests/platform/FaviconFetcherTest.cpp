#include "platform/FaviconFetcher.h"

#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/RoutingNetworkAccessManager.h"

#include <QFile>
#include <QImage>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace lumarel;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(LUMAREL_TEST_DATA "/favicons/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(LUMAREL_TEST_DATA "/favicons/") + name;
}

// Runs the task on the event loop until it ends; the time-out only bounds a hang.
template <typename T> T await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    struct State
    {
        bool done = false;
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> inner, std::shared_ptr<State> out) -> QCoro::Task<> {
        out->value = co_await std::move(inner);
        out->done = true;
    };
    auto running = runner(std::move(task), state);
    waitUntil([&] { return state->done; }, timeoutMs);
    EXPECT_TRUE(state->done) << "the fetch did not finish";
    return state->value.value_or(T {});
}

// The size of the image in a result, after checking that it is base64 of PNG data.
QSize pngSize(const std::optional<QString>& result)
{
    if (!result)
        return {};
    const QByteArray data = QByteArray::fromBase64(result->toLatin1());
    EXPECT_TRUE(data.startsWith("\x89PNG\r\n\x1a\n")) << "result is not PNG data";
    EXPECT_FALSE(result->contains(QLatin1Char('\n')));
    return QImage::fromData(data, "PNG").size();
}

LocalHttpServer::Response image(const QString& name, const QByteArray& type = "image/png")
{
    LocalHttpServer::Response response;
    response.body = fixture(name);
    response.contentType = type;
    return response;
}

LocalHttpServer::Response page(const QString& name)
{
    LocalHttpServer::Response response;
    response.body = fixture(name);
    return response;
}

// Every http(s) request goes to the local server, whatever host the URL names, so tests can use
// ordinary host names and see exactly which URLs were asked for.
class FaviconFetchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    FaviconFetcher makeFetcher(int requestTimeoutMs = 8000, int totalTimeoutMs = 45000)
    {
        FaviconFetcher::Options options;
        options.network = &network;
        options.serviceBaseURL = QUrl(QStringLiteral("https://service.test"));
        options.requestTimeoutMs = requestTimeoutMs;
        options.totalTimeoutMs = totalTimeoutMs;
        return FaviconFetcher(options);
    }

    QStringList requested() const
    {
        QStringList urls;
        for (const QUrl& url : network.requestedURLs())
            urls.append(url.toString());
        return urls;
    }

    static QStringList fixedPathURLs(const QString& origin, qsizetype count = 16)
    {
        QStringList urls;
        for (const QString& path : FaviconFetcher::fixedSitePaths().first(count))
            urls.append(origin + path);
        return urls;
    }

    LocalHttpServer server;
    RoutingNetworkAccessManager network {server.url()};
};

} // namespace

// ---- Pure helpers

struct SourceURLCase
{
    const char* text;
    std::optional<const char*> expected;
};

class MakeSourceURLTest : public ::testing::TestWithParam<SourceURLCase>
{ };

TEST_P(MakeSourceURLTest, TrimsAndDefaultsToHttps)
{
    const std::optional<QUrl> url = FaviconFetcher::makeSourceURL(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(url.has_value(), GetParam().expected.has_value());
    if (url) {
        EXPECT_EQ(url->toString().toStdString(), *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeSourceURLTest,
    ::testing::Values(SourceURLCase {"https://example.com/a", "https://example.com/a"},
        SourceURLCase {"  \n http://example.com/news?id=3 \t", "http://example.com/news?id=3"},
        SourceURLCase {"example.com/docs/start", "https://example.com/docs/start"},
        SourceURLCase {"www.example.org", "https://www.example.org"},
        SourceURLCase {"ftp://files.example.com/pub", "ftp://files.example.com/pub"},
        SourceURLCase {"", "https://"}));

TEST(FaviconSizesScore, TakesTheLargestSmallerSide)
{
    const struct
    {
        const char* value;
        int score;
    } cases[] = {
        {"16x16 32x32 48x48", 48},
        {"64x32", 32},
        {"180x180", 180},
        {"32X32", 32},
        {"any", 512},
        {"ANY", 512},
        {"Any", 512},
        {"  16x16   24x24  ", 24},
        {"16x16 big 8x8", 16},
        {"16x16x16", 0},
        {"x16", 0},
        {"axb", 0},
        {"", 0},
        {"any 16x16", 0 + 16},
        // Absurd values neither overflow nor dominate every other signal.
        {"99999999999999999x99999999999999999", 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaviconFetcher::sizesScore(QString::fromUtf8(c.value)), c.score) << c.value;
}

TEST(FaviconExtractAttribute, QuotedThenUnquoted)
{
    const struct
    {
        const char* name;
        const char* tag;
        std::optional<const char*> value;
    } cases[] = {
        {"href", R"(<link rel="icon" href="/Img/Icon.PNG">)", "/Img/Icon.PNG"},
        {"href", R"(<link rel='icon' href='/a.png'>)", "/a.png"},
        {"href", R"(<link rel=icon href=/b.ico>)", "/b.ico"},
        {"href", R"(<link rel=icon href = "/spaced.png" >)", "/spaced.png"},
        {"href", R"(<LINK REL="ICON" HREF="/upper.png">)", "/upper.png"},
        {"sizes", R"(<link rel="icon" sizes="16x16 32x32" href="/c.png">)", "16x16 32x32"},
        {"sizes", R"(<link rel="icon" href="/c.png">)", std::nullopt},
        {"href", R"(<link rel="icon">)", std::nullopt},
        // An empty quoted value is taken by the unquoted form, quotes and all.
        {"href", R"(<link rel="icon" href="">)", R"("")"},
        // The name may match the end of a longer attribute name that comes first.
        {"href", R"(<link data-href="/first.png" rel="icon" href="/second.png">)", "/first.png"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> value
            = FaviconFetcher::extractAttribute(QString::fromUtf8(c.name), QString::fromUtf8(c.tag));
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.tag;
        if (value) {
            EXPECT_EQ(value->toStdString(), *c.value) << c.tag;
        }
    }
}

struct ParseCase
{
    const char* name;
    const char* html;
    QList<std::pair<const char*, int>> expected;
};

class ParseIconLinksTest : public ::testing::TestWithParam<ParseCase>
{ };

TEST_P(ParseIconLinksTest, ScoresInPageOrder)
{
    const QUrl pageURL(QStringLiteral("https://www.example.com/blog/post.html?x=1"));
    const QList<FaviconFetcher::IconCandidate> candidates
        = FaviconFetcher::parseIconLinks(QString::fromUtf8(GetParam().html), pageURL);
    QList<std::pair<std::string, int>> actual;
    for (const auto& candidate : candidates)
        actual.append({candidate.url.toString().toStdString(), candidate.score});
    QList<std::pair<std::string, int>> expected;
    for (const auto& [url, score] : GetParam().expected)
        expected.append({url, score});
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseIconLinksTest,
    ::testing::Values(ParseCase {"AppleTouchPng",
                          R"(<link rel="apple-touch-icon" sizes="180x180" href="/apple-touch-icon.png">)",
                          {{"https://www.example.com/apple-touch-icon.png", 1680}}},
        ParseCase {"IconPng32",
            R"(<link rel="icon" type="image/png" sizes="32x32" href="/favicon-32x32.png">)",
            {{"https://www.example.com/favicon-32x32.png", 1332}}},
        ParseCase {"IconSvgAny", R"(<link rel="icon" sizes="any" href="/icon.svg">)",
            {{"https://www.example.com/icon.svg", 1512}}},
        ParseCase {"ShortcutIco", R"(<link rel="shortcut icon" href="/favicon.ico">)",
            {{"https://www.example.com/favicon.ico", 750}}},
        ParseCase {"RelForms",
            "<link rel='icon' href='/a.jpg'><link rel=icon href=/b.jpeg><link rel=\"alternate icon\" "
            "href=\"/c.webp\"><link rel=\"mask-icon\" href=\"/d.gif\">",
            {{"https://www.example.com/a.jpg", 1200}, {"https://www.example.com/b.jpeg", 1200},
                {"https://www.example.com/c.webp", 150}, {"https://www.example.com/d.gif", 0}}},
        ParseCase {"RelativeToPagePath",
            R"(<link rel="icon" href="img/i.png"><link rel="icon" href="../up.ico">)",
            {{"https://www.example.com/blog/img/i.png", 1300}, {"https://www.example.com/up.ico", 1050}}},
        ParseCase {"ProtocolRelativeAndAbsolute",
            R"(<link rel="icon" href="//cdn.example.net/i.png"><link rel="icon" href="http://other.example/o.png">)",
            {{"https://cdn.example.net/i.png", 1300}, {"http://other.example/o.png", 1300}}},
        ParseCase {"DuplicatesKeepTheFirst",
            R"(<link rel="shortcut icon" href="/f.png"><link rel="icon" sizes="64x64" href="https://www.example.com/f.png">)",
            {{"https://www.example.com/f.png", 1000}}},
        ParseCase {"TagsWithoutIconIgnored",
            R"(<link rel="stylesheet" href="/main.css"><link rel="preload" href="/x.png">)", {}},
        ParseCase {"StylesheetUnderIconsPath", R"(<link rel="stylesheet" href="/css/icons/site.css">)",
            {{"https://www.example.com/css/icons/site.css", 0}}},
        ParseCase {"NoHrefSkipped", R"(<link rel="icon" sizes="16x16">)", {}},
        ParseCase {"LocalAndInlineSchemesDropped",
            "<link rel=\"icon\" href=\"file:///etc/passwd.png\"><link rel=\"icon\" "
            "href=\"data:image/png;base64,iVBORw0KGgo=\"><link rel=\"icon\" href=\"javascript:alert(1)\">"
            "<link rel=\"icon\" href=\"ftp://files.example.com/i.png\"><link rel=\"icon\" href=\"/ok.png\">",
            {{"https://www.example.com/ok.png", 1300}}},
        ParseCase {"LinkNeedsWhitespaceAfterName",
            R"(<linkrel="icon" href="/x.png"><link	rel="icon" href="/tab.png">)",
            {{"https://www.example.com/tab.png", 1300}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(FaviconServiceURL, HostIsAQueryValue)
{
    const QUrl base(QStringLiteral("https://service.test"));
    EXPECT_EQ(FaviconFetcher::serviceURL(base, QStringLiteral("example.com"), 256).toString(),
        QStringLiteral("https://service.test/s2/favicons?domain=example.com&sz=256"));
    // Whatever the host text holds, it stays one value of one key.
    const QString odd = QStringLiteral("a&sz=1#b c");
    const QUrlQuery query(FaviconFetcher::serviceURL(base, odd, 128));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded), odd);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("sz")), QStringList {QStringLiteral("128")});
    EXPECT_TRUE(FaviconFetcher::serviceURL(base, odd, 128).fragment().isEmpty());
}

TEST(FaviconLoggableURL, DropsCredentialsQueryAndFragment)
{
    EXPECT_EQ(FaviconFetcher::loggableURL(
                  QUrl(QStringLiteral("https://joe:secret@example.com:8080/p/a?token=abc#top"))),
        QStringLiteral("https://example.com:8080/p/a"));
    EXPECT_EQ(FaviconFetcher::loggableURL(QUrl(QStringLiteral("http://example.com/"))),
        QStringLiteral("http://example.com/"));
}

TEST(FaviconPngData, EncodesOrRefuses)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::optional<QByteArray> png = FaviconFetcher::pngData(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(3, 2));
    EXPECT_FALSE(FaviconFetcher::pngData(QImage()));
}

// ---- Fetching

TEST_F(FaviconFetchTest, TargetsThatAreNotWebURLsMakeNoRequest)
{
    FaviconFetcher fetcher = makeFetcher();
    for (const char* target : {"ftp://example.com/file", "file:///etc/passwd", "https://",
             "mailto:someone@example.com", "javascript:alert(1)", "   "}) {
        EXPECT_FALSE(await(fetcher.fetchFavicon(QString::fromUtf8(target)))) << target;
    }
    EXPECT_TRUE(requested().isEmpty()) << requested().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FaviconFetchTest, BestDeclaredIconWinsAndHeadersAreSent)
{
    server.route("/start", page(QStringLiteral("ranked.html")));
    server.route("/img/apple-touch-180.png", image(QStringLiteral("apple-touch-180.png")));
    server.route("/img/icon-32.png", image(QStringLiteral("icon-32.png")));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("site.test/start")))), QSize(180, 180));
    EXPECT_EQ(requested(),
        QStringList({QStringLiteral("https://site.test/start"),
            QStringLiteral("https://site.test/img/apple-touch-180.png")}));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), FaviconFetcher::pageUserAgent);
    EXPECT_EQ(server.requests()[1].headers.value("accept"), FaviconFetcher::iconAccept);
}

TEST_F(FaviconFetchTest, CandidatesAreTriedInScoreOrder)
{
    server.route("/start", page(QStringLiteral("ranked.html")));
    // The apple-touch icon is missing and the 32-pixel icon is no image: the shortcut icon is next.
    server.route("/img/icon-32.png", image(QStringLiteral("not-an-image.css"), "image/png"));
    server.route("/favicon.ico", image(QStringLiteral("favicon-16.ico"), "image/x-icon"));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/start")))), QSize(16, 16));
    EXPECT_EQ(requested(),
        QStringList({QStringLiteral("http://site.test/start"),
            QStringLiteral("http://site.test/img/apple-touch-180.png"),
            QStringLiteral("http://site.test/img/icon-32.png"),
            QStringLiteral("http://site.test/favicon.ico")}));
}

TEST_F(FaviconFetchTest, FixedPathsUseSchemeAndHostOnly)
{
    // No page, no icons on the site until the eleventh fixed path.
    server.route("/favicon.ico", image(QStringLiteral("favicon-16.ico"), "image/x-icon"));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(
        pngSize(await(fetcher.fetchFavicon(QStringLiteral("HTTPS://joe:pw@Site.test:8443/deep/page?q=1#f")))),
        QSize(16, 16));
    const QStringList expected = QStringList {QStringLiteral("https://joe:pw@site.test:8443/deep/page?q=1#f")}
        + fixedPathURLs(QStringLiteral("https://site.test"), 11);
    EXPECT_EQ(requested(), expected);
}

TEST_F(FaviconFetchTest, ServiceIsLastAndFallsBackToTheSmallerSize)
{
    LocalHttpServer::Response missing;
    missing.status = 404;
    server.route("/s2/favicons?domain=site.test&sz=256", missing);
    server.route("/s2/favicons?domain=site.test&sz=128", image(QStringLiteral("service-64.png")));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/")))), QSize(64, 64));
    const QStringList expected = QStringList {QStringLiteral("http://site.test/")}
        + fixedPathURLs(QStringLiteral("http://site.test"))
        + QStringList {QStringLiteral("https://service.test/s2/favicons?domain=site.test&sz=256"),
            QStringLiteral("https://service.test/s2/favicons?domain=site.test&sz=128")};
    EXPECT_EQ(requested(), expected);
}

TEST_F(FaviconFetchTest, NothingAnywhereGivesNothing)
{
    server.route("/start", page(QStringLiteral("no-icons.html")));
    FaviconFetcher fetcher = makeFetcher();
    EXPECT_FALSE(await(fetcher.fetchFavicon(QStringLiteral("https://site.test/start"))));
    EXPECT_EQ(requested().size(), 1 + 16 + 2);
}

TEST_F(FaviconFetchTest, RelativeLinksResolveAgainstTheItemURLNotTheRedirect)
{
    server.redirect("/a/page", "/b/page");
    server.route("/b/page", page(QStringLiteral("relative.html")));
    server.route("/a/icon-32.png", image(QStringLiteral("icon-32.png")));
    server.route("/b/icon-32.png", image(QStringLiteral("apple-touch-180.png")));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/a/page")))), QSize(32, 32));
    EXPECT_TRUE(requested().contains(QStringLiteral("http://site.test/a/icon-32.png")));
}

TEST_F(FaviconFetchTest, RedirectedIconsAreFollowed)
{
    server.redirect("/favicon-512.png", "/media/real.png", 301);
    server.route("/media/real.png", image(QStringLiteral("site-128.png")));
    FaviconFetcher fetcher = makeFetcher();
    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/")))), QSize(128, 128));
}

TEST_F(FaviconFetchTest, LocalFilesAndDataURLsInAPageAreNeverLoaded)
{
    const QByteArray html = "<link rel=\"apple-touch-icon\" href=\"file://"
        + fixturePath(QStringLiteral("site-128.png")).toUtf8()
        + "\"><link rel=\"apple-touch-icon\" href=\"data:image/png;base64,"
        + fixture(QStringLiteral("apple-touch-180.png")).toBase64()
        + "\"><link rel=\"icon\" href=\"/ok.png\">";
    server.routeBody("/start", html, "text/html");
    server.route("/ok.png", image(QStringLiteral("icon-32.png")));
    FaviconFetcher fetcher = makeFetcher();

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/start")))), QSize(32, 32));
    for (const QUrl& url : network.requestedURLs())
        EXPECT_TRUE(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            << url.toString().toStdString();
}

TEST_F(FaviconFetchTest, IconBodiesDecodeToPngOrCountAsMisses)
{
    const struct
    {
        const char* file;
        QByteArray type;
        QSize size; // invalid: a miss
    } cases[] = {
        {"site-128.png", "image/png", {128, 128}},
        {"favicon-16.ico", "image/x-icon", {16, 16}},
        {"pixel-1.gif", "image/gif", {1, 1}},
        // The content decides, not the type the server claims.
        {"icon-32.png", "text/plain", {32, 32}},
        {"not-an-image.css", "image/png", {}},
        {"wide-5000.png", "image/png", {}},
    };
    FaviconFetcher fetcher = makeFetcher();
    for (const auto& c : cases) {
        server.route("/icon", image(QString::fromUtf8(c.file), c.type));
        EXPECT_EQ(pngSize(await(fetcher.downloadIcon(QUrl(QStringLiteral("http://site.test/icon"))))), c.size)
            << c.file;
    }
    QByteArray truncated = fixture(QStringLiteral("site-128.png"));
    truncated.chop(truncated.size() / 2);
    server.routeBody("/icon", truncated, "image/png");
    EXPECT_FALSE(await(fetcher.downloadIcon(QUrl(QStringLiteral("http://site.test/icon")))));
    LocalHttpServer::Response gone = image(QStringLiteral("site-128.png"));
    gone.status = 410;
    server.route("/icon", gone);
    EXPECT_FALSE(await(fetcher.downloadIcon(QUrl(QStringLiteral("http://site.test/icon")))));
}

TEST_F(FaviconFetchTest, OversizedBodiesAreCut)
{
    FaviconFetcher::Options options;
    options.network = &network;
    options.serviceBaseURL = QUrl(QStringLiteral("https://service.test"));
    options.maxPageBytes = 64 * 1024;
    options.maxIconBytes = 200;
    FaviconFetcher fetcher(options);

    // A huge page that would declare an icon past the limit, with and without a length header.
    const QByteArray filler(200 * 1024, ' ');
    for (const bool omitLength : {false, true}) {
        server.clearRequests();
        network.clear();
        LocalHttpServer::Response big;
        big.body = "<html><head>" + filler + "<link rel=\"icon\" href=\"/declared.png\"></head></html>";
        big.omitContentLength = omitLength;
        server.route("/big", big);
        server.route("/declared.png", image(QStringLiteral("icon-32.png")));
        server.route("/favicon.gif", image(QStringLiteral("pixel-1.gif"), "image/gif"));
        LogCapture log;
        EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://site.test/big")))), QSize(1, 1))
            << "omitted length: " << omitLength;
        EXPECT_FALSE(requested().contains(QStringLiteral("http://site.test/declared.png")));
        EXPECT_TRUE(
            log.contains(QStringLiteral("Lumarel favicon page fetch failed for http://site.test/big: ")));
    }

    // An icon above the limit is a miss (the 381-byte icon is over the 200-byte limit, the 97-byte one not).
    server.route("/large.png", image(QStringLiteral("apple-touch-180.png")));
    server.route("/small.png", image(QStringLiteral("icon-32.png")));
    EXPECT_FALSE(await(fetcher.downloadIcon(QUrl(QStringLiteral("http://site.test/large.png")))));
    EXPECT_EQ(pngSize(await(fetcher.downloadIcon(QUrl(QStringLiteral("http://site.test/small.png"))))),
        QSize(32, 32));
}

TEST_F(FaviconFetchTest, SlowPageIsLoggedWithoutSecretsAndTheRestIsTried)
{
    LocalHttpServer::Response slow = page(QStringLiteral("ranked.html"));
    slow.delayMs = 6000;
    server.route("/page?token=abc", slow);
    server.route("/favicon.png", image(QStringLiteral("site-128.png")));
    FaviconFetcher fetcher = makeFetcher(1000, 30000);

    LogCapture log;
    EXPECT_EQ(
        pngSize(await(fetcher.fetchFavicon(QStringLiteral("http://joe:secret@site.test/page?token=abc")))),
        QSize(128, 128));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(
        QStringLiteral("Lumarel favicon page fetch failed for http://site.test/page: ")))
        << log.lines()[0].toStdString();
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("secret")));
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("token")));
}

TEST_F(FaviconFetchTest, TotalTimeIsBoundedAndTheServiceStillAsked)
{
    // The whole site answers too slowly; only the service answers at once.
    LocalHttpServer::Response slow;
    slow.status = 404;
    slow.delayMs = 5000;
    server.setFallback(slow);
    LocalHttpServer service;
    service.route("/s2/favicons?domain=site.test&sz=256", image(QStringLiteral("service-64.png")));
    network.routeHost(QStringLiteral("service.test"), service.url());
    FaviconFetcher fetcher = makeFetcher(500, 3000);

    EXPECT_EQ(pngSize(await(fetcher.fetchFavicon(QStringLiteral("https://site.test/")))), QSize(64, 64));
    const QStringList urls = requested();
    EXPECT_EQ(urls.last(), QStringLiteral("https://service.test/s2/favicons?domain=site.test&sz=256"));
    // The site's part stopped well before its sixteen paths were all tried.
    EXPECT_LT(urls.size(), 1 + 16 + 1);
}

TEST_F(FaviconFetchTest, UnreachableSiteGivesNothingAndLogs)
{
    // A port where nothing listens, through the program's own network access.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    FaviconFetcher::Options options;
    options.serviceBaseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    options.requestTimeoutMs = 2000;
    FaviconFetcher fetcher(options);
    LogCapture log;
    const QList<QUrl> candidates
        = await(fetcher.fetchPageIconCandidates(QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(port))));
    EXPECT_TRUE(candidates.isEmpty());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Lumarel favicon page fetch failed for http://127.0.0.1:%1/page: ").arg(port)));
}

TEST_F(FaviconFetchTest, OwnNetworkAccessAndInjectedServiceOnLoopback)
{
    // Without an injected network manager: the page on the local server declares a missing icon, and
    // the service is the local server too.
    server.routeBody("/page", "<link rel=\"icon\" href=\"/missing.png\">", "text/html");
    server.route("/s2/favicons?domain=127.0.0.1&sz=256", image(QStringLiteral("service-64.png")));
    FaviconFetcher::Options options;
    options.serviceBaseURL = server.url();
    options.requestTimeoutMs = 2000;
    FaviconFetcher fetcher(options);

    EXPECT_EQ(
        pngSize(await(fetcher.fetchFavicon(server.url(QStringLiteral("/page")).toString()))), QSize(64, 64));
    const QList<QByteArray> targets = server.requestedTargets();
    EXPECT_EQ(targets.value(0), QByteArray("/page"));
    EXPECT_EQ(targets.value(1), QByteArray("/missing.png"));
    EXPECT_EQ(targets.last(), QByteArray("/s2/favicons?domain=127.0.0.1&sz=256"));
}

TEST_F(FaviconFetchTest, FetchOutlivesTheFetcher)
{
    LocalHttpServer::Response slow = image(QStringLiteral("icon-32.png"));
    slow.delayMs = 200;
    server.route("/favicon-512.png", slow);
    auto fetcher = std::make_unique<FaviconFetcher>(makeFetcher());
    QCoro::Task<std::optional<QString>> task = fetcher->fetchFavicon(QStringLiteral("http://site.test/"));
    fetcher.reset();
    EXPECT_EQ(pngSize(await(std::move(task))), QSize(32, 32));
}
