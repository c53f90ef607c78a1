// The show server driven by the core library's own clients, the way the library talks to it:
// TarsioCore validates and signs in, the API manager calls the library's paths, the HTTP adapter
// calls the feature backend's, and the socket manager does the handshake and hears the show.
#include "show_server_fixture.h"

#include <tarsio/core/api_manager.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/core/user_settings.h>

namespace tarsio::showserver::test {
namespace {

using core::APIRequest;
using core::HTTPMethod;

// Every name here must be heard at least once when the demo show plays, as the last check of the
// socket show test requires, so the demo timeline has to contain each of these eight events.
const QStringList kLiveEvents{"chat_message",      "active_live_users", "like_count",       "finish_show",
                              "collection_update", "TRIGGER_QUESTION",  "pin_message",      "user_won_voucher"};

// Each helper starts an asynchronous call and then blocks in waitUntil until a callback has set a
// local optional or flag. The callbacks capture those locals by reference, so the wait has to end
// before the helper returns.
class CoreClientsTest : public ShowServerFixture {
protected:
    // Both values are seconds on the fixture's manual clock. With startWith(25, 20) the first ping
    // is due after 25 s and a pong deadline of 20 s follows it, which is the timing the heartbeat
    // test steps through.
    void startWith(double pingInterval, double pingTimeout) {
        ShowServerOptions options;
        options.pingInterval = pingInterval;
        options.pingTimeout = pingTimeout;
        startServer(options);
    }

    // The core points at this server's REST and socket addresses. Only the default secret is
    // accepted by the server; the validation test passes another one to get the refusal. The
    // settings given here are what the profile test later reads back, for example Gender::female
    // comes back as "female".
    std::unique_ptr<core::TarsioCore> makeCore(const QString& secret = QStringLiteral("tarsio-demo-secret")) {
        auto settings = std::make_shared<core::UserSettings>(
            QStringLiteral("host-user-7"), QStringLiteral("Anong"), QStringLiteral("THB"),
            QStringLiteral("anong@example.com"), QStringLiteral("+66 81 234 5678"),
            QStringLiteral("https://example.com/a.png"), core::UserSettings::Gender::female);
        return std::make_unique<core::TarsioCore>(
            QStringLiteral("tarsio-demo"), secret, QStringLiteral("1.0.0"), settings, false, nullptr,
            core::CoreEnvironment{server->baseUrl(), server->socketUrl()});
    }

    // Validation and login, as the start-up chain runs them.
    void signIn(core::TarsioCore& tc) {
        // Validation has to succeed before login is tried. A fatal ASSERT in this void helper
        // returns only from signIn, not from the calling test.
        std::optional<bool> valid;
        tc.validateApplication([&](bool v) { valid = v; },
                               [&](const QString&, const core::APIError&) { valid = false; });
        ASSERT_TRUE(waitUntil([&] { return valid.has_value(); }));
        ASSERT_TRUE(*valid);
        std::optional<bool> loggedIn;
        // Login is done with the core's own settings from makeCore, so the server's profile
        // afterwards holds those same values.
        tc.login(*tc.userSettings(), [&](bool ok) { loggedIn = ok; });
        ASSERT_TRUE(waitUntil([&] { return loggedIn.has_value(); }));
        ASSERT_TRUE(*loggedIn);
    }

    // The socket handshake: "connection" with result "success" is answered by "registration",
    // and the server acknowledges it.
    void registerSocket(core::SocketManager& socket, bool& acknowledged) {
        // Only a "connection" frame whose result is "success" is answered with registration. A
        // failure frame, like the one the socket status fault sends, leaves registration unsent
        // and the flag false, so the wait below times out.
        socket.on(QStringLiteral("connection"), [&socket](const core::SocketEvent& e) {
            if (e.object().value(QStringLiteral("result")).toString() != QLatin1String("success")) return;
            socket.emit(QStringLiteral("registration"), {{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                                                         {QStringLiteral("language"), QStringLiteral("en")},
                                                         {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}});
        });
        // The flag belongs to the caller and the handler stays installed, so it can still be
        // written after this helper returns.
        socket.on(QStringLiteral("registration_ack"), [&acknowledged](const core::SocketEvent&) { acknowledged = true; });
        std::optional<bool> connected;
        // The connect result is checked only after the acknowledgement, and the acknowledgement
        // can only follow a registration that a successful connection frame triggered.
        socket.connect([&connected](bool ok) { connected = ok; });
        ASSERT_TRUE(waitUntil([&] { return acknowledged; }));
        EXPECT_EQ(connected, std::optional<bool>(true));
    }

    // Reads the object under the answer's "data" key. On a failure, or if the wait times out, it
    // returns an empty object, so callers compare against QJsonObject() only together with the
    // no-failure check. The finished-show check uses exactly that: upcoming answers without error
    // but carries no object.
    QJsonObject mapped(core::APIManager& api, HTTPMethod method, const QString& path) {
        std::optional<QJsonObject> object;
        std::optional<QString> failure;
        api.requestJSONObject(
            APIRequest(method, path), QStringLiteral("data"),
            std::function<void(const QJsonObject&)>([&](const QJsonObject& o) { object = o; }),
            [&](const core::APIError& e) { failure = e.message(); });
        EXPECT_TRUE(waitUntil([&] { return object || failure; }));
        EXPECT_FALSE(failure.has_value()) << path.toStdString() << ": " << failure.value_or(QString()).toStdString();
        return object.value_or(QJsonObject());
    }

    // Returns nullopt when the request succeeded and the error otherwise, which is why
    // EXPECT_FALSE(sent(...)) means "it worked". Both callbacks set done, so the wait ends either
    // way.
    std::optional<core::APIError> sent(core::APIManager& api, const APIRequest& request) {
        bool done = false;
        std::optional<core::APIError> failure;
        api.sendRequest(request, [&] { done = true; }, [&](const core::APIError& e) {
            failure = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return failure;
    }
};

TEST_F(CoreClientsTest, ValidationAndLoginSucceedWithTheRightSecretAndFailWithAWrongOne) {
    startWith(25, 20);
    auto good = makeCore();
    signIn(*good);
    // The share text comes back from validation and must match the app section of the demo
    // timeline the server serves.
    EXPECT_EQ(good->shareText(), std::optional<QString>(demoTimeline().app.value(QStringLiteral("share_text")).toString()));
    EXPECT_TRUE(good->apiManager()->hasAccessToken());

    // This second core uses the same server with a secret the server does not accept, so the
    // signature it sends cannot check out.
    auto wrong = makeCore(QStringLiteral("guessed-secret"));
    std::optional<QString> step;
    std::optional<QString> message;
    // The success callback must never run. The failure callback reports the step that failed
    // ("validate") and the backend's own error message.
    wrong->validateApplication([](bool) { ADD_FAILURE() << "validated with a wrong secret"; },
                               [&](const QString& s, const core::APIError& error) {
                                   step = s;
                                   message = error.message();
                               });
    ASSERT_TRUE(waitUntil([&] { return step.has_value(); }));
    EXPECT_EQ(*step, QStringLiteral("validate"));
    EXPECT_EQ(*message, QStringLiteral("Invalid signature."));

    // Login is signed as well: a wrong secret signs nobody in, even past the validation.
    std::optional<bool> loggedIn;
    // Login is tried even though validation failed. This shows the login signature is checked on
    // its own, and that a refused login leaves no token behind.
    wrong->login(*wrong->userSettings(), [&](bool ok) { loggedIn = ok; });
    ASSERT_TRUE(waitUntil([&] { return loggedIn.has_value(); }));
    EXPECT_FALSE(*loggedIn);
    EXPECT_FALSE(wrong->apiManager()->hasAccessToken());
}

// A device whose clock is ten minutes off the server's: the first validation is refused for its
// timestamp, the core signs it again with the time of the server's Date header, and the login
// that follows is signed right the first time.
TEST_F(CoreClientsTest, ADeviceClockTenMinutesOffStillSignsIn) {
    // The server's own clock is set 600 s back, so the device's real time looks ten minutes off to
    // it and the first signed validation is refused.
    ShowServerOptions options;
    options.wallClockOffset = -600;
    startServer(options);
    auto tc = makeCore();
    signIn(*tc);
    QStringList answers;
    // Only /v1/ paths are kept, so other recorded requests do not disturb the list. Exactly three
    // entries prove there was a single retry and that login needed none.
    for (const RecordedRequest& r : server->requests()) {
        if (r.path.startsWith(QLatin1String("/v1/")))
            answers << r.path + QStringLiteral(" ") + QString::number(r.status);
    }
    EXPECT_EQ(answers,
              (QStringList{"/v1/app/validate 401", "/v1/app/validate 200", "/v1/user/login 200"}));
    // Index 1 is the second recorded request, the retried validation, as long as nothing was
    // recorded before the first one. For a real time of T the retry must carry about T − 600,
    // within 5 s.
    const QByteArray retried = server->requests().value(1).header("X-Timestamp");
    EXPECT_NEAR(retried.toLongLong(), QDateTime::currentSecsSinceEpoch() - 600, 5);
}

TEST_F(CoreClientsTest, EveryLibraryPathAnswersTheApiManager) {
    // Heartbeats set this far apart cannot fire while the REST calls run.
    startWith(600, 600);
    auto tc = makeCore();
    signIn(*tc);
    core::APIManager& api = *tc->apiManager();

    // Each profile field below echoes the user settings built in makeCore.
    const QJsonObject profile = mapped(api, HTTPMethod::get, QStringLiteral("v1/user/profile"));
    EXPECT_EQ(profile.value(QStringLiteral("client_user_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(profile.value(QStringLiteral("name")).toString(), QStringLiteral("Anong"));
    EXPECT_EQ(profile.value(QStringLiteral("mobile_number")).toString(), QStringLiteral("+66 81 234 5678"));
    EXPECT_EQ(profile.value(QStringLiteral("gender")).toString(), QStringLiteral("female"));
    EXPECT_FALSE(profile.contains(QStringLiteral("error")));

    // The show id read from upcoming is used to build the join and like paths, so those paths
    // follow whatever id the demo serves.
    const QJsonObject upcoming = mapped(api, HTTPMethod::get, QStringLiteral("v1/shows/upcoming"));
    const QString showId = upcoming.value(QStringLiteral("show")).toObject().value(QStringLiteral("id")).toString();
    ASSERT_EQ(showId, QStringLiteral("demo-show"));
    const QJsonObject joined = mapped(api, HTTPMethod::post, QStringLiteral("v1/shows/%1/join").arg(showId));
    EXPECT_EQ(joined.value(QStringLiteral("show")).toObject().value(QStringLiteral("id")).toString(), showId);

    // A like carries no parameters; success is all that is checked.
    EXPECT_FALSE(sent(api, APIRequest(HTTPMethod::post, QStringLiteral("v1/shows/%1/like").arg(showId))));
    APIRequest message(HTTPMethod::post, QStringLiteral("v1/shows/broadcast/message"));
    message.parameters = QJsonObject{{QStringLiteral("show_id"), showId},
                                     {QStringLiteral("sender_id"), QStringLiteral("host-user-7")},
                                     {QStringLiteral("profile_url"), QStringLiteral("https://example.com/a.png")},
                                     {QStringLiteral("name"), QStringLiteral("Anong")},
                                     {QStringLiteral("message"), QStringLiteral("Hello")}};
    EXPECT_FALSE(sent(api, message));

    // Without the token the same calls are refused, with the backend's message.
    api.clearAccessToken();
    // This is the same like request as above, now without a token. It must fail as a server error
    // with status 401 and the backend's message, not as a transport error.
    const auto refused = sent(api, APIRequest(HTTPMethod::post, QStringLiteral("v1/shows/%1/like").arg(showId)));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), core::APIError::Kind::server);
    EXPECT_EQ(refused->status(), 401);
    EXPECT_EQ(refused->message(), QStringLiteral("Missing or invalid access token."));
}

TEST_F(CoreClientsTest, TheSocketHandshakeCompletesAndTheShowPlaysInOrder) {
    // A heartbeat round would need real handshakes between the clock steps below; 600 s keeps it
    // out of the way.
    startWith(600, 600);  // the heartbeat has its own test; here the clock jumps far
    QStringList heard;
    QList<QJsonObject> payloads;
    auto tc = makeCore();
    signIn(*tc);
    std::shared_ptr<core::SocketManager> socket = tc->socketManager();
    ASSERT_TRUE(socket);
    // Listeners are attached before the handshake. By the time registration is acknowledged the
    // timeline has started, so events attached later could be missed.
    for (const QString& name : kLiveEvents) {
        socket->listen(name, [&heard, &payloads](const core::SocketEvent& e) {
            heard << e.name;
            payloads << e.object();
        });
    }
    bool acknowledged = false;
    registerSocket(*socket, acknowledged);
    // Exactly one socket is known to the server, and its id is the one the client holds.
    ASSERT_EQ(server->socketIds(), QStringList{socket->connectionId()});
    EXPECT_TRUE(server->timelineStarted());
    const auto& record = server->socketEvents();
    // The server's record must open with the connection frame it sent, then the registration it
    // received, then its acknowledgement.
    ASSERT_GE(record.size(), 3);
    EXPECT_EQ(record[0].event, QStringLiteral("connection"));
    EXPECT_EQ(record[1].event, QStringLiteral("registration"));
    EXPECT_EQ(record[1].direction, RecordedSocketEvent::Direction::Received);
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order the
    // registration was emitted in.
    EXPECT_EQ(record[1].payload().toObject().keys(), (QStringList{"appId", "language", "userId"}));
    EXPECT_EQ(record[2].event, QStringLiteral("registration_ack"));

    // The quiz answer goes to the feature backend under the socket's connection id; the
    // vouchers come from there too.
    const QUrl answer = server->baseUrl().resolved(QUrl(QStringLiteral("v1/quiz/select-answer/q1-a")));
    const HttpAnswer reported = send(http, "POST", answer, R"({"questionId":"q-1"})",
                                     {{"Socket-Id", socket->connectionId().toUtf8()}});
    EXPECT_EQ(reported.status, 200);
    const HttpAnswer vouchers =
        send(http, "GET", server->baseUrl().resolved(QUrl(QStringLiteral("v1/show/demo-show/vouchers"))));
    EXPECT_EQ(vouchers.status, 200);
    EXPECT_EQ(vouchers.data().toArray().size(), 2);

    // The timeline, second by second on the manual clock: every event at its time, in order.
    const Timeline demo = demoTimeline();
    // The clock steps one second at a time up to the last entry's time plus one. For example, with
    // a last entry at 30.5 the loop runs seconds 1 to 31. Each step expects exactly the entries
    // with at <= second, so an entry at 2.5 must be heard by second 3 and not by second 2, and any
    // early event makes the count too high.
    const double end = demo.entries.back().at;
    for (int second = 1; second <= static_cast<int>(end) + 1; ++second) {
        clock.advance(1.0);
        qsizetype due = 0;
        for (const TimelineEntry& e : demo.entries) due += e.at <= second ? 1 : 0;
        // First the test waits until enough events have arrived, and only then checks equality.
        // That way late delivery is waited for while early delivery still fails.
        ASSERT_TRUE(waitUntil([&] { return heard.size() >= due; })) << "at " << second << " s";
        ASSERT_EQ(heard.size(), due) << "at " << second << " s";
    }
    ASSERT_EQ(heard.size(), static_cast<qsizetype>(demo.entries.size()));
    for (std::size_t i = 0; i < demo.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const TimelineEntry& entry = demo.entries[i];
        EXPECT_EQ(heard[i], entry.event);
        EXPECT_TRUE(checkLiveEventPayload(heard[i], payloads[i]).isEmpty());
        // The server rewrites hosted product image paths onto its own address, so this payload
        // cannot equal the timeline entry. Every other event must arrive exactly as written.
        if (entry.event == QLatin1String("collection_update")) {
            // Product images that the server hosts come with its address.
            const QString image = payloads[i].value(QStringLiteral("active_collection")).toObject()
                                      .value(QStringLiteral("products")).toArray().first().toObject()
                                      .value(QStringLiteral("image")).toString();
            EXPECT_TRUE(image.startsWith(server->baseUrl().toString())) << image.toStdString();
        } else {
            EXPECT_EQ(payloads[i], entry.data);
        }
    }
    for (const QString& name : kLiveEvents) EXPECT_TRUE(heard.contains(name)) << name.toStdString();

    // Once the show has ended there is no upcoming show, and it cannot be joined.
    EXPECT_TRUE(server->showFinished());
    // After the finish the upcoming call still succeeds but carries no show object, and joining
    // the ended show is answered with 410.
    EXPECT_EQ(mapped(*tc->apiManager(), HTTPMethod::get, QStringLiteral("v1/shows/upcoming")), QJsonObject());
    const auto join = sent(*tc->apiManager(), APIRequest(HTTPMethod::post, QStringLiteral("v1/shows/demo-show/join")));
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->status(), 410);
}

TEST_F(CoreClientsTest, ChatSentOverRestComesBackOnTheSocket) {
    startWith(600, 600);
    auto tc = makeCore();
    signIn(*tc);
    std::shared_ptr<core::SocketManager> socket = tc->socketManager();
    QList<QJsonObject> lines;
    // The listener is attached before the handshake so that the echoed line cannot slip past it.
    socket->listen(QStringLiteral("chat_message"), [&lines](const core::SocketEvent& e) { lines << e.object(); });
    bool acknowledged = false;
    registerSocket(*socket, acknowledged);

    APIRequest message(HTTPMethod::post, QStringLiteral("v1/shows/broadcast/message"));
    message.parameters = QJsonObject{{QStringLiteral("show_id"), QStringLiteral("demo-show")},
                                     {QStringLiteral("sender_id"), QStringLiteral("host-user-7")},
                                     {QStringLiteral("profile_url"), QString()},
                                     {QStringLiteral("name"), QStringLiteral("Anong")},
                                     {QStringLiteral("message"), QStringLiteral("ไซซ์ 42 มีไหม?")}};
    EXPECT_FALSE(sent(*tc->apiManager(), message));
    ASSERT_TRUE(waitUntil([&] { return !lines.isEmpty(); }));
    EXPECT_EQ(lines.first().value(QStringLiteral("sender_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(lines.first().value(QStringLiteral("name")).toString(), QStringLiteral("Anong"));
    EXPECT_EQ(lines.first().value(QStringLiteral("message")).toString(), QStringLiteral("ไซซ์ 42 มีไหม?"));
}

// A connection the network drops comes back as the same connection, still registered, and the
// live events sent while it was down arrive in order, once each, before what follows.
TEST_F(CoreClientsTest, ADroppedSocketIsRecoveredAndHearsWhatItMissed) {
    // The heartbeat is on here, so the reconnect below runs with real ping timing rather than
    // far-apart pings.
    startWith(25, 20);
    auto tc = makeCore();
    signIn(*tc);
    std::shared_ptr<core::SocketManager> socket = tc->socketManager();
    bool acknowledged = false;
    registerSocket(*socket, acknowledged);
    const QString id = socket->connectionId();
    QStringList pins;
    socket->on(QStringLiteral("pin_message"), [&pins](const core::SocketEvent& e) {
        pins << e.object()
                    .value(QStringLiteral("pin_message"))
                    .toObject()
                    .value(QStringLiteral("message"))
                    .toString();
    });
    // Each reconnect is recorded with its data; the recovered flag tells a resumed session apart
    // from a fresh one.
    std::vector<core::ClientEventData> reconnects;
    socket->on(core::ClientEvent::reconnect,
               [&](const core::ClientEventData& d) { reconnects.push_back(d); });
    // The server broadcasts directly, so pins can be sent even while the client is down.
    const auto pin = [this](const QString& text) {
        server->broadcast(
            QStringLiteral("pin_message"),
            {{QStringLiteral("pin_message"), QJsonObject{{QStringLiteral("message"), text}}}});
    };

    pin(QStringLiteral("before"));
    ASSERT_TRUE(waitUntil([&] { return pins.size() == 1; }));
    server->disconnectClients();
    // The test waits for the client to see the drop before sending the next two pins, so that they
    // really are sent while it is down.
    ASSERT_TRUE(waitUntil([&] { return socket->status() == core::SocketStatus::disconnected; }));
    pin(QStringLiteral("while down 1"));
    pin(QStringLiteral("while down 2"));
    clock.advance(2.0);  // past the first back-off, jitter included
    // The test waits for both the reconnect and the two missed pins. Three pins means the missed
    // ones were replayed once each.
    ASSERT_TRUE(waitUntil([&] { return !reconnects.empty() && pins.size() == 3; }));
    EXPECT_TRUE(reconnects[0].recovered);
    // The same connection id and a single server socket show the session was resumed, not replaced
    // by a new connection.
    EXPECT_EQ(socket->connectionId(), id);
    EXPECT_EQ(server->socketIds(), QStringList{id});
    pin(QStringLiteral("after"));
    ASSERT_TRUE(waitUntil([&] { return pins.size() == 4; }));
    EXPECT_EQ(pins, (QStringList{"before", "while down 1", "while down 2", "after"}));

    // Still registered: no second handshake was needed, and events for the user still reach it.
    int registrations = 0;
    // Only registrations the server received count; one means the reconnect did not repeat the
    // handshake.
    for (const RecordedSocketEvent& e : server->socketEvents()) {
        if (e.direction == RecordedSocketEvent::Direction::Received &&
            e.event == QLatin1String("registration")) {
            ++registrations;
        }
    }
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(socket->droppedFrameCount(), 0);
}

TEST_F(CoreClientsTest, TheSocketKeepsItsConnectionThroughHeartbeatsAndAWrongTokenIsRefused) {
    startWith(25, 20);
    auto tc = makeCore();
    signIn(*tc);
    std::shared_ptr<core::SocketManager> socket = tc->socketManager();
    int pongs = 0;
    socket->on(core::ClientEvent::pong, [&pongs](const core::ClientEventData&) { ++pongs; });
    bool acknowledged = false;
    registerSocket(*socket, acknowledged);
    // The clock runs in steps of 25, then 20.5, then 4.5 seconds, so pings fall at 25, 50 and 75
    // s. After each ping the test checks, 20.5 s later and so past the 20 s pong deadline, that
    // the connection survived.
    clock.advance(25.0);  // the first ping
    for (int round = 1; round <= 3; ++round) {
        // The pong frame leaves before the probe; once the probe is back the pong was read.
        ASSERT_TRUE(waitUntil([&] { return pongs == round; }));
        clock.advance(20.5);  // past the pong deadline
        EXPECT_EQ(server->connectedClientCount(), 1);
        EXPECT_EQ(socket->status(), core::SocketStatus::connected);
        clock.advance(4.5);  // the next ping, 25 s after the pong
    }

    // This is a separate socket with a bad token and reconnects turned off, so connect reports
    // once. The server's client count staying at 1 shows the stranger was never admitted.
    core::SocketOptions options;
    options.url = server->socketUrl();
    options.token = QStringLiteral("not-a-token");
    options.reconnects = false;
    auto stranger = core::SocketManager::create(options);
    std::optional<bool> connected;
    stranger->connect([&connected](bool ok) { connected = ok; });
    ASSERT_TRUE(waitUntil([&] { return connected.has_value(); }));
    EXPECT_FALSE(*connected);
    EXPECT_EQ(server->connectedClientCount(), 1);
}

}  // namespace
}  // namespace tarsio::showserver::test
