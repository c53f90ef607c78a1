#pragma once

// The show server's HTTP/1.1 side: it reads requests off the connections itself, so that a
// request can be bounded and timed. QtHttpServer 6.4 keeps a whole body in memory however large,
// waits for ever on a half-sent request or an idle keep-alive connection, and drops a malformed
// request without an answer; none of that can be configured there.
//
// What a connection gets:
//   - a request whose head (request line and headers) is not HTTP/1.x: 400, and the connection
//     closes; a head larger than maxHeadBytes: 431; an HTTP version other than 1.0 and 1.1: 505;
//   - a body without a Content-Length (chunked): 411; one larger than maxBodyBytes: 413, after
//     which the body is read and thrown away (so that the client reads the answer) and the
//     connection closes;
//   - request bodies are held in memory as their bytes come, within maxBodyBytesInFlight over
//     every connection: a body that would pass it gets 503, is read and thrown away, and the
//     connection closes;
//   - a connection past maxConnections, or past maxConnectionsPerPeer from one address, gets 503
//     at once and is closed without being read (a WebSocket counts until it closes);
//   - a request not whole within requestTimeout of its first byte: 408, and the connection
//     closes; a connection that waits longer than idleTimeout for its next request is closed;
//   - every other request goes to the handler, one at a time, in order; its answer carries Date,
//     Content-Type, Content-Length and Connection (an answer may also ask to be held back for a
//     while, or for the connection to close without it). HTTP/1.1 keeps the connection open unless
//     the client says "Connection: close"; HTTP/1.0 closes it unless the client says "keep-alive".
// A GET asking for "Upgrade: websocket" is handed, untouched, to webSockets(); the accepted
// sockets come out of its newConnection signal. Every refusal carries {"error":{"message":..}}.
// Times run on the platform scheduler, so tests drive them with the manual clock.

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWebSocketServer>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tarsio::showserver {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it arrived: method and target as sent, headers in their order, the whole body.
struct HttpRequest {
    QByteArray method;   // "GET"
    QByteArray target;   // "/v1/shows/abc/join?x=1"
    QUrl url;            // the target, parsed (path and query)
    QByteArray version;  // "HTTP/1.1"
    HeaderList headers;
    QByteArray body;

    QByteArray header(
        const QByteArray& name) const;  // the first, case-insensitive; empty when missing
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QByteArray contentRange;  // media byte ranges only
    bool acceptRanges = false;
    std::unique_ptr<QIODevice> stream;  // a whole file streamed instead of `body`
    // Played faults: the connection closes without an answer; the answer goes this many seconds
    // late (the connection's later requests wait behind it).
    bool dropConnection = false;
    double delay = 0;
    // A played fault: the head and this many bytes of the body go out, then the connection is
    // reset. -1: the whole answer.
    qint64 resetAfter = -1;
};

// An answer {"error":{"message":..}} with the status.
HttpReply errorReply(int status, const QString& message);

struct HttpLimits {
    qint64 maxHeadBytes = 16 * 1024;
    qint64 maxBodyBytes = 1'000'000;
    double requestTimeout = 10.0;  // seconds from a request's first byte to its last
    double idleTimeout = 15.0;     // seconds a connection may wait for its next request
    qint64 maxBodyBytesInFlight = 16 * 1024 * 1024;
    int maxConnections = 1000;
    int maxConnectionsPerPeer = 250;
};

class HttpFrontend : public QObject {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    // The server's wall clock, for the Date header.
    using Clock = std::function<QDateTime()>;

    HttpFrontend(HttpLimits limits, Handler handler, Clock clock, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // False (with errorString()) when the address cannot be taken.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorString() const;

    QWebSocketServer& webSockets();
    // The TCP socket under a WebSocket that webSockets() accepted, found by its peer (once:
    // later calls find nothing): the server writes frames it encoded itself straight to it.
    QTcpSocket* takeWebSocketConnection(const QHostAddress& peer, quint16 peerPort);

    // Open TCP connections (those handed to webSockets() included), and the bytes of request
    // bodies read and not yet answered.
    int connectionCount() const;
    qint64 bodyBytesInFlight() const;

    struct Shared;

private:
    void accept();

    std::shared_ptr<Shared> shared_;
    // Children, in this order: the connections end before the listening socket, which owns the
    // client sockets they watch.
    QObject* connections_ = nullptr;
    QTcpServer* server_ = nullptr;
};

}  // namespace tarsio::showserver
