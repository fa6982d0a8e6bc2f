/*
 * Listens on a loopback port and answers from a table the test fills. A new connection goes to
 * serve, which collects bytes until the request head is complete, has it parsed, records it, picks
 * a response and sends it, at once or after a delay. Everything is driven by socket signals and
 * timers, so the test has to keep its event loop running while it waits for an answer.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace lumarel {

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: fixed responses by request target (path and query),
// 404 for anything else, every request recorded. Runs on the test's event loop; one request per
// connection.
class LocalHttpServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // before anything is sent
        bool omitContentLength = false; // the body then ends when the connection closes
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
    };

    LocalHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // Port 0 lets the system pick a free port, so servers running side by side don't collide;
        // read the result through port().
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:<port> followed by `target`.
    QUrl url(const QString& target = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(target));
    }

    // Routing the same target again replaces its earlier response. The match is on the exact
    // bytes, so "/a" and "/a?x=1" are two routes.
    void route(const QByteArray& target, Response response) { m_routes.insert(target, std::move(response)); }
    void routeBody(const QByteArray& target, const QByteArray& body, const QByteArray& contentType)
    {
        Response response;
        response.body = body;
        response.contentType = contentType;
        route(target, std::move(response));
    }
    void redirect(const QByteArray& target, const QByteArray& location, int status = 302)
    {
        Response response;
        response.status = status;
        response.headers.append({"Location", location});
        route(target, std::move(response));
    }
    // Every request whose target has no route gets this instead of a 404.
    void setFallback(Response response) { m_fallback = std::move(response); }

    const QList<Request>& requests() const { return m_requests; }
    QList<QByteArray> requestedTargets() const
    {
        QList<QByteArray> targets;
        for (const Request& request : m_requests)
            targets.append(request.target);
        return targets;
    }
    void clearRequests() { m_requests.clear(); }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared with the handler below, since a request head may arrive in several reads and must
        // survive between them.
        auto buffer = std::make_shared<QByteArray>();
        // The socket frees itself once the connection ends, from either side.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A blank line ends the head. Until it has arrived, the handler returns and waits for
            // more bytes.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const Request request = parse(buffer->left(end));
            // Bytes after the head, such as a posted body, are dropped and not recorded.
            buffer->clear();
            // Later data on this connection no longer reaches the handler, so one connection
            // yields one recorded request.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            m_requests.append(request);
            // The response is copied here, so changing the route during a delay doesn't affect
            // this answer. An exact route wins over the fallback, and the fallback over the 404.
            const Response response = m_routes.contains(request.target)
                ? m_routes.value(request.target)
                : (m_fallback ? *m_fallback : notFound());
            // The socket is the timer's context object: if the client leaves and the socket is
            // deleted during the delay, the send is never run.
            if (response.delayMs > 0)
                QTimer::singleShot(response.delayMs, socket, [socket, response] { send(socket, response); });
            else
                send(socket, response);
        });
    }

    static Request parse(const QByteArray& head)
    {
        Request request;
        // Splitting on the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = head.split('\n');
        // "GET /a?x=1 HTTP/1.1" gives method "GET" and target "/a?x=1". value() yields an empty
        // array for a missing part instead of reading out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        return request;
    }

    static Response notFound()
    {
        Response response;
        response.status = 404;
        response.body = "not found";
        response.contentType = "text/plain";
        return response;
    }

    static void send(QTcpSocket* socket, const Response& response)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        // The size is in bytes, and an empty body still announces 0.
        if (!response.omitContentLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        // Closes only after the pending bytes are written, which also marks the end of a body sent
        // without a length.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    std::optional<Response> m_fallback;
    QList<Request> m_requests;
};

} // namespace lumarel
