// The show server's Socket.IO side, driven with a bare WebSocket that writes the frames by hand.
#include "show_server_fixture.h"

#include <utility>
#include <vector>

namespace tarsio::showserver::test {
namespace {

class SocketTest : public ShowServerFixture {
protected:
    void SetUp() override {
        ShowServerOptions options;
        options.pingInterval = 25.0;
        options.pingTimeout = 20.0;
        startServer(options);
        login();
    }
};

// Walks the whole handshake: the Engine.IO open packet, the Socket.IO connect with the token, the
// server's "connection" event, and then the registration that starts the timeline.
TEST_F(SocketTest, HandshakeOpensConnectsAndRegisters) {
    RawSocket socket(socketAddress());
    ASSERT_TRUE(socket.waitOpen());
    const QString open = socket.frames.first();
    // The first frame is the Engine.IO open packet, type '0', followed straight away by its JSON
    // parameters.
    ASSERT_TRUE(open.startsWith(u'0'));
    const QJsonObject params = QJsonDocument::fromJson(open.mid(1).toUtf8()).object();
    EXPECT_FALSE(params.value(QStringLiteral("sid")).toString().isEmpty());
    // SetUp gives the interval in seconds (25.0), and the open packet reports it in milliseconds,
    // so it shows up as 25000.
    EXPECT_EQ(params.value(QStringLiteral("pingInterval")).toInt(), 25000);
    EXPECT_EQ(params.value(QStringLiteral("pingTimeout")).toInt(), 20000);
    // SetUp leaves maxPayload alone, so 1000000 is the limit the server reports by default.
    EXPECT_EQ(params.value(QStringLiteral("maxPayload")).toInt(), 1000000);

    // "4" is an Engine.IO message and "0" is a Socket.IO connect to the main namespace; the auth
    // object carries the token that login() set.
    socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
    ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("40{")));
    // The frame at index seen - 1 is taken as the connect reply just matched; mid(2) strips its
    // "40" before the JSON is parsed.
    const QString socketId = QJsonDocument::fromJson(socket.frames[socket.seen - 1].mid(2).toUtf8())
                                 .object().value(QStringLiteral("sid")).toString();
    EXPECT_FALSE(socketId.isEmpty());
    // The server knows exactly one socket id, and it is the one returned in the connect reply.
    EXPECT_EQ(server->socketIds(), QStringList{socketId});
    // "42" is a Socket.IO event; a successful connect is followed by a "connection" event whose
    // result is "success".
    ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
    EXPECT_EQ(socket.events().last().at(1).toObject().value(QStringLiteral("result")).toString(),
              QStringLiteral("success"));

    // Connecting alone does not start the timeline; only the registration below does.
    EXPECT_FALSE(server->timelineStarted());
    // userId and appId match the logged-in account and the app, and language is present; the
    // refusal test breaks each of these in turn.
    socket.emitEvent(QStringLiteral("registration"), {{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                                                      {QStringLiteral("language"), QStringLiteral("en")},
                                                      {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}});
    ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("42[\"registration_ack\"")));
    EXPECT_TRUE(server->timelineStarted());

    // The record holds both directions, in order.
    QStringList recorded;
    // Sent events are marked '>' and received ones '<', so the list reads as a transcript, and
    // every entry must belong to this one socket.
    for (const RecordedSocketEvent& e : server->socketEvents()) {
        recorded << (e.direction == RecordedSocketEvent::Direction::Sent ? u'>' : u'<') + e.event;
        EXPECT_EQ(e.socketId, socketId);
    }
    EXPECT_EQ(recorded, (QStringList{QStringLiteral(">connection"), QStringLiteral("<registration"),
                                     QStringLiteral(">registration_ack")}));
    // Index 1 is the received registration, and its payload keeps the fields as they were sent.
    EXPECT_EQ(server->socketEvents().at(1).payload().toObject().value(QStringLiteral("language")).toString(),
              QStringLiteral("en"));
}

// Four connect frames: no auth, empty auth, an unknown token, and a token that is a number; each
// must get a connect error and leave no socket id.
TEST_F(SocketTest, ConnectWithoutAValidTokenIsRefused) {
    for (const char* frame : {"40", "40{}", "40{\"token\":\"nope\"}", "40{\"token\":42}"}) {
        SCOPED_TRACE(frame);
        RawSocket socket(socketAddress());
        ASSERT_TRUE(socket.waitOpen());
        socket.send(QString::fromLatin1(frame));
        // "44" is a Socket.IO connect error; the whole frame must be exactly the "Not authorized"
        // message.
        ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("44{")));
        EXPECT_EQ(socket.frames.last(), QStringLiteral("44{\"message\":\"Not authorized\"}"));
        EXPECT_TRUE(server->socketIds().isEmpty());
        // Events of a socket that is not connected reach nobody.
        const int dropped = server->droppedFrameCount();
        // The event from the refused socket is not handled; it only raises the dropped-frame
        // counter, by exactly one.
        socket.emitEvent(QStringLiteral("registration"), {});
        EXPECT_TRUE(waitUntil([&] { return server->droppedFrameCount() == dropped + 1; }));
    }
    // Across all four refusals nothing was recorded in either direction.
    EXPECT_TRUE(server->socketEvents().isEmpty());
}

// Each case breaks one rule of registration: it must name the logged-in user, the app, and a
// language.
TEST_F(SocketTest, RegistrationForAnotherUserOrAppIsRefused) {
    const struct {
        const char* name;
        QJsonObject payload;
    } cases[] = {
        {"another user", {{QStringLiteral("userId"), QStringLiteral("someone-else")},
                          {QStringLiteral("language"), QStringLiteral("en")},
                          {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}}},
        {"another app", {{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                         {QStringLiteral("language"), QStringLiteral("en")},
                         {QStringLiteral("appId"), QStringLiteral("other-app")}}},
        {"no language", {{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                         {QStringLiteral("appId"), QStringLiteral("tarsio-demo")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket socket(socketAddress());
        ASSERT_TRUE(socket.waitOpen());
        socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
        ASSERT_TRUE(socket.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
        socket.emitEvent(QStringLiteral("registration"), c.payload);
        // A refused registration is answered with "41", a Socket.IO disconnect, and never with
        // registration_ack.
        ASSERT_TRUE(socket.waitFrame([](const QString& f) { return f == QLatin1String("41"); }));
        EXPECT_FALSE(socket.eventNames().contains(QStringLiteral("registration_ack")));
        EXPECT_FALSE(server->timelineStarted());
    }
}

// A wrong path, Engine.IO version 3, and the polling transport are each turned away before any
// open packet is sent.
TEST_F(SocketTest, OnlyEngineIoFourOverWebSocketAtItsPathIsAccepted) {
    for (const char* path : {"/other/?EIO=4&transport=websocket", "/socket.io/?EIO=3&transport=websocket",
                             "/socket.io/?EIO=4&transport=polling"}) {
        SCOPED_TRACE(path);
        RawSocket socket(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server->port()).arg(QLatin1String(path))));
        // The socket only needs to end up closed, and it must never have received a single frame.
        ASSERT_TRUE(waitUntil([&] { return socket.closed; }));
        EXPECT_TRUE(socket.frames.isEmpty());
    }
}

// Every malformed frame below must raise the dropped counter by one without closing the
// connection.
TEST_F(SocketTest, MalformedFramesAreDroppedAndTheConnectionLivesOn) {
    auto socket = registeredSocket();
    const char* frames[] = {
        "",                          // empty
        "9",                         // unknown Engine.IO type
        "4",                         // message without a packet
        "47[\"x\"]",                 // unknown Socket.IO type
        "42",                        // event without arguments
        "42{\"a\":1}",               // event that is not an array
        "42[]",                      // event without a name
        "42[7,{}]",                  // event whose name is not a text
        "42[\"chat\",",              // broken JSON
        "451-[\"x\",{\"_placeholder\":true,\"num\":0}]",  // binary event: not spoken here
        "421234567890123456[\"x\"]",  // ack id too long
        "40",                        // a second connect
    };
    // The counter is read first, so the check below counts only the drops caused here.
    const int before = server->droppedFrameCount();
    for (const char* f : frames) socket->send(QString::fromLatin1(f));
    // A binary WebSocket message is dropped as well; it is the "+ 1" in the count below.
    socket->ws.sendBinaryMessage(QByteArray("\x04\x01", 2));
    ASSERT_TRUE(waitUntil([&] {
        // Twelve text frames plus the binary one give thirteen; waiting for equality also fails
        // the test if any frame were counted twice.
        return server->droppedFrameCount() - before == static_cast<int>(std::size(frames)) + 1;
    }));
    // Still connected and heard: an event with an ack id gets its ack.
    socket->send(QStringLiteral("4212[\"hello\",{\"n\":1}]"));
    ASSERT_TRUE(socket->waitFrame([](const QString& f) { return f == QLatin1String("4312[]"); }));
    EXPECT_EQ(server->socketEvents().last().event, QStringLiteral("hello"));
    // The thirteen drops did not cost the connection.
    EXPECT_EQ(server->connectedClientCount(), 1);
}

// A 2000-character chat event is more than the 1000-byte limit, so only the socket that sends it
// is closed.
TEST_F(SocketTest, AFrameOverThePayloadLimitEndsOnlyThatConnection) {
    ShowServerOptions options;
    options.maxPayload = 1000;
    // The server is started again with its own limit, and login() runs again before any socket
    // connects to it.
    startServer(options);
    login();
    auto big = registeredSocket();
    auto small = registeredSocket();
    big->emitEvent(QStringLiteral("chat"), {{QStringLiteral("text"), QString(2000, u'x')}});
    ASSERT_TRUE(waitUntil([&] { return big->closed; }));
    EXPECT_EQ(server->connectedClientCount(), 1);
    // The oversized chat never reached the event record.
    for (const RecordedSocketEvent& e : server->socketEvents()) EXPECT_NE(e.event, QStringLiteral("chat"));
    // The other connection is untouched, and its small chat is recorded.
    small->emitEvent(QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("fits")}});
    EXPECT_TRUE(waitUntil([&] {
        return !server->socketEvents().isEmpty() &&
               server->socketEvents().last().event == QLatin1String("chat");
    }));
}

// Heartbeat timing is driven by the fixture's clock, so each step below is exact rather than
// waited out in real time.
TEST_F(SocketTest, HeartbeatDropsAClientThatMissesAPong) {
    auto socket = registeredSocket();
    int gone = 0;
    QObject::connect(server.get(), &ShowServer::clientDisconnected, [&gone] { ++gone; });
    int probe = 0;
    // Frames are handled in order, so the ack of a later event shows that the pong was read.
    const auto waitPongHandled = [&] {
        // Each probe carries a new ack id, so its ack cannot be mistaken for one from an earlier
        // round.
        ++probe;
        socket->send(QStringLiteral("42%1[\"probe\"]").arg(probe));
        return socket->waitFrame([&](const QString& f) { return f == QStringLiteral("43%1[]").arg(probe); });
    };
    // "2" is the Engine.IO ping; the pongs sent back are not counted here.
    const auto pings = [&] { return socket->frames.count(QStringLiteral("2")); };

    // Answered pings keep the client; each pong lets the next ping come a full interval later.
    for (int round = 1; round <= 3; ++round) {
        // One full interval per round brings exactly one new ping, at 25, 50 and 75 seconds.
        clock.advance(25.0);
        ASSERT_TRUE(waitUntil([&] { return pings() == round; }));
        ASSERT_TRUE(waitPongHandled());
    }
    // At 99.9 seconds, 24.9 after the third pong, the next interval has not yet passed, so no
    // fourth ping must arrive.
    clock.advance(24.9);
    EXPECT_TRUE(waitPongHandled());
    EXPECT_EQ(pings(), 3);
    EXPECT_EQ(server->connectedClientCount(), 1);
    EXPECT_EQ(gone, 0);

    // From here on the socket stops answering pings.
    socket->answerPings = false;
    // The extra 0.1 seconds completes the 25-second interval, so the fourth ping goes out
    // unanswered.
    clock.advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return pings() == 4; }));
    // At 19.9 of the 20-second timeout the client is still counted.
    clock.advance(19.9);
    EXPECT_EQ(server->connectedClientCount(), 1);
    // At 20.1 seconds the timeout has passed; the count drops with no waiting, and
    // clientDisconnected fires exactly once.
    clock.advance(0.2);
    EXPECT_EQ(server->connectedClientCount(), 0);
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(waitUntil([&] { return socket->closed; }));
}

// Two ways to end a connection: the client sends "41", or the server calls disconnectClients.
TEST_F(SocketTest, ClientDisconnectAndServerDisconnectEndTheConnection) {
    auto first = registeredSocket();
    first->send(QStringLiteral("41"));
    EXPECT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));

    auto second = registeredSocket();
    EXPECT_EQ(server->connectedClientCount(), 1);
    server->disconnectClients();
    EXPECT_TRUE(waitUntil([&] { return second->closed && server->connectedClientCount() == 0; }));
}

// A chat line posted over REST goes out as "chat_message" to every connected socket, including one
// that connected but never registered.
TEST_F(SocketTest, ChatThroughRestReachesEverySocketAsChatMessage) {
    auto mine = registeredSocket();
    RawSocket other(socketAddress());  // a second viewer, connected with the same account
    ASSERT_TRUE(other.waitOpen());
    other.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
    ASSERT_TRUE(other.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));

    const QJsonObject body{{QStringLiteral("show_id"), QStringLiteral("demo-show")},
                           {QStringLiteral("sender_id"), QStringLiteral("host-user-7")},
                           {QStringLiteral("profile_url"), QStringLiteral("https://example.com/a.png")},
                           {QStringLiteral("name"), QStringLiteral("Anong")},
                           {QStringLiteral("message"), QStringLiteral("สวัสดี 👋")}};
    // The message mixes non-ASCII text and an emoji, and it must come back unchanged on both
    // sockets.
    ASSERT_EQ(authed("POST", QStringLiteral("v1/shows/broadcast/message"), QJsonDocument(body).toJson()).status, 200);
    for (RawSocket* s : {mine.get(), &other}) {
        ASSERT_TRUE(s->waitFrameStartingWith(QStringLiteral("42[\"chat_message\"")));
        const QJsonObject line = s->events().last().at(1).toObject();
        EXPECT_EQ(line.value(QStringLiteral("sender_id")).toString(), QStringLiteral("host-user-7"));
        EXPECT_EQ(line.value(QStringLiteral("name")).toString(), QStringLiteral("Anong"));
        EXPECT_EQ(line.value(QStringLiteral("message")).toString(), QStringLiteral("สวัสดี 👋"));
    }

    // A like raises the count for everyone.
    const HttpAnswer liked = authed("POST", QStringLiteral("v1/shows/demo-show/like"));
    // The like_count in the event must equal the one in the REST answer.
    ASSERT_EQ(liked.status, 200);
    ASSERT_TRUE(other.waitFrameStartingWith(QStringLiteral("42[\"like_count\"")));
    EXPECT_EQ(other.events().last().at(1).toObject().value(QStringLiteral("like_count")).toInt(),
              liked.data().toObject().value(QStringLiteral("like_count")).toInt());
}

// select-answer is authorised by a Socket-Id header that names a connected socket; no token is
// sent.
TEST_F(SocketTest, AnswerReportsNeedAConnectedSocketId) {
    auto socket = registeredSocket();
    const QString socketId = server->socketIds().first();
    const QByteArray body = R"({"questionId":"q-1"})";
    const HttpAnswer ok = request("POST", QStringLiteral("v1/quiz/select-answer/q1-a"), body,
                                  {{"Socket-Id", socketId.toUtf8()}, {"Content-Type", "application/json"}});
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.data().toObject().value(QStringLiteral("answer_id")).toString(), QStringLiteral("q1-a"));
    // The recorded request keeps the Socket-Id header as it was sent.
    EXPECT_EQ(server->requests().last().header("Socket-Id"), socketId.toUtf8());

    // An unknown socket id and a missing header both give 401; a valid id with a numeric
    // questionId gives 400.
    EXPECT_EQ(request("POST", QStringLiteral("v1/quiz/select-answer/q1-a"), body, {{"Socket-Id", "someone"}}).status, 401);
    EXPECT_EQ(request("POST", QStringLiteral("v1/quiz/select-answer/q1-a"), body).status, 401);
    EXPECT_EQ(request("POST", QStringLiteral("v1/quiz/select-answer/q1-a"), R"({"questionId":3})",
                      {{"Socket-Id", socketId.toUtf8()}}).status,
              400);
}

// broadcast() reaches the socket at once, and it also changes the show state that later REST
// answers report.
TEST_F(SocketTest, BroadcastHookSendsToEveryConnectedClientNow) {
    auto socket = registeredSocket();
    server->broadcast(QStringLiteral("pin_message"),
                      {{QStringLiteral("pin_message"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Now!")}}}});
    ASSERT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"pin_message\"")));
    // Later answers describe the show as the event left it.
    EXPECT_EQ(authed("GET", QStringLiteral("v1/shows/upcoming"))
                  .data().toObject().value(QStringLiteral("show")).toObject()
                  .value(QStringLiteral("pin_message")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Now!"));
}

// An event whose frame is exactly at an edge of the WebSocket length's three forms (one byte up
// to 125, two more up to 65,535, eight more beyond) reads back whole in a standard client.
TEST_F(SocketTest, FramesAtTheEdgesOfEachLengthFormReadBackWhole) {
    // Each step sizes the next message from the frame just received, so the whole next frame lands
    // exactly on the target byte length.
    auto socket = registeredSocket();
    // A line with no text first: what is around a line's text, and the offset it was numbered
    // with, if any (the next event's is one more).
    server->broadcast(QStringLiteral("line"), {{QStringLiteral("m"), QString()}});
    ASSERT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"line\"")));
    QString last = socket->frames.last();
    // text is the length of the previous message: 0 for the empty first line.
    qsizetype text = 0;
    for (const qsizetype length : {125, 126, 127, 65'535, 65'536}) {
        SCOPED_TRACE(length);
        const QJsonArray event = socket->events().last();
        // The third element is the event's offset, if any; it grows by one per event, so its
        // number of digits can change between frames.
        const QString offset = event.size() > 2 ? event.at(2).toString() : QString();
        const QString nextOffset =
            offset.isEmpty() ? QString() : QString::number(offset.toLongLong() + 1);
        // Example: if the last frame were 42["line",{"m":""},"9"], its 23 characters, minus text
        // 0, minus 1 for "9", plus 2 for "10", give 24 around the text, so a 125-byte target needs
        // 101 x's.
        const qsizetype around = last.size() - text - offset.size() + nextOffset.size();
        text = length - around;
        const QString message(text, u'x');
        server->broadcast(QStringLiteral("line"), {{QStringLiteral("m"), message}});
        ASSERT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"line\"")));
        last = socket->frames.last();
        // The message is all ASCII, so characters equal UTF-8 bytes; 125, 126, 65,535 and 65,536
        // sit on either side of each switch between length forms.
        EXPECT_EQ(last.toUtf8().size(), length);
        EXPECT_EQ(socket->events().last().at(1).toObject().value(QStringLiteral("m")).toString(),
                  message);
    }
    // The connection carries on.
    server->broadcast(QStringLiteral("line"), {{QStringLiteral("m"), QStringLiteral("after")}});
    ASSERT_TRUE(socket->waitFrameStartingWith(QStringLiteral("42[\"line\"")));
    EXPECT_EQ(socket->events().last().at(1).toObject().value(QStringLiteral("m")).toString(),
              QStringLiteral("after"));
}

// A broadcast is encoded once for every client: each gets the very same frame, with one offset
// in it, whatever its size, and a session lost meanwhile gets that same frame when it comes back.
TEST_F(SocketTest, ABroadcastIsOneFrameForEveryClient) {
    // Three registered sockets; the third one is lost and then recovered.
    std::vector<std::unique_ptr<RawSocket>> sockets;
    for (int i = 0; i < 3; ++i) sockets.push_back(registeredSocket());
    RawSocket& lost = *sockets[2];
    // The session id and the last offset are saved before the loss so that recovery can offer
    // them.
    const QString pid = connectReply(lost).value(QStringLiteral("pid")).toString();
    const QString offset = lost.events().last().at(2).toString();
    // abort() drops the connection with no Socket.IO disconnect, so the server treats it as a loss
    // rather than a leave.
    lost.ws.abort();
    ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 2; }));

    // Lengths that take each of the three forms of a frame's length.
    for (const int length : {10, 300, 70'000}) {
        server->broadcast(QStringLiteral("chat_message"),
                          {{QStringLiteral("message"), QString(length, u'\u0e01')}});
    }
    const auto lines = [](const RawSocket& socket) {
        QStringList out;
        for (const QString& frame : socket.frames) {
            if (frame.startsWith(QLatin1String("42[\"chat_message\""))) out << frame;
        }
        return out;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return lines(*sockets[0]).size() == 3 && lines(*sockets[1]).size() == 3; }));
    // The two live clients get byte-identical frames, offsets included.
    EXPECT_EQ(lines(*sockets[0]), lines(*sockets[1]));
    EXPECT_EQ(sockets[0]->events().last().at(1).toObject().value(QStringLiteral("message")),
              QString(70'000, u'\u0e01'));

    RawSocket again(socketAddress());
    ASSERT_TRUE(again.waitOpen());
    // The recovery offer carries the saved session id and the offset of the last event the lost
    // socket got.
    again.send(QStringLiteral("40{\"token\":\"%1\",\"pid\":\"%2\",\"offset\":\"%3\"}")
                   .arg(token, pid, offset));
    ASSERT_TRUE(waitUntil([&] { return lines(again).size() == 3; }));
    // The replayed frames are identical to the ones the live sockets received.
    EXPECT_EQ(lines(again), lines(*sockets[0]));
}

// Connection state recovery: the connect reply names a private session, each event ends with its
// offset; a connection lost by the network is taken back with the offset of the last event it
// got, and what was sent after that follows the reply, in order, with no new "connection".
TEST_F(SocketTest, ALostConnectionIsRecoveredWithWhatWasSentMeanwhile) {
    auto first = registeredSocket();
    const QJsonObject reply = connectReply(*first);
    const QString sid = reply.value(QStringLiteral("sid")).toString();
    const QString pid = reply.value(QStringLiteral("pid")).toString();
    ASSERT_FALSE(pid.isEmpty());
    const QJsonArray ack = first->events().last();
    // The "connection" event carries its offset as a third element, and recovery starts from it.
    ASSERT_EQ(ack.size(), 3) << "name, payload, offset";
    const QString offset = ack.at(2).toString();

    // A disconnect from the server counts as a loss that can be recovered; a client's own "41"
    // cannot, as the next test shows.
    server->disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return first->closed && server->connectedClientCount() == 0; }));
    // Two events go out while no client is connected, and they must be replayed.
    server->broadcast(QStringLiteral("active_live_users"),
                      {{QStringLiteral("active_live_users"), 7}});
    ASSERT_EQ(authed("POST", QStringLiteral("v1/shows/demo-show/like")).status, 200);

    RawSocket again(socketAddress());
    ASSERT_TRUE(again.waitOpen());
    again.send(QStringLiteral("40{\"token\":\"%1\",\"pid\":\"%2\",\"offset\":\"%3\"}")
                   .arg(token, pid, offset));
    // like_count is the last missed event, so once it arrives both have been delivered.
    ASSERT_TRUE(again.waitFrameStartingWith(QStringLiteral("42[\"like_count\"")));
    // The connect reply is the original one, with the same sid and pid.
    EXPECT_EQ(connectReply(again), reply) << "the same connection and session";
    // Only the missed events arrive, in order, with no new "connection".
    EXPECT_EQ(again.eventNames(), (QStringList{"active_live_users", "like_count"}));
    // The offsets rise strictly from the one offered.
    EXPECT_LT(offset.toLongLong(), again.events().at(0).at(2).toString().toLongLong());
    EXPECT_LT(again.events().at(0).at(2).toString().toLongLong(),
              again.events().at(1).at(2).toString().toLongLong());
    // Still a single socket id, and it is the old sid.
    EXPECT_EQ(server->socketIds(), QStringList{sid});

    // Still registered: a chat line reaches it like any viewer, once.
    const QJsonObject body{{QStringLiteral("show_id"), QStringLiteral("demo-show")},
                           {QStringLiteral("sender_id"), QStringLiteral("host-user-7")},
                           {QStringLiteral("profile_url"), QString()},
                           {QStringLiteral("name"), QStringLiteral("Anong")},
                           {QStringLiteral("message"), QStringLiteral("back")}};
    ASSERT_EQ(
        authed("POST", QStringLiteral("v1/shows/broadcast/message"), QJsonDocument(body).toJson())
            .status,
        200);
    // A chat line after recovery arrives exactly once, after the replayed events.
    ASSERT_TRUE(again.waitFrameStartingWith(QStringLiteral("42[\"chat_message\"")));
    EXPECT_EQ(again.eventNames(), (QStringList{"active_live_users", "like_count", "chat_message"}));
}

// Offers the server cannot honour get a new connection and session, announced with "connection":
// a session left on purpose, another user's, an offset it never sent or no longer keeps, and one
// offered after the window.
TEST_F(SocketTest, ARecoveryThatCannotBeHonouredStartsANewSession) {
    // lostFor defaults to 0, so only the case that sets it moves the clock.
    struct Case {
        const char* name;
        // The connect frame.
        std::function<QString(const QString& pid, const QString& offset)> offer;
        double lostFor = 0;  // seconds between the loss and the offer
    };
    // Builds a connect frame that asks for recovery with the given token, session id and offset.
    const auto frame = [](const QString& token, const QString& pid, const QString& offset) {
        return QStringLiteral("40{\"token\":\"%1\",\"pid\":\"%2\",\"offset\":\"%3\"}")
            .arg(token, pid, offset);
    };
    const Case cases[] = {
        {"left on purpose",
         [&](const QString& pid, const QString& offset) { return frame(token, pid, offset); }},
        {"another user",
         [&](const QString& pid, const QString& offset) {
             // Logs in as another account to get its token, then puts the original token back, so
             // later cases keep using the test's own account.
             const QString mine = token;
             login(QStringLiteral("someone-else"));
             const QString theirs = std::exchange(token, mine);
             return frame(theirs, pid, offset);
         }},
        {"an offset never sent",
         [&](const QString& pid, const QString&) { return frame(token, pid, "999999"); }},
        {"not an offset",
         [&](const QString& pid, const QString&) { return frame(token, pid, "x"); }},
        {"after the window",
         [&](const QString& pid, const QString& offset) { return frame(token, pid, offset); }, 120.5},
    };
    // Every case starts from a new registered socket with its own sid, pid and offset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = registeredSocket();
        const QString sid = connectReply(*first).value(QStringLiteral("sid")).toString();
        const QString pid = connectReply(*first).value(QStringLiteral("pid")).toString();
        const QString offset = first->events().last().at(2).toString();
        // Only this case leaves with "41"; the others are cut off by the server, which is
        // recoverable on its own, so their refusal must come from the offer.
        if (QLatin1String(c.name) == QLatin1String("left on purpose")) {
            first->send(QStringLiteral("41"));
            ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
        } else {
            server->disconnectClients();
            ASSERT_TRUE(waitUntil([&] { return first->closed; }));
        }
        clock.advance(c.lostFor);
        RawSocket again(socketAddress());
        ASSERT_TRUE(again.waitOpen());
        // The offer is built only now, so for "another user" the second login happens after the
        // loss.
        again.send(c.offer(pid, offset));
        ASSERT_TRUE(again.waitFrameStartingWith(QStringLiteral("42[\"connection\"")));
        // A new sid and a new pid show that a new session was started instead of the old one being
        // resumed.
        EXPECT_NE(connectReply(again).value(QStringLiteral("sid")).toString(), sid);
        EXPECT_NE(connectReply(again).value(QStringLiteral("pid")).toString(), pid);
        // Leaving on purpose lets the next case start with no clients connected.
        again.send(QStringLiteral("41"));
        ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
    }
}

}  // namespace
}  // namespace tarsio::showserver::test
