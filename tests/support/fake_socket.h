#pragma once

// Socket fakes for tests that need socket events without a network.
//
// - FakeSocketServer: an in-memory Socket.IO server behind a real SocketManager. It answers the
//   handshake by itself (on the next scheduler pass), lets a test inject events or raw frames,
//   close or stop answering, and records what the client sent (frames, emits, auth).
//       tarsio::platform::ManualClock clock;
//       tarsio::test::FakeSocketServer server;
//       auto manager = server.makeManager("token");
//       manager->connect();
//       server.settle();                                   // handshake done
//       server.inject("like_count", QJsonObject{{"like_count", 3}});
//       EXPECT_EQ(server.emitsNamed("registration").size(), 1u);
// - FakeSocketService / FakeSocketServiceFactory: a SocketService that records listeners and
//   hands injected payloads to them, with no manager at all.

#include <tarsio/core/socket_manager.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/core/socket_transport.h>
#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarsio::test {

class FakeSocketServer {
public:
    // One event the client emitted.
    struct Emit {
        QString event;
        QJsonArray arguments;
        QJsonObject object() const { return arguments.isEmpty() ? QJsonObject() : arguments.first().toObject(); }
    };

    // --- behaviour (set before the client connects) ----------------------------------------
    // Sends the open packet when a connection opens and answers the connect packet.
    bool autoHandshake = true;
    // Connection ids are "<sid>-1", "<sid>-2", ... one per accepted connection.
    QString sid = QStringLiteral("fake-sid");
    int pingIntervalMs = 25000;
    int pingTimeoutMs = 20000;
    qint64 maxPayload = 1000000;
    // When set, a connect packet with another token is refused with "invalid token".
    std::optional<QString> requiredToken;
    // When false, the connection fails as it opens (nobody listening).
    bool reachable = true;
    // Round-trip probes (transport pings) are answered after this many seconds; negative: never.
    double probeDelay = 0;
    // Connection state recovery: when set, connect replies carry this private session id, and a
    // connect packet offering it gets the previous connection id back (the session is recovered;
    // the test replays the missed events itself). Change it to forget the session.
    std::optional<QString> pid;

    FakeSocketServer() : state_(std::make_shared<State>()) {}

    core::SocketTransportFactory transportFactory() {
        std::weak_ptr<State> weakState = state_;
        FakeSocketServer* server = this;
        std::weak_ptr<const int> alive = alive_;
        return [weakState, server, alive]() -> std::unique_ptr<core::SocketTransport> {
            return std::make_unique<Transport>(weakState, alive.expired() ? nullptr : server, alive);
        };
    }

    // Options with this server as the wire, a fixed jitter (none) and the given token.
    core::SocketOptions socketOptions(const QString& token = {}) {
        core::SocketOptions options;
        options.url = QUrl(QStringLiteral("ws://fake.invalid"));
        options.token = token;
        options.transportFactory = transportFactory();
        options.random = [] { return 0.5; };
        return options;
    }

    std::shared_ptr<core::SocketManager> makeManager(const QString& token = {}) {
        return core::SocketManager::create(socketOptions(token));
    }

    // Runs pending scheduler work (the handshake answers): flushes a manual clock, or lets the
    // real event loop run briefly.
    static void settle() {
        auto& scheduler = platform::Scheduler::main();
        if (scheduler.isManual()) {
            scheduler.flush();
            return;
        }
        QDeadlineTimer deadline(50);
        while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // --- server to client (delivered at once) ----------------------------------------------
    void sendFrame(const QString& frame) {
        if (auto* t = state_->current) t->deliverText(frame);
    }
    void sendBinary(const QByteArray& frame) {
        if (auto* t = state_->current) t->deliverBinary(frame);
    }
    void inject(const QString& event, const QJsonValue& payload) { injectArguments(event, QJsonArray{payload}); }
    void injectArguments(const QString& event, const QJsonArray& arguments) {
        QJsonArray array{event};
        for (const auto& a : arguments) array.append(a);
        sendFrame(QStringLiteral("42") + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }
    // A heartbeat ping.
    void ping() { sendFrame(QStringLiteral("2")); }
    // The connection drops (network loss, server restart).
    void closeConnection(const QString& reason = QStringLiteral("transport close")) {
        if (auto* t = state_->current) t->deliverClosed({core::SocketFailure::none, 0, reason});
    }
    // The server disconnects the client on purpose.
    void kick() { sendFrame(QStringLiteral("41")); }

    // --- what the client did -----------------------------------------------------------------
    bool isOpen() const { return state_->current != nullptr; }
    int openCount() const { return state_->opens; }
    int acceptedCount() const { return state_->accepted; }
    int probeCount() const { return state_->probes; }
    QUrl lastUrl() const { return state_->lastUrl; }
    // The auth object of the last connect packet (empty when it had none).
    QJsonObject lastAuth() const { return state_->lastAuth; }
    QStringList receivedFrames() const { return state_->frames; }

    std::vector<Emit> emits() const {
        std::vector<Emit> found;
        for (const auto& frame : state_->frames) {
            if (!frame.startsWith(QStringLiteral("42"))) continue;
            QJsonArray array = QJsonDocument::fromJson(frame.mid(2).toUtf8()).array();
            if (array.isEmpty()) continue;
            Emit e{array.first().toString(), {}};
            array.removeFirst();
            e.arguments = array;
            found.push_back(e);
        }
        return found;
    }
    std::vector<Emit> emitsNamed(const QString& event) const {
        std::vector<Emit> found;
        for (auto& e : emits()) {
            if (e.event == event) found.push_back(e);
        }
        return found;
    }
    void clearReceived() { state_->frames.clear(); }

private:
    class Transport;
    struct State {
        Transport* current = nullptr;
        int opens = 0;
        int accepted = 0;
        int probes = 0;
        QUrl lastUrl;
        QJsonObject lastAuth;
        QString lastId;  // of the last accepted connection
        QStringList frames;
    };

    class Transport final : public core::SocketTransport {
    public:
        Transport(std::weak_ptr<State> state, FakeSocketServer* server, std::weak_ptr<const int> serverAlive)
            : state_(std::move(state)), server_(server), serverAlive_(std::move(serverAlive)) {}
        ~Transport() override { detach(); }

        void open(const QUrl& url, qint64, Callbacks callbacks) override {
            callbacks_ = std::move(callbacks);
            auto state = state_.lock();
            if (!state || !server()) return;
            ++state->opens;
            state->lastUrl = url;
            state->current = this;
            later([this] {
                auto* s = server();
                if (!s) return;
                if (!s->reachable) {
                    deliverClosed({core::SocketFailure::connectionRefused, 0,
                                   QStringLiteral("connection refused")});
                    return;
                }
                if (auto opened = callbacks_.opened) opened();
                if (s->autoHandshake && !closed_) {
                    const QJsonObject open{{QStringLiteral("sid"), QStringLiteral("engine-") + s->sid},
                                           {QStringLiteral("upgrades"), QJsonArray{}},
                                           {QStringLiteral("pingInterval"), s->pingIntervalMs},
                                           {QStringLiteral("pingTimeout"), s->pingTimeoutMs},
                                           {QStringLiteral("maxPayload"), static_cast<double>(s->maxPayload)}};
                    deliverText(QStringLiteral("0") +
                                QString::fromUtf8(QJsonDocument(open).toJson(QJsonDocument::Compact)));
                }
            });
        }

        void sendText(const QString& frame) override {
            auto state = state_.lock();
            if (closed_ || !state) return;
            state->frames.append(frame);
            if (!frame.startsWith(QStringLiteral("40"))) return;
            state->lastAuth = QJsonDocument::fromJson(frame.mid(2).toUtf8()).object();
            auto* s = server();
            if (!s || !s->autoHandshake) return;
            const QString token = state->lastAuth.value(QStringLiteral("token")).toString();
            if (s->requiredToken && *s->requiredToken != token) {
                later([this] { deliverText(QStringLiteral("44{\"message\":\"invalid token\"}")); });
                return;
            }
            const bool recovered = s->pid && !state->lastId.isEmpty() &&
                                   state->lastAuth.value(QStringLiteral("pid")) == *s->pid;
            const QString id = recovered
                                   ? state->lastId
                                   : s->sid + QLatin1Char('-') + QString::number(++state->accepted);
            state->lastId = id;
            QJsonObject reply{{QStringLiteral("sid"), id}};
            if (s->pid) reply.insert(QStringLiteral("pid"), *s->pid);
            later([this, reply] {
                deliverText(QStringLiteral("40") +
                            QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
            });
        }

        void ping() override {
            auto state = state_.lock();
            auto* s = server();
            if (closed_ || !state || !s) return;
            ++state->probes;
            if (s->probeDelay < 0) return;
            later(
                [this] {
                    if (auto pong = callbacks_.pong) pong();
                },
                s->probeDelay);
        }

        void close() override {
            closed_ = true;
            detach();
        }

        // Each delivery calls a copy of the callback: the client may delete this transport from
        // inside it.
        // Each frame comes in a read of its own.
        void deliverText(const QString& frame) {
            if (closed_) return;
            if (auto received = callbacks_.received) received();
            if (auto text = callbacks_.text) text(frame);
        }
        void deliverBinary(const QByteArray& frame) {
            if (closed_) return;
            if (auto received = callbacks_.received) received();
            if (auto binary = callbacks_.binary) binary(frame);
        }
        void deliverClosed(const Closure& closure) {
            if (closed_) return;
            closed_ = true;
            detach();
            auto closed = callbacks_.closed;
            if (closed) closed(closure);
        }

    private:
        FakeSocketServer* server() const { return serverAlive_.expired() ? nullptr : server_; }

        void detach() {
            if (auto state = state_.lock(); state && state->current == this) state->current = nullptr;
        }

        // Work on a later pass, skipped once this transport is gone or closed.
        void later(std::function<void()> work, double seconds = 0) {
            std::weak_ptr<const int> alive = alive_;
            platform::Scheduler::main().after(seconds, [alive, this, work = std::move(work)] {
                if (!alive.expired() && !closed_) work();
            });
        }

        std::weak_ptr<State> state_;
        FakeSocketServer* server_;
        std::weak_ptr<const int> serverAlive_;
        std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
        Callbacks callbacks_;
        bool closed_ = false;
    };

    std::shared_ptr<State> state_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// A SocketService with no connection behind it: listeners are recorded and injected payloads
// go to every listener of the event, in order.
class FakeSocketService final : public core::SocketService {
public:
    void listen(const QString& event, core::SocketEventCallback callback) override {
        listeners_.emplace_back(event, std::move(callback));
    }

    void inject(const QString& event, const QJsonValue& payload) { injectArguments(event, QJsonArray{payload}); }
    void injectArguments(const QString& event, const QJsonArray& arguments) {
        const core::SocketEvent socketEvent{event, arguments};
        // A listener may register another one while it runs; only the ones present now hear it.
        const auto snapshot = listeners_;
        for (const auto& [name, callback] : snapshot) {
            if (name == event && callback) callback(socketEvent);
        }
    }

    int listenerCount(const QString& event) const {
        int count = 0;
        for (const auto& [name, callback] : listeners_) count += name == event ? 1 : 0;
        return count;
    }

private:
    std::vector<std::pair<QString, core::SocketEventCallback>> listeners_;
};

// Hands out the given service (or a new FakeSocketService each time when none is given) and
// remembers, without keeping them alive, the services it made.
class FakeSocketServiceFactory final : public core::SocketServiceFactory {
public:
    explicit FakeSocketServiceFactory(std::shared_ptr<core::SocketService> service = {})
        : service_(std::move(service)) {}

    std::shared_ptr<core::SocketService> make() override {
        auto service = service_ ? service_ : std::make_shared<FakeSocketService>();
        made.push_back(service);
        return service;
    }

    std::vector<std::weak_ptr<core::SocketService>> made;

private:
    std::shared_ptr<core::SocketService> service_;
};

}  // namespace tarsio::test
