#include <tarsio/core/socket_transport.h>

#include <QAbstractSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslSocket>
#include <QWebSocket>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSocket)

namespace tarsio::core {

namespace {

// What the connection under the WebSocket reads at a time: a burst is taken a bounded piece at a
// time, its frames handed over before the next read, so that memory and the time spent in one
// pass stay small.
constexpr qint64 kReadBytes = 256 * 1024;
// A WebSocket frame's header: 2 bytes, 8 of extended length, 4 of mask.
constexpr qint64 kFrameHeaderBytes = 14;
// A read buffer of one byte is full as soon as anything waits in it: nothing more is read.
constexpr qint64 kPausedReadBytes = 1;

// The start of an HTTP answer up to its status: "HTTP/1.1 403". No valid answer holds a line end
// before it.
constexpr qint64 kStatusBytes = 12;

// The status of an answer that starts with `head` (kStatusBytes of it); 0 when it is no HTTP one.
int httpStatusOf(const QByteArray& head) {
    if (!head.startsWith("HTTP/") || head.size() < kStatusBytes || head.at(8) != ' ') return 0;
    bool ok = false;
    const int status = head.mid(9, 3).toInt(&ok);
    return ok && status >= 100 && status <= 599 ? status : 0;
}

// QWebSocket behind the transport seam. TLS certificate errors are never ignored, so wss is
// verified against the system's trust store.
//
// Reading: QWebSocket hands a frame over only once its whole payload waits in the read buffer of
// the TCP (or TLS) socket it owns, and that buffer is bounded (kReadBytes) so that a fast stream
// is read a piece at a time. A frame larger than the buffer would never complete: while what
// waits in it after QWebSocket took every whole frame out is a piece or more (the start of a large
// frame), it may hold up to the largest frame allowed. The limit is set only then, never while
// QWebSocket is still taking frames: QAbstractSocket stops reading when its limit is set beneath
// what waits, and starts again only when the limit changes or the buffer empties, so a limit
// lowered under the next frame's start would stop the stream for good. Pausing bounds it to a
// byte, so that the kernel's buffer fills and TCP slows the sender. QWebSocket gives no access to
// that socket but owns it as a child object; without one, reads are unbounded and pausing does
// nothing.
class WebSocketTransport final : public SocketTransport {
public:
    ~WebSocketTransport() override { close(); }

    void open(const QUrl& url, qint64 maxIncomingSize, Callbacks callbacks) override {
        close();
        callbacks_ = std::make_shared<const Callbacks>(std::move(callbacks));
        reported_ = false;
        opened_ = false;
        reached_ = false;
        upgradeStatus_.reset();
        readingStatus_ = false;
        socket_ = new QWebSocket();
        socket_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(maxIncomingSize));
        socket_->setMaxAllowedIncomingFrameSize(static_cast<quint64>(maxIncomingSize));
        largestRead_ = maxIncomingSize + kFrameHeaderBytes;
        readLimit_ = kReadBytes;
        paused_ = false;
        QWebSocket* socket = socket_;
        QObject::connect(socket, &QWebSocket::connected, socket, [this] {
            opened_ = true;
            if (const auto callbacks = callbacks_; callbacks->opened) callbacks->opened();
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this](const QString& frame) {
                             frameIn();
                             if (const auto callbacks = callbacks_; callbacks->text)
                                 callbacks->text(frame);
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [this](const QByteArray& frame) {
                             frameIn();
                             if (const auto callbacks = callbacks_; callbacks->binary)
                                 callbacks->binary(frame);
                         });
        QObject::connect(socket, &QWebSocket::pong, socket, [this](quint64, const QByteArray&) {
            if (const auto callbacks = callbacks_; callbacks->pong) callbacks->pong();
        });
        QObject::connect(
            socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
            [this, socket](QAbstractSocket::SocketError error) {
                reportClosed(opened_ ? Closure{SocketFailure::none, 0, socket->errorString()}
                                     : openingFailure(*socket, error));
            });
        QObject::connect(socket, &QWebSocket::sslErrors, socket, [](const QList<QSslError>& errors) {
            for (const auto& error : errors) qCWarning(lcSocket).noquote() << "TLS:" << error.errorString();
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
            // A connection that never opened ends with its error, which may come after this.
            if (!opened_ &&
                (socket->error() != QAbstractSocket::UnknownSocketError || upgradeStatus_))
                return reportClosed(openingFailure(*socket, socket->error()));
            QString reason = socket->closeReason();
            if (reason.isEmpty()) reason = QStringLiteral("transport close");
            const bool beforeUpgrade = !opened_ && reached_;
            reportClosed({beforeUpgrade ? SocketFailure::closedBeforeUpgrade : SocketFailure::none,
                          0, reason});
        });
        socket->open(url);
        connection_ = socket->findChild<QAbstractSocket*>();
        if (connection_) {
            watchUpgrade(*connection_);
            applyReadLimit();
            // Direct: a read tells that the peer spoke even before QWebSocket has made frames of
            // it. The socket outlives this transport by a pass, and so may this connection.
            QObject::connect(connection_, &QIODevice::readyRead, socket,
                             [this, alive = std::weak_ptr<const int>(alive_)] {
                                 if (alive.expired()) return;
                                 if (const auto callbacks = callbacks_; callbacks->received)
                                     callbacks->received();
                             });
            // Queued, as QWebSocket's own reading is: this runs once it has taken the frames. The
            // socket outlives this transport by a pass: a call still queued then does nothing.
            QObject::connect(
                connection_, &QIODevice::readyRead, socket,
                [this, alive = std::weak_ptr<const int>(alive_)] {
                    if (!alive.expired()) afterRead();
                },
                Qt::QueuedConnection);
        }
    }

    void sendText(const QString& frame) override {
        if (socket_) socket_->sendTextMessage(frame);
    }

    void ping() override {
        if (socket_) socket_->ping();
    }

    void setPaused(bool paused) override {
        if (paused_ == paused) return;
        paused_ = paused;
        // While paused the buffer may have filled with the start of a frame larger than the read
        // limit: no more would be read, and no readyRead would come to grow the limit.
        if (!paused_) fitReadLimit();
        applyReadLimit();
    }

    void close() override {
        connection_ = nullptr;
        if (!socket_) return;
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        // The socket may be in the middle of emitting the signal that led here.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        // A close frame goes only to a connection that is up. Written to one still opening, or to
        // one that has just ended (its error or disconnection led here), it makes Qt warn
        // ("QNativeSocketEngine::write() was not called in QAbstractSocket::ConnectedState",
        // "QSocketNotifier: Invalid socket specified"): such a connection is dropped instead.
        if (opened_ && !reported_) {
            socket->close();
        } else {
            socket->abort();
        }
        socket->deleteLater();
    }

private:
    // The server reached, and the status of its answer to the upgrade read as a number: until it
    // is, the connection reads no more than the answer's start up to its status (kStatusBytes), so
    // that QWebSocket, which reads first and only whole lines, leaves it there to be looked at.
    void watchUpgrade(QAbstractSocket& connection) {
        // The socket outlives this transport by a pass: a signal then does nothing.
        const std::weak_ptr<const int> alive = alive_;
        const auto reached = [this, alive] {
            if (alive.expired() || reached_) return;
            reached_ = true;
            if (const auto callbacks = callbacks_; callbacks->reached) callbacks->reached();
        };
        if (auto* tls = qobject_cast<QSslSocket*>(&connection)) {
            QObject::connect(tls, &QSslSocket::encrypted, socket_, reached);
        } else {
            QObject::connect(&connection, &QAbstractSocket::connected, socket_, reached);
        }
        readingStatus_ = true;
        upgradeAnswer_ = QObject::connect(&connection, &QIODevice::readyRead, socket_,
                                          [this, alive, device = &connection] {
                                              if (!alive.expired()) readUpgradeStatus(*device);
                                          });
    }

    void readUpgradeStatus(QIODevice& connection) {
        if (!connection.isOpen()) return;
        const QByteArray head = connection.peek(kStatusBytes);
        if (head.size() < kStatusBytes && head.indexOf('\n') < 0) return;  // not all here yet
        upgradeStatus_ = httpStatusOf(head);
        readingStatus_ = false;
        QObject::disconnect(upgradeAnswer_);
        applyReadLimit();
    }

    // Why the connection could not be opened, from the socket's `error`. QWebSocket reports an
    // answer to the upgrade other than 101 as a refused connection.
    Closure openingFailure(const QWebSocket& socket, QAbstractSocket::SocketError error) const {
        if (upgradeStatus_ && *upgradeStatus_ != 0 && *upgradeStatus_ != 101) {
            return {SocketFailure::upgradeRefused, *upgradeStatus_,
                    QStringLiteral("HTTP %1").arg(*upgradeStatus_)};
        }
        // An answer that is no WebSocket's (101 without its headers, or no HTTP at all).
        if (upgradeStatus_) return {SocketFailure::notWebSocket, 0, socket.errorString()};
        switch (error) {
            case QAbstractSocket::ConnectionRefusedError:
                if (reached_) return {SocketFailure::notWebSocket, 0, socket.errorString()};
                return {SocketFailure::connectionRefused, 0, QStringLiteral("connection refused")};
            case QAbstractSocket::HostNotFoundError:
                return {SocketFailure::hostNotFound, 0, QStringLiteral("host not found")};
            case QAbstractSocket::NetworkError:
                return {SocketFailure::networkUnreachable, 0,
                        QStringLiteral("network unreachable")};
            case QAbstractSocket::SocketTimeoutError:
                return {SocketFailure::timedOut, 0, QStringLiteral("timed out")};
            case QAbstractSocket::RemoteHostClosedError:
                return {SocketFailure::closedBeforeUpgrade, 0,
                        QStringLiteral("closed by the server before the WebSocket upgrade")};
            case QAbstractSocket::SslHandshakeFailedError:
            case QAbstractSocket::SslInternalError:
            case QAbstractSocket::SslInvalidUserDataError:
                return {SocketFailure::tls, 0, socket.errorString()};
            default:
                return {SocketFailure::none, 0, socket.errorString()};
        }
    }

    // What is left in the buffer once QWebSocket has read is the start of a frame; a full buffer
    // holds less than that frame.
    void afterRead() {
        if (paused_) return;
        fitReadLimit();
        applyReadLimit();
    }

    // A piece or more waiting is the start of a frame larger than a piece: the buffer may hold up
    // to the largest frame allowed. Less is the start of a frame the next read may complete, or
    // nothing: back to reading a piece at a time.
    void fitReadLimit() {
        if (!connection_) return;
        readLimit_ = connection_->bytesAvailable() >= kReadBytes ? largestRead_ : kReadBytes;
    }

    // Without the connection's reads to go by, each frame counts as one.
    void frameIn() {
        if (!connection_) {
            if (const auto callbacks = callbacks_; callbacks->received) callbacks->received();
        }
    }

    void applyReadLimit() {
        if (!connection_) return;
        connection_->setReadBufferSize(paused_          ? kPausedReadBytes
                                       : readingStatus_ ? kStatusBytes
                                                        : readLimit_);
    }

    void reportClosed(const Closure& closure) {
        if (reported_) return;
        reported_ = true;
        // The callback may delete this transport: nothing here may touch it afterwards.
        if (const auto callbacks = callbacks_; callbacks->closed) callbacks->closed(closure);
    }

    QPointer<QWebSocket> socket_;
    // The TCP or TLS socket under socket_ (its child), when there is one.
    QPointer<QAbstractSocket> connection_;
    qint64 readLimit_ = kReadBytes;
    qint64 largestRead_ = kReadBytes;
    bool paused_ = false;
    // Goes with this transport, for calls queued on the socket, which outlives it by a pass.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    // Held by each call while it runs: a callback may delete this transport, and copying the
    // pointer costs less per frame than copying the callback.
    std::shared_ptr<const Callbacks> callbacks_;
    bool reported_ = false;
    bool opened_ = false;   // the WebSocket upgrade succeeded
    bool reached_ = false;  // the server's address answered
    // The status of the server's answer to the upgrade, once read (0: no HTTP answer), and
    // whether it is still to be read.
    std::optional<int> upgradeStatus_;
    bool readingStatus_ = false;
    QMetaObject::Connection upgradeAnswer_;
};

}  // namespace

std::unique_ptr<SocketTransport> makeWebSocketTransport() { return std::make_unique<WebSocketTransport>(); }

}  // namespace tarsio::core
