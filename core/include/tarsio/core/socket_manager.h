#pragma once

#include <tarsio/core/socket_transport.h>
#include <tarsio/core/socket_value.h>
#include <tarsio/platform/lifetime.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarsio::core {

// Events of the client itself (not sent by the server). The numbers are fixed: callers refer
// to ping as client event 3 and pong as client event 4.
enum class ClientEvent {
    connect = 0,       // the server accepted the connection (first time and after reconnecting)
    disconnect = 1,    // the connection ended; message holds the reason
    error = 2,         // the connection was refused or failed; message says why
    ping = 3,          // a round-trip probe left (the server's heartbeat ping was just answered)
    pong = 4,          // the probe came back; latency holds the round trip
    reconnect = 5,     // the connection came back after a loss; attempt holds the tries it took
    statusChange = 6,  // status changed
};

enum class SocketStatus { notConnected, disconnected, connecting, connected };

QString toString(SocketStatus status);

// An event the server sent: its name and JSON arguments.
//
// The client hands each event to its listeners while the frame it came in is still parsed:
// argument() and payload() read it in place (SocketValue), and arguments(), data() and object()
// build Qt JSON values on first use. A copy (or a move) of an event builds them, so that a copy
// kept after its listener returns holds its own values.
class SocketEvent {
public:
    SocketEvent() = default;
    SocketEvent(QString name, QJsonArray arguments)
        : name(std::move(name)), arguments_(std::move(arguments)) {}
    SocketEvent(const SocketEvent& other);
    SocketEvent(SocketEvent&& other) : SocketEvent(std::as_const(other)) {}
    SocketEvent& operator=(const SocketEvent& other);
    SocketEvent& operator=(SocketEvent&& other) { return *this = std::as_const(other); }
    ~SocketEvent() = default;

    // An event read in place from the client's parsed frame: `array` is the frame's array,
    // the name then `count` arguments. Valid only while the client dispatches it.
    static SocketEvent inFrame(QString name, const SocketValue::Element& array, qsizetype count);

    QString name;

    // The JSON arguments.
    const QJsonArray& arguments() const;
    qsizetype argumentCount() const { return frame_ ? count_ : arguments_.size(); }
    // The argument at `index`, read in place; undefined beyond the last.
    SocketValue argument(qsizetype index) const;
    // The first argument (the payload), read in place; undefined when the event has none.
    SocketValue payload() const { return argument(0); }

    // The first argument (the payload), undefined when the event has none.
    QJsonValue data() const { return payload().toJson(); }
    // Whether the payload is a JSON object (a text-keyed dictionary).
    bool hasObject() const { return payload().isObject(); }
    // The payload as a JSON object; empty when it is not one (check hasObject()).
    QJsonObject object() const { return payload().toJson().toObject(); }

    bool operator==(const SocketEvent& other) const {
        return name == other.name && arguments() == other.arguments();
    }

private:
    SocketEvent(QString name, const SocketValue::Element& array, qsizetype count)
        : name(std::move(name)), frame_(array), count_(count), built_(false) {}

    // The parsed frame's array while it is dispatched, and the arguments once built.
    std::optional<SocketValue::Element> frame_;
    qsizetype count_ = 0;
    mutable bool built_ = true;
    mutable QJsonArray arguments_;
};

struct ClientEventData {
    ClientEvent event = ClientEvent::connect;
    SocketStatus status = SocketStatus::notConnected;  // the status after the event
    QString message;                                   // disconnect reason or error text
    int attempt = 0;                                   // reconnect: attempts it took
    double latency = 0;                                // pong: seconds from ping to pong
    // connect, reconnect: the server took the previous session back and replays what it sent
    // while the connection was down. False for a new session, in which events sent in between
    // are lost and the state must be fetched again.
    bool recovered = false;
    // error: why the connection could not be made (message says it in words, for log lines).
    SocketFailure failure = SocketFailure::none;
    // error: the HTTP status the server answered the WebSocket upgrade with instead of accepting
    // it (failure upgradeRefused); 0 when the failure was another.
    int httpStatus = 0;
};

using SocketEventCallback = std::function<void(const SocketEvent&)>;
using ClientEventCallback = std::function<void(const ClientEventData&)>;

// What a listener is bound to. An unbound listener lives as long as the manager; a bound one
// ends when its owner (a QObject, an object held by shared_ptr, or a Lifetime) is gone.
class ListenerOwner {
public:
    ListenerOwner() = default;
    ListenerOwner(const QObject* owner) : kind_(Kind::object), object_(owner) {}  // NOLINT
    template <class T>
    ListenerOwner(const std::weak_ptr<T>& owner)  // NOLINT
        : kind_(Kind::pointer), pointer_(std::weak_ptr<const void>(owner)) {}
    template <class T>
    ListenerOwner(const std::shared_ptr<T>& owner)  // NOLINT
        : kind_(Kind::pointer), pointer_(std::weak_ptr<const void>(owner)) {}
    ListenerOwner(const platform::Lifetime& owner)  // NOLINT
        : kind_(Kind::pointer), pointer_(owner.token()) {}

    bool isBound() const { return kind_ != Kind::none; }
    bool isAlive() const;
    const QObject* object() const { return kind_ == Kind::object ? object_.data() : nullptr; }

private:
    enum class Kind { none, object, pointer };
    Kind kind_ = Kind::none;
    QPointer<const QObject> object_;
    std::weak_ptr<const void> pointer_;
};

struct SocketOptions {
    // The socket base: http, https, ws or wss. The client connects to
    // <base>/socket.io/?EIO=4&transport=websocket (https and wss use verified TLS).
    QUrl url;
    // Sent as {"token": ...} in the connect packet when not empty. Never logged.
    QString token;

    bool reconnects = true;
    int reconnectAttempts = -1;       // -1: no limit
    double reconnectDelay = 1.0;      // seconds before the first retry, doubled on each retry
    double reconnectDelayMax = 30.0;  // cap of the doubled delay
    double randomizationFactor = 0.5; // jitter: the delay varies by up to this share either way
    double connectTimeout = 20.0;     // seconds from opening until the server accepts

    // Largest incoming frame handled, in bytes. Larger frames are dropped and counted; frames
    // beyond four times this end the connection (they are never buffered whole).
    qint64 maxPayload = 1'000'000;
    // Emits kept while (re)connecting; the oldest is dropped beyond this.
    int maxQueuedEmits = 1000;
    // Events a recovering server replays ahead of its connect reply are held until the reply:
    // at most this many, taking at most this many bytes as held (UTF-16). A replay past either
    // bound is not taken: the client connects again at once as a new session.
    int maxEventsBeforeConnect = 10000;
    qint64 maxBytesBeforeConnect = 16 * 1024 * 1024;

    // Asked for a new token when the server refuses a connect packet (a token it no longer
    // knows: evicted or expired); `done` gets the new token, or none when there is none to be had,
    // and must be called once. The client connects again at once with it. A refusal of the new
    // token, or none given, ends the attempt as a refusal does, and the next connect() asks again
    // before it connects (given none then, it tries the token it has). The once-only renewal is
    // had again only after a connection that lasted (see kLastingConnection). A token had after
    // disconnect() is kept for the next connect(), which waits for a renewal under way. Empty: a
    // refusal is final.
    std::function<void(std::function<void(std::optional<QString> token)> done)> renewToken;

    // The wire; empty: QWebSocket.
    SocketTransportFactory transportFactory;
    // Uniform numbers in [0, 1) for the jitter; empty: the system's generator.
    std::function<double()> random;
};

// The connection as the rest of the library sees it.
struct SocketConnection {
    QString id;  // the connection id the server gave (empty when not connected)
    SocketStatus status = SocketStatus::notConnected;
    bool operator==(const SocketConnection&) const = default;
};

// A Socket.IO (protocol 5, Engine.IO 4) client over a WebSocket, talking to the default
// namespace. Everything it calls back runs on the main thread.
//
// - connect(): the completion runs once, true when the server accepted the connection, false
//   when it refused it (wrong token), the connection failed or timed out, or disconnect() was
//   called first. A failed first attempt is retried like a lost connection, unless refused.
// - Heartbeat: the server's pings are answered. A server not heard from (no ping, no frame, no
//   byte read) for pingInterval + pingTimeout is taken for dead: the connection is closed and
//   re-established. Frames waiting for the listeners and reading held back (see Bursts) are the
//   client's own backlog, which the server's pings wait behind: they never count as its silence,
//   and neither does a main thread too busy to read.
//   After each answered ping the client sends a round-trip probe: ClientEvent::ping fires as it
//   leaves and ClientEvent::pong when it comes back, so the time between the two is the
//   round trip.
// - Reconnection: after a lost connection (closed by the network or the server's transport, a
//   missed heartbeat) the client retries with a capped, jittered exponential back-off, which
//   starts again from its first delay only once a connection has lasted kLastingConnection: a
//   server that accepts and drops the client again and again is retried ever more slowly. A server
//   that disconnects the client on purpose (a Socket.IO disconnect packet) or refuses it is
//   not retried; connect() starts again. A refused connect packet is first taken for a token the
//   server no longer knows: with SocketOptions::renewToken set, the client asks for a new token
//   once and connects again with it (see renewToken).
// - Connection state recovery: when the server's connect reply carries a private session id
//   ("pid"), the server appends an offset to each event it sends (a last argument of text, taken
//   off before listeners see the event). After a lost connection the next connect packet offers
//   the session id and the last offset received; a server that takes the session back answers
//   with the same session id and replays, in order, the events sent in between, which listeners
//   get like any other, after the connect and reconnect client events (events a server replays
//   ahead of its reply are held until then). ClientEvent::connect and ::reconnect say whether it
//   did (`recovered`). A recovery never has holes: a replay ahead of the reply past
//   maxEventsBeforeConnect or maxBytesBeforeConnect is dropped whole, and the client connects
//   again at once without offering the session, so that it is told of a new session
//   (`recovered` false) and its state must be fetched again. An event whose offset is among the
//   session's latest (at least maxEventsBeforeConnect of them, and 256) is dropped with a log line
//   naming it: one sent twice, one replayed after it overtook the event whose offset was offered,
//   or a replay that starts before that offset. disconnect(), a server disconnect, a refusal or
//   giving up reconnecting end the session.
// - Bursts: a pass of the event loop handles a thousand received frames at most (fewer when
//   they are large); the rest wait, in order, for the next pass, so that a burst (a recovery's
//   replay) reaches the listeners in slices with the event loop running between them. Frames
//   still waiting when the connection is lost go with it: a recovered session gets them again.
//   While more than a few slices wait, the transport reads nothing more (see
//   SocketTransport::setPaused), so that a server sending faster than the listeners take its
//   events is slowed down by TCP and the client's memory stays bounded.
// - emit(): sent at once when connected; queued while connecting or waiting to reconnect and
//   sent, in order, once connected; dropped (false) when the client is not connecting at all or
//   the frame exceeds the server's payload limit. Emits already sent are not replayed.
// - Bad input: a malformed or unsupported frame is dropped and counted; no listener ever
//   sees a partly parsed event.
class SocketManager : public std::enable_shared_from_this<SocketManager> {
public:
    // Seconds a connection must last before the back-off and the once-only token renewal start
    // afresh.
    static constexpr double kLastingConnection = 10.0;

    static std::shared_ptr<SocketManager> create(SocketOptions options);
    ~SocketManager();
    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

    const SocketOptions& options() const;
    // The token used by the next connect packet.
    void setAuthToken(const QString& token);
    // The address the client opens.
    QUrl endpoint() const;

    void connect(std::function<void(bool connected)> completion = {});
    // Closes the connection, stops reconnecting and drops queued emits.
    void disconnect();

    // A callback for every arrival of the event, in registration order.
    void on(const QString& event, SocketEventCallback callback, ListenerOwner owner = {});
    // Same as on(event, ...).
    void listen(const QString& event, SocketEventCallback callback, ListenerOwner owner = {});
    void on(ClientEvent event, ClientEventCallback callback, ListenerOwner owner = {});

    // Sends the event with the object as its one argument. Returns false when it was dropped.
    // (Qt's keyword `emit` is an empty macro: a file that uses Qt's keywords still reads this
    // declaration, though only the project's own code, built without them, calls it.)
#pragma push_macro("emit")
#undef emit
    bool emit(const QString& event, const QJsonObject& data);
#pragma pop_macro("emit")

    // Whether the client still means to be connected: connect() was called and neither
    // disconnect(), a refusal, a disconnect by the server nor exhausted retries has ended that.
    // While it does, a lost connection is being re-established; once it does not, nothing
    // reconnects until connect() is called again.
    bool isConnectionWanted() const;

    SocketConnection socket() const;
    // The connection id from the server's connect acknowledgement; empty when not connected.
    QString connectionId() const;
    SocketStatus status() const;

    // Incoming frames dropped as malformed, unsupported or too large.
    int droppedFrameCount() const;
    int queuedEmitCount() const;
    // Frames received and waiting for a later pass of the event loop (see Bursts above).
    int waitingFrameCount() const;
    // Listeners currently registered (ended owners are not counted).
    int listenerCount() const;

private:
    explicit SocketManager(SocketOptions options);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tarsio::core
