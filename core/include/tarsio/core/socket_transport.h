#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tarsio::core {

// The wire under the socket client: one WebSocket connection carrying text and binary frames.
// The client speaks Engine.IO / Socket.IO over it; production uses QWebSocket, tests put an
// in-memory peer here so that raw frames can be fed in without a network.
class SocketTransport {
public:
    struct Callbacks {
        // The connection is open and frames can flow.
        std::function<void()> opened;
        std::function<void(const QString& frame)> text;
        std::function<void(const QByteArray& frame)> binary;
        // The connection ended (or could not be opened); called at most once, never after
        // close() has been called by the client. A connection that could not be opened says why
        // in a few words: "connection refused" (nobody listens), "host not found", "HTTP 403"
        // (the server answered the WebSocket upgrade with that status instead of 101), ...
        std::function<void(const QString& reason)> closed;
        // The peer answered the last ping().
        std::function<void()> pong;
        // Bytes came in from the peer, whole frames or not: it is not silent. Called once a read,
        // before the frames the read completes are handed over; a transport that cannot tell
        // reads apart calls it before each frame. May stay unset.
        std::function<void()> received;
    };

    virtual ~SocketTransport() = default;

    // Starts connecting. Frames larger than maxIncomingSize bytes end the connection instead of
    // being buffered. Callbacks arrive on the main thread, never from inside open() itself.
    virtual void open(const QUrl& url, qint64 maxIncomingSize, Callbacks callbacks) = 0;
    virtual void sendText(const QString& frame) = 0;
    // A transport-level round-trip probe (a WebSocket ping frame), answered through pong.
    virtual void ping() = 0;
    // Closes the connection; no callback is made afterwards.
    virtual void close() = 0;
    // Flow control: while paused the transport takes no more bytes from the connection, so that
    // the peer is slowed down (by TCP) instead of the client's memory filling up; frames already
    // read may still be handed over. A transport starts unpaused. One that cannot pause ignores
    // this.
    virtual void setPaused(bool paused) { static_cast<void>(paused); }
};

using SocketTransportFactory = std::function<std::unique_ptr<SocketTransport>()>;

// The production transport: QWebSocket, TLS verified for wss.
std::unique_ptr<SocketTransport> makeWebSocketTransport();

}  // namespace tarsio::core
