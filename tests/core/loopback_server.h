#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the adapter tests: it reads each request (head and a
// Content-Length body), records it, and answers with what the handler returns, or never answers
// when the handler returns nothing.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>
#include <vector>

namespace tarsio::test {

struct LoopbackRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
};

struct LoopbackAnswer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class LoopbackServer {
public:
    using Handler = std::function<std::optional<LoopbackAnswer>(const LoopbackRequest&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        // Port 0 lets the system pick a free port; url() and port() read the chosen one
        // afterwards.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                sockets_.push_back(socket);
                // One buffer per connection, shared with the readyRead lambda, so a request split
                // over several reads is joined.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, buffer] { read(socket, *buffer); });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    quint16 port() const { return server_.serverPort(); }
    const std::vector<LoopbackRequest>& requests() const { return requests_; }

    // Spins the event loop until `done` holds or two seconds passed; returns `done()`.
    static bool waitFor(const std::function<bool()>& done, int milliseconds = 2000) {
        QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Checks done() once more, so a condition that turned true just as the deadline expired
        // still counts.
        return done();
    }

private:
    // Loops because one read may hold several pipelined requests; it returns with the rest left in
    // the buffer when the head or the body is still incomplete.
    void read(QTcpSocket* socket, QByteArray& buffer) {
        buffer += socket->readAll();
        while (true) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            LoopbackRequest request;
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // colon > 0 ignores lines with no colon and lines starting with ':'.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            // Example: "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" has headEnd 33, so 40
            // bytes must be buffered before the body "abc" is taken; a missing or non-numeric
            // length counts as 0.
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer.size() < headEnd + 4 + length) return;
            request.body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            requests_.push_back(request);
            const auto answer = handler_(request);
            // With no answer the socket stays open with nothing written, but later requests on it
            // are still read and recorded.
            if (!answer) continue;  // never answers
            // The reason phrase is always "Status". Content-Length comes from the body, so a
            // handler header of the same name is written as a second line.
            QByteArray out = "HTTP/1.1 " + QByteArray::number(answer->status) + " Status\r\n";
            out += "Content-Length: " + QByteArray::number(answer->body.size()) + "\r\n";
            for (const auto& [name, value] : answer->headers) out += name + ": " + value + "\r\n";
            out += "\r\n" + answer->body;
            socket->write(out);
        }
    }

    Handler handler_;
    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
    std::vector<LoopbackRequest> requests_;
};

}  // namespace tarsio::test
