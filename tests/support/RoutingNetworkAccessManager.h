#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace lumarel {

// Sends every http and https request, whatever its host and port, to one local server (plain http),
// or to another one for hosts routed apart, and records the URL each request was made for. Requests
// of other schemes are recorded and passed on untouched, so a test can see that none was made.
class RoutingNetworkAccessManager : public QNetworkAccessManager
{
public:
    explicit RoutingNetworkAccessManager(QUrl server)
        : m_server(std::move(server))
    { }

    // Requests for `host` go to `server` instead.
    void routeHost(const QString& host, const QUrl& server) { m_hosts.insert(host.toLower(), server); }

    const QList<QUrl>& requestedURLs() const { return m_requested; }
    void clear() { m_requested.clear(); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override
    {
        m_requested.append(original.url());
        const QString scheme = original.url().scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return QNetworkAccessManager::createRequest(op, original, data);
        const QUrl server = m_hosts.value(original.url().host().toLower(), m_server);
        QUrl routed = original.url();
        routed.setScheme(QStringLiteral("http"));
        routed.setUserInfo(QString());
        routed.setHost(server.host());
        routed.setPort(server.port());
        QNetworkRequest request = original;
        request.setUrl(routed);
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    QUrl m_server;
    QHash<QString, QUrl> m_hosts;
    QList<QUrl> m_requested;
};

} // namespace lumarel
