// Start-up faults: the server fails a chosen step on purpose.
#include "show_server_fixture.h"

using namespace tarsio::showserver;
using namespace tarsio::showserver::test;

namespace {

using Step = StartupFault::Step;
using Kind = StartupFault::Kind;

// Unset fields take the defaults shown: status 500, delay 60, and times −1 for no limit. Texts
// that are rejected include refuse on a live step, repeat on login, status 99, refuse with a
// value, an unknown step, an unknown kind, a count of zero, and a step with no kind.
TEST(StartupFaultText, ParsesStepKindValueAndTimes) {
    const auto fault = [](Step step, Kind kind, int status, double delay, int times) {
        StartupFault f;
        f.step = step;
        f.kind = kind;
        f.status = status;
        f.delay = delay;
        f.times = times;
        return f;
    };
    const std::vector<std::pair<const char*, std::optional<StartupFault>>> cases = {
        {"login:status=401", fault(Step::login, Kind::errorStatus, 401, 60, -1)},
        {"upcoming:malformed", fault(Step::upcoming, Kind::malformedBody, 500, 60, -1)},
        {"profile:delay=45.5", fault(Step::profile, Kind::delay, 500, 45.5, -1)},
        {"socket:refuse*2", fault(Step::socket, Kind::refuse, 500, 60, 2)},
        {"join:status", fault(Step::join, Kind::errorStatus, 500, 60, -1)},
        {"join:reset", fault(Step::join, Kind::reset, 500, 60, -1)},
        {"chat:status=503*1", fault(Step::chat, Kind::errorStatus, 503, 60, 1)},
        {"live:repeat*3", fault(Step::live, Kind::repeat, 500, 60, 3)},
        {"live:reorder", fault(Step::live, Kind::reorder, 500, 60, -1)},
        {"live:refuse", std::nullopt},
        {"login:repeat", std::nullopt},
        {"login:status=99", std::nullopt},
        {"login:refuse=3", std::nullopt},
        {"checkout:refuse", std::nullopt},
        {"login:explode", std::nullopt},
        {"login:refuse*0", std::nullopt},
        {"login", std::nullopt},
    };
    // Every accepted fault must also survive a round trip through toString and back to parse.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StartupFault::parse(QString::fromLatin1(text)), expected) << text;
        if (expected) {
            EXPECT_EQ(StartupFault::parse(expected->toString()), expected) << text;
        }
    }
}

// The fault text is dereferenced unchecked after parsing, so it must be one that parse accepts.
class StartupFaultServer : public ShowServerFixture {
protected:
    void startWith(const QString& fault) {
        ShowServerOptions options;
        options.startupFaults = {*StartupFault::parse(fault)};
        startServer(options);
    }
    // Sends a signed-in request without waiting; `result` takes the outcome.
    void sendSignedIn(tarsio::core::HTTPMethod method, const QString& path,
                      std::optional<tarsio::core::HTTPResult>& result) {
        http.send(tarsio::core::HTTPRequest(
                      method, server->baseUrl().resolved(QUrl(path)),
                      {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}}),
                  [&result](tarsio::core::HTTPResult r) { result = std::move(r); });
    }
};

TEST_F(StartupFaultServer, RestStepsFailAsToldAndOnlyAsOftenAsTold) {
    // "*1" limits the fault to a single use: the first validation fails and the second passes,
    // after which the fault list is empty.
    startWith(QStringLiteral("validate:status=503*1"));
    HttpAnswer answer = request("POST", QStringLiteral("v1/app/validate"), "{}", appSignature());
    EXPECT_EQ(answer.status, 503);
    EXPECT_FALSE(answer.errorMessage().isEmpty());
    answer = request("POST", QStringLiteral("v1/app/validate"), "{}", appSignature());
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(server->startupFaults().isEmpty());

    // setStartupFaults replaces the list while the server runs. A malformed fault still answers
    // 200, but with a body that does not parse as JSON.
    server->setStartupFaults({*StartupFault::parse(QStringLiteral("profile:malformed"))});
    login();
    answer = authed("GET", QStringLiteral("v1/user/profile"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(answer.body).isNull());
    // Other paths are not touched.
    EXPECT_EQ(authed("GET", QStringLiteral("v1/shows/upcoming")).status, 200);

    // A chat line the user sends, mid-show.
    server->setStartupFaults({*StartupFault::parse(QStringLiteral("chat:status=503*1"))});
    const QByteArray line =
        QJsonDocument(
            QJsonObject{
                {"show_id", "demo-show"}, {"sender_id", "u"}, {"name", "n"}, {"message", "hi"}})
            .toJson();
    // The chat fault hits the first chat line with 503 and is then used up, like the validation
    // fault above.
    EXPECT_EQ(authed("POST", QStringLiteral("v1/shows/broadcast/message"), line).status, 503);
    EXPECT_TRUE(server->startupFaults().isEmpty());
}

// Refused: the connection closes without an answer. Reset: the head and half the body, then the
// connection is reset. Either is a failure of the transport, not an answer.
TEST_F(StartupFaultServer, ARefusedOrResetStepFailsWithoutAnAnswer) {
    for (const char* fault : {"upcoming:refuse", "upcoming:reset"}) {
        SCOPED_TRACE(fault);
        // Each case starts a fresh server carrying only its own fault.
        startWith(QString::fromLatin1(fault));
        login();
        std::optional<tarsio::core::HTTPResult> result;
        sendSignedIn(tarsio::core::HTTPMethod::get, QStringLiteral("v1/shows/upcoming"), result);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        // No result value means the adapter reported a transport error. Its kind must not be
        // status, because no HTTP answer arrived at all.
        ASSERT_FALSE(result->has_value());
        EXPECT_NE(result->error().kind(), tarsio::core::HTTPAdapterError::Kind::status);
    }
}

TEST_F(StartupFaultServer, ADelayedStepAnswersLateAndTheConnectionGoesOn) {
    startWith(QStringLiteral("join:delay=10"));
    login();
    std::optional<tarsio::core::HTTPResult> result;
    sendSignedIn(tarsio::core::HTTPMethod::post, QStringLiteral("v1/shows/demo-show/join"), result);
    // The test waits until login and join are both recorded, so the delay has begun before the
    // clock moves.
    ASSERT_TRUE(waitUntil([&] { return server->requests().size() == 2; }));
    clock.advance(5.0);
    // Halfway through the 10 s delay there is still no answer after 300 ms of real waiting; at the
    // full 10 s the answer arrives.
    EXPECT_FALSE(waitUntil([&] { return result.has_value(); }, 300));
    clock.advance(5.0);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value()) << result->error().description().toStdString();
    EXPECT_EQ((*result)->status, 200);
    // The delayed join does not spoil anything afterwards: a new request still gets 200.
    EXPECT_EQ(authed("GET", QStringLiteral("v1/user/profile")).status, 200);
}

TEST_F(StartupFaultServer, SocketFaultsRefuseOrSpoilTheHandshake) {
    // Each case pairs a socket fault with the frame it produces after the client connects: a
    // connect-error frame for refuse, a failure result for status, a closed socket for reset, and
    // a bare string in place of an object for malformed.
    const std::vector<std::pair<const char*, std::function<bool(RawSocket&)>>> cases = {
        {"socket:refuse",
         [](RawSocket& s) { return s.waitFrameStartingWith(QStringLiteral("44{")); }},
        {"socket:status",
         [](RawSocket& s) {
             return s.waitFrameStartingWith(
                 QStringLiteral(R"(42["connection",{"result":"failure"})"));
         }},
        {"socket:reset", [](RawSocket& s) { return waitUntil([&] { return s.closed; }); }},
        {"socket:malformed",
         [](RawSocket& s) {
             return s.waitFrameStartingWith(QStringLiteral(R"(42["connection","success"])"));
         }},
    };
    for (const auto& [fault, check] : cases) {
        SCOPED_TRACE(fault);
        startWith(QString::fromLatin1(fault));
        login();
        RawSocket socket(socketAddress());
        ASSERT_TRUE(socket.waitOpen());
        // This is the connect frame carrying the login token, the same one the core's socket
        // sends.
        socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
        EXPECT_TRUE(check(socket));
        // Under every socket fault the registration is never acknowledged.
        EXPECT_FALSE(socket.eventNames().contains(QStringLiteral("registration_ack")));
    }
}

TEST_F(StartupFaultServer, ALateRegistrationIsAcknowledgedAfterTheDelay) {
    startWith(QStringLiteral("socket:delay=40"));
    login();
    RawSocket socket(socketAddress());
    ASSERT_TRUE(socket.waitOpen());
    socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
    ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
    socket.emitEvent(QStringLiteral("registration"),
                     {{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                      {QStringLiteral("language"), QStringLiteral("th")},
                      {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}});
    // The test waits until the server has recorded the registration as its latest event, so the 40
    // s delay counts from that point.
    ASSERT_TRUE(waitUntil([&] {
        return !server->socketEvents().isEmpty() &&
               server->socketEvents().back().event == QLatin1String("registration");
    }));
    clock.advance(20.0);
    // A wait that can never succeed simply gives the server 200 ms to send anything it should not
    // yet send.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(socket.eventNames().contains(QStringLiteral("registration_ack")));
    // After 40 s in total the delay is over and the acknowledgement arrives.
    clock.advance(20.0);
    EXPECT_TRUE(socket.waitFrameStartingWith(QStringLiteral("42[\"registration_ack\"")));
}

}  // namespace
