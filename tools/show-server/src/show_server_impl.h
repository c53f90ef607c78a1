#pragma once

#include "http_frontend.h"

#include <tarsio/platform/scheduler.h>
#include <tarsio/showserver/show_server.h>

#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarsio::showserver {

// A signed-in user, as the login request described them.
struct UserSession {
    QString backendId;
    QString userId;
    QJsonObject settings;  // name, email, currency, mobile_number, profile_url, gender
    double expiresAt = 0;  // scheduler time
    quint64 number = 0;    // tokens are numbered as they are issued: the oldest has the lowest
    qint64 bytes = 0;      // about how many the token and this record take
};

// The latest records, within a number of entries and a number of bytes (the newest one is always
// kept), so that a busy or hostile client cannot grow the server without end.
template <typename T>
class RecordRing {
public:
    void setLimits(qsizetype entries, qint64 bytes) {
        maxEntries_ = std::max<qsizetype>(1, entries);
        maxBytes_ = bytes;
    }
    void append(T item, qint64 size) {
        items_.append(std::move(item));
        sizes_.push_back(size);
        bytes_ += size;
        while (items_.size() > 1 && (items_.size() > maxEntries_ || bytes_ > maxBytes_)) {
            items_.removeFirst();
            bytes_ -= sizes_.front();
            sizes_.pop_front();
        }
    }
    void clear() {
        items_.clear();
        sizes_.clear();
        bytes_ = 0;
    }
    const QList<T>& items() const { return items_; }

private:
    QList<T> items_;
    std::deque<qint64> sizes_;
    qint64 bytes_ = 0;
    qsizetype maxEntries_ = 1000;
    qint64 maxBytes_ = 16 * 1024 * 1024;
};

// An event as sent, kept for a session so that it can be sent again after a lost connection.
// An event broadcast is encoded once: every client gets the same offset and the same frame.
struct SentEvent {
    qint64 offset = 0;
    QString event;
    QJsonObject payload;
    double sentAt = 0;  // scheduler time
    qint64 bytes = 0;   // about how many it takes kept
    QByteArray frame;   // the WebSocket frame carrying it
    qint64 packetSize = 0;  // its Socket.IO packet, in characters (what the record counts)
};

class RecoveryStore;

// What of a connection can outlive it (connection state recovery): the Socket.IO connection id
// and private session id, the user and registration, and the events sent lately, oldest first.
struct RecoverySession {
    QString pid;
    QString socketId;
    QString userId;
    bool registered = false;
    std::deque<SentEvent> sent;
    qint64 forgottenUpTo = 0;  // the newest offset no longer kept
    qint64 lastOffset = 0;     // the newest offset sent
    std::optional<double> lostAt;
    platform::TimerHandle expiry;
    RecoveryStore* store = nullptr;  // which counts its kept events; outlives it

    RecoverySession() = default;
    RecoverySession(const RecoverySession&) = delete;
    RecoverySession& operator=(const RecoverySession&) = delete;
    ~RecoverySession();
};

// The events kept for recovery over every session, within a number of bytes: past it the oldest
// kept event of all is forgotten first, whichever session holds it (offsets grow with time over
// every session, so the oldest is the smallest offset).
class RecoveryStore {
public:
    explicit RecoveryStore(qint64 budget) : budget_(budget) {}
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    std::shared_ptr<RecoverySession> makeSession();
    // Keeps the event in the session, then forgets what is past the session's window (sent
    // before `oldest`) or count, and what is past the budget.
    void keep(RecoverySession& session, SentEvent sent, double oldest, std::size_t maxEvents);
    // A session going: its events are no longer counted.
    void forget(RecoverySession& session);

    int sessions() const { return sessions_; }
    qint64 bytes() const { return bytes_; }

private:
    void dropOldest(RecoverySession& session);

    qint64 budget_;
    qint64 bytes_ = 0;
    int sessions_ = 0;
    // Each session holding events, by the offset of its oldest.
    std::set<std::pair<qint64, RecoverySession*>> oldest_;
};

struct SocketClient {
    std::unique_ptr<QWebSocket> ws;
    // The connection under it, where encoded frames are written straight (null: through ws).
    QPointer<QTcpSocket> tcp;
    std::shared_ptr<RecoverySession> session;  // none when recovery is off
    QString engineSid;
    QString socketId;  // set once the Socket.IO connect succeeded
    bool connected = false;
    bool registered = false;
    QString userId;  // of the access token the client connected with
    bool awaitingPong = false;
    platform::TimerHandle pingTimer;
    platform::TimerHandle pongDeadline;
    // Closes the socket while it has no Socket.IO connection.
    platform::TimerHandle connectDeadline;
    // A played fault: seconds the "registration_ack" goes late.
    double registrationAckDelay = 0;
    // A played "reorder" fault: the event held back until the next one has gone out.
    std::optional<SentEvent> held;
    platform::TimerHandle heldTimer;
};

struct ShowServer::Impl {
    ShowServer* q = nullptr;
    ShowServerOptions options;
    Timeline timeline;
    std::unique_ptr<HttpFrontend> http;
    quint16 port = 0;
    QString error;

    // Accounts and show state.
    QHash<QString, UserSession> sessions;     // access token -> user, until it expires
    // The same tokens oldest first, of all and of each user, so that the oldest can go first.
    std::map<quint64, QString> tokensByAge;
    QHash<QString, std::deque<QString>> userTokens;
    quint64 lastTokenNumber = 0;
    qint64 tokenBytes = 0;                    // of every session
    platform::TimerHandle tokenExpiry;        // when the oldest token runs out
    QHash<QString, QString> backendIds;       // the app's user id -> the backend's id
    qint64 lastBackendId = 0;
    QJsonObject show;                         // current show record, without times
    bool finished = false;
    // The like count is the timeline's figure plus the viewers' own likes, so that it never
    // drops when the next scripted figure arrives.
    qint64 scriptedLikes = 0;
    qint64 viewerLikes = 0;
    std::optional<double> timelineStart;      // scheduler time
    std::vector<platform::TimerHandle> timelineTimers;

    // Before the clients and the lost sessions: their sessions tell it when they go.
    std::unique_ptr<RecoveryStore> recovery;
    std::vector<std::unique_ptr<SocketClient>> clients;
    int droppedFrames = 0;
    // Sessions of lost connections by private id, kept for recoveryWindow seconds.
    QHash<QString, std::shared_ptr<RecoverySession>> lostSessions;
    qint64 nextOffset = 0;

    RecordRing<RecordedRequest> requests;
    RecordRing<RecordedSocketEvent> socketEvents;

    QList<StartupFault> faults;  // still to play

    // The server's wall clock: the machine's, moved by options.wallClockOffset.
    QDateTime wallClock() const;

    // REST (show_server_http.cpp)
    HttpReply handleHttp(const HttpRequest& request);
    HttpReply route(const HttpRequest& request, const QStringList& segments);
    // The failure to answer when the request does not carry the application's signature
    // (X-App-Id, X-Timestamp, X-Signature), or nothing when it does.
    std::optional<HttpReply> refuseUnsigned(const HttpRequest& request) const;
    HttpReply validate(const HttpRequest& request);
    HttpReply login(const HttpRequest& request);
    HttpReply analytics(const HttpRequest& request);
    HttpReply profile(const UserSession& user);
    HttpReply upcoming();
    HttpReply join(const QString& showId);
    HttpReply like(const QString& showId);
    HttpReply chatMessage(const HttpRequest& request, const UserSession& user);
    HttpReply selectAnswer(const HttpRequest& request, const QString& answerId);
    HttpReply vouchers(const QString& showId);
    HttpReply media(const HttpRequest& request, const QString& name);
    const UserSession* bearer(const HttpRequest& request) const;
    // The live session of an access token, or null (unknown or expired).
    const UserSession* session(const QString& token) const;
    // Forgets access tokens that ran out, and the backend ids of users left without one; then
    // waits for the next token to run out.
    void forgetExpiredSessions();
    // Forgets the token, and its user's backend id when it was the user's last.
    void forgetToken(QString token);  // a copy: the caller's may live in what it erases
    QJsonObject showRecord() const;
    QJsonValue withLinks(const QJsonValue& value) const;

    // Socket (show_server_socket.cpp)
    void acceptWebSockets();
    void onText(SocketClient* client, const QString& frame);
    void onPacket(SocketClient* client, const QString& frame);
    void onEvent(SocketClient* client, const QJsonArray& args, std::optional<qint64> ackId,
                 qint64 size);
    // The event with the offset (none when 0), encoded.
    SentEvent encodeEvent(const QString& event, const QJsonObject& payload, qint64 offset) const;
    // To one client, numbered in its session.
    void sendEvent(SocketClient* client, const QString& event, const QJsonObject& payload);
    // An event encoded already: kept in the client's session, the live faults played.
    void sendEvent(SocketClient* client, const SentEvent& sent);
    void writeEvent(SocketClient* client, const SentEvent& sent);
    void releaseHeld(SocketClient* client);
    void keep(RecoverySession& session, SentEvent sent);
    std::shared_ptr<RecoverySession> takeLostSession(const QJsonObject& auth,
                                                     const QString& userId);
    void keepLostSession(const std::shared_ptr<RecoverySession>& session);
    void sendRaw(SocketClient* client, const QString& frame);
    void schedulePing(SocketClient* client);
    // From now, the socket has connectTimeout to make a Socket.IO connection before it is closed.
    void armConnectDeadline(SocketClient* client);
    // The client's Socket.IO connection ended on purpose, its socket still open.
    void endConnection(SocketClient* client);
    void dropClient(SocketClient* client);
    void removeClient(QWebSocket* ws);
    SocketClient* clientForSocketId(const QString& id) const;
    void dropFrame();

    // Start-up faults (faults.cpp)
    // The fault to play now at the step, counted as played; nothing when none is armed.
    std::optional<StartupFault> takeFault(StartupFault::Step step);
    // The reply of a REST request for which a fault is armed (the real one, late, for a delay),
    // or nothing when the request is not a start-up step or no fault is armed for it.
    std::optional<HttpReply> faultReply(const HttpRequest& request, const QStringList& segments);
    // At a client's Socket.IO connect: refuses it (true) or arms what its "connection" and
    // "registration_ack" will do.
    bool refuseConnect(SocketClient* client, const QString& token,
                       std::optional<StartupFault>& fault);
    // The connects of each access token a "flap" fault has seen.
    std::map<QString, int> flapConnects;
    void sendConnection(SocketClient* client, const std::optional<StartupFault>& fault);

    // Timeline (show_server.cpp)
    void playEntry(const TimelineEntry& entry);
    void applyToShowState(const QString& event, const QJsonObject& data);
    void sendToUsers(const QString& event, const QJsonObject& payload, const QString& userId);

    // `size`: about how many bytes the entry holds.
    void record(RecordedRequest request, qint64 size);
    void record(RecordedSocketEvent event, qint64 size);
};

QString randomHex(int bytes);

}  // namespace tarsio::showserver
