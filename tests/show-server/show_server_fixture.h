#pragma once

#include "support/test_support.h"

#include <tarsio/core/environment.h>
#include <tarsio/core/http.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/showserver/show_server.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarsio::showserver::test {

// Runs the Qt event loop until the condition holds or the (real-time) deadline passes. Loopback
// traffic needs the event loop; the show's own time runs on the manual clock.
inline bool waitUntil(const std::function<bool()>& condition,
                      int timeoutMs = tarsio::test::kRealTimeWaitMs) {
    QElapsedTimer timer;
    timer.start();
    auto& scheduler = platform::Scheduler::main();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The core clients hand their results over on the scheduler's next pass.
        if (scheduler.isManual()) scheduler.flush();
    }
    return true;
}

// Runs the Qt event loop until `done` holds, or until what the server and the clients of this
// process have sent each other has arrived: each pass of the loop handles what the one before made
// ready, so a number of passes brings it all however busy the machine is and however little real
// time the process gets; `leastMs` of real time besides lets the network's threads have their turn.
inline bool settle(const std::function<bool()>& done, int leastMs = 20) {
    constexpr int kPasses = 50;
    QElapsedTimer timer;
    timer.start();
    auto& scheduler = platform::Scheduler::main();
    for (int pass = 0; pass < kPasses || timer.elapsed() < leastMs; ++pass) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (scheduler.isManual()) scheduler.flush();
    }
    return done();
}

// Moves the manual clock on `step` seconds at a time until `done` holds, the loopback traffic
// settled before each step (what was sent reaches the server before the time moves, and what the
// server did at a time reaches the client before the next); the seconds that took, or -1 when
// `done` still does not hold after `seconds`.
inline double stepUntil(platform::ManualClock& clock, const std::function<bool()>& done,
                        double seconds, double step) {
    for (double waited = 0; waited <= seconds; waited += step) {
        if (settle(done)) return waited;
        clock.advance(step);
    }
    return -1;
}

inline QByteArray signature(const QString& appId, const QByteArray& timestamp,
                            const QString& secret) {
    return QMessageAuthenticationCode::hash(appId.toUtf8() + '\n' + timestamp, secret.toUtf8(),
                                            QCryptographicHash::Sha256)
        .toHex();
}

// The demo application's core library signed in to the server as `userId`, with its socket
// connected when `connectSocket` is set, as the start-up chain leaves it. The server's addresses
// become the current environment. Null, with the step that failed reported, when a step fails.
inline std::unique_ptr<core::TarsioCore> signedInCore(const ShowServer& server,
                                                      const QString& userId, const QString& name,
                                                      bool connectSocket = true) {
    core::CoreEnvironment::setCurrent({server.baseUrl(), server.socketUrl()});
    auto user = std::make_shared<core::UserSettings>(userId, name, QStringLiteral("THB"));
    auto core = std::make_unique<core::TarsioCore>(QStringLiteral("tarsio-demo"),
                                                   QStringLiteral("tarsio-demo-secret"),
                                                   QStringLiteral("1.0.0"), user, false);
    std::optional<bool> loggedIn;
    core->login(*user, [&](bool ok) { loggedIn = ok; });
    if (!waitUntil([&] { return loggedIn.has_value(); }) || !*loggedIn) {
        ADD_FAILURE() << "the login was refused or not answered";
        return nullptr;
    }
    if (!connectSocket) return core;
    std::optional<bool> connected;
    core->socketManager()->connect([&](bool ok) { connected = ok; });
    if (!waitUntil([&] { return connected.has_value(); }) || !*connected) {
        ADD_FAILURE() << "the socket did not connect";
        return nullptr;
    }
    return core;
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    core::HTTPHeaders headers;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonValue data() const { return json().value(QStringLiteral("data")); }
    QString errorMessage() const {
        return json()
            .value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("message"))
            .toString();
    }
    QByteArray header(const QByteArray& name) const {
        for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
            if (it.key().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
                return it.value().toUtf8();
        }
        return {};
    }
};

// Sends one request with the core library's HTTP adapter and waits for its answer; a refusal
// (a status outside 2xx) comes back with its status and body like any answer.
inline HttpAnswer send(core::HTTPAdapter& adapter, const QByteArray& method, const QUrl& url,
                       const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    core::HTTPHeaders h;
    if (!body.isEmpty())
        h.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    for (const auto& [k, v] : headers) h.insert(QString::fromLatin1(k), QString::fromUtf8(v));
    const core::HTTPRequest request(
        method == "GET" ? core::HTTPMethod::get : core::HTTPMethod::post, url, h,
        body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body));
    std::optional<core::HTTPResult> result;
    adapter.send(request, [&result](core::HTTPResult r) { result = std::move(r); });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }))
        << "no answer from " << url.toString().toStdString();
    HttpAnswer answer;
    if (!result) return answer;
    if (result->has_value()) {
        answer.status = (*result)->status;
        answer.body = (*result)->body.value_or(QByteArray());
        answer.headers = (*result)->headers;
    } else {
        const core::HTTPAdapterError& error = result->error();
        EXPECT_EQ(error.kind(), core::HTTPAdapterError::Kind::status)
            << error.description().toStdString();
        answer.status = error.statusCode();
        answer.body = error.body().value_or(QByteArray());
        answer.headers = error.headers();
    }
    return answer;
}

// A bare WebSocket peer that speaks the frames by hand, to see exactly what the server sends.
class RawSocket {
public:
    explicit RawSocket(const QUrl& url) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& frame) {
            frames << frame;
            if (answerPings && frame == QLatin1String("2")) ws.sendTextMessage(QStringLiteral("3"));
        });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] { closed = true; });
        ws.open(url);
    }
    bool waitOpen() {
        bool ok = waitUntil([this] { return !frames.isEmpty() || closed; }) && !closed;
        return ok;
    }
    bool waitFrame(const std::function<bool(const QString&)>& match) {
        return waitUntil([&] {
            for (qsizetype i = seen; i < frames.size(); ++i) {
                if (match(frames[i])) {
                    seen = i + 1;
                    return true;
                }
            }
            return false;
        });
    }
    bool waitFrameStartingWith(const QString& prefix) {
        return waitFrame([&](const QString& f) { return f.startsWith(prefix); });
    }
    // Socket.IO events received so far, in order: [name, payload].
    QList<QJsonArray> events() const {
        QList<QJsonArray> out;
        for (const QString& f : frames) {
            if (f.startsWith(QLatin1String("42")))
                out << QJsonDocument::fromJson(f.mid(2).toUtf8()).array();
        }
        return out;
    }
    QStringList eventNames() const {
        QStringList names;
        for (const QJsonArray& e : events()) names << e.first().toString();
        return names;
    }
    void send(const QString& frame) { ws.sendTextMessage(frame); }
    void emitEvent(const QString& name, const QJsonObject& payload) {
        send(QStringLiteral("42") +
             QString::fromUtf8(
                 QJsonDocument(QJsonArray{name, payload}).toJson(QJsonDocument::Compact)));
    }

    QWebSocket ws;
    QStringList frames;
    qsizetype seen = 0;
    bool closed = false;
    bool answerPings = true;
};

// The socket's Socket.IO connect reply ({"sid", "pid"}); empty before it came.
inline QJsonObject connectReply(const RawSocket& socket) {
    for (const QString& frame : socket.frames) {
        if (frame.startsWith(QLatin1String("40")))
            return QJsonDocument::fromJson(frame.mid(2).toUtf8()).object();
    }
    return {};
}

class ShowServerFixture : public ::testing::Test {
protected:
    void startServer(ShowServerOptions options = {}) {
        server = std::make_unique<ShowServer>(std::move(options));
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        ASSERT_NE(server->port(), 0);
    }

    HttpAnswer request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        return send(http, method, server->baseUrl().resolved(QUrl(path)), body, headers);
    }

    HttpAnswer authed(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
        return request(method, path, body, {{"Authorization", "Bearer " + token.toUtf8()}});
    }

    QList<QPair<QByteArray, QByteArray>> signedHeaders(const QString& appId, const QString& secret,
                                                       qint64 timestamp) {
        const QByteArray ts = QByteArray::number(timestamp);
        return {{"X-App-Id", appId.toUtf8()},
                {"X-Timestamp", ts},
                {"X-Signature", signature(appId, ts, secret)}};
    }

    // The demo application's signature, as the core library sends it with validation and login.
    QList<QPair<QByteArray, QByteArray>> appSignature() {
        return signedHeaders(QStringLiteral("tarsio-demo"), QStringLiteral("tarsio-demo-secret"),
                             QDateTime::currentSecsSinceEpoch());
    }

    // Signs in as the given user; the token is kept for authed().
    void login(const QString& userId = QStringLiteral("host-user-7")) {
        const QJsonObject settings{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("name"), QStringLiteral("Anong")},
            {QStringLiteral("email"), QStringLiteral("anong@example.com")},
            {QStringLiteral("currency"), QStringLiteral("THB")},
            {QStringLiteral("mobile_number"), QStringLiteral("+66 81 234 5678")},
            {QStringLiteral("profile_url"), QStringLiteral("https://example.com/a.png")},
            {QStringLiteral("gender"), QStringLiteral("female")}};
        const HttpAnswer answer = request("POST", QStringLiteral("v1/user/login"),
                                          QJsonDocument(settings).toJson(), appSignature());
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        token = answer.data().toObject().value(QStringLiteral("access_token")).toString();
        ASSERT_FALSE(token.isEmpty());
    }

    QUrl socketAddress() const {
        return QUrl(server->socketUrl().toString() +
                    QStringLiteral("socket.io/?EIO=4&transport=websocket"));
    }

    // Opens a socket, connects with the token and registers; the socket is left after the
    // "registration_ack".
    std::unique_ptr<RawSocket> registeredSocket(
        const QString& userId = QStringLiteral("host-user-7")) {
        auto socket = std::make_unique<RawSocket>(socketAddress());
        EXPECT_TRUE(socket->waitOpen());
        socket->send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
        EXPECT_TRUE(socket->waitFrameStartingWith(QStringLiteral("40{")));
        EXPECT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
        socket->emitEvent(QStringLiteral("registration"),
                          {{QStringLiteral("userId"), userId},
                           {QStringLiteral("language"), QStringLiteral("th")},
                           {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}});
        EXPECT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"registration_ack\"")));
        return socket;
    }

    // Moves the manual clock on in half seconds until `done` holds; the seconds that took, or -1
    // after a minute.
    double advanceUntil(const std::function<bool()>& done) { return stepUntil(clock, done, 60, 0.5); }

    platform::ManualClock clock;
    core::NetworkHTTPAdapter http;
    std::unique_ptr<ShowServer> server;
    QString token;
};

}  // namespace tarsio::showserver::test
