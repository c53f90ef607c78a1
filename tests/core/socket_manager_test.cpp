#include "support/fake_socket.h"
#include "support/log_capture.h"

#include <tarsio/core/socket_manager.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace tarsio::core {
namespace {

using platform::ManualClock;
using test::FakeSocketServer;

class SocketManagerTest : public ::testing::Test {
protected:
    // Connects and runs the handshake; expects it to succeed.
    void connectNow() {
        std::optional<bool> result;
        manager->connect([&](bool ok) { result = ok; });
        clock.flush();
        ASSERT_EQ(result, std::optional<bool>(true));
    }

    // Records every client event in order.
    void recordClientEvents() {
        for (auto event : {ClientEvent::connect, ClientEvent::disconnect, ClientEvent::error, ClientEvent::ping,
                           ClientEvent::pong, ClientEvent::reconnect}) {
            manager->on(event, [this](const ClientEventData& data) { clientEvents.push_back(data); });
        }
    }

    std::vector<ClientEvent> clientEventKinds() const {
        std::vector<ClientEvent> kinds;
        for (const auto& e : clientEvents) kinds.push_back(e.event);
        return kinds;
    }

    std::shared_ptr<SocketManager> makeManager(SocketOptions options) {
        manager = SocketManager::create(std::move(options));
        return manager;
    }

    // Records, in order, each connect and reconnect (with whether the session came back) and each
    // like count the manager hears.
    static void recordConnectsAndLikes(SocketManager& m, std::vector<QString>& seen) {
        for (auto kind : {ClientEvent::connect, ClientEvent::reconnect}) {
            m.on(kind, [&seen, kind](const ClientEventData& d) {
                seen.push_back(QStringLiteral("%1:%2")
                                   .arg(kind == ClientEvent::connect ? "connect" : "reconnect")
                                   .arg(d.recovered));
            });
        }
        m.on(QStringLiteral("like_count"), [&seen](const SocketEvent& e) {
            seen.push_back(QString::number(e.object().value(QStringLiteral("like_count")).toInt()));
        });
    }

    // A connection that has lasted (so that the retry comes after the first delay) drops.
    void loseLastingConnection(FakeSocketServer& peer) {
        clock.advance(SocketManager::kLastingConnection);
        peer.closeConnection();
    }

    // Loses the connection; the client comes back, offers its session with the connect packet
    // that answers the open packet, and the test answers that itself.
    void loseAndReopen(FakeSocketServer& peer) {
        peer.autoHandshake = false;
        loseLastingConnection(peer);
        clock.advance(1.01);
        peer.sendFrame(QStringLiteral(
            "0{\"sid\":\"e\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000}"));
    }

    ManualClock clock;
    FakeSocketServer server;
    std::shared_ptr<SocketManager> manager = server.makeManager(QStringLiteral("secret-token"));
    std::vector<ClientEventData> clientEvents;
};

TEST_F(SocketManagerTest, HandshakeSendsTheTokenAndTakesTheSocketIoConnectionId) {
    recordClientEvents();
    std::vector<SocketStatus> statuses;
    manager->on(ClientEvent::statusChange, [&](const ClientEventData& data) { statuses.push_back(data.status); });

    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    EXPECT_FALSE(result) << "the completion never runs inside connect()";
    EXPECT_EQ(manager->status(), SocketStatus::connecting);
    clock.flush();

    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(server.lastUrl().toString(), QStringLiteral("ws://fake.invalid/socket.io/?EIO=4&transport=websocket"));
    EXPECT_EQ(server.lastAuth(), (QJsonObject{{QStringLiteral("token"), QStringLiteral("secret-token")}}));
    // The connection id is the Socket.IO one from the connect acknowledgement, not Engine.IO's.
    EXPECT_EQ(manager->connectionId(), QStringLiteral("fake-sid-1"));
    EXPECT_EQ(manager->socket(), (SocketConnection{QStringLiteral("fake-sid-1"), SocketStatus::connected}));
    EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::connect});
    EXPECT_EQ(statuses, (std::vector<SocketStatus>{SocketStatus::connecting, SocketStatus::connected}));

    // Asking again once connected answers true on the next pass, without a new connection.
    std::optional<bool> again;
    manager->connect([&](bool ok) { again = ok; });
    EXPECT_FALSE(again);
    clock.flush();
    EXPECT_EQ(again, std::optional<bool>(true));
    EXPECT_EQ(server.openCount(), 1);
}

TEST_F(SocketManagerTest, EndpointFollowsTheBaseAddress) {
    struct Case {
        const char* base;
        const char* endpoint;  // empty: refused
    };
    const Case cases[] = {
        {"http://example.test", "ws://example.test/socket.io/?EIO=4&transport=websocket"},
        {"https://example.test:8443", "wss://example.test:8443/socket.io/?EIO=4&transport=websocket"},
        {"wss://example.test/live/", "wss://example.test/live/socket.io/?EIO=4&transport=websocket"},
        {"ws://127.0.0.1:3000/rt", "ws://127.0.0.1:3000/rt/socket.io/?EIO=4&transport=websocket"},
        {"ftp://example.test", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SocketOptions options;
        options.url = QUrl(QString::fromUtf8(c.base));
        EXPECT_EQ(SocketManager::create(options)->endpoint().toString(), QString::fromUtf8(c.endpoint)) << c.base;
    }
}

TEST_F(SocketManagerTest, AnAddressThatCannotBeUsedFailsTheConnectWithoutRetrying) {
    auto options = server.socketOptions();
    options.url = QUrl(QStringLiteral("ftp://example.test"));
    makeManager(options);
    recordClientEvents();
    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    clock.flush();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::error});
    clock.advance(120);
    EXPECT_EQ(server.openCount(), 0);
}

TEST_F(SocketManagerTest, ARefusedTokenFailsTheConnectAndIsNotRetried) {
    server.requiredToken = QStringLiteral("another-token");
    recordClientEvents();
    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    clock.flush();

    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_TRUE(manager->connectionId().isEmpty());
    ASSERT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::error});
    EXPECT_EQ(clientEvents[0].message, QStringLiteral("invalid token"));
    EXPECT_FALSE(manager->emit(QStringLiteral("registration"), {})) << "nothing is coming to send it on";

    clock.advance(300);
    EXPECT_EQ(server.openCount(), 1);

    // With the right token a new connect() succeeds.
    manager->setAuthToken(QStringLiteral("another-token"));
    connectNow();
    EXPECT_EQ(server.openCount(), 2);
}

// A server that no longer knows the token (evicted, expired) refuses the connect: the client asks
// for a new token once and connects with it; a refusal of that one (or no token) is final, and the
// next connect() asks for a new token before it opens.
TEST_F(SocketManagerTest, ARefusedTokenIsRenewedOnceAndTheNextConnectRenewsFirst) {
    struct Case {
        const char* name;
        std::optional<QString> renewed;  // what the renewal gives
        bool connects;
        const char* refusal;  // the error event's message when it does not
    };
    const Case cases[] = {
        {"renewed", QStringLiteral("fresh-token"), true, ""},
        {"renewed but refused again", QStringLiteral("other-token"), false, "invalid token"},
        {"no new token", std::nullopt, false, "invalid token (no new token)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketServer peer;
        peer.requiredToken = QStringLiteral("fresh-token");
        auto options = peer.socketOptions(QStringLiteral("old-token"));
        std::vector<std::function<void(std::optional<QString>)>> asked;
        options.renewToken = [&](std::function<void(std::optional<QString>)> done) {
            asked.push_back(std::move(done));
        };
        makeManager(options);
        clientEvents.clear();
        recordClientEvents();
        std::optional<bool> result;
        manager->connect([&](bool ok) { result = ok; });
        clock.flush();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(result) << "the attempt waits for the renewal";
        EXPECT_EQ(manager->status(), SocketStatus::connecting);
        EXPECT_TRUE(clientEvents.empty());
        asked.back()(c.renewed);
        clock.flush();

        EXPECT_EQ(result, std::optional<bool>(c.connects));
        EXPECT_EQ(asked.size(), 1u) << "asked once";
        EXPECT_EQ(peer.openCount(), c.renewed ? 2 : 1);
        if (c.renewed) {
            EXPECT_EQ(peer.lastAuth().value(QStringLiteral("token")), *c.renewed);
        }
        if (c.connects) {
            EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::connect});
            continue;
        }
        ASSERT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::error});
        EXPECT_EQ(clientEvents[0].message, QString::fromLatin1(c.refusal));
        clock.advance(300);
        EXPECT_EQ(peer.openCount(), c.renewed ? 2 : 1) << "a refusal is not retried";

        // Connecting again (the connection-error card's Retry) asks for a token first.
        const int opens = peer.openCount();
        manager->disconnect();
        manager->connect([&](bool ok) { result = ok; });
        clock.flush();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(peer.openCount(), opens) << "the refused token is not offered again";
        asked.back()(QStringLiteral("fresh-token"));
        clock.flush();
        EXPECT_EQ(result, std::optional<bool>(true));
        EXPECT_EQ(peer.lastAuth().value(QStringLiteral("token")), QStringLiteral("fresh-token"));
    }
}

TEST_F(SocketManagerTest, EventsReachEveryListenerWithTheirArguments) {
    connectNow();
    std::vector<QString> calls;
    std::vector<SocketEvent> seen;
    manager->on(QStringLiteral("chat_message"), [&](const SocketEvent& e) {
        calls.push_back(QStringLiteral("on"));
        seen.push_back(e);
    });
    manager->listen(QStringLiteral("chat_message"), [&](const SocketEvent&) { calls.push_back(QStringLiteral("listen")); });
    manager->on(QStringLiteral("other"), [&](const SocketEvent&) { calls.push_back(QStringLiteral("other")); });

    const QJsonObject payload{{QStringLiteral("name"), QStringLiteral("Zoë 🎁 ประกาศ")},
                              {QStringLiteral("message"), QStringLiteral("\"quoted\"\n\\")},
                              {QStringLiteral("count"), 3}};
    server.inject(QStringLiteral("chat_message"), payload);
    ASSERT_EQ(calls, (std::vector<QString>{QStringLiteral("on"), QStringLiteral("listen")}));
    EXPECT_EQ(seen[0].name, QStringLiteral("chat_message"));
    EXPECT_TRUE(seen[0].hasObject());
    EXPECT_EQ(seen[0].object(), payload);

    // Payloads of any kind reach the listener as they are; the object view is empty for them.
    const QJsonValue others[] = {QJsonArray{1, 2}, QStringLiteral("text"), 42, true, QJsonValue()};
    for (const auto& value : others) {
        seen.clear();
        server.inject(QStringLiteral("chat_message"), value);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].hasObject());
        EXPECT_TRUE(seen[0].object().isEmpty());
        EXPECT_EQ(seen[0].data(), value);
    }

    seen.clear();
    server.injectArguments(QStringLiteral("chat_message"), QJsonArray{QJsonObject{{QStringLiteral("a"), 1}}, 2, QStringLiteral("x")});
    server.injectArguments(QStringLiteral("chat_message"), QJsonArray{});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].arguments(), (QJsonArray{QJsonObject{{QStringLiteral("a"), 1}}, 2, QStringLiteral("x")}));
    EXPECT_TRUE(seen[1].data().isUndefined());
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// Each frame is dropped and counted; nothing reaches a listener; the connection stays up and the
// next good event still arrives.
TEST_F(SocketManagerTest, MalformedAndUnsupportedFramesAreDroppedAndCounted) {
    connectNow();
    int delivered = 0;
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { ++delivered; });
    const char* frames[] = {
        "",                                  // empty
        "9",                                 // unknown Engine.IO type
        "3",                                 // pong: the server does not ping-pong this way
        "5",                                 // upgrade: no other transport to upgrade from
        "4",                                 // empty Socket.IO packet
        "47[\"ev\",{}]",                     // unknown Socket.IO type
        "42",                                // event without payload
        "42{",                               // broken JSON
        "42{\"ev\":1}",                      // payload not an array
        "42\"ev\"",                          // payload not an array
        "42[]",                              // no event name
        "42[1,{}]",                          // name not text
        "42[\"ev\",{}]x",                    // trailing garbage
        "42[\"ev\",{}][\"ev\"]",             // two payloads
        "42[\"ev\",{\"a\":1}",               // cut short
        "42/admin,[\"ev\",{}]",              // another namespace
        "431[{}]",                           // acknowledgement of nothing we asked
        "451-[\"ev\",{\"_placeholder\":true,\"num\":0}]",  // binary event
        "45x-[\"ev\"]",                      // broken attachment count
        "41{}",                              // disconnect with a payload
        "40{\"sid\":\"again\"}",             // second connect acknowledgement
        "44{\"message\":\"late\"}",          // connect error after connecting
        "0{\"sid\":\"x\",\"pingInterval\":1,\"pingTimeout\":1}",  // second open packet
    };
    int expected = 0;
    for (const char* frame : frames) {
        server.sendFrame(QString::fromUtf8(frame));
        ++expected;
        EXPECT_EQ(manager->droppedFrameCount(), expected) << frame;
    }
    server.sendBinary(QByteArray("\x01\x02", 2));
    EXPECT_EQ(manager->droppedFrameCount(), expected + 1);

    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(manager->connectionId(), QStringLiteral("fake-sid-1"));
    server.sendFrame(QStringLiteral("6"));  // noop is valid and ignored
    server.inject(QStringLiteral("ev"), QJsonObject{});
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(manager->droppedFrameCount(), expected + 1);
}

TEST_F(SocketManagerTest, FramesOverThePayloadLimitAreDropped) {
    auto options = server.socketOptions();
    options.maxPayload = 64;
    makeManager(options);
    connectNow();
    std::vector<QJsonObject> seen;
    manager->on(QStringLiteral("ev"), [&](const SocketEvent& e) { seen.push_back(e.object()); });

    // 42["ev",{"t":"..."}] is 17 bytes around the text; multi-byte text counts in UTF-8 bytes.
    server.inject(QStringLiteral("ev"), QJsonObject{{QStringLiteral("t"), QString(47, u'a')}});  // 64 bytes
    server.inject(QStringLiteral("ev"), QJsonObject{{QStringLiteral("t"), QString(48, u'a')}});  // 65 bytes
    server.inject(QStringLiteral("ev"), QJsonObject{{QStringLiteral("t"), QString(16, u'€')}});  // 65 bytes
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value(QStringLiteral("t")).toString().size(), 47);
    EXPECT_EQ(manager->droppedFrameCount(), 2);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
}

TEST_F(SocketManagerTest, EventsBeforeTheConnectAcknowledgementAreDropped) {
    server.autoHandshake = false;
    int delivered = 0;
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { ++delivered; });
    manager->connect();
    clock.flush();
    server.sendFrame(QStringLiteral("2"));  // ping before the open packet
    server.sendFrame(QStringLiteral("0{\"sid\":\"e\",\"pingInterval\":25000,\"pingTimeout\":20000}"));
    server.inject(QStringLiteral("ev"), QJsonObject{});
    server.sendFrame(QStringLiteral("41"));
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(manager->droppedFrameCount(), 3);
    server.sendFrame(QStringLiteral("40{\"sid\":\"s\"}"));
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    server.inject(QStringLiteral("ev"), QJsonObject{});
    EXPECT_EQ(delivered, 1);
}

TEST_F(SocketManagerTest, AServerClosingMidHandshakeFailsTheAttemptAndIsRetried) {
    server.autoHandshake = false;
    recordClientEvents();
    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    clock.flush();
    server.sendFrame(QStringLiteral("0{\"sid\":\"e\",\"pingInterval\":25000,\"pingTimeout\":20000}"));
    ASSERT_TRUE(server.receivedFrames().contains(QStringLiteral("40{\"token\":\"secret-token\"}")));
    server.closeConnection();

    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::error});

    // The retry (one second, no jitter) meets a server that answers.
    server.autoHandshake = true;
    clock.advance(0.99);
    EXPECT_EQ(server.openCount(), 1);
    clock.advance(0.02);
    EXPECT_EQ(server.openCount(), 2);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(clientEventKinds(),
              (std::vector<ClientEvent>{ClientEvent::error, ClientEvent::connect, ClientEvent::reconnect}));
    EXPECT_EQ(clientEvents.back().attempt, 1);
}

TEST_F(SocketManagerTest, ABrokenOpenPacketOrASilentServerFailsTheAttempt) {
    struct Case {
        const char* name;
        QString frame;  // empty: the server says nothing
        double wait;
    };
    const Case cases[] = {
        {"not JSON", QStringLiteral("0nope"), 0},
        {"no session id", QStringLiteral("0{\"pingInterval\":25000,\"pingTimeout\":20000}"), 0},
        {"no heartbeat", QStringLiteral("0{\"sid\":\"e\"}"), 0},
        {"negative heartbeat", QStringLiteral("0{\"sid\":\"e\",\"pingInterval\":-1,\"pingTimeout\":20000}"), 0},
        {"silent", QString(), 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketServer silent;
        silent.autoHandshake = false;
        auto m = silent.makeManager();
        std::optional<bool> result;
        m->connect([&](bool ok) { result = ok; });
        clock.flush();
        if (!c.frame.isEmpty()) silent.sendFrame(c.frame);
        clock.advance(c.wait - 0.01 > 0 ? c.wait - 0.01 : 0);
        if (c.wait > 0) {
            EXPECT_FALSE(result);
            clock.advance(0.02);
        }
        EXPECT_EQ(result, std::optional<bool>(false));
        EXPECT_FALSE(silent.isOpen());
        EXPECT_EQ(m->droppedFrameCount(), c.frame.isEmpty() ? 0 : 1);
        m->disconnect();
    }
}

TEST_F(SocketManagerTest, PingsAreAnsweredAndTheProbeMeasuresTheRoundTrip) {
    server.probeDelay = 0.0129;
    connectNow();
    recordClientEvents();
    std::vector<double> pingTimes;
    manager->on(ClientEvent::ping, [&](const ClientEventData&) { pingTimes.push_back(clock.now()); });

    server.clearReceived();
    server.ping();
    EXPECT_EQ(server.receivedFrames(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::ping});
    EXPECT_EQ(server.probeCount(), 1);
    clock.advance(0.02);
    ASSERT_EQ(clientEventKinds(), (std::vector<ClientEvent>{ClientEvent::ping, ClientEvent::pong}));
    EXPECT_NEAR(clientEvents[1].latency, 0.0129, 1e-9);
    EXPECT_NEAR(clientEvents[1].latency, clock.now() - pingTimes[0] - (0.02 - 0.0129), 1e-9);

    // A probe answer with no probe out is ignored.
    server.probeDelay = -1;
    server.ping();
    clock.advance(1);
    ASSERT_EQ(clientEvents.size(), 3u);
    EXPECT_EQ(clientEvents.back().event, ClientEvent::ping);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

TEST_F(SocketManagerTest, AServerThatStopsPingingIsDroppedAndReconnected) {
    server.pingIntervalMs = 25000;
    server.pingTimeoutMs = 20000;
    connectNow();
    recordClientEvents();

    // Pings in time keep the connection.
    for (int i = 0; i < 4; ++i) {
        clock.advance(25);
        server.ping();
    }
    EXPECT_EQ(manager->status(), SocketStatus::connected);

    clock.advance(44.9);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    clock.advance(0.2);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_FALSE(server.isOpen());
    EXPECT_TRUE(manager->connectionId().isEmpty());
    ASSERT_EQ(clientEvents.back().event, ClientEvent::disconnect);
    EXPECT_EQ(clientEvents.back().message, QStringLiteral("ping timeout"));

    clock.advance(1.0);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(manager->connectionId(), QStringLiteral("fake-sid-2"));
    EXPECT_EQ(clientEvents.back().event, ClientEvent::reconnect);
    EXPECT_EQ(clientEvents.back().attempt, 1);
}

// Whatever the server sends tells that it is there: frames without pings keep the connection,
// and a server that falls silent is found once the ping interval and timeout have passed since
// the last frame.
TEST_F(SocketManagerTest, AnyFrameKeepsTheConnectionAndSilenceIsFoundInTime) {
    server.pingIntervalMs = 1000;
    server.pingTimeoutMs = 1000;
    connectNow();
    recordClientEvents();
    for (int i = 0; i < 8; ++i) {
        clock.advance(1.5);
        server.inject(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), i}});
    }
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_TRUE(clientEvents.empty());

    clock.advance(1.99);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    clock.advance(0.02);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    ASSERT_FALSE(clientEvents.empty());
    EXPECT_EQ(clientEvents.back().event, ClientEvent::disconnect);
    EXPECT_EQ(clientEvents.back().message, QStringLiteral("ping timeout"));
}

// Retries wait reconnectDelay * 2^(n-1), capped, varied by the jitter; a success resets it.
TEST_F(SocketManagerTest, ReconnectionBacksOffExponentiallyWithACapAndJitter) {
    struct Case {
        double random;
        std::vector<double> delays;
    };
    const Case cases[] = {
        {0.5, {1, 2, 4, 8, 16, 30, 30}},            // no jitter
        {0.0, {0.5, 1, 2, 4, 8, 15, 15}},           // the shortest: half
        {1.0, {1.5, 3, 6, 12, 24, 30, 30}},         // the longest, still capped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.random);
        FakeSocketServer down;
        down.reachable = false;
        auto options = down.socketOptions();
        options.random = [r = c.random] { return r; };
        auto m = SocketManager::create(options);
        m->connect();
        clock.flush();
        ASSERT_EQ(down.openCount(), 1);
        double due = clock.now();
        for (std::size_t i = 0; i < c.delays.size(); ++i) {
            due += c.delays[i];
            clock.advance(due - 0.001 - clock.now());
            EXPECT_EQ(down.openCount(), static_cast<int>(i) + 1) << "retry " << i + 1 << " too early";
            clock.advance(0.002);
            EXPECT_EQ(down.openCount(), static_cast<int>(i) + 2) << "retry " << i + 1 << " missing";
        }
        // Back again, for long enough: the next loss starts from the first delay.
        down.reachable = true;
        clock.advance(31);
        ASSERT_EQ(m->status(), SocketStatus::connected);
        clock.advance(SocketManager::kLastingConnection);
        const int opens = down.openCount();
        down.closeConnection();
        clock.advance(c.delays[0] + 0.001);
        EXPECT_EQ(down.openCount(), opens + 1);
        m->disconnect();
    }
}

// How long the client waited before the next connection attempt, in whole seconds.
double waitForNextAttempt(ManualClock& clock, const FakeSocketServer& peer) {
    const int opens = peer.openCount();
    double waited = 0;
    while (peer.openCount() == opens && waited < 100) {
        clock.advance(0.05);
        waited += 0.05;
    }
    return std::round(waited);
}

// A server that accepts the client and drops it within a second, again and again (or refuses
// every other connect): the back-off grows and the token is renewed once, until a connection
// lasts.
TEST_F(SocketManagerTest, AConnectionThatDiesWithinSecondsEarnsNoFreshBackOffNorRenewal) {
    FakeSocketServer peer;
    peer.requiredToken = QStringLiteral("t1");
    auto options = peer.socketOptions(QStringLiteral("t1"));
    int renewals = 0;
    options.renewToken = [&](std::function<void(std::optional<QString>)> done) {
        ++renewals;
        done(QStringLiteral("t%1").arg(renewals + 1));
    };
    makeManager(options);
    connectNow();
    std::vector<double> waits;
    for (int drop = 0; drop < 4; ++drop) {
        clock.advance(0.3);
        ASSERT_EQ(manager->status(), SocketStatus::connected);
        peer.closeConnection();
        waits.push_back(waitForNextAttempt(clock, peer));
        clock.flush();
    }
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));

    // Refused: renewed once; its connection dropped at once, refused again: no second renewal.
    peer.requiredToken = QStringLiteral("t2");
    clock.advance(0.3);
    peer.closeConnection();
    waitForNextAttempt(clock, peer);
    clock.flush();
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(renewals, 1);
    peer.requiredToken = QStringLiteral("t-other");
    clock.advance(0.3);
    peer.closeConnection();
    waitForNextAttempt(clock, peer);
    clock.flush();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_FALSE(manager->isConnectionWanted());

    // A connection that lasts earns both again.
    peer.requiredToken = QStringLiteral("t3");
    manager->connect();
    clock.flush();
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(renewals, 2);
    clock.advance(SocketManager::kLastingConnection);
    peer.requiredToken = QStringLiteral("t4");
    peer.closeConnection();
    EXPECT_EQ(waitForNextAttempt(clock, peer), 1);
    clock.flush();
    EXPECT_EQ(renewals, 3);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
}

// disconnect() and connect() while a new token is being had (the show dismissed, the next one
// starting): the token comes in all the same, and the next connection uses it.
TEST_F(SocketManagerTest, ConnectAndDisconnectDuringARenewalConnectWithTheNewToken) {
    for (const bool connectFirst : {true, false}) {
        SCOPED_TRACE(connectFirst ? "connect before the token comes" : "connect after");
        FakeSocketServer peer;
        peer.requiredToken = QStringLiteral("fresh");
        auto options = peer.socketOptions(QStringLiteral("old"));
        std::vector<std::function<void(std::optional<QString>)>> asked;
        options.renewToken = [&](std::function<void(std::optional<QString>)> done) {
            asked.push_back(std::move(done));
        };
        makeManager(options);
        manager->connect();
        clock.flush();
        ASSERT_EQ(asked.size(), 1u);
        manager->disconnect();
        std::optional<bool> result;
        if (connectFirst) {
            manager->connect([&](bool ok) { result = ok; });
            clock.flush();
            EXPECT_EQ(peer.openCount(), 1) << "the token under way is waited for";
            asked[0](QStringLiteral("fresh"));
        } else {
            asked[0](QStringLiteral("fresh"));
            clock.flush();
            EXPECT_EQ(peer.openCount(), 1) << "nothing connects after disconnect()";
            manager->connect([&](bool ok) { result = ok; });
        }
        clock.flush();
        EXPECT_EQ(result, std::optional<bool>(true));
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(peer.lastAuth().value(QStringLiteral("token")), QStringLiteral("fresh"));
    }
}

// A wire that reaches its server or not, opens or not, then says nothing, or closes as told.
class ScriptedTransport final : public SocketTransport {
public:
    struct Script {
        bool reaches = false;
        bool opens = false;
        std::optional<Closure> closes;
    };
    explicit ScriptedTransport(Script script) : script_(std::move(script)) {}
    void open(const QUrl&, qint64, Callbacks callbacks) override {
        callbacks_ = std::move(callbacks);
        platform::Scheduler::main().nextPass([this, alive = std::weak_ptr<const int>(alive_)] {
            if (alive.expired()) return;
            const Callbacks callbacks = callbacks_;  // the client may drop this transport
            if (script_.reaches && callbacks.reached) callbacks.reached();
            if (script_.opens && callbacks.opened) callbacks.opened();
            if (script_.closes && callbacks.closed) callbacks.closed(*script_.closes);
        });
    }
    void sendText(const QString&) override {}
    void ping() override {}
    void close() override { alive_.reset(); }

private:
    Script script_;
    Callbacks callbacks_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// Why an attempt failed reaches the listeners as a value: the kind, and the status of a refused
// upgrade; an attempt that times out says how far it came.
TEST_F(SocketManagerTest, WhyAnAttemptFailedIsAValue) {
    using Script = ScriptedTransport::Script;
    const struct {
        const char* name;
        Script script;
        SocketFailure failure;
        int httpStatus;
    } cases[] = {
        {"nobody listens",
         {false, false, SocketTransport::Closure{SocketFailure::connectionRefused, 0, "refused"}},
         SocketFailure::connectionRefused,
         0},
        {"upgrade refused",
         {true, false, SocketTransport::Closure{SocketFailure::upgradeRefused, 400, "HTTP 400"}},
         SocketFailure::upgradeRefused,
         400},
        {"nothing reached in time", {false, false, std::nullopt}, SocketFailure::timedOut, 0},
        {"reached, the upgrade unanswered",
         {true, false, std::nullopt},
         SocketFailure::upgradeUnanswered,
         0},
        {"upgraded, no Socket.IO handshake",
         {true, true, std::nullopt},
         SocketFailure::handshakeUnanswered,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketOptions options;
        options.url = QUrl(QStringLiteral("ws://scripted.invalid"));
        options.reconnects = false;
        options.transportFactory = [script = c.script] {
            return std::make_unique<ScriptedTransport>(script);
        };
        makeManager(options);
        clientEvents.clear();
        recordClientEvents();
        manager->connect();
        clock.flush();
        clock.advance(options.connectTimeout);
        ASSERT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::error});
        EXPECT_EQ(clientEvents[0].failure, c.failure);
        EXPECT_EQ(clientEvents[0].httpStatus, c.httpStatus);
    }
}

TEST_F(SocketManagerTest, ReconnectionStopsAfterTheAllowedAttempts) {
    server.reachable = false;
    auto options = server.socketOptions();
    options.reconnectAttempts = 2;
    makeManager(options);
    manager->connect();
    clock.flush();
    EXPECT_TRUE(manager->emit(QStringLiteral("queued"), {}));
    clock.advance(600);
    EXPECT_EQ(server.openCount(), 3);
    EXPECT_EQ(manager->queuedEmitCount(), 0) << "emits waiting for a connection that is not coming are dropped";
    EXPECT_FALSE(manager->emit(QStringLiteral("late"), {}));
}

TEST_F(SocketManagerTest, EmitsAreSentWhenConnectedAndQueuedWhileConnecting) {
    EXPECT_FALSE(manager->emit(QStringLiteral("early"), {})) << "never asked to connect";

    manager->connect();
    EXPECT_TRUE(manager->emit(QStringLiteral("first"), QJsonObject{{QStringLiteral("n"), 1}}));
    EXPECT_TRUE(manager->emit(QStringLiteral("second"), QJsonObject{{QStringLiteral("n"), 2}}));
    EXPECT_EQ(manager->queuedEmitCount(), 2);
    EXPECT_TRUE(server.emits().empty());
    clock.flush();
    EXPECT_EQ(manager->queuedEmitCount(), 0);
    EXPECT_TRUE(manager->emit(QStringLiteral("registration"),
                              QJsonObject{{QStringLiteral("userId"), QStringLiteral("u-1")},
                                          {QStringLiteral("language"), QStringLiteral("th")},
                                          {QStringLiteral("appId"), QStringLiteral("app")}}));

    const auto emits = server.emits();
    ASSERT_EQ(emits.size(), 3u);
    EXPECT_EQ(emits[0].event, QStringLiteral("first"));
    EXPECT_EQ(emits[1].object(), (QJsonObject{{QStringLiteral("n"), 2}}));
    EXPECT_EQ(emits[2].arguments.size(), 1);
    EXPECT_EQ(emits[2].object().value(QStringLiteral("language")), QStringLiteral("th"));
    // The connect packet goes before any emit.
    ASSERT_FALSE(server.receivedFrames().isEmpty());
    EXPECT_TRUE(server.receivedFrames().first().startsWith(QStringLiteral("40")));
}

TEST_F(SocketManagerTest, EmitsMadeWhileTheConnectionIsDownAreSentAfterReconnecting) {
    connectNow();
    server.closeConnection();
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_TRUE(manager->emit(QStringLiteral("while-down"), {}));
    EXPECT_EQ(manager->queuedEmitCount(), 1);
    clock.advance(1.01);
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    ASSERT_EQ(server.emits().size(), 1u);
    EXPECT_EQ(server.emits()[0].event, QStringLiteral("while-down"));
}

// Connection state recovery, against a server whose connect replies carry a private session id:
// each event carries its offset as a last argument, which listeners never see; after a lost
// connection the client offers the session and the last offset, gets its connection back and the
// server's replay reaches the listeners like any event.
TEST_F(SocketManagerTest, ALostConnectionIsRecoveredAndTheMissedEventsArrive) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    recordClientEvents();
    std::vector<QJsonArray> lines;
    manager->on(QStringLiteral("chat_message"),
                [&](const SocketEvent& e) { lines.push_back(e.arguments()); });
    const QJsonObject first{{QStringLiteral("message"), QStringLiteral("one")}};
    const QJsonObject second{{QStringLiteral("message"), QStringLiteral("two")}};
    server.injectArguments(QStringLiteral("chat_message"), {first, QStringLiteral("offset-1")});
    // An event without a payload of its own still moves the offset.
    server.injectArguments(QStringLiteral("finish_show"), {QStringLiteral("offset-2")});
    ASSERT_EQ(lines, std::vector<QJsonArray>{QJsonArray{first}});

    loseLastingConnection(server);
    clock.advance(1.01);
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(server.lastAuth(),
              (QJsonObject{{QStringLiteral("token"), QStringLiteral("secret-token")},
                           {QStringLiteral("pid"), QStringLiteral("private-1")},
                           {QStringLiteral("offset"), QStringLiteral("offset-2")}}));
    EXPECT_EQ(manager->connectionId(), QStringLiteral("fake-sid-1"))
        << "a recovered connection keeps its id";
    ASSERT_EQ(clientEventKinds(),
              (std::vector<ClientEvent>{ClientEvent::disconnect, ClientEvent::connect,
                                        ClientEvent::reconnect}));
    EXPECT_TRUE(clientEvents[1].recovered);
    EXPECT_TRUE(clientEvents[2].recovered);

    // What the server replays, then sends live, moves the offset on.
    server.injectArguments(QStringLiteral("chat_message"), {second, QStringLiteral("offset-3")});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], QJsonArray{second});
    loseLastingConnection(server);
    clock.advance(1.01);
    EXPECT_EQ(server.lastAuth().value(QStringLiteral("offset")), QStringLiteral("offset-3"));
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// An event sent twice in a row carries the same offset: the second is dropped; a line with the same
// payload but an offset of its own is another line.
TEST_F(SocketManagerTest, AnEventRepeatedWithItsOffsetReachesTheListenersOnce) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    int lines = 0;
    manager->on(QStringLiteral("chat_message"), [&](const SocketEvent&) { ++lines; });
    const QJsonObject line{{QStringLiteral("message"), QStringLiteral("hi")}};
    for (const char* offset : {"o1", "o1", "o2", "o2"}) {
        server.injectArguments(QStringLiteral("chat_message"), {line, QLatin1String(offset)});
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(manager->droppedFrameCount(), 2);
}

// After a recovery a server sends its last thousand lines again with their old offsets (it replays
// from further back than the offset offered): none reaches the listeners twice, and each is dropped
// with a log line that names it.
TEST_F(SocketManagerTest, LinesSentAgainWithTheirOffsetsAfterARecoveryAreDropped) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    std::vector<int> lines;
    manager->on(QStringLiteral("chat_message"), [&](const SocketEvent& e) {
        lines.push_back(e.payload()["n"].integer<int>().value_or(-1));
    });
    const auto line = [&](int n) {
        server.injectArguments(
            QStringLiteral("chat_message"),
            {QJsonObject{{QStringLiteral("n"), n}}, QStringLiteral("o%1").arg(n)});
    };
    constexpr int kLines = 1000;
    for (int n = 1; n <= kLines; ++n) line(n);
    clock.flush();
    server.closeConnection();
    clock.advance(1.01);
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    ASSERT_EQ(server.lastAuth().value(QStringLiteral("offset")), QStringLiteral("o%1").arg(kLines));

    test::LogCapture log(QtWarningMsg);
    for (int n = 1; n <= kLines + 1; ++n) line(n);
    clock.flush();
    std::vector<int> once(kLines + 1);
    std::iota(once.begin(), once.end(), 1);
    EXPECT_EQ(lines, once);
    EXPECT_EQ(manager->droppedFrameCount(), kLines);
    const qsizetype firstBytes = QByteArrayLiteral("42[\"chat_message\",{\"n\":1},\"o1\"]").size();
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("tarsio.core.socket: dropped a frame of %1 bytes: event "
                             "\"chat_message\" at offset \"o1\" received before")
                  .arg(firstBytes));
}

// A server that sends an event after the next one (o3 overtakes o2), then loses the connection:
// the client offers o2, the offset it received last, and the server replays what it sent after o2
// (o3, then o4 sent while the connection was down). Each line reaches the listeners once.
TEST_F(SocketManagerTest, AReorderedEventReplayedAfterARecoveryReachesTheListenersOnce) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    std::vector<QString> lines;
    manager->on(QStringLiteral("chat_message"), [&](const SocketEvent& e) {
        lines.push_back(e.object().value(QStringLiteral("message")).toString());
    });
    const auto line = [&](const char* text, const char* offset) {
        server.injectArguments(
            QStringLiteral("chat_message"),
            {QJsonObject{{QStringLiteral("message"), QLatin1String(text)}}, QLatin1String(offset)});
    };
    line("one", "o1");
    line("three", "o3");
    line("two", "o2");

    loseLastingConnection(server);
    clock.advance(1.01);
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    ASSERT_EQ(server.lastAuth().value(QStringLiteral("offset")), QStringLiteral("o2"));
    line("three", "o3");
    line("four", "o4");
    EXPECT_EQ(lines, (std::vector<QString>{"one", "three", "two", "four"}));
    EXPECT_EQ(manager->droppedFrameCount(), 1);

    // A new session numbers its events afresh: its o1 is another event.
    server.pid = QStringLiteral("private-2");
    loseLastingConnection(server);
    clock.advance(1.01);
    ASSERT_EQ(manager->status(), SocketStatus::connected);
    line("five", "o1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), QStringLiteral("five"));
}

// The npm server writes the missed events ahead of its connect reply: they are held until the
// reply, then delivered in order after the connect and reconnect events. When the reply turns
// out to be a new session, they are dropped.
TEST_F(SocketManagerTest, EventsReplayedAheadOfTheConnectReplyWaitForIt) {
    for (const bool sameSession : {true, false}) {
        SCOPED_TRACE(sameSession ? "recovered" : "new session");
        FakeSocketServer peer;
        peer.pid = QStringLiteral("private-1");
        auto m = peer.makeManager(QStringLiteral("secret-token"));
        m->connect();
        clock.flush();
        ASSERT_EQ(m->status(), SocketStatus::connected);
        peer.injectArguments(
            QStringLiteral("like_count"),
            {QJsonObject{{QStringLiteral("like_count"), 1}}, QStringLiteral("o1")});

        std::vector<QString> seen;
        recordConnectsAndLikes(*m, seen);
        loseAndReopen(peer);
        ASSERT_EQ(peer.lastAuth().value(QStringLiteral("offset")), QStringLiteral("o1"));
        peer.sendFrame(QStringLiteral("42[\"like_count\",{\"like_count\":2},\"o2\"]"));
        peer.sendFrame(QStringLiteral("42[\"like_count\",{\"like_count\":3},\"o3\"]"));
        EXPECT_TRUE(seen.empty());
        peer.sendFrame(sameSession
                           ? QStringLiteral("40{\"sid\":\"fake-sid-1\",\"pid\":\"private-1\"}")
                           : QStringLiteral("40{\"sid\":\"fresh\",\"pid\":\"private-2\"}"));
        if (sameSession) {
            EXPECT_EQ(seen, (std::vector<QString>{"connect:1", "reconnect:1", "2", "3"}));
            EXPECT_EQ(m->droppedFrameCount(), 0);
        } else {
            EXPECT_EQ(seen, (std::vector<QString>{"connect:0", "reconnect:0"}));
            EXPECT_EQ(m->droppedFrameCount(), 2);
        }
        EXPECT_EQ(m->status(), SocketStatus::connected);
    }
}

// What a recovering server replays ahead of its reply is held within bounds, by count and by
// bytes: up to them the session comes back whole; one frame past either, nothing of it reaches
// the listeners, the client connects again at once without offering the session and is told of
// a new session, never of a recovery with events missing.
TEST_F(SocketManagerTest, AReplayAheadOfTheReplyPastItsBoundsIsANewSession) {
    const auto frame = [](int n) {
        return QStringLiteral("42[\"like_count\",{\"like_count\":%1},\"o%2\"]").arg(n).arg(n);
    };
    const qint64 frameBytes = frame(2).size() * 2;  // as held: UTF-16
    const struct {
        const char* name;
        int maxEvents;
        qint64 maxBytes;
        int replayed;
        bool recovered;
    } cases[] = {
        {"at the count", 3, 1'000'000, 3, true},
        {"one past the count", 3, 1'000'000, 4, false},
        {"at the bytes", 100, 3 * frameBytes, 3, true},
        {"one past the bytes", 100, 3 * frameBytes - 1, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketServer peer;
        peer.pid = QStringLiteral("private-1");
        SocketOptions options = peer.socketOptions(QStringLiteral("secret-token"));
        options.maxEventsBeforeConnect = c.maxEvents;
        options.maxBytesBeforeConnect = c.maxBytes;
        auto m = SocketManager::create(options);
        m->connect();
        clock.flush();
        ASSERT_EQ(m->status(), SocketStatus::connected);
        peer.sendFrame(frame(1));
        std::vector<QString> seen;
        recordConnectsAndLikes(*m, seen);
        loseAndReopen(peer);
        ASSERT_EQ(peer.openCount(), 2);
        ASSERT_EQ(peer.lastAuth().value(QStringLiteral("offset")), QStringLiteral("o1"));
        for (int n = 2; n < 2 + c.replayed; ++n) peer.sendFrame(frame(n));
        if (c.recovered) {
            EXPECT_EQ(peer.openCount(), 2);
            peer.sendFrame(QStringLiteral("40{\"sid\":\"fake-sid-1\",\"pid\":\"private-1\"}"));
            std::vector<QString> expected{"connect:1", "reconnect:1"};
            for (int n = 2; n < 2 + c.replayed; ++n) expected.push_back(QString::number(n));
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(m->droppedFrameCount(), 0);
            continue;
        }
        // Given up at once: a new connection that offers nothing, and a new session.
        EXPECT_EQ(peer.openCount(), 3);
        EXPECT_EQ(m->status(), SocketStatus::connecting);
        peer.autoHandshake = true;
        peer.pid = QStringLiteral("private-2");
        clock.flush();
        EXPECT_EQ(peer.lastAuth(),
                  (QJsonObject{{QStringLiteral("token"), QStringLiteral("secret-token")}}));
        ASSERT_EQ(m->status(), SocketStatus::connected);
        EXPECT_EQ(seen, (std::vector<QString>{"connect:0", "reconnect:0"}));
        EXPECT_EQ(m->droppedFrameCount(), c.replayed);
        // The new session's events go on as usual.
        peer.sendFrame(frame(9));
        EXPECT_EQ(seen.back(), QStringLiteral("9"));
    }
}

// A burst is handed to the listeners a slice a pass of the event loop, in order, with whatever
// else is due running between the slices; so is a replay held ahead of the reply.
TEST_F(SocketManagerTest, ABurstReachesTheListenersASliceAPassInOrder) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    std::vector<int> seen;
    manager->on(QStringLiteral("n"), [&](const SocketEvent& e) { seen.push_back(e.data().toInt()); });
    // Work due on every pass, as a timer or a paint is: what had reached the listeners by then.
    std::vector<std::size_t> atEachPass;
    std::function<void()> everyPass = [&] {
        atEachPass.push_back(seen.size());
        if (atEachPass.size() < 20) platform::Scheduler::main().nextPass(everyPass);
    };
    const auto burst = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            server.injectArguments(QStringLiteral("n"), {i, QStringLiteral("o%1").arg(i)});
        }
    };
    const auto inOrder = [](int count) {
        std::vector<int> out(static_cast<std::size_t>(count));
        std::iota(out.begin(), out.end(), 0);
        return out;
    };

    clock.flush();
    burst(0, 2500);
    EXPECT_EQ(seen.size(), 1000u) << "the first slice at once, the rest wait";
    platform::Scheduler::main().nextPass(everyPass);
    clock.flush();
    EXPECT_EQ(seen, inOrder(2500));
    ASSERT_GE(atEachPass.size(), 3u);
    EXPECT_EQ(std::vector<std::size_t>(atEachPass.begin(), atEachPass.begin() + 3),
              (std::vector<std::size_t>{2000, 2500, 2500}));

    // A replay held ahead of the reply: the first slice with the reply, the rest a slice a pass.
    loseAndReopen(server);
    clock.flush();
    burst(2500, 2500);
    server.sendFrame(QStringLiteral("40{\"sid\":\"fake-sid-1\",\"pid\":\"private-1\"}"));
    atEachPass.clear();
    platform::Scheduler::main().nextPass(everyPass);
    clock.flush();
    EXPECT_EQ(seen, inOrder(5000));
    int passesWithEvents = 0;
    for (std::size_t i = 1; i < atEachPass.size(); ++i) {
        EXPECT_LE(atEachPass[i] - atEachPass[i - 1], 1000u) << "pass " << i;
        passesWithEvents += atEachPass[i] > atEachPass[i - 1] ? 1 : 0;
    }
    EXPECT_GE(passesWithEvents, 3);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// A replay ahead of the reply longer than a pass takes is still being handed over, a slice a
// pass, when the server's new events come in after the reply: those wait behind it, so that no
// event older than one the listeners had is handled after it.
TEST_F(SocketManagerTest, NewEventsWaitBehindAReplayLongerThanAPass) {
    server.pid = QStringLiteral("private-1");
    connectNow();
    std::vector<int> seen;
    manager->on(QStringLiteral("n"),
                [&](const SocketEvent& e) { seen.push_back(e.data().toInt()); });
    const auto send = [&](int n) {
        server.injectArguments(QStringLiteral("n"), {n, QStringLiteral("o%1").arg(n)});
    };
    send(0);
    loseAndReopen(server);
    clock.flush();
    constexpr int kReplayed = 2500;
    for (int n = 1; n <= kReplayed; ++n) send(n);
    server.sendFrame(QStringLiteral("40{\"sid\":\"fake-sid-1\",\"pid\":\"private-1\"}"));
    // One new event each of the next passes, while the replay is still being handed over.
    int next = kReplayed + 1;
    std::function<void()> newEvent = [&] {
        send(next++);
        if (next <= kReplayed + 5) platform::Scheduler::main().nextPass(newEvent);
    };
    platform::Scheduler::main().nextPass(newEvent);
    clock.flush();
    std::vector<int> inOrder(static_cast<std::size_t>(kReplayed + 6));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(seen, inOrder);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// When there is nothing the server could take back, no session is offered: a server without
// recovery (its events' last text arguments are payload), no event received yet in the session,
// a session the client or the server ended on purpose, or one the server forgot.
TEST_F(SocketManagerTest, NoSessionIsOfferedWhenThereIsNoneToRecover) {
    const QJsonObject tokenOnly{{QStringLiteral("token"), QStringLiteral("secret-token")}};
    const auto reconnectAfterLoss = [&] {
        loseLastingConnection(server);
        clock.advance(1.01);
        ASSERT_EQ(manager->status(), SocketStatus::connected);
    };
    std::vector<QJsonArray> said;
    manager->on(QStringLiteral("say"), [&](const SocketEvent& e) { said.push_back(e.arguments()); });

    // No recovery on the server.
    connectNow();
    server.injectArguments(QStringLiteral("say"), {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(said,
              std::vector<QJsonArray>{(QJsonArray{QStringLiteral("a"), QStringLiteral("b")})});
    reconnectAfterLoss();
    EXPECT_EQ(server.lastAuth(), tokenOnly);

    // Recovery, but nothing received in the session yet.
    manager->disconnect();
    server.pid = QStringLiteral("private-1");
    connectNow();
    reconnectAfterLoss();
    EXPECT_EQ(server.lastAuth(), tokenOnly);

    // Sessions ended on purpose: by the client, by the server.
    for (const bool byClient : {true, false}) {
        server.injectArguments(QStringLiteral("say"), {QStringLiteral("x"), QStringLiteral("o")});
        if (byClient) {
            manager->disconnect();
        } else {
            server.kick();
        }
        connectNow();
        EXPECT_EQ(server.lastAuth(), tokenOnly) << (byClient ? "client" : "server");
    }

    // A session the server forgot: offered, not taken back; the new one is offered next time.
    server.injectArguments(QStringLiteral("say"), {QStringLiteral("x"), QStringLiteral("o-old")});
    const QString before = manager->connectionId();
    server.pid = QStringLiteral("private-2");
    std::vector<ClientEventData> reconnects;
    manager->on(ClientEvent::reconnect, [&](const ClientEventData& d) { reconnects.push_back(d); });
    reconnectAfterLoss();
    EXPECT_EQ(server.lastAuth().value(QStringLiteral("pid")), QStringLiteral("private-1"));
    ASSERT_EQ(reconnects.size(), 1u);
    EXPECT_FALSE(reconnects[0].recovered);
    EXPECT_NE(manager->connectionId(), before);
    reconnectAfterLoss();
    EXPECT_EQ(server.lastAuth(), tokenOnly) << "nothing received in the new session yet";
    server.injectArguments(QStringLiteral("say"), {QStringLiteral("x"), QStringLiteral("o-new")});
    reconnectAfterLoss();
    EXPECT_EQ(server.lastAuth().value(QStringLiteral("pid")), QStringLiteral("private-2"));
    EXPECT_EQ(server.lastAuth().value(QStringLiteral("offset")), QStringLiteral("o-new"));
}

TEST_F(SocketManagerTest, EmitLimits) {
    // Larger than the server takes: refused rather than getting the connection closed.
    server.maxPayload = 40;
    connectNow();
    EXPECT_TRUE(manager->emit(QStringLiteral("ok"), QJsonObject{{QStringLiteral("t"), QString(20, u'a')}}));
    EXPECT_FALSE(manager->emit(QStringLiteral("ok"), QJsonObject{{QStringLiteral("t"), QString(30, u'a')}}));
    EXPECT_EQ(server.emits().size(), 1u);

    // The waiting queue is bounded: the oldest goes first.
    FakeSocketServer down;
    down.reachable = false;
    auto options = down.socketOptions();
    options.maxQueuedEmits = 3;
    auto m = SocketManager::create(options);
    m->connect();
    for (int i = 0; i < 5; ++i) m->emit(QStringLiteral("e%1").arg(i), {});
    EXPECT_EQ(m->queuedEmitCount(), 3);
    down.reachable = true;
    clock.advance(2);
    ASSERT_EQ(down.emits().size(), 3u);
    EXPECT_EQ(down.emits()[0].event, QStringLiteral("e2"));
    EXPECT_EQ(down.emits()[2].event, QStringLiteral("e4"));
}

TEST_F(SocketManagerTest, AServerDisconnectEndsTheConnectionWithoutRetrying) {
    connectNow();
    recordClientEvents();
    server.kick();
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    ASSERT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::disconnect});
    EXPECT_EQ(clientEvents[0].message, QStringLiteral("io server disconnect"));
    EXPECT_FALSE(server.isOpen());
    clock.advance(120);
    EXPECT_EQ(server.openCount(), 1);
    EXPECT_FALSE(manager->emit(QStringLiteral("ev"), {}));

    connectNow();
    EXPECT_EQ(manager->connectionId(), QStringLiteral("fake-sid-2"));
}

TEST_F(SocketManagerTest, DisconnectEndsEverything) {
    // While connecting: the completion hears false, nothing is retried, queued emits are dropped.
    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    manager->emit(QStringLiteral("queued"), {});
    manager->disconnect();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(manager->queuedEmitCount(), 0);
    clock.advance(60);
    EXPECT_EQ(server.acceptedCount(), 0);

    // While connected: the server is told, the disconnect event fires once.
    connectNow();
    recordClientEvents();
    server.clearReceived();
    manager->disconnect();
    EXPECT_EQ(server.receivedFrames(), QStringList{QStringLiteral("41")});
    EXPECT_EQ(clientEventKinds(), std::vector<ClientEvent>{ClientEvent::disconnect});
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    manager->disconnect();
    EXPECT_EQ(clientEvents.size(), 1u);
    clock.advance(60);
    EXPECT_EQ(server.openCount(), 2);
}

TEST_F(SocketManagerTest, ListenersEndWithTheirOwner) {
    connectNow();
    int unbound = 0, byObject = 0, byPointer = 0, byClientEvent = 0;
    auto object = std::make_unique<QObject>();
    auto pointer = std::make_shared<int>(0);
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { ++unbound; });
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { ++byObject; }, object.get());
    manager->listen(QStringLiteral("ev"), [&](const SocketEvent&) { ++byPointer; }, std::weak_ptr<int>(pointer));
    manager->on(ClientEvent::ping, [&](const ClientEventData&) { ++byClientEvent; }, object.get());
    EXPECT_EQ(manager->listenerCount(), 4);

    server.inject(QStringLiteral("ev"), QJsonObject{});
    server.ping();
    EXPECT_EQ(std::tie(unbound, byObject, byPointer, byClientEvent), std::make_tuple(1, 1, 1, 1));

    object.reset();
    EXPECT_EQ(manager->listenerCount(), 2) << "a QObject owner's listeners are freed when it goes";
    pointer.reset();
    server.inject(QStringLiteral("ev"), QJsonObject{});
    server.ping();
    EXPECT_EQ(std::tie(unbound, byObject, byPointer, byClientEvent), std::make_tuple(2, 1, 1, 1));
    EXPECT_EQ(manager->listenerCount(), 1);

    // An owner already gone registers nothing.
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { ++byPointer; }, std::weak_ptr<int>());
    EXPECT_EQ(manager->listenerCount(), 1);
}

TEST_F(SocketManagerTest, CallbacksMayChangeListenersOrDropTheManager) {
    connectNow();
    std::vector<QString> calls;
    auto laterOwner = std::make_unique<QObject>();
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) {
        calls.push_back(QStringLiteral("first"));
        laterOwner.reset();  // ends the next listener before it runs
        manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { calls.push_back(QStringLiteral("added")); });
    });
    manager->on(QStringLiteral("ev"), [&](const SocketEvent&) { calls.push_back(QStringLiteral("ended")); },
                laterOwner.get());
    server.inject(QStringLiteral("ev"), QJsonObject{});
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("first")}) << "a listener added during delivery waits";

    // The last owner lets go inside a callback; the client finishes the call and goes quietly.
    std::weak_ptr<SocketManager> weak = manager;
    manager->on(QStringLiteral("bye"), [&](const SocketEvent&) { manager.reset(); });
    server.inject(QStringLiteral("bye"), QJsonObject{});
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(server.isOpen());
    server.inject(QStringLiteral("ev"), QJsonObject{});
    clock.advance(60);
}

TEST_F(SocketManagerTest, DisconnectingFromAConnectCallbackStopsTheRest) {
    std::vector<QString> calls;
    manager->on(ClientEvent::statusChange, [&](const ClientEventData& d) {
        calls.push_back(toString(d.status));
        if (d.status == SocketStatus::connected) manager->disconnect();
    });
    manager->on(ClientEvent::connect, [&](const ClientEventData&) { calls.push_back(QStringLiteral("connect")); });
    std::optional<bool> result;
    manager->connect([&](bool ok) { result = ok; });
    clock.flush();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("connecting"), QStringLiteral("connected"),
                                           QStringLiteral("disconnected")}));
    EXPECT_FALSE(server.isOpen());
}

TEST_F(SocketManagerTest, TheTokenIsNeverLogged) {
    static QStringList messages;
    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tarsio.core.socket.debug=true\ntarsio.core.socket.info=true"));
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        messages.append(message);
    });

    server.requiredToken = QStringLiteral("secret-token");
    connectNow();
    server.sendFrame(QStringLiteral("42[\"ev\""));
    server.closeConnection();
    clock.advance(2);
    manager->setAuthToken(QStringLiteral("wrong-secret-token"));
    server.closeConnection();
    clock.advance(2);

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(messages.isEmpty()) << "the connection's life is logged";
    for (const auto& message : messages) EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << message.toStdString();
}

}  // namespace
}  // namespace tarsio::core
