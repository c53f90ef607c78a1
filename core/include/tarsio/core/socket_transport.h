#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tarsio::core {

// Why a socket connection could not be made, as a value; the words that go with it are for log
// lines only.
enum class SocketFailure {
    none,                 // not a failure of the connection (or one that says no more)
    invalidAddress,       // the address is not an absolute ws, wss, http or https one
    connectionRefused,    // nobody listens at the address
    hostNotFound,         // the host name does not resolve
    networkUnreachable,   // the network or the host cannot be reached
    tls,                  // a TLS connection could not be made (a certificate not trusted, ...)
    upgradeRefused,       // the server answered the WebSocket upgrade with another status than 101
    notWebSocket,         // the server's answer to the upgrade is not a WebSocket one
    closedBeforeUpgrade,  // the server closed the connection before it answered the upgrade
    timedOut,             // the server was not reached within the connect time limit
    upgradeUnanswered,    // reached, but the upgrade was not answered within the time limit
    handshakeUnanswered,  // the WebSocket is open, but the server did not accept the Socket.IO
                          // connection within the time limit
    handshakeInvalid,     // the server's Engine.IO handshake could not be read
    refused,              // the server refused the Socket.IO connection (a connect error)
};

// The wire under the socket client: one WebSocket connection carrying text and binary frames.
// The client speaks Engine.IO / Socket.IO over it; production uses QWebSocket, tests put an
// in-memory peer here so that raw frames can be fed in without a network.
class SocketTransport {
public:
    // How the connection ended, or why it could not be opened.
    struct Closure {
        // none for a connection that was open; otherwise why it could not be opened.
        SocketFailure failure = SocketFailure::none;
        // upgradeRefused: the status the server answered the upgrade with.
        int httpStatus = 0;
        // A few words for log lines: "connection refused", "HTTP 403", the peer's close reason...
        QString reason;
    };

    struct Callbacks {
        // The server's address answered (the TCP connection, and TLS for wss, are up): the
        // WebSocket upgrade is under way. Optional: a transport that cannot tell skips it.
        std::function<void()> reached;
        // The connection is open and frames can flow.
        std::function<void()> opened;
        std::function<void(const QString& frame)> text;
        std::function<void(const QByteArray& frame)> binary;
        // The connection ended (or could not be opened); called at most once, never after
        // close() has been called by the client.
        std::function<void(const Closure& closure)> closed;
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
