// The socket client against the stock npm socket.io server (tests/interop/server.js) over
// loopback. Waiting is on the Qt event loop with a deadline; the server's heartbeat and the
// client's back-off are set short so the whole suite takes a few seconds.

#include "support/log_capture.h"
#include "support/test_support.h"

#include <tarsio/core/socket_manager.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace tarsio::core {
namespace {

// Short for a test, yet long enough that a client or server held up on a busy machine does not
// miss a pong.
constexpr int kPingIntervalMs = 1000;
constexpr int kPingTimeoutMs = 1000;
// How long the server stops in the heartbeat test: well past the ping interval and timeout
// together, so that the heartbeat finds it before it wakes even when the finding comes late.
constexpr int kFreezeMs = 3 * (kPingIntervalMs + kPingTimeoutMs);
using tarsio::test::kRealTimeWaitMs;

QString interopDir() { return tarsio::test::sourceRoot() + QStringLiteral("/tests/interop"); }

// A missing peer (node, the npm packages, openssl) fails the suite: scripts/test.sh installs all
// of them, so a skip could only hide a broken setup. Someone running the binary by hand on a
// machine without them may allow skipping with TARSIO_INTEROP_OPTIONAL=1; CI never does.
bool interopMayBeSkipped() {
    return qEnvironmentVariableIntValue("TARSIO_INTEROP_OPTIONAL") == 1 && !qEnvironmentVariableIsSet("CI");
}

// Runs the event loop until done() holds or the deadline passes.
bool waitFor(const std::function<bool()>& done, int ms = kRealTimeWaitMs) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class SocketInteropTest : public ::testing::Test {
protected:
    void SetUp() override { startServer({}); }

    void startServer(const QStringList& extraArguments) {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const bool modules = QFileInfo::exists(interopDir() + QStringLiteral("/node_modules/socket.io/package.json"));
        if (node.isEmpty() || !modules) {
            const QString reason = node.isEmpty()
                                       ? QStringLiteral("node is not installed")
                                       : QStringLiteral("tests/interop/node_modules is missing (run scripts/setup.sh)");
            if (!interopMayBeSkipped()) FAIL() << "interop tests cannot run: " << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        server_.setProgram(node);
        server_.setArguments({interopDir() + QStringLiteral("/server.js"), QStringLiteral("--token"), token,
                              QStringLiteral("--ping-interval"), QString::number(kPingIntervalMs),
                              QStringLiteral("--ping-timeout"), QString::number(kPingTimeoutMs)});
        server_.setArguments(server_.arguments() + extraArguments);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start();
        ASSERT_TRUE(server_.waitForStarted(kRealTimeWaitMs)) << server_.errorString().toStdString();
        QDeadlineTimer deadline(kRealTimeWaitMs);
        while (!server_.canReadLine() && !deadline.hasExpired()) server_.waitForReadyRead(200);
        const QString line = QString::fromUtf8(server_.readLine()).trimmed();
        ASSERT_TRUE(line.startsWith(QStringLiteral("PORT "))) << "server said: " << line.toStdString();
        port_ = line.mid(5).toInt();
        ASSERT_GT(port_, 0);
    }

    void TearDown() override {
        managers_.clear();
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    std::shared_ptr<SocketManager> makeManager(const QString& withToken, const QString& scheme = QStringLiteral("http"),
                                               qint64 maxPayload = SocketOptions().maxPayload,
                                               int maxEventsBeforeConnect = SocketOptions().maxEventsBeforeConnect) {
        SocketOptions options;
        options.maxPayload = maxPayload;
        options.maxEventsBeforeConnect = maxEventsBeforeConnect;
        options.url = QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port_));
        options.token = withToken;
        options.reconnectDelay = 0.05;
        options.reconnectDelayMax = 0.2;
        options.connectTimeout = 5;
        auto manager = SocketManager::create(options);
        managers_.push_back(manager);
        return manager;
    }

    // Connects and waits for the server's "connection" event; returns the id it announced.
    QString connectAndGreet(const std::shared_ptr<SocketManager>& manager) {
        auto greeting = std::make_shared<QString>();
        manager->on(QStringLiteral("connection"), [greeting](const SocketEvent& e) {
            if (e.object().value(QStringLiteral("result")) == QStringLiteral("success")) {
                *greeting = e.object().value(QStringLiteral("id")).toString();
            }
        });
        std::optional<bool> connected;
        manager->connect([&](bool ok) { connected = ok; });
        EXPECT_TRUE(waitFor([&] { return connected.has_value() && !greeting->isEmpty(); }));
        EXPECT_EQ(connected, std::optional<bool>(true));
        return *greeting;
    }

    // Blocks the main thread, as a busy host does, until the server prints `line`: only the
    // server's standard output is read meanwhile, no event of this thread runs. False when it has
    // not within kRealTimeWaitMs.
    bool serverSaid(const QString& line) {
        QDeadlineTimer deadline(kRealTimeWaitMs);
        while (true) {
            while (server_.canReadLine()) {
                if (QString::fromUtf8(server_.readLine()).trimmed() == line) return true;
            }
            if (deadline.hasExpired()) return false;
            server_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        }
    }

    const QString token = QStringLiteral("interop-token");
    QProcess server_;
    int port_ = 0;
    std::vector<std::shared_ptr<SocketManager>> managers_;
};

TEST_F(SocketInteropTest, ConnectsWithItsTokenAndLearnsItsConnectionId) {
    auto manager = makeManager(token);
    const QString announced = connectAndGreet(manager);
    EXPECT_FALSE(announced.isEmpty());
    EXPECT_EQ(manager->connectionId(), announced);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

TEST_F(SocketInteropTest, AWrongTokenIsRefused) {
    auto manager = makeManager(QStringLiteral("not-the-token"));
    std::vector<ClientEventData> errors;
    manager->on(ClientEvent::error, [&](const ClientEventData& d) { errors.push_back(d); });
    std::optional<bool> connected;
    manager->connect([&](bool ok) { connected = ok; });
    ASSERT_TRUE(waitFor([&] { return connected.has_value(); }));
    EXPECT_EQ(connected, std::optional<bool>(false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, QStringLiteral("invalid token"));
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);
    EXPECT_TRUE(manager->connectionId().isEmpty());
}

TEST_F(SocketInteropTest, EventsTravelBothWaysWithUnicodeJson) {
    auto manager = makeManager(token);
    connectAndGreet(manager);

    std::vector<SocketEvent> echoes;
    manager->on(QStringLiteral("echo"), [&](const SocketEvent& e) { echoes.push_back(e); });
    const QJsonObject payload{
        {QStringLiteral("name"), QStringLiteral("Zoë 🛍️ ร้านค้า 中文")},
        {QStringLiteral("message"), QStringLiteral("line\nbreak \"quotes\" \\ tab\t")},
        {QStringLiteral("count"), 12345},
        {QStringLiteral("price"), 19.99},
        {QStringLiteral("nested"), QJsonObject{{QStringLiteral("list"), QJsonArray{1, QStringLiteral("二"), true, QJsonValue()}}}},
    };
    EXPECT_TRUE(manager->emit(QStringLiteral("echo"), payload));
    ASSERT_TRUE(waitFor([&] { return !echoes.empty(); }));
    EXPECT_EQ(echoes[0].object(), payload);

    // Events the server starts, with payloads of other kinds and several arguments.
    std::vector<SocketEvent> said;
    manager->on(QStringLiteral("TRIGGER_QUESTION"), [&](const SocketEvent& e) { said.push_back(e); });
    manager->emit(QStringLiteral("say"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("TRIGGER_QUESTION")},
                              {QStringLiteral("args"), QJsonArray{QJsonArray{1, 2}, QStringLiteral("ä")}}});
    ASSERT_TRUE(waitFor([&] { return !said.empty(); }));
    EXPECT_FALSE(said[0].hasObject());
    EXPECT_EQ(said[0].arguments(), (QJsonArray{QJsonArray{1, 2}, QStringLiteral("ä")}));
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// The server closes a connection whose pong is late, and the client would come back unnoticed
// under a new id; so the heartbeats must pass on the one connection it opened.
TEST_F(SocketInteropTest, PingsAreAnsweredAndProbed) {
    auto manager = makeManager(token);
    std::vector<ClientEventData> events;
    std::vector<ClientEventData> drops;
    // Seconds from each ping to its pong as this thread saw them: the probe's round trip lies
    // within.
    QElapsedTimer sincePing;
    std::vector<double> pongsAfter;
    manager->on(ClientEvent::ping, [&](const ClientEventData& d) {
        events.push_back(d);
        sincePing.start();
    });
    manager->on(ClientEvent::pong, [&](const ClientEventData& d) {
        events.push_back(d);
        pongsAfter.push_back(static_cast<double>(sincePing.nsecsElapsed()) / 1e9);
    });
    for (auto kind : {ClientEvent::disconnect, ClientEvent::reconnect}) {
        manager->on(kind, [&](const ClientEventData& d) { drops.push_back(d); });
    }
    const QString id = connectAndGreet(manager);
    // Three heartbeats take longer than a ping interval and timeout together: a missing pong
    // would have cost the connection by then.
    ASSERT_TRUE(waitFor([&] { return events.size() >= 6; }));
    static_assert(3 * kPingIntervalMs > kPingIntervalMs + kPingTimeoutMs);
    EXPECT_EQ(events[0].event, ClientEvent::ping);
    EXPECT_EQ(events[1].event, ClientEvent::pong);
    EXPECT_GE(events[1].latency, 0.0);
    EXPECT_LE(events[1].latency, pongsAfter.at(0));
    EXPECT_EQ(drops.size(), 0u);  // no disconnect, no reconnect
    EXPECT_EQ(manager->connectionId().toStdString(), id.toStdString());
    EXPECT_EQ(manager->status(), SocketStatus::connected);
}

TEST_F(SocketInteropTest, ALostConnectionIsReestablished) {
    auto manager = makeManager(token);
    const QString first = connectAndGreet(manager);
    std::vector<ClientEventData> events;
    for (auto kind : {ClientEvent::disconnect, ClientEvent::reconnect}) {
        manager->on(kind, [&](const ClientEventData& d) { events.push_back(d); });
    }
    auto greeting = std::make_shared<QString>();
    manager->on(QStringLiteral("connection"),
                [greeting](const SocketEvent& e) { *greeting = e.object().value(QStringLiteral("id")).toString(); });

    manager->emit(QStringLiteral("drop"), {});
    ASSERT_TRUE(waitFor([&] { return events.size() >= 2 && *greeting != first && !greeting->isEmpty(); }));
    EXPECT_EQ(events[0].event, ClientEvent::disconnect);
    EXPECT_EQ(events[1].event, ClientEvent::reconnect);
    EXPECT_FALSE(events[1].recovered) << "the server keeps no sessions";
    EXPECT_EQ(manager->connectionId(), *greeting);
    EXPECT_NE(manager->connectionId(), first);

    std::vector<QJsonObject> echoes;
    manager->on(QStringLiteral("echo"), [&](const SocketEvent& e) { echoes.push_back(e.object()); });
    manager->emit(QStringLiteral("echo"), QJsonObject{{QStringLiteral("after"), QStringLiteral("reconnect")}});
    EXPECT_TRUE(waitFor([&] { return !echoes.empty(); }));
}

TEST_F(SocketInteropTest, AServerDisconnectIsFinalUntilConnectIsCalledAgain) {
    auto manager = makeManager(token);
    const QString first = connectAndGreet(manager);
    std::vector<ClientEventData> disconnects;
    manager->on(ClientEvent::disconnect, [&](const ClientEventData& d) { disconnects.push_back(d); });

    manager->emit(QStringLiteral("kick"), {});
    ASSERT_TRUE(waitFor([&] { return !disconnects.empty(); }));
    EXPECT_EQ(disconnects[0].message, QStringLiteral("io server disconnect"));
    // Well past several back-off delays, it has not come back by itself.
    waitFor([] { return false; }, 600);
    EXPECT_EQ(manager->status(), SocketStatus::disconnected);

    const QString second = connectAndGreet(manager);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager->connectionId(), second);
}

TEST_F(SocketInteropTest, AServerThatStopsPingingIsDetectedAndReconnected) {
    auto manager = makeManager(token);
    connectAndGreet(manager);
    std::vector<ClientEventData> events;
    for (auto kind : {ClientEvent::disconnect, ClientEvent::reconnect}) {
        manager->on(kind, [&](const ClientEventData& d) { events.push_back(d); });
    }
    manager->emit(QStringLiteral("freeze"), QJsonObject{{QStringLiteral("ms"), kFreezeMs}});
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].event, ClientEvent::disconnect);
    // Found by the heartbeat, while the server still sleeps (waking up would not end it).
    EXPECT_EQ(events[0].message, QStringLiteral("ping timeout"));

    ASSERT_TRUE(waitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1].event, ClientEvent::reconnect);
    EXPECT_EQ(manager->status(), SocketStatus::connected);
}

// Over a real WebSocket: a frame above the payload limit is dropped and counted while the
// connection stays; one far above it ends the connection before it is buffered whole, and the
// client comes back.
TEST_F(SocketInteropTest, OversizedFramesAreDroppedAndHugeOnesEndTheConnection) {
    auto manager = makeManager(token, QStringLiteral("http"), 1000);
    const QString first = connectAndGreet(manager);
    std::vector<SocketEvent> big;
    std::vector<ClientEventData> events;
    manager->on(QStringLiteral("big"), [&](const SocketEvent& e) { big.push_back(e); });
    manager->on(ClientEvent::disconnect, [&](const ClientEventData& d) { events.push_back(d); });
    manager->on(ClientEvent::reconnect, [&](const ClientEventData& d) { events.push_back(d); });
    std::vector<QJsonObject> echoes;
    manager->on(QStringLiteral("echo"), [&](const SocketEvent& e) { echoes.push_back(e.object()); });
    const auto say = [&](int characters) {
        manager->emit(QStringLiteral("say"),
                      QJsonObject{{QStringLiteral("event"), QStringLiteral("big")},
                                  {QStringLiteral("args"), QJsonArray{QString(characters, u'x')}}});
    };

    say(2000);
    manager->emit(QStringLiteral("echo"), QJsonObject{{QStringLiteral("still"), QStringLiteral("here")}});
    ASSERT_TRUE(waitFor([&] { return !echoes.empty(); }));
    EXPECT_TRUE(big.empty());
    EXPECT_EQ(manager->droppedFrameCount(), 1);
    EXPECT_EQ(manager->status(), SocketStatus::connected);

    say(20000);
    ASSERT_TRUE(waitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0].event, ClientEvent::disconnect);
    EXPECT_EQ(events[1].event, ClientEvent::reconnect);
    EXPECT_TRUE(big.empty());
    EXPECT_NE(manager->connectionId(), first);
}

// Frames of every size up to the payload limit arrive whole, whatever the transport reads at a
// time, with the events after them; one past the limit is dropped with its log line, and the
// connection stays.
TEST_F(SocketInteropTest, FramesOfAnySizeUpToTheLimitArriveAndALargerOneIsDropped) {
    auto manager = makeManager(token);
    const QString id = connectAndGreet(manager);
    std::vector<qsizetype> sized;
    std::vector<int> after;
    std::vector<ClientEventData> drops;
    manager->on(QStringLiteral("sized"), [&](const SocketEvent& e) {
        sized.push_back(e.payload().string().value_or(QString()).size());
    });
    manager->on(QStringLiteral("after"),
                [&](const SocketEvent& e) { after.push_back(e.data().toInt()); });
    manager->on(ClientEvent::disconnect, [&](const ClientEventData& d) { drops.push_back(d); });
    const qint64 limit = SocketOptions().maxPayload;
    // The frame is 42["sized","x…"]: its letters and what is around them.
    const qint64 around = QStringLiteral("42[\"sized\",\"\"]").size();
    const struct {
        const char* name;
        qint64 bytes;
        bool arrives;
    } cases[] = {
        {"255 KB", 255'000, true},
        {"265 KB, past a 256 KiB read", 265'000, true},
        {"900 KB", 900'000, true},
        {"at the limit", limit, true},
        {"one byte past the limit", limit + 1, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sized.clear();
        after.clear();
        test::LogCapture log(QtWarningMsg);
        manager->emit(QStringLiteral("sized"),
                      QJsonObject{{QStringLiteral("event"), QStringLiteral("sized")},
                                  {QStringLiteral("bytes"), c.bytes}});
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i) {
            expected.push_back(++round);
            manager->emit(QStringLiteral("say"),
                          QJsonObject{{QStringLiteral("event"), QStringLiteral("after")},
                                      {QStringLiteral("args"), QJsonArray{round}}});
        }
        ASSERT_TRUE(waitFor([&] { return after.size() >= 4; }));
        EXPECT_EQ(after, expected);
        if (c.arrives) {
            EXPECT_EQ(sized, (std::vector<qsizetype>{c.bytes - around}));
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(sized.empty());
            EXPECT_EQ(
                log.lines(),
                (QStringList{QStringLiteral("tarsio.core.socket: dropped a frame of %1 bytes: "
                                            "larger than the payload limit")
                                 .arg(c.bytes)}));
        }
    }
    EXPECT_EQ(manager->droppedFrameCount(), 1);
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(manager->connectionId(), id);
}

// A server writing faster than the listeners take its events: the client stops reading while a
// few slices wait, so that TCP holds the rest back, and every event still arrives, in order. The
// server's pings wait behind the stream like any frame: on a busy machine the suite's one-second
// heartbeat would end the connection before they are read, so this server pings as a real one
// does.
class SocketStreamInteropTest : public SocketInteropTest {
protected:
    void SetUp() override {
        startServer({QStringLiteral("--ping-interval"), QStringLiteral("25000"),
                     QStringLiteral("--ping-timeout"), QStringLiteral("20000")});
    }
};

TEST_F(SocketStreamInteropTest, AFastStreamWaitsInTheNetworkNotInTheClient) {
    auto manager = makeManager(token);
    connectAndGreet(manager);
    constexpr int kCount = 100'000;
    int received = 0;
    bool inOrder = true;
    int mostWaiting = 0;
    manager->on(QStringLiteral("n"), [&](const SocketEvent& e) {
        inOrder = inOrder && e.payload()["n"].integer<int>() == received;
        ++received;
        mostWaiting = std::max(mostWaiting, manager->waitingFrameCount());
    });
    manager->emit(QStringLiteral("flood"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("n")},
                              {QStringLiteral("count"), kCount}});
    ASSERT_TRUE(waitFor([&] { return received == kCount; }, 4 * kRealTimeWaitMs)) << received;
    EXPECT_TRUE(inOrder);
    // A few slices of a thousand, and what one read of the connection brings: far from the
    // stream's 100,000 frames (11 MB).
    EXPECT_LT(mostWaiting, 10'000);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// Frames near the payload limit written back to back: reading pauses while they wait for the
// listeners, and on resuming the socket may already hold more of the next frame than it reads at a
// time. Every frame arrives whole, then the line after them.
TEST_F(SocketStreamInteropTest, LargeFramesBackToBackArriveWholeAcrossPauses) {
    auto manager = makeManager(token);
    connectAndGreet(manager);
    constexpr int kFrames = 50;
    constexpr qint64 kBytes = 900'000;
    const qint64 around = QStringLiteral("42[\"big\",\"\"]").size();
    // The host's main thread busy on the first frame until the network holds the next two whole
    // behind it: more than the client holds before it stops reading, there when it reads on,
    // whatever the machine's speed.
    constexpr int kWrittenBeforeReading = 3;
    std::vector<qsizetype> sizes;
    std::vector<int> after;
    std::vector<ClientEventData> drops;
    bool gathered = false;
    manager->on(QStringLiteral("big"), [&](const SocketEvent& e) {
        if (sizes.empty())
            gathered = serverSaid(QStringLiteral("WRITTEN %1").arg(kWrittenBeforeReading));
        sizes.push_back(e.payload().string().value_or(QString()).size());
    });
    manager->on(QStringLiteral("after"),
                [&](const SocketEvent& e) { after.push_back(e.data().toInt()); });
    manager->on(ClientEvent::disconnect, [&](const ClientEventData& d) { drops.push_back(d); });
    manager->emit(QStringLiteral("sized-written"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("big")},
                              {QStringLiteral("bytes"), kBytes},
                              {QStringLiteral("count"), kFrames},
                              {QStringLiteral("written"), kWrittenBeforeReading}});
    manager->emit(QStringLiteral("say"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("after")},
                              {QStringLiteral("args"), QJsonArray{1}}});
    ASSERT_TRUE(waitFor([&] { return !after.empty() || !drops.empty(); }, 4 * kRealTimeWaitMs))
        << sizes.size() << " frames arrived";
    EXPECT_TRUE(gathered) << "the connection took fewer than " << kWrittenBeforeReading
                          << " frames that the client had not read";
    EXPECT_EQ(sizes, std::vector<qsizetype>(kFrames, kBytes - around));
    EXPECT_EQ(after, std::vector<int>{1});
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// A server that waits for its pongs longer than the heartbeat it announces: the client's window
// (a second here) is the shortest either side allows.
class SocketPatientServerInteropTest : public SocketInteropTest {
protected:
    void SetUp() override {
        startServer({QStringLiteral("--ping-interval"), QStringLiteral("500"),
                     QStringLiteral("--ping-timeout"), QStringLiteral("500"),
                     QStringLiteral("--pong-wait"), QString::number(2 * kRealTimeWaitMs)});
    }
};

// The host's main thread is busy for twice the heartbeat's window while a flood comes in: the
// server's pings wait behind the flood in the network, and the frames waiting there once the
// thread is free keep the connection. Nothing is lost.
TEST_F(SocketPatientServerInteropTest, AFloodWhileTheMainThreadIsBusyLosesNothing) {
    auto manager = makeManager(token);
    connectAndGreet(manager);
    std::vector<ClientEventData> drops;
    manager->on(ClientEvent::disconnect, [&](const ClientEventData& d) { drops.push_back(d); });
    constexpr int kCount = 20'000;
    constexpr int kBusyMs = 2000;
    // Busy on the first frame until the network holds more of the flood than one read of the
    // client brings (256 KiB, some 2,400 frames): frames wait there when the thread is free,
    // however slowly the server wrote them.
    constexpr int kWrittenBeforeReading = 5000;
    int received = 0;
    bool inOrder = true;
    bool gathered = false;
    manager->on(QStringLiteral("n"), [&](const SocketEvent& e) {
        if (received == 0) {
            const QDeadlineTimer busy(kBusyMs);
            gathered = serverSaid(QStringLiteral("WRITTEN %1").arg(kWrittenBeforeReading));
            QThread::msleep(static_cast<unsigned long>(busy.remainingTime()));
        }
        inOrder = inOrder && e.payload()["n"].integer<int>() == received;
        ++received;
    });
    manager->emit(QStringLiteral("flood"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("n")},
                              {QStringLiteral("count"), kCount},
                              {QStringLiteral("written"), kWrittenBeforeReading}});
    ASSERT_TRUE(waitFor([&] { return received == kCount || !drops.empty(); }, 2 * kRealTimeWaitMs))
        << received;
    EXPECT_TRUE(gathered) << "the connection took fewer than " << kWrittenBeforeReading
                          << " frames that the client had not read";
    EXPECT_TRUE(drops.empty()) << drops[0].message.toStdString();
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(manager->droppedFrameCount(), 0);
}

// The npm server with connection state recovery: a lost connection comes back as the same
// connection, and what the server sent while it was down arrives, its offset taken off.
class SocketRecoveryInteropTest : public SocketInteropTest {
protected:
    void SetUp() override { startServer({QStringLiteral("--recovery"), QStringLiteral("5000")}); }

    // Connects, recording each "connection" greeting of the server; returns once the first came.
    void connectGreeted(SocketManager& manager, std::vector<QJsonObject>& greetings) {
        manager.on(QStringLiteral("connection"),
                   [&greetings](const SocketEvent& e) { greetings.push_back(e.object()); });
        auto connected = std::make_shared<std::optional<bool>>();
        manager.connect([connected](bool ok) { *connected = ok; });
        ASSERT_TRUE(waitFor([&] { return connected->has_value() && !greetings.empty(); }));
        EXPECT_EQ(*connected, std::optional<bool>(true));
    }
};

TEST_F(SocketRecoveryInteropTest, ALostConnectionComesBackWithWhatWasSentWhileItWasDown) {
    auto manager = makeManager(token);
    std::vector<QJsonObject> greetings;
    ASSERT_NO_FATAL_FAILURE(connectGreeted(*manager, greetings));
    const QString first = manager->connectionId();
    EXPECT_EQ(greetings[0].value(QStringLiteral("id")).toString(), first);

    std::vector<ClientEventData> reconnects;
    manager->on(ClientEvent::reconnect, [&](const ClientEventData& d) { reconnects.push_back(d); });
    std::vector<SocketEvent> missed;
    manager->on(QStringLiteral("missed"), [&](const SocketEvent& e) { missed.push_back(e); });
    // Its own last argument is text too: only the server's offset after it comes off.
    const QJsonArray arguments{QJsonObject{{QStringLiteral("n"), 1}}, QJsonArray{1, 2},
                               QStringLiteral("last")};
    manager->emit(QStringLiteral("drop-and-say"),
                  QJsonObject{{QStringLiteral("event"), QStringLiteral("missed")},
                              {QStringLiteral("args"), arguments}});

    ASSERT_TRUE(
        waitFor([&] { return !reconnects.empty() && !missed.empty() && greetings.size() >= 2; }));
    EXPECT_TRUE(reconnects[0].recovered);
    EXPECT_EQ(manager->connectionId(), first);
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].arguments(), arguments);
    EXPECT_EQ(greetings[1].value(QStringLiteral("recovered")), QJsonValue(true));
    EXPECT_EQ(manager->droppedFrameCount(), 0);

    // The recovered connection carries on both ways.
    std::vector<QJsonObject> echoes;
    manager->on(QStringLiteral("echo"),
                [&](const SocketEvent& e) { echoes.push_back(e.object()); });
    manager->emit(QStringLiteral("echo"),
                  QJsonObject{{QStringLiteral("after"), QStringLiteral("recovery")}});
    ASSERT_TRUE(waitFor([&] { return !echoes.empty(); }));
    EXPECT_EQ(echoes[0], (QJsonObject{{QStringLiteral("after"), QStringLiteral("recovery")}}));

    // A session the server ended on purpose is not offered again: the next connection is new.
    manager->emit(QStringLiteral("kick"), {});
    ASSERT_TRUE(waitFor([&] { return manager->status() == SocketStatus::disconnected; }));
    greetings.clear();
    std::optional<bool> connected;
    manager->connect([&](bool ok) { connected = ok; });
    ASSERT_TRUE(waitFor([&] { return connected.has_value() && !greetings.empty(); }));
    EXPECT_NE(manager->connectionId(), first);
    EXPECT_EQ(greetings[0].value(QStringLiteral("recovered")), QJsonValue(false));
}

// The npm server replays what a lost connection missed ahead of its connect reply. Up to the
// client's bound the session comes back whole, in order; one event past it the client drops
// the replay and connects again as a new session, which the server greets as one: never a
// recovery with events missing.
TEST_F(SocketRecoveryInteropTest, AReplayPastTheBoundIsANewSessionNeverARecoveryWithHoles) {
    constexpr int kBound = 100;
    for (const int missedCount : {kBound, kBound + 1}) {
        SCOPED_TRACE(missedCount);
        auto manager = makeManager(token, QStringLiteral("http"), SocketOptions().maxPayload, kBound);
        std::vector<QJsonObject> greetings;
        ASSERT_NO_FATAL_FAILURE(connectGreeted(*manager, greetings));
        const QString first = manager->connectionId();
        std::vector<ClientEventData> reconnects;
        manager->on(ClientEvent::reconnect, [&](const ClientEventData& d) { reconnects.push_back(d); });
        std::vector<int> missed;
        manager->on(QStringLiteral("missed"), [&](const SocketEvent& e) { missed.push_back(e.data().toInt()); });

        manager->emit(QStringLiteral("drop-and-flood"),
                      QJsonObject{{QStringLiteral("event"), QStringLiteral("missed")},
                                  {QStringLiteral("count"), missedCount}});
        ASSERT_TRUE(waitFor([&] { return !reconnects.empty() && greetings.size() >= 2; }));
        if (missedCount == kBound) {
            ASSERT_TRUE(waitFor([&] { return missed.size() >= static_cast<std::size_t>(kBound); }));
            EXPECT_TRUE(reconnects[0].recovered);
            EXPECT_EQ(manager->connectionId(), first);
            std::vector<int> inOrder(kBound);
            std::iota(inOrder.begin(), inOrder.end(), 0);
            EXPECT_EQ(missed, inOrder);
            EXPECT_EQ(greetings[1].value(QStringLiteral("recovered")), QJsonValue(true));
            EXPECT_EQ(manager->droppedFrameCount(), 0);
        } else {
            EXPECT_FALSE(reconnects[0].recovered);
            EXPECT_NE(manager->connectionId(), first);
            EXPECT_TRUE(missed.empty());
            EXPECT_EQ(greetings[1].value(QStringLiteral("recovered")), QJsonValue(false));
            EXPECT_EQ(manager->droppedFrameCount(), kBound + 1);
        }
        // Either way the connection carries on.
        std::vector<QJsonObject> echoes;
        manager->on(QStringLiteral("echo"), [&](const SocketEvent& e) { echoes.push_back(e.object()); });
        manager->emit(QStringLiteral("echo"), QJsonObject{{QStringLiteral("after"), missedCount}});
        ASSERT_TRUE(waitFor([&] { return !echoes.empty(); }));
        manager->disconnect();
    }
}

// wss with a certificate made for the test: refused while nothing vouches for it, accepted once
// it is a trusted authority. Verification is never switched off.
class SocketTlsInteropTest : public SocketInteropTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            if (!interopMayBeSkipped()) FAIL() << "openssl is not installed (run scripts/setup.sh)";
            GTEST_SKIP() << "openssl is not installed";
        }
        cert_ = dir_.filePath(QStringLiteral("cert.pem"));
        const QString key = dir_.filePath(QStringLiteral("key.pem"));
        QProcess make;
        make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert_, QStringLiteral("-days"),
                             QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        ASSERT_TRUE(make.waitForFinished(kRealTimeWaitMs));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        startServer({QStringLiteral("--tls-cert"), cert_, QStringLiteral("--tls-key"), key});
    }

    void TearDown() override {
        SocketInteropTest::TearDown();
        QSslConfiguration::setDefaultConfiguration(original_);
    }

    QTemporaryDir dir_;
    QString cert_;
    QSslConfiguration original_ = QSslConfiguration::defaultConfiguration();
};

TEST_F(SocketTlsInteropTest, AnUntrustedCertificateIsRefused) {
    auto manager = makeManager(token, QStringLiteral("https"));
    EXPECT_EQ(manager->endpoint().scheme(), QStringLiteral("wss"));
    std::vector<ClientEventData> errors;
    manager->on(ClientEvent::error, [&](const ClientEventData& d) { errors.push_back(d); });
    std::optional<bool> connected;
    manager->connect([&](bool ok) { connected = ok; });
    ASSERT_TRUE(waitFor([&] { return connected.has_value(); }));
    EXPECT_EQ(connected, std::optional<bool>(false));
    ASSERT_FALSE(errors.empty());
    EXPECT_FALSE(errors[0].message.isEmpty());
    manager->disconnect();
}

TEST_F(SocketTlsInteropTest, ATrustedCertificateConnects) {
    auto certificates = QSslCertificate::fromPath(cert_);
    ASSERT_EQ(certificates.size(), 1);
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificates[0]);
    QSslConfiguration::setDefaultConfiguration(configuration);

    auto manager = makeManager(token, QStringLiteral("wss"));
    const QString id = connectAndGreet(manager);
    EXPECT_EQ(manager->connectionId(), id);
    std::vector<QJsonObject> echoes;
    manager->on(QStringLiteral("echo"), [&](const SocketEvent& e) { echoes.push_back(e.object()); });
    manager->emit(QStringLiteral("echo"), QJsonObject{{QStringLiteral("over"), QStringLiteral("tls")}});
    ASSERT_TRUE(waitFor([&] { return !echoes.empty(); }));
    EXPECT_EQ(echoes[0], (QJsonObject{{QStringLiteral("over"), QStringLiteral("tls")}}));
}

}  // namespace
}  // namespace tarsio::core
