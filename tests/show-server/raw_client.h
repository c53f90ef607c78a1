#pragma once

// A bare TCP client of the show server that writes requests by hand and keeps every byte the
// server sends back.

#include "show_server_fixture.h"

#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>

namespace tarsio::showserver::test {

struct RawAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QString errorMessage() const {
        return QJsonDocument::fromJson(body)
            .object()
            .value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("message"))
            .toString();
    }
};

// A TCP client that writes requests by hand and keeps every byte the server sends back.
class RawClient {
public:
    // `from`: the local address it connects from (any of 127.0.0.0/8 stands for another peer).
    explicit RawClient(quint16 port, const QHostAddress& from = {}) {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
        if (!from.isNull()) {
            EXPECT_TRUE(socket_.bind(from));
        }
        socket_.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket_.waitForConnected(tarsio::test::kRealTimeWaitMs));
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    bool closed() const { return closed_; }
    void close() { socket_.disconnectFromHost(); }
    // The whole answers received so far, in order; an interim "100 Continue" counts as one.
    QList<RawAnswer> answers() const {
        QList<RawAnswer> out;
        qsizetype at = 0;
        while (true) {
            const qsizetype headEnd = received_.indexOf("\r\n\r\n", at);
            if (headEnd < 0) break;
            const QList<QByteArray> lines = received_.mid(at, headEnd - at).split('\n');
            RawAnswer answer;
            answer.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                answer.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                      lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = answer.headers.value("content-length", "0").toLongLong();
            if (received_.size() < headEnd + 4 + length) break;
            answer.body = received_.mid(headEnd + 4, length);
            out << answer;
            at = headEnd + 4 + length;
        }
        return out;
    }

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};

// A POST request with its Content-Length.
inline QByteArray post(const QByteArray& path, const QByteArray& body,
                       const QByteArray& extraHeaders = {}) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace tarsio::showserver::test
