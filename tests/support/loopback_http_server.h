#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests that need a real socket. It reads one request a
// connection (head and a Content-Length body), records it, answers with what the handler returns
// and closes the connection. A handler that returns nothing leaves the request unanswered; an
// answer marked `held` waits for releaseHeld(); an answer with `missingBytes` announces more body
// than it sends before closing, so the transfer is cut short; one marked `hangUp` closes the
// connection without a byte of answer.
//
//     tarsio::test::LoopbackServer server([](const tarsio::test::LoopbackRequest& request) {
//         return tarsio::test::LoopbackAnswer{200, "hello", {{"Content-Type", "text/plain"}}};
//     });
//     ... code under test fetches server.url("/greeting") ...
//     ASSERT_TRUE(tarsio::test::waitFor([&] { return server.hits("/greeting") == 1; }));

#include "support/test_support.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarsio::test {

struct LoopbackRequest {
    QByteArray method;
    QByteArray target;                     // path and query, as sent
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
};

// Every member has a default, so an answer names only what it needs: {.body = "x", .held = true}
struct LoopbackAnswer {
    int status = 200;
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    qsizetype missingBytes = 0;  // announced in Content-Length but never sent
    bool held = false;           // sent only by releaseHeld()
    bool hangUp = false;         // nothing is sent: the connection closes
};

// The bytes of a PNG picture of one colour, for servers that answer with pictures.
inline QByteArray pngOf(const QColor& colour, QSize size = QSize(4, 4)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop until `done` holds or `milliseconds` passed; returns `done()`.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = kRealTimeWaitMs) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class LoopbackServer {
public:
    using Handler = std::function<std::optional<LoopbackAnswer>(const LoopbackRequest&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto read = [this, socket, buffer = QByteArray(), done = false]() mutable {
                    if (!done) done = receive(socket, buffer);  // one request a connection
                };
                QObject::connect(socket, &QTcpSocket::readyRead, socket, std::move(read));
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    quint16 port() const { return server_.serverPort(); }
    const std::vector<LoopbackRequest>& requests() const { return requests_; }
    int hits(const QByteArray& target) const {
        return int(std::count_if(requests_.begin(), requests_.end(),
                                 [&](const LoopbackRequest& r) { return r.target == target; }));
    }

    // Sends every held answer whose client is still connected.
    void releaseHeld() {
        const auto held = std::exchange(held_, {});
        for (const auto& [socket, answer] : held)
            if (socket) send(socket, answer);
    }

private:
    // Adds what arrived to `buffer`; once the request is whole, records and answers it and
    // returns true.
    bool receive(QTcpSocket* socket, QByteArray& buffer) {
        buffer += socket->readAll();
        const std::optional<LoopbackRequest> request = parse(buffer);
        if (!request) return false;
        requests_.push_back(*request);
        const std::optional<LoopbackAnswer> answer = handler_(*request);
        if (!answer) return true;  // never answers
        if (answer->hangUp)
            socket->disconnectFromHost();
        else if (answer->held)
            held_.emplace_back(socket, *answer);
        else
            send(socket, *answer);
        return true;
    }

    // The request at the start of `buffer`, once its head and body are complete.
    static std::optional<LoopbackRequest> parse(const QByteArray& buffer) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return std::nullopt;
        LoopbackRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headEnd + 4 + length) return std::nullopt;
        request.body = buffer.mid(headEnd + 4, length);
        return request;
    }

    static void send(QTcpSocket* socket, const LoopbackAnswer& answer) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        out += "Content-Length: " + QByteArray::number(answer.body.size() + answer.missingBytes) +
               "\r\n";
        for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n" + answer.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    Handler handler_;
    std::vector<LoopbackRequest> requests_;
    std::vector<std::pair<QPointer<QTcpSocket>, LoopbackAnswer>> held_;
    QTcpServer server_;  // last: its connections go before the state they use
};

}  // namespace tarsio::test
