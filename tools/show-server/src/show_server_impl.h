#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/showserver/show_server.h>

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio::showserver {

// QtHttpServer's base, with our own routing so that every refusal carries the JSON error body
// (the stock router answers unknown paths with an empty 404). WebSocket upgrades are handed to
// the server's QWebSocketServer and come out as newWebSocketConnection().
class HttpFrontend : public QAbstractHttpServer {
public:
    std::function<void(const QHttpServerRequest&, QTcpSocket*)> handler;
    static QHttpServerResponder responderFor(const QHttpServerRequest& request, QTcpSocket* socket) {
        return makeResponder(request, socket);
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        // The base class hands a WebSocket upgrade to its QWebSocketServer after this call; it
        // must find the connection untouched.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
        if (handler) handler(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }
};

// A signed-in user, as the login request described them.
struct UserSession {
    QString backendId;
    QString userId;
    QJsonObject settings;  // name, email, currency, mobile_number, profile_url, gender
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QByteArray contentRange;  // media byte ranges only
    bool acceptRanges = false;
    std::unique_ptr<QIODevice> stream;  // a whole file streamed instead of `body`
};

struct SocketClient {
    std::unique_ptr<QWebSocket> ws;
    QString engineSid;
    QString socketId;  // set once the Socket.IO connect succeeded
    bool connected = false;
    bool registered = false;
    QString userId;  // of the access token the client connected with
    bool awaitingPong = false;
    platform::TimerHandle pingTimer;
    platform::TimerHandle pongDeadline;
};

struct ShowServer::Impl {
    ShowServer* q = nullptr;
    ShowServerOptions options;
    Timeline timeline;
    HttpFrontend http;
    quint16 port = 0;
    QString error;

    // Accounts and show state.
    QHash<QString, UserSession> sessions;     // access token -> user
    QHash<QString, QString> backendIds;       // the app's user id -> the backend's id
    QJsonObject show;                         // current show record, without times
    bool finished = false;
    // The like count is the timeline's figure plus the viewers' own likes, so that it never
    // drops when the next scripted figure arrives.
    qint64 scriptedLikes = 0;
    qint64 viewerLikes = 0;
    std::optional<double> timelineStart;      // scheduler time
    std::vector<platform::TimerHandle> timelineTimers;

    std::vector<std::unique_ptr<SocketClient>> clients;
    int droppedFrames = 0;

    QList<RecordedRequest> requests;
    QList<RecordedSocketEvent> socketEvents;

    // REST (show_server_http.cpp)
    void handleHttp(const QHttpServerRequest& request, QTcpSocket* socket);
    HttpReply route(const QHttpServerRequest& request, const QStringList& segments);
    // The failure to answer when the request does not carry the application's signature
    // (X-App-Id, X-Timestamp, X-Signature), or nothing when it does.
    std::optional<HttpReply> refuseUnsigned(const QHttpServerRequest& request) const;
    HttpReply validate(const QHttpServerRequest& request);
    HttpReply login(const QHttpServerRequest& request);
    HttpReply analytics(const QHttpServerRequest& request);
    HttpReply profile(const UserSession& user);
    HttpReply upcoming();
    HttpReply join(const QString& showId);
    HttpReply like(const QString& showId);
    HttpReply chatMessage(const QHttpServerRequest& request, const UserSession& user);
    HttpReply selectAnswer(const QHttpServerRequest& request, const QString& answerId);
    HttpReply vouchers(const QString& showId);
    HttpReply media(const QHttpServerRequest& request, const QString& name);
    const UserSession* bearer(const QHttpServerRequest& request) const;
    QJsonObject showRecord() const;
    QJsonValue withLinks(const QJsonValue& value) const;

    // Socket (show_server_socket.cpp)
    void acceptWebSockets();
    void onText(SocketClient* client, const QString& frame);
    void onPacket(SocketClient* client, const QString& frame);
    void onEvent(SocketClient* client, const QJsonArray& args, std::optional<qint64> ackId);
    void sendEvent(SocketClient* client, const QString& event, const QJsonObject& payload);
    void sendRaw(SocketClient* client, const QString& frame);
    void schedulePing(SocketClient* client);
    void dropClient(SocketClient* client);
    void removeClient(QWebSocket* ws);
    SocketClient* clientForSocketId(const QString& id) const;
    void dropFrame();

    // Timeline (show_server.cpp)
    void playEntry(const TimelineEntry& entry);
    void applyToShowState(const QString& event, const QJsonObject& data);
    void sendToUsers(const QString& event, const QJsonObject& payload, const QString& userId);

    void record(RecordedRequest request);
    void record(RecordedSocketEvent event);
};

QString randomHex(int bytes);

}  // namespace tarsio::showserver
