// What keeps a busy or hostile client from holding the show server or growing it without end: the
// bytes kept for recovery, the users it knows, its connections, the request bodies it holds and
// sockets that never make a Socket.IO connection. Each bound is read off the server's own count,
// which must come back down once the clients are gone.
#include "raw_client.h"
#include "show_server_fixture.h"

#include <tuple>
#include <vector>

namespace tarsio::showserver::test {
namespace {

using BoundsTest = ShowServerFixture;

// What the server holds for signed-in users.
std::tuple<int, qint64, int> loginsHeld(const ShowServer& server) {
    const ServerUsage usage = server.usage();
    return {usage.accessTokens, usage.accessTokenBytes, usage.backendIds};
}

TEST_F(BoundsTest, EventsKeptForRecoveryStayWithinOneBudgetOverEverySession) {
    ShowServerOptions options;
    options.recoveryBytes = 20'000;
    startServer(options);
    login();
    std::vector<std::unique_ptr<RawSocket>> sockets;
    for (int i = 0; i < 4; ++i) sockets.push_back(registeredSocket());
    const QJsonObject reply = connectReply(*sockets[0]);
    ASSERT_FALSE(sockets[0]->events().isEmpty());
    const QString offset = sockets[0]->events().last().at(2).toString();

    server->disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
    EXPECT_EQ(server->usage().recoverySessions, 4);
    const QString line(300, u'x');
    for (int i = 0; i < 100; ++i) {
        server->broadcast(QStringLiteral("chat_message"), {{QStringLiteral("message"), line}});
        ASSERT_LE(server->usage().recoveryBytes, options.recoveryBytes) << "after event " << i;
    }
    EXPECT_GT(server->usage().recoveryBytes, options.recoveryBytes / 2);

    // What the first socket missed is no longer all kept: it gets a new session.
    RawSocket again(socketAddress());
    ASSERT_TRUE(again.waitOpen());
    again.send(QStringLiteral("40{\"token\":\"%1\",\"pid\":\"%2\",\"offset\":\"%3\"}")
                   .arg(token, reply.value(QStringLiteral("pid")).toString(), offset));
    ASSERT_TRUE(again.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
    EXPECT_NE(connectReply(again).value(QStringLiteral("sid")), reply.value(QStringLiteral("sid")));
    again.send(QStringLiteral("41"));
    ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));

    // The lost sessions end with their window, and what they kept with them.
    clock.advance(options.recoveryWindow + 1);
    EXPECT_EQ(server->usage().recoverySessions, 0);
    EXPECT_EQ(server->usage().recoveryBytes, 0);
}

TEST_F(BoundsTest, LoginBoundsTheUserIdAndForgetsBackendIdsWithTheirTokens) {
    ShowServerOptions options;
    options.sessionLifetime = 60;
    startServer(options);
    const QJsonObject tooLong{{QStringLiteral("user_id"), QString(257, u'u')}};
    const HttpAnswer refused = request("POST", QStringLiteral("v1/user/login"),
                                       QJsonDocument(tooLong).toJson(), appSignature());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("The user id is longer than 256 characters."));
    EXPECT_EQ(server->usage().accessTokens, 0);
    EXPECT_EQ(server->usage().backendIds, 0);

    const auto profileId = [&] {
        return authed("GET", QStringLiteral("v1/user/profile"))
            .data()
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    };
    login(QString(256, u'u'));
    clock.advance(30);
    login(QStringLiteral("second"));
    const QString second = profileId();
    EXPECT_EQ(server->usage().backendIds, 2);

    // The first user's token runs out with nobody signing in: it goes, and its user's id with it.
    clock.advance(31);
    EXPECT_EQ(server->usage().accessTokens, 1);
    EXPECT_EQ(server->usage().backendIds, 1);
    // A user who signs in now gets an id of their own, not one still in use.
    login(QStringLiteral("third"));
    EXPECT_NE(profileId(), second);

    clock.advance(61);
    EXPECT_EQ(server->usage().accessTokens, 0);
    EXPECT_EQ(server->usage().backendIds, 0);
}

// Every text field of a login is kept with its token: each is bounded, and a refusal names the
// field as it was sent and keeps nothing.
TEST_F(BoundsTest, EachLoginFieldIsBoundedAndARefusalNamesIt) {
    ShowServerOptions options;
    options.maxLoginFieldLength = 40;
    startServer(options);
    const QJsonObject base{{QStringLiteral("user_id"), QStringLiteral("host-user-7")},
                           {QStringLiteral("name"), QStringLiteral("Anong")}};
    const auto loginWith = [&](const char* key, qsizetype length) {
        QJsonObject body = base;
        body.insert(QLatin1String(key), QString(length, u'\u0e01'));
        return request("POST", QStringLiteral("v1/user/login"), QJsonDocument(body).toJson(),
                       appSignature());
    };
    for (const char* key : {"name", "email", "currency", "mobile_number", "mobile", "profile_url",
                            "profileURL", "gender"}) {
        SCOPED_TRACE(key);
        const auto before = loginsHeld(*server);
        const HttpAnswer refused = loginWith(key, 41);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.errorMessage(),
                  QStringLiteral("\"%1\" is longer than 40 characters.").arg(QLatin1String(key)));
        EXPECT_EQ(loginsHeld(*server), before);
        EXPECT_EQ(loginWith(key, 40).status, 200);
    }
}

// Logins past the caps forget the oldest tokens first, the user's own or the oldest of all, so
// that a client signing in without end holds the same memory; it all goes when the tokens run
// out.
TEST_F(BoundsTest, LiveTokensAreCappedPerUserAndInAllTheOldestGoingFirst) {
    ShowServerOptions options;
    options.sessionLifetime = 60;
    options.maxAccessTokensPerUser = 3;
    options.maxAccessTokens = 5;
    startServer(options);
    const auto start = loginsHeld(*server);
    const auto signIn = [&](const QString& userId) {
        login(userId);
        return token;
    };
    const auto works = [&](const QString& accessToken) {
        return request("GET", QStringLiteral("v1/user/profile"), {},
                       {{"Authorization", "Bearer " + accessToken.toUtf8()}})
                   .status == 200;
    };

    std::vector<QString> own;
    for (int i = 0; i < 4; ++i) own.push_back(signIn(QStringLiteral("host-user-7")));
    EXPECT_FALSE(works(own[0]));
    EXPECT_TRUE(works(own[1]) && works(own[2]) && works(own[3]));
    EXPECT_EQ(server->usage().accessTokens, 3);
    const qint64 threeTokens = server->usage().accessTokenBytes;
    EXPECT_GT(threeTokens, 0);

    const QString other = signIn(QStringLiteral("viewer-1"));
    const QString third = signIn(QStringLiteral("viewer-2"));
    EXPECT_EQ(server->usage().accessTokens, 5);
    signIn(QStringLiteral("viewer-3"));
    EXPECT_EQ(server->usage().accessTokens, 5);
    EXPECT_FALSE(works(own[1])) << "the oldest of all goes first";
    EXPECT_TRUE(works(own[2]) && works(other) && works(third));
    EXPECT_EQ(server->usage().backendIds, 4);

    // A client signing in over and over holds no more than that.
    for (int i = 0; i < 200; ++i) signIn(QStringLiteral("host-user-7"));
    EXPECT_EQ(server->usage().accessTokens, 5);
    EXPECT_EQ(server->usage().backendIds, 3) << "viewer-1 was pushed out";
    EXPECT_LE(server->usage().accessTokenBytes, threeTokens * 5 / 3 + 200);

    clock.advance(61);
    EXPECT_EQ(loginsHeld(*server), start);
}

TEST_F(BoundsTest, ConnectionsPastTheLimitsGet503AndAreClosed) {
    ShowServerOptions options;
    options.maxConnections = 3;
    options.maxConnectionsPerPeer = 2;
    startServer(options);
    const QByteArray vouchers = "GET /v1/show/demo-show/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto served = [&](RawClient& client) {
        client.send(vouchers);
        return waitUntil([&] { return !client.answers().isEmpty(); }) &&
               client.answers().first().status == 200;
    };
    const auto refused = [&](RawClient& client) {
        return waitUntil([&] { return client.closed(); }) && client.answers().size() == 1 &&
               client.answers().first().status == 503 &&
               client.answers().first().errorMessage() == QStringLiteral("Too many connections.");
    };

    RawClient first(server->port());
    ASSERT_TRUE(served(first));
    RawSocket socket(socketAddress());  // a WebSocket counts like any connection
    ASSERT_TRUE(socket.waitOpen());
    RawClient samePeer(server->port());
    EXPECT_TRUE(refused(samePeer));
    RawClient otherPeer(server->port(), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(served(otherPeer));
    RawClient pastAll(server->port(), QHostAddress(QStringLiteral("127.0.0.3")));
    EXPECT_TRUE(refused(pastAll));
    EXPECT_EQ(server->usage().connections, 3);

    // A place that frees up is taken again.
    socket.ws.close();
    ASSERT_TRUE(waitUntil([&] { return server->usage().connections == 2; }));
    RawClient later(server->port());
    EXPECT_TRUE(served(later));

    for (RawClient* client : {&first, &otherPeer, &later}) client->close();
    EXPECT_TRUE(waitUntil([&] { return server->usage().connections == 0; }));
}

TEST_F(BoundsTest, RequestBodiesInFlightStayWithinTheirBudget) {
    ShowServerOptions options;
    options.maxBodySize = 1000;
    options.maxBodyBytesInFlight = 1500;
    startServer(options);
    const QByteArray body = R"({"events":[")" + QByteArray(1000 - 15, 'e') + R"("]})";
    ASSERT_EQ(body.size(), 1000);
    const QByteArray request = post("/v1/analytics/events", body);
    const qsizetype headSize = request.size() - body.size();

    RawClient slow(server->port());
    slow.send(request.chopped(200));
    ASSERT_TRUE(waitUntil([&] { return server->usage().bodyBytesInFlight == 800; }));
    // A declared length takes nothing before its bytes come.
    RawClient declared(server->port());
    declared.send(request.left(headSize));
    // A body that would pass the budget is refused; the others go on.
    RawClient past(server->port());
    past.send(request);
    ASSERT_TRUE(waitUntil([&] { return past.closed(); }));
    ASSERT_EQ(past.answers().size(), 1);
    EXPECT_EQ(past.answers().first().status, 503);
    EXPECT_EQ(past.answers().first().errorMessage(),
              QStringLiteral("The server is busy; send the request again later."));
    EXPECT_FALSE(declared.closed());
    EXPECT_EQ(server->usage().bodyBytesInFlight, 800);

    slow.send(request.right(200));
    ASSERT_TRUE(waitUntil([&] { return slow.answers().size() == 1; }));
    EXPECT_EQ(slow.answers().first().status, 200);
    EXPECT_EQ(server->usage().bodyBytesInFlight, 0);

    // A body given up half way is let go with its connection.
    declared.send(body.left(500));
    ASSERT_TRUE(waitUntil([&] { return server->usage().bodyBytesInFlight == 500; }));
    declared.close();
    EXPECT_TRUE(waitUntil([&] { return server->usage().bodyBytesInFlight == 0; }));
}

// As the npm socket.io server does, a socket gets 45 seconds to make its Socket.IO connection,
// from its handshake or from the moment its connection ended; a refused connect is no connection.
TEST_F(BoundsTest, ASocketWithoutASocketIoConnectionIsClosedAfterItsTimeout) {
    startServer();
    login();
    const struct {
        const char* name;
        std::function<void(RawSocket&)> act;
    } cases[] = {
        {"never connects", [](RawSocket&) {}},
        {"refused",
         [](RawSocket& socket) {
             socket.send(QStringLiteral("40{\"token\":\"nope\"}"));
             EXPECT_TRUE(socket.waitFrameStartingWith(QStringLiteral("44{")));
         }},
        {"connected, then left",
         [&](RawSocket& socket) {
             socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
             EXPECT_TRUE(socket.waitFrameStartingWith(QStringLiteral("40{")));
             clock.advance(30);
             socket.send(QStringLiteral("41"));
             EXPECT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket socket(socketAddress());
        ASSERT_TRUE(socket.waitOpen());
        c.act(socket);
        const double took = advanceUntil([&] { return socket.closed; });
        EXPECT_GE(took, 44.5);
        EXPECT_LE(took, 45.5);
        EXPECT_EQ(server->usage().socketClients, 0);
    }

    // A socket with its connection stays, its pings answered.
    RawSocket connected(socketAddress());
    ASSERT_TRUE(connected.waitOpen());
    connected.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
    ASSERT_TRUE(connected.waitFrameStartingWith(QStringLiteral("40{")));
    EXPECT_EQ(advanceUntil([&] { return connected.closed; }), -1);
    EXPECT_EQ(server->usage().socketClients, 1);
}

}  // namespace
}  // namespace tarsio::showserver::test
