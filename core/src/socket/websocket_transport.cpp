#include <tarsio/core/socket_transport.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QWebSocket>

Q_DECLARE_LOGGING_CATEGORY(lcSocket)

namespace tarsio::core {

namespace {

constexpr qint64 kReadBufferBytes = 256 * 1024;

// QWebSocket behind the transport seam. TLS certificate errors are never ignored, so wss is
// verified against the system's trust store.
class WebSocketTransport final : public SocketTransport {
public:
    ~WebSocketTransport() override { close(); }

    void open(const QUrl& url, qint64 maxIncomingSize, Callbacks callbacks) override {
        close();
        callbacks_ = std::make_shared<const Callbacks>(std::move(callbacks));
        reported_ = false;
        socket_ = new QWebSocket();
        socket_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(maxIncomingSize));
        socket_->setMaxAllowedIncomingFrameSize(static_cast<quint64>(maxIncomingSize));
        // The socket reads this much at a time, and the frames in it are handed over before the
        // next read: a burst (a recovery's replay) is taken in slices with the event loop running
        // between them, instead of tens of thousands of frames in one pass.
        socket_->setReadBufferSize(kReadBufferBytes);
        QWebSocket* socket = socket_;
        QObject::connect(socket, &QWebSocket::connected, socket, [this] {
            if (const auto callbacks = callbacks_; callbacks->opened) callbacks->opened();
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString& frame) {
            if (const auto callbacks = callbacks_; callbacks->text) callbacks->text(frame);
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this](const QByteArray& frame) {
            if (const auto callbacks = callbacks_; callbacks->binary) callbacks->binary(frame);
        });
        QObject::connect(socket, &QWebSocket::pong, socket, [this](quint64, const QByteArray&) {
            if (const auto callbacks = callbacks_; callbacks->pong) callbacks->pong();
        });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [this, socket](QAbstractSocket::SocketError) {
            reportClosed(socket->errorString());
        });
        QObject::connect(socket, &QWebSocket::sslErrors, socket, [](const QList<QSslError>& errors) {
            for (const auto& error : errors) qCWarning(lcSocket).noquote() << "TLS:" << error.errorString();
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
            QString reason = socket->closeReason();
            if (reason.isEmpty()) reason = QStringLiteral("transport close");
            reportClosed(reason);
        });
        socket->open(url);
    }

    void sendText(const QString& frame) override {
        if (socket_) socket_->sendTextMessage(frame);
    }

    void ping() override {
        if (socket_) socket_->ping();
    }

    void close() override {
        if (!socket_) return;
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        // The socket may be in the middle of emitting the signal that led here.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->close();
        socket->deleteLater();
    }

private:
    void reportClosed(const QString& reason) {
        if (reported_) return;
        reported_ = true;
        // The callback may delete this transport: nothing here may touch it afterwards.
        if (const auto callbacks = callbacks_; callbacks->closed) callbacks->closed(reason);
    }

    QPointer<QWebSocket> socket_;
    // Held by each call while it runs: a callback may delete this transport, and copying the
    // pointer costs less per frame than copying the callback.
    std::shared_ptr<const Callbacks> callbacks_;
    bool reported_ = false;
};

}  // namespace

std::unique_ptr<SocketTransport> makeWebSocketTransport() { return std::make_unique<WebSocketTransport>(); }

}  // namespace tarsio::core
