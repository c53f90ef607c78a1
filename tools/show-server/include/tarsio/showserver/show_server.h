#pragma once

#include <tarsio/showserver/timeline.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tarsio::showserver {

// A failure the server plays at one step of a client's start-up, so that a client's failure paths
// can be seen and tested against a real backend.
struct StartupFault {
    enum class Step {
        validate,  // POST v1/app/validate
        login,     // POST v1/user/login
        socket,    // the Socket.IO connect and the "connection" / "registration_ack" events
        profile,   // GET v1/user/profile
        upcoming,  // GET v1/shows/upcoming
        join,      // POST v1/shows/{id}/join
        chat,      // POST v1/shows/broadcast/message: a chat line the user sends, mid-show
        // Mid-show: the events a registered client is sent (one event per time played).
        live,
    };
    enum class Kind {
        // REST: the connection closes without an answer. Socket: the connect is refused.
        refuse,
        // REST: an answer with `status` and the error body. Socket: "connection" says
        // {"result":"failure"}.
        errorStatus,
        // REST: a 200 answer whose JSON is cut off. Socket: "connection" carries a text, not an
        // object.
        malformedBody,
        // REST: the real answer, `delay` seconds late. Socket: the real "registration_ack", that
        // late. Timed on the platform scheduler.
        delay,
        // REST: the head and half the body of the real answer, then the connection is reset.
        // Socket: the connection is reset right after the Socket.IO connect.
        reset,
        // Live: the event goes out twice, with the same offset.
        repeat,
        // Live: the event goes out after the next one (or a second later when none follows).
        reorder,
        // Socket only: every other connect of an access token is refused (the first is taken),
        // and each connection taken is dropped 0.3 s after it connected, on the platform
        // scheduler: a server that keeps failing its clients just after they connect.
        flap,
    };

    Step step = Step::validate;
    Kind kind = Kind::errorStatus;
    int status = 500;
    double delay = 60.0;
    // How many times the fault is played before the step works again; -1: every time.
    int times = -1;

    // "STEP:KIND[=VALUE][*TIMES]": the step (validate, login, socket, profile, upcoming, join,
    // chat, live), the kind (refuse, status, malformed, delay, reset at a REST or socket step;
    // flap at the socket step; repeat, reorder live), the status or the delay in seconds, and how
    // many times:
    // "login:status=401", "upcoming:malformed", "profile:delay=45", "socket:refuse*1",
    // "join:reset", "chat:status=503", "live:repeat*3". Nothing when the text is not one.
    static std::optional<StartupFault> parse(const QString& text);
    QString toString() const;

    bool operator==(const StartupFault&) const = default;
};

struct ShowServerOptions {
    // 0 picks a free port; port() tells which one.
    quint16 port = 0;
    // The application the server accepts. The secret signs the validation request and never
    // travels; the server never logs it.
    QString appId = QStringLiteral("tarsio-demo");
    QString appSecret = QStringLiteral("tarsio-demo-secret");
    // A signed validation or login request whose timestamp is further than this from the server's
    // clock (either way) is refused, so a captured request cannot be replayed later. Within the
    // window a replay is accepted: this is a development server.
    qint64 signatureWindowSeconds = 300;
    // Seconds the server's wall clock (Date headers, signature window, show times) is ahead of the
    // machine's; a test sets it to stand for a device whose clock is off.
    qint64 wallClockOffset = 0;
    // An access token is good for this long (seconds on the platform scheduler) after login.
    double sessionLifetime = 3600.0;
    // The show to play. Empty: the built-in demo show.
    std::optional<Timeline> timeline;
    // Folder served under /media/ (the stream, images). Empty: nothing is served there.
    QString mediaDir;
    // The timeline starts when the first client registers on the socket, or at start().
    bool startTimelineOnStart = false;
    // Engine.IO heartbeat, in seconds, timed on the platform scheduler; and the largest frame the
    // server accepts, in bytes.
    double pingInterval = 25.0;
    double pingTimeout = 20.0;
    qint64 maxPayload = 1'000'000;
    // REST: the largest request head (its line and headers) taken (a larger one gets 431) and the
    // largest request body (larger ones get 413); seconds a request may take from its first byte
    // to its last (then 408), and a connection may wait for its next request.
    qint64 maxHeadBytes = 16 * 1024;
    qint64 maxBodySize = 1'000'000;
    double requestTimeout = 10.0;
    double idleTimeout = 15.0;
    // The bytes of request bodies read and not yet answered, over every connection. A body that
    // would pass it gets 503 and its connection closes. Memory for a body is taken as its bytes
    // come, never from its declared length.
    qint64 maxBodyBytesInFlight = 16 * 1024 * 1024;
    // Open connections (REST and socket), in all and from one peer address. A connection past
    // either gets 503 at once and is closed.
    int maxConnections = 1000;
    int maxConnectionsPerPeer = 250;
    // Seconds a socket may stay without a Socket.IO connection, from its WebSocket handshake (a
    // refused connect changes nothing) or from the moment its connection ended without the socket
    // closing; then the socket is closed.
    double connectTimeout = 45.0;
    // The longest user id a login may carry, in characters, and the longest of its other text
    // fields (name, email, currency, mobile number, profile address, gender); a longer one gets
    // 400 naming the field. A user's backend id is forgotten with the user's last access token.
    qsizetype maxUserIdLength = 256;
    qsizetype maxLoginFieldLength = 512;
    // Access tokens alive at once, in all and per user: a login past either forgets the oldest
    // token first (of all, or the user's own).
    int maxAccessTokens = 10000;
    int maxAccessTokensPerUser = 10;
    // The record keeps the latest requests and socket events, this many of each and about this
    // many bytes (a request's body is kept up to its first 64 KiB).
    qsizetype recordLimit = 1000;
    qint64 recordBytes = 16 * 1024 * 1024;
    // Connection state recovery: seconds a lost connection's session, and what is sent to it in
    // the meantime, are kept for the client to take back (on the platform scheduler). 0: never.
    double recoveryWindow = 120.0;
    // About how many bytes the events kept for recovery may take, over every session. Past it the
    // oldest kept event of all is forgotten first; a client that lost it gets a new session.
    qint64 recoveryBytes = 32 * 1024 * 1024;
    // Events kept per session, at most: a client that missed more is better off starting again.
    qsizetype recoveryEvents = 10000;
    // Failures to play at start-up steps (the first that matches a step is played).
    QList<StartupFault> startupFaults;
};

// One REST request as the server saw it, with the status it answered. The Authorization value is
// kept only as "Bearer ***" so that a dump of the record cannot leak a token.
struct RecordedRequest {
    QString method;
    QString path;  // decoded path, with its leading slash: "/v1/shows/abc/join"
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int status = 0;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when missing
    QJsonObject jsonBody() const;                      // empty when the body is not an object
};

// One socket event received from or sent to a client.
struct RecordedSocketEvent {
    enum class Direction { Received, Sent };
    Direction direction = Direction::Sent;
    QString socketId;
    QString event;
    QJsonArray args;  // the arguments after the event name

    QJsonValue payload() const { return args.isEmpty() ? QJsonValue() : args.first(); }
};

// What a server holds at one moment, by its own count, so that a test can see its bounds hold and
// its memory come back.
struct ServerUsage {
    int connections = 0;           // open TCP connections, REST and socket
    int socketClients = 0;         // WebSocket clients, with a Socket.IO connection or not
    qint64 bodyBytesInFlight = 0;  // request bodies read and not yet answered
    int recoverySessions = 0;      // sessions kept for recovery, of live and of lost connections
    qint64 recoveryBytes = 0;      // about how many bytes their kept events take
    int accessTokens = 0;          // issued and not yet forgotten
    qint64 accessTokenBytes = 0;   // about how many bytes they and their users' settings take
    int backendIds = 0;            // users known by a backend id

    bool operator==(const ServerUsage&) const = default;
};

// The local show backend: REST over HTTP/1.1 and the server side of Socket.IO v5 over
// Engine.IO v4 (WebSocket transport, on the same port under /socket.io/), on 127.0.0.1. It plays a
// timeline of live events on the platform scheduler, so tests drive it with the manual clock.
//
// REST (JSON bodies; errors are {"error":{"message":..}}):
//   POST /v1/app/validate                  X-App-Id, X-Timestamp (seconds), X-Signature
//   POST /v1/user/login                    X-App-Id, user settings -> {"data":{"access_token":..}}
//   POST /v1/analytics/events              {"events":[...]}
//   GET  /v1/user/profile                  -> {"data":{profile}}
//   GET  /v1/shows/upcoming                -> {"data":{"show":{show}}} ({"data":{}} once it ended)
//   POST /v1/shows/{id}/join               -> {"data":{"show":{show}}}
//   POST /v1/shows/{id}/like               -> {"data":{"like_count":n}}, and "like_count" to all
//   POST /v1/shows/broadcast/message       {show_id, sender_id, profile_url, name, message};
//                                          sender_id must be the signed-in user's id
//   POST /v1/quiz/select-answer/{answerId} Socket-Id header, {"questionId":..}
//   GET  /v1/show/{showId}/vouchers        -> {"data":[voucher]}
//   GET  /media/{file}                     files of the media folder, with byte ranges
// Every call after login carries "Authorization: Bearer <token>" (good for sessionLifetime). The
// feature backend's requests carry no bearer token: an answer is authorised by the Socket-Id of a
// connected socket, and the vouchers, which every viewer gets, take no credentials at all. The
// HTTP side bounds and times every request (see src/http_frontend.h); every answer carries a Date
// header with the server's clock.
//
// The socket recovers connections as Socket.IO's connection state recovery does: each connect
// reply carries a private session id ("pid"), each event sent an offset as its last argument. A
// connection lost by the network (not ended by either side on purpose) keeps its session for
// recoveryWindow seconds; a connect packet of the same user offering that pid and the offset of
// the last event it got is answered with the same connection id and pid, followed by every event
// sent to it since, in order (the client stays registered, and no "connection" event is sent).
class ShowServer : public QObject {
    Q_OBJECT
public:
    explicit ShowServer(ShowServerOptions options = {}, QObject* parent = nullptr);
    ~ShowServer() override;

    // Listens on 127.0.0.1. False (with errorString()) when the port cannot be taken.
    bool start();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;
    // "http://127.0.0.1:<port>/": the API base, the feature backend's base and the media host.
    QUrl baseUrl() const;
    // "ws://127.0.0.1:<port>/": the socket base (the client adds "socket.io/?EIO=4&...").
    QUrl socketUrl() const;

    // Starts the timeline now; does nothing when it already runs.
    void startTimeline();
    bool timelineStarted() const;
    bool showFinished() const;

    // Sends an event to every connected client now (recorded like any other), encoded once: every
    // client, and every session kept for a lost connection, gets the same frame, one offset in it.
    void broadcast(const QString& event, const QJsonObject& payload);
    // Closes every client's connection, as a network loss would: their sessions can be recovered.
    void disconnectClients();
    // Ends every client's Socket.IO connection on purpose (a disconnect packet), which a client
    // does not retry.
    void kickClients();

    // Replaces the start-up failures still to play.
    void setStartupFaults(QList<StartupFault> faults);
    QList<StartupFault> startupFaults() const;

    int connectedClientCount() const;
    // What the server holds now, by its own count (see ServerUsage).
    ServerUsage usage() const;
    QStringList socketIds() const;  // of the clients that completed the Socket.IO connect
    // Frames dropped because they could not be read.
    int droppedFrameCount() const;

    // The latest records, oldest first (see recordLimit).
    const QList<RecordedRequest>& requests() const;
    const QList<RecordedSocketEvent>& socketEvents() const;
    void clearRecords();

Q_SIGNALS:
    void requestRecorded(const tarsio::showserver::RecordedRequest& request);
    void socketEventRecorded(const tarsio::showserver::RecordedSocketEvent& event);
    void clientConnected(const QString& socketId);
    void clientDisconnected(const QString& socketId);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tarsio::showserver
