#include "http_frontend.h"

#include <tarsio/platform/scheduler.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <optional>
#include <utility>

namespace tarsio::showserver {

Q_DECLARE_LOGGING_CATEGORY(lcShowServer)

using platform::Scheduler;
using platform::TimerHandle;

namespace {

// Unread input a connection holds beyond the largest head: what has come of the body so far.
// Past that the socket stops reading and the sender waits.
constexpr qint64 kReadAhead = 64 * 1024;
// A streamed file goes out in pieces of this size, the next one whenever the socket's output
// runs below it, so that a file never sits in memory whole.
constexpr qint64 kStreamPiece = 64 * 1024;
// Answers the client has not taken yet, past which its next requests wait.
constexpr qint64 kMaxUntakenOutput = 1024 * 1024;

QByteArray reasonPhrase(int status) {
    static constexpr std::pair<int, const char*> kPhrases[] = {
        {100, "Continue"},
        {200, "OK"},
        {206, "Partial Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {411, "Length Required"},
        {413, "Content Too Large"},
        {416, "Range Not Satisfiable"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
        {505, "HTTP Version Not Supported"},
    };
    for (const auto& [code, phrase] : kPhrases) {
        if (code == status) return phrase;
    }
    return "Status";
}

QByteArray httpDate(const QDateTime& time) {
    return QLocale::c()
        .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

// The characters of a method or a header name (RFC 9110 "token").
bool isToken(QByteArrayView text) {
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

// Where the blank line that ends a head ends, or -1 while it has not come. Bare line feeds are
// taken like CR LF.
qsizetype headLength(const QByteArray& seen) {
    const qsizetype crlf = seen.indexOf("\r\n\r\n");
    const qsizetype lf = seen.indexOf("\n\n");
    if (crlf < 0) return lf < 0 ? -1 : lf + 2;
    if (lf < 0 || crlf < lf) return crlf + 4;
    return lf + 2;
}

QByteArray withoutCR(QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

struct Refusal {
    int status;
    QString message;
};

// "METHOD /target HTTP/1.x".
std::optional<Refusal> parseRequestLine(const QByteArray& line, HttpRequest& request) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/")) {
        return Refusal{400, QStringLiteral("Malformed request line.")};
    }
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        return Refusal{505, QStringLiteral("HTTP version not supported.")};
    }
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];
    // Read below a fixed origin, so that a target such as "//host/path" stays a path.
    request.url = QUrl::fromEncoded("http://127.0.0.1" + request.target);
    if (!request.url.isValid()) return Refusal{400, QStringLiteral("Malformed request target.")};
    return std::nullopt;
}

std::optional<Refusal> parseHead(const QByteArray& head, HttpRequest& request) {
    const QList<QByteArray> lines = head.split('\n');
    if (auto refusal = parseRequestLine(withoutCR(lines.value(0)), request)) return refusal;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = withoutCR(lines[i]);
        if (line.isEmpty()) continue;  // the blank line at the end
        const qsizetype colon = line.indexOf(':');
        // A line folded onto the one before, or a name that is not a token, is refused.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) {
            return Refusal{400, QStringLiteral("Malformed header line.")};
        }
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return std::nullopt;
}

// An answer's status line and headers.
QByteArray answerHead(const HttpReply& reply, qint64 length, const QDateTime& date,
                      bool keepAlive) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                     reasonPhrase(reply.status) + "\r\n";
    out += "Date: " + httpDate(date) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (reply.acceptRanges) out += "Accept-Ranges: bytes\r\n";
    if (!reply.contentRange.isEmpty()) out += "Content-Range: " + reply.contentRange + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

bool hasToken(const QByteArray& list, const QByteArray& token) {
    for (const QByteArray& item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

HttpReply errorReply(int status, const QString& message) {
    HttpReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"),
                                            QJsonObject{{QStringLiteral("message"), message}}}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

struct HttpFrontend::Shared {
    HttpLimits limits;
    Handler handler;
    Clock clock;
    QWebSocketServer webSockets{QStringLiteral("tarsio-show-server"),
                                QWebSocketServer::NonSecureMode};
    int connections = 0;
    QHash<QString, int> connectionsPerPeer;
    qint64 bodyBytesInFlight = 0;
    // Sockets handed to webSockets(), by peer address and port, until taken or gone.
    QHash<QPair<QString, quint16>, QPointer<QTcpSocket>> handedOver;
};

namespace {

// One client connection: reads its requests one at a time and answers each before the next.
class Connection : public QObject {
public:
    Connection(std::shared_ptr<HttpFrontend::Shared> shared, QTcpSocket* socket, QObject* parent)
        : QObject(parent), shared_(std::move(shared)), socket_(socket) {
        socket->setReadBufferSize(shared_->limits.maxHeadBytes + kReadAhead);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { process(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this] { wrote(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
            timer_.cancel();
            clearRequest();
            if (socket_) socket_->deleteLater();
            deleteLater();
        });
        armTimer(shared_->limits.idleTimeout);
    }
    ~Connection() override { clearRequest(); }

private:
    enum class State {
        idle,       // between requests
        head,       // a request's head is coming
        body,       // its body is coming
        streaming,  // a file goes out
        holding,    // an answer waits for its time to go
        draining,   // a refused body is read and thrown away
        closing,    // the last answer goes out, then the connection closes
    };

    // Handles whatever input there is, request after request.
    void process() {
        while (socket_ && step()) {
        }
    }

    // One move forward; false when it has to wait for more input (or output).
    bool step() {
        switch (state_) {
            case State::idle:
                if (socket_->bytesAvailable() == 0 || socket_->bytesToWrite() > kMaxUntakenOutput)
                    return false;
                state_ = State::head;
                armTimer(shared_->limits.requestTimeout);
                return true;
            case State::head:
                return takeHead();
            case State::body:
                return takeBody();
            case State::streaming:
            case State::holding:
                return false;
            case State::draining: {
                const qint64 skipped =
                    socket_->skip(std::min(socket_->bytesAvailable(), bodyLeft_));
                bodyLeft_ -= std::max<qint64>(0, skipped);
                if (bodyLeft_ == 0) closeAfterWriting();
                return false;
            }
            case State::closing:
                socket_->skip(socket_->bytesAvailable());
                return false;
        }
        return false;
    }

    bool takeHead() {
        const qint64 limit = shared_->limits.maxHeadBytes;
        QByteArray seen = socket_->peek(limit + 4);
        // Blank lines before a request line are allowed and passed over.
        qsizetype blanks = 0;
        while (blanks < seen.size() && (seen[blanks] == '\r' || seen[blanks] == '\n')) ++blanks;
        if (blanks > 0) {
            socket_->skip(blanks);
            seen.remove(0, blanks);
        }
        const qsizetype length = headLength(seen);
        if (length < 0) {
            // A garbage request line is answered at once, not when the head is whole.
            const qsizetype firstLine = seen.indexOf('\n');
            HttpRequest probe;
            if (firstLine >= 0) {
                if (auto refusal = parseRequestLine(withoutCR(seen.left(firstLine)), probe)) {
                    refuse(*refusal);
                    return false;
                }
            }
            if (seen.size() > limit)
                refuse({431, QStringLiteral("The request head is too large.")});
            return false;
        }
        if (length > limit + 4) {
            refuse({431, QStringLiteral("The request head is too large.")});
            return false;
        }
        clearRequest();
        if (auto refusal = parseHead(seen.left(length), request_)) {
            refuse(*refusal);
            return false;
        }
        if (request_.method == "GET" && hasToken(request_.header("Connection"), "upgrade") &&
            request_.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            handOverToWebSockets();
            return false;
        }
        socket_->skip(length);

        const QByteArray connection = request_.header("Connection");
        keepAlive_ = request_.version == "HTTP/1.1" ? !hasToken(connection, "close")
                                                    : hasToken(connection, "keep-alive");
        if (!request_.header("Transfer-Encoding").isEmpty()) {
            refuse({411, QStringLiteral("A request body needs a Content-Length.")});
            return false;
        }
        std::optional<qint64> lengthHeader;
        for (const auto& [name, value] : request_.headers) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
            bool ok = !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
            const qint64 length = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (lengthHeader && *lengthHeader != length)) {
                refuse({400, QStringLiteral("Invalid Content-Length.")});
                return false;
            }
            lengthHeader = length;
        }
        const qint64 declared = lengthHeader.value_or(0);
        const bool expectContinue = hasToken(request_.header("Expect"), "100-continue");
        if (declared > shared_->limits.maxBodyBytes) {
            // A client that waits for "100 Continue" sends no body; any other one is sending it
            // now and reads the answer only if the body is taken off the line.
            refuse({413, QStringLiteral("The request body is larger than %1 bytes.")
                             .arg(shared_->limits.maxBodyBytes)},
                   expectContinue ? 0 : declared);
            return state_ == State::draining;  // some of the body may be here already
        }
        if (expectContinue && declared > 0) socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        // The body's memory is taken as its bytes come: a declared length costs nothing.
        bodyLeft_ = declared;
        state_ = State::body;
        return true;
    }

    bool takeBody() {
        const qint64 count = std::min(socket_->bytesAvailable(), bodyLeft_);
        if (count > 0) {
            if (shared_->bodyBytesInFlight + count > shared_->limits.maxBodyBytesInFlight) {
                clearRequest();
                refuse({503, QStringLiteral("The server is busy; send the request again later.")},
                       bodyLeft_);
                return state_ == State::draining;
            }
            request_.body.append(socket_->read(count));
            bodyLeft_ -= count;
            heldBody_ += count;
            shared_->bodyBytesInFlight += count;
        }
        if (bodyLeft_ > 0) return false;
        timer_.cancel();
        HttpReply reply = shared_->handler(request_);
        if (reply.dropConnection) {
            state_ = State::closing;
            socket_->abort();
            return false;
        }
        if (reply.delay > 0) {
            hold(std::move(reply));
            return false;
        }
        answer(std::move(reply));
        return state_ != State::streaming && state_ != State::closing;
    }

    // Sends the answer when its delay has passed, then goes on with the requests behind it.
    void hold(HttpReply reply) {
        state_ = State::holding;
        const double delay = reply.delay;
        auto held = std::make_shared<HttpReply>(std::move(reply));
        timer_ = Scheduler::main().after(
            delay,
            [this, held] {
                if (!socket_) return;
                state_ = State::body;  // the answer's request, read whole
                answer(std::move(*held));
                process();
            },
            this);
    }

    // Answers the request just read; a file goes out in pieces afterwards.
    void answer(HttpReply reply) {
        if (!write(std::move(reply))) answered();
    }

    // Writes the answer's head and body; true when a file is still to go out.
    bool write(HttpReply reply) {
        const bool head = request_.method == "HEAD";
        const qint64 length = reply.stream ? reply.stream->size() : reply.body.size();
        socket_->write(answerHead(reply, length, shared_->clock(), keepAlive_));
        clearRequest();
        if (head) return false;
        if (!reply.stream) {
            if (reply.resetAfter >= 0) {
                socket_->write(reply.body.left(reply.resetAfter));
                socket_->flush();
                state_ = State::closing;
                socket_->abort();
                return true;  // nothing more on this connection
            }
            socket_->write(reply.body);
            return false;
        }
        stream_ = std::move(reply.stream);
        streamLeft_ = length;
        state_ = State::streaming;
        armTimer(shared_->limits.requestTimeout);
        pumpStream();
        return true;
    }

    void pumpStream() {
        while (streamLeft_ > 0 && socket_->bytesToWrite() < kStreamPiece) {
            const QByteArray piece = stream_->read(std::min(kStreamPiece, streamLeft_));
            if (piece.isEmpty()) {
                // The file shrank under us: the promised length cannot be kept.
                socket_->abort();
                return;
            }
            socket_->write(piece);
            streamLeft_ -= piece.size();
        }
        if (streamLeft_ > 0) return;
        stream_.reset();
        answered();
        process();  // requests that came in the meantime
    }

    // After an answer: the next request, or the end of the connection.
    void answered() {
        if (!keepAlive_) {
            closeAfterWriting();
            return;
        }
        state_ = State::idle;
        armTimer(shared_->limits.idleTimeout);
    }

    // Answers with the error body and ends the connection; `drain` bytes of a body that is still
    // coming are read and thrown away first.
    void refuse(const Refusal& refusal, qint64 drain = 0) {
        qCInfo(lcShowServer).noquote() << "refused:" << refusal.status << refusal.message;
        keepAlive_ = false;
        write(errorReply(refusal.status, refusal.message));
        if (drain <= 0) {
            closeAfterWriting();
            return;
        }
        state_ = State::draining;
        bodyLeft_ = drain;
        armTimer(shared_->limits.requestTimeout);
    }

    void closeAfterWriting() {
        state_ = State::closing;
        armTimer(shared_->limits.requestTimeout);
        socket_->disconnectFromHost();
    }

    // Output moved on. A client that stops taking an answer for a request timeout loses the
    // connection; one that takes it slowly keeps it.
    void wrote() {
        switch (state_) {
            case State::streaming:
                armTimer(shared_->limits.requestTimeout);
                pumpStream();
                return;
            case State::closing:
                armTimer(shared_->limits.requestTimeout);
                return;
            case State::idle:
                process();  // requests that waited for the output to be taken
                return;
            case State::head:
            case State::body:
            case State::draining:
            case State::holding:
                return;
        }
    }

    // Lets go of the request read, and of its body's share of the bytes in flight.
    void clearRequest() {
        request_ = HttpRequest();
        shared_->bodyBytesInFlight -= std::exchange(heldBody_, 0);
    }

    void armTimer(double seconds) {
        timer_.cancel();
        timer_ = Scheduler::main().after(
            seconds, [this] { timedOut(); }, this);
    }

    void timedOut() {
        if (!socket_) return;
        switch (state_) {
            case State::head:
            case State::body:
                refuse({408, QStringLiteral("The request did not arrive in time.")});
                return;
            case State::idle:
            case State::draining:
                closeAfterWriting();
                return;
            case State::holding:  // its own timer, never this one
            case State::streaming:
            case State::closing:
                socket_->abort();
                return;
        }
    }

    // The socket leaves this connection unread; the WebSocket server reads the upgrade request.
    void handOverToWebSockets() {
        timer_.cancel();
        QTcpSocket* socket = socket_;
        socket_ = nullptr;
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->setReadBufferSize(0);
        const QPair<QString, quint16> peer{socket->peerAddress().toString(), socket->peerPort()};
        shared_->handedOver.insert(peer, socket);
        QObject::connect(socket, &QObject::destroyed, [shared = shared_, peer, socket] {
            const auto it = shared->handedOver.constFind(peer);
            if (it != shared->handedOver.constEnd() && (it->isNull() || it->data() == socket))
                shared->handedOver.erase(it);
        });
        shared_->webSockets.handleConnection(socket);
        deleteLater();
    }

    std::shared_ptr<HttpFrontend::Shared> shared_;
    QPointer<QTcpSocket> socket_;
    State state_ = State::idle;
    HttpRequest request_;
    qint64 bodyLeft_ = 0;
    qint64 heldBody_ = 0;  // of request_.body, counted in the bytes in flight
    bool keepAlive_ = true;
    std::unique_ptr<QIODevice> stream_;
    qint64 streamLeft_ = 0;
    TimerHandle timer_;
};

}  // namespace

HttpFrontend::HttpFrontend(HttpLimits limits, Handler handler, Clock clock, QObject* parent)
    : QObject(parent),
      shared_(std::make_shared<Shared>()),
      connections_(new QObject(this)),
      server_(new QTcpServer(this)) {
    shared_->limits = limits;
    shared_->handler = std::move(handler);
    shared_->clock = std::move(clock);
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

HttpFrontend::~HttpFrontend() = default;

bool HttpFrontend::listen(const QHostAddress& address, quint16 port) {
    return server_->listen(address, port);
}

quint16 HttpFrontend::port() const {
    return server_->serverPort();
}
QString HttpFrontend::errorString() const {
    return server_->errorString();
}
QWebSocketServer& HttpFrontend::webSockets() {
    return shared_->webSockets;
}

QTcpSocket* HttpFrontend::takeWebSocketConnection(const QHostAddress& peer, quint16 peerPort) {
    return shared_->handedOver.take({peer.toString(), peerPort}).data();
}

int HttpFrontend::connectionCount() const {
    return shared_->connections;
}
qint64 HttpFrontend::bodyBytesInFlight() const {
    return shared_->bodyBytesInFlight;
}

void HttpFrontend::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        const HttpLimits& limits = shared_->limits;
        if (shared_->connections >= limits.maxConnections ||
            shared_->connectionsPerPeer.value(peer) >= limits.maxConnectionsPerPeer) {
            qCInfo(lcShowServer) << "refused: too many connections";
            const HttpReply busy = errorReply(503, QStringLiteral("Too many connections."));
            socket->write(answerHead(busy, busy.body.size(), shared_->clock(), false) + busy.body);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        // Counted until the socket closes or goes, whichever comes first, wherever it went
        // (a WebSocket lives on in the socket server's hands).
        ++shared_->connections;
        ++shared_->connectionsPerPeer[peer];
        const auto release = [shared = shared_, peer, counted = std::make_shared<bool>(true)] {
            if (!std::exchange(*counted, false)) return;
            --shared->connections;
            if (--shared->connectionsPerPeer[peer] <= 0) shared->connectionsPerPeer.remove(peer);
        };
        QObject::connect(socket, &QTcpSocket::disconnected, release);
        QObject::connect(socket, &QObject::destroyed, release);
        new Connection(shared_, socket, connections_);
    }
}

}  // namespace tarsio::showserver
