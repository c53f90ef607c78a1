// The library's requests and socket adapters against the local show server, over loopback.
#include <gtest/gtest.h>

#include <tarsio/backend/pinned_message_api.h>
#include <tarsio/backend/requests.h>
#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/showserver/show_server.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include "show-server/show_server_fixture.h"

using namespace tarsio;

namespace {

// Spins the Qt event loop in slices of up to 10 ms until the condition holds, and returns false
// once more than timeoutMs has passed. The real server and sockets only make progress while events
// are processed, so every asynchronous check waits through this.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = test::kRealTimeWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Each test starts a fresh server and a core signed into it; TearDown resets the core environment
// so nothing carries over to the next test. api is the core's own APIManager.
class ShowServerLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT ends SetUp on a failed start, so no core is built against a server that is not
        // listening.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        tarsio = showserver::test::signedInCore(server, QStringLiteral("host-user-7"),
                                                QStringLiteral("พลอย"), false);
        ASSERT_TRUE(tarsio);
        api = tarsio->apiManager();
    }
    void TearDown() override { core::CoreEnvironment::reset(); }

    // Needs the server to have recorded at least one request.
    const showserver::RecordedRequest& lastRequest() const { return server.requests().back(); }

    showserver::ShowServer server;
    std::unique_ptr<core::TarsioCore> tarsio;
    std::shared_ptr<core::APIManager> api;
};

// Walks the start-up sequence in order, waiting for each step before the next: profile, then the
// upcoming show, then join with that show's id, then a like and a chat message. The returned
// profile is reused as the sender, so the message's sender_id matches the signed-in user.
TEST_F(ShowServerLoopback, StartUpRequestsLoadTheProfileAndJoinTheShow) {
    std::shared_ptr<ProfileResponse> profile;
    bool done = false;
    loadProfile(*api, [&](ProfileResult p) {
        profile = p ? *p : nullptr;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->clientUserId, QStringLiteral("host-user-7"));
    EXPECT_EQ(profile->name, QStringLiteral("พลอย"));
    EXPECT_EQ(lastRequest().header("Authorization"), QByteArray("Bearer ***"));

    std::shared_ptr<UpcomingResponse> upcoming;
    done = false;
    loadUpcoming(*api, [&](UpcomingResult r) {
        upcoming = r ? *r : nullptr;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(upcoming && upcoming->show);
    const std::shared_ptr<LiveShow> show = upcoming->show;
    EXPECT_FALSE(show->id.isEmpty());
    // showAt and serverTime must both yield values, and the active collection must list products,
    // for the show to count as complete.
    EXPECT_TRUE(show->showAt() && show->serverTime());
    ASSERT_TRUE(show->activeCollection);
    EXPECT_FALSE(show->activeCollection->products.empty());

    std::shared_ptr<UpcomingResponse> joined;
    done = false;
    join(*api, show->id, [&](UpcomingResult r) {
        joined = r ? *r : nullptr;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(joined && joined->show);
    EXPECT_EQ(joined->show->id, show->id);
    EXPECT_EQ(lastRequest().method, QStringLiteral("POST"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/v1/shows/%1/join").arg(show->id));

    std::optional<bool> liked, sent;
    like(*api, show->id, [&](FlagResult ok) { liked = ok.has_value(); });
    ASSERT_TRUE(waitUntil([&] { return liked.has_value(); }));
    EXPECT_TRUE(*liked);
    sendMessage(*api, QStringLiteral("สวัสดีค่ะ 👋"), show->id, *profile,
                [&](FlagResult ok) { sent = ok.has_value(); });
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    const QJsonObject body = lastRequest().jsonBody();
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(), QStringLiteral("สวัสดีค่ะ 👋"));
    EXPECT_EQ(body.value(QStringLiteral("sender_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(body.value(QStringLiteral("show_id")).toString(), show->id);
}

TEST_F(ShowServerLoopback, ErrorBodiesAndHostileIdsGiveNoneOrFalse) {
    // The server answers an unknown show with its error body; an id holding a path stays one
    // segment and reaches the same refusal instead of another path.
    for (const QString& id : {QStringLiteral("no-such-show"), QStringLiteral("../user/profile"),
                              QStringLiteral("x?y=1#z")}) {
        bool done = false, gotNone = false;
        join(*api, id, [&](UpcomingResult r) {
            gotNone = !r;
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(gotNone) << id.toStdString();
        // Each id, including those with path, query or fragment characters, reaches the join route
        // and gets a 404, and the recorded path shows the id in the show segment.
        EXPECT_EQ(lastRequest().status, 404) << id.toStdString();
        EXPECT_EQ(lastRequest().path, QStringLiteral("/v1/shows/%1/join").arg(id))
            << id.toStdString();
        std::optional<bool> liked;
        like(*api, id, [&](FlagResult ok) { liked = ok.has_value(); });
        ASSERT_TRUE(waitUntil([&] { return liked.has_value(); }));
        EXPECT_FALSE(*liked);
    }
}

TEST_F(ShowServerLoopback, TransportFailureGivesNoneOrFalse) {
    // A port that was free a moment ago: nobody answers there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    // A second manager reuses the core's adapter but targets the closed port, so only the
    // transport differs from the working case.
    core::APIManager dead(api->adapter(),
                          QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(deadPort)));
    bool done = false, gotNone = false;
    loadUpcoming(dead, [&](UpcomingResult r) {
        gotNone = !r;
        done = true;
    });
    std::optional<bool> liked;
    like(dead, QStringLiteral("s"), [&](FlagResult ok) { liked = ok.has_value(); });
    // Both calls are in flight at once, and the wait ends only after both callbacks have run.
    ASSERT_TRUE(waitUntil([&] { return done && liked.has_value(); }));
    EXPECT_TRUE(gotNone);
    EXPECT_FALSE(*liked);
}

// Connects the core's socket, subscribes both adapters, then has the server broadcast one event of
// each kind; each adapter must turn its event's nested object into a typed result.
TEST_F(ShowServerLoopback, SocketAdaptersReceiveTheServersEvents) {
    auto socket = tarsio->socketManager();
    ASSERT_TRUE(socket);
    std::optional<bool> connected;
    socket->connect([&](bool ok) { connected = ok; });
    ASSERT_TRUE(waitUntil([&] { return connected.has_value(); }));
    ASSERT_TRUE(*connected);

    TriggerQuestionTarsioAPI questions(socket);
    TarsioSocketAPI pins(socket);
    std::vector<TriggeredQuestionResult> asked;
    std::vector<PinnedMessageResult> pinned;
    questions.subscribeToTriggeredQuestion(
        [&](const TriggeredQuestionResult& r) { asked.push_back(r); });
    pins.subscribeToGetPinnedMessage([&](const PinnedMessageResult& r) { pinned.push_back(r); });

    // The question's id, text, answers and correct_answers sit under a question key;
    // correctAnswerId is expected to come from correct_answers.
    server.broadcast(
        QStringLiteral("TRIGGER_QUESTION"),
        QJsonObject{
            {QStringLiteral("question"),
             QJsonObject{{QStringLiteral("id"), QStringLiteral("q9")},
                         {QStringLiteral("text"), QStringLiteral("ข้อไหนถูก?")},
                         {QStringLiteral("answers"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                                 {QStringLiteral("text"), QStringLiteral("หนึ่ง")}}}},
                         {QStringLiteral("correct_answers"), QJsonArray{QStringLiteral("a")}}}}});
    server.broadcast(
        QStringLiteral("pin_message"),
        QJsonObject{{QStringLiteral("pin_message"),
                     QJsonObject{{QStringLiteral("message"), QStringLiteral("ส่งฟรีทั้งคืน")}}}});
    // The subscriptions are made before the broadcasts, since the adapters only see events that
    // arrive after subscribing.
    ASSERT_TRUE(waitUntil([&] { return !asked.empty() && !pinned.empty(); }));
    ASSERT_TRUE(asked[0].has_value());
    EXPECT_EQ(asked[0].value()->text(), QStringLiteral("ข้อไหนถูก?"));
    EXPECT_EQ(asked[0].value()->correctAnswerId(), QStringLiteral("a"));
    ASSERT_TRUE(pinned[0].has_value());
    EXPECT_EQ(pinned[0].value()->message(), QStringLiteral("ส่งฟรีทั้งคืน"));
}

}  // namespace
