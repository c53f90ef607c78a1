/*
 * Serves the Socket.IO side of the show server over Engine.IO 4 WebSockets at /socket.io/. It
 * accepts sockets, splits each text frame into Engine.IO and Socket.IO packets, authorizes the
 * Socket.IO connect by access token, and sends events. Every SocketClient lives in `clients`, and
 * timer and signal callbacks look it up again by its QWebSocket pointer or socket id, so a client
 * removed in the meantime is never touched. With recovery on, each connection holds a
 * RecoverySession whose kept events are counted in the shared RecoveryStore. When a connection is
 * lost, its session waits in lostSessions for recoveryWindow seconds, and a connect offering its
 * pid and an offset takes it back and is sent what it missed.
 */
#include "show_server_impl.h"
#include "socket_io_wire.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarsio::showserver {

Q_DECLARE_LOGGING_CATEGORY(lcShowServer)

using platform::Scheduler;
using wire::Packet;
using wire::PacketType;

namespace {

// Rounds to the nearest millisecond, e.g. 25.0 s gives 25000 and 0.0004 s gives 0; used for the
// timings announced in the open packet.
qint64 milliseconds(double seconds) {
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

// The data of a CONNECT_ERROR packet: {"message": message}.
QJsonObject errorMessage(const QString& message) {
    return QJsonObject{{QStringLiteral("message"), message}};
}

}  // namespace

// Runs when the last shared_ptr to the session goes. It takes the session's bytes and its oldest_
// entry out of the store, so the store keeps no dangling pointer. forget nulls `store`, so this
// never subtracts twice.
RecoverySession::~RecoverySession() {
    if (store) store->forget(*this);
}

// The session is counted at once, before it holds any event; forget, run from its destructor,
// takes the count back.
std::shared_ptr<RecoverySession> RecoveryStore::makeSession() {
    auto session = std::make_shared<RecoverySession>();
    session->store = this;
    ++sessions_;
    return session;
}

// The session enters oldest_ only when its deque goes from empty to one event, keyed by that
// offset; dropOldest moves the key as the front changes. Example: window start 5 and events sent
// at 3, 8 and 15 leave 8 and 15 after the first loop. The budget loop may drop events of other
// sessions, or even the event just kept; lastOffset still records it, so forgottenUpTo can equal
// lastOffset.
void RecoveryStore::keep(RecoverySession& session, SentEvent sent, double oldest,
                         std::size_t maxEvents) {
    session.lastOffset = sent.offset;
    bytes_ += sent.bytes;
    if (session.sent.empty()) oldest_.insert({sent.offset, &session});
    session.sent.push_back(std::move(sent));
    while (!session.sent.empty() &&
           (session.sent.front().sentAt < oldest || session.sent.size() > maxEvents)) {
        dropOldest(session);
    }
    while (bytes_ > budget_ && !oldest_.empty()) dropOldest(*oldest_.begin()->second);
}

// Precondition: session.sent is not empty. Erasing the old key and inserting the new front's keeps
// exactly one oldest_ entry per session with events. forgottenUpTo takes the dropped offset, so a
// resume from below it is refused.
void RecoveryStore::dropOldest(RecoverySession& session) {
    const SentEvent& front = session.sent.front();
    oldest_.erase({front.offset, &session});
    bytes_ -= front.bytes;
    session.forgottenUpTo = front.offset;
    session.sent.pop_front();
    if (!session.sent.empty()) oldest_.insert({session.sent.front().offset, &session});
}

// Clearing `sent` and nulling `store` keeps a second call, from the destructor, from subtracting
// again.
void RecoveryStore::forget(RecoverySession& session) {
    if (!session.sent.empty()) oldest_.erase({session.sent.front().offset, &session});
    for (const SentEvent& sent : session.sent) bytes_ -= sent.bytes;
    session.sent.clear();
    session.store = nullptr;
    --sessions_;
}

// Drains every pending connection. Only path /socket.io, with or without the trailing slash, and
// the query EIO=4 with transport=websocket are accepted; anything else is closed as a policy
// violation.
void ShowServer::Impl::acceptWebSockets() {
    while (http->webSockets().hasPendingConnections()) {
        std::unique_ptr<QWebSocket> ws(http->webSockets().nextPendingConnection());
        if (!ws) continue;
        const QUrl url = ws->requestUrl();
        const QUrlQuery query(url);
        const bool socketPath =
            url.path() == QLatin1String("/socket.io/") || url.path() == QLatin1String("/socket.io");
        if (!socketPath || query.queryItemValue(QStringLiteral("EIO")) != QLatin1String("4") ||
            query.queryItemValue(QStringLiteral("transport")) != QLatin1String("websocket")) {
            // The refused socket leaves the unique_ptr, gets the ShowServer as parent and deletes
            // itself once its close completes.
            QWebSocket* refused = ws.release();
            refused->setParent(q);
            QObject::connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
            refused->close(QWebSocketProtocol::CloseCodePolicyViolated,
                           QStringLiteral("Only Engine.IO 4 over WebSocket at /socket.io/"));
            continue;
        }

        // Ownership passes to the SocketClient's unique_ptr, so no Qt parent may delete it as
        // well.
        ws->setParent(nullptr);
        // Larger messages are refused by QWebSocket before onText sees them; the same limit is
        // announced in the open packet.
        ws->setMaxAllowedIncomingMessageSize(static_cast<quint64>(options.maxPayload));
        auto client = std::make_unique<SocketClient>();
        client->engineSid = randomHex(10);
        // May be null; writeEvent then sends through ws as text messages.
        client->tcp = http->takeWebSocketConnection(ws->peerAddress(), ws->peerPort());
        QWebSocket* raw = ws.get();
        client->ws = std::move(ws);
        // The client is looked up on each frame rather than captured, since it may have been
        // removed and deleted already.
        QObject::connect(raw, &QWebSocket::textMessageReceived, q,
                         [this, raw](const QString& frame) {
                             for (const auto& c : clients) {
                                 if (c->ws.get() == raw) {
                                     onText(c.get(), frame);
                                     return;
                                 }
                             }
                         });
        // Binary frames carry nothing this server accepts; they are only counted.
        QObject::connect(raw, &QWebSocket::binaryMessageReceived, q, [this] { dropFrame(); });
        QObject::connect(raw, &QWebSocket::disconnected, q, [this, raw] { removeClient(raw); });
        SocketClient* c = client.get();
        clients.push_back(std::move(client));

        // Engine.IO open packet: the session id, no upgrades, the ping timings in milliseconds and
        // the payload limit.
        const QJsonObject open{{QStringLiteral("sid"), c->engineSid},
                               {QStringLiteral("upgrades"), QJsonArray()},
                               {QStringLiteral("pingInterval"), milliseconds(options.pingInterval)},
                               {QStringLiteral("pingTimeout"), milliseconds(options.pingTimeout)},
                               {QStringLiteral("maxPayload"), options.maxPayload}};
        // The first character is the Engine.IO packet type, followed by the compact JSON.
        sendRaw(c, QLatin1Char(static_cast<char>(wire::EngineType::Open)) +
                       QString::fromUtf8(QJsonDocument(open).toJson(QJsonDocument::Compact)));
        // Pings keep the socket alive, and the connect deadline closes it unless a Socket.IO
        // connect arrives within connectTimeout.
        schedulePing(c);
        armConnectDeadline(c);
    }
}

// The first character of a frame is its Engine.IO type; an empty frame or an unknown type is only
// counted as dropped.
void ShowServer::Impl::onText(SocketClient* client, const QString& frame) {
    if (frame.isEmpty()) return dropFrame();
    switch (static_cast<wire::EngineType>(frame.front().toLatin1())) {
        case wire::EngineType::Pong:
            // A pong counts only while a ping is outstanding: it cancels the drop deadline and
            // schedules the next ping, so pings never overlap.
            if (client->awaitingPong) {
                client->awaitingPong = false;
                client->pongDeadline.cancel();
                schedulePing(client);
            }
            return;
        case wire::EngineType::Message:
            return onPacket(client, frame.mid(1));
        case wire::EngineType::Close:
            // Its disconnected signal then removes the client; a client that was connected is
            // treated as lost, so its session waits for recovery.
            client->ws->close(QWebSocketProtocol::CloseCodeNormal);
            return;
        case wire::EngineType::Noop:
            return;
        default:
            // Pings come from the server in Engine.IO 4; upgrades do not apply to a WebSocket.
            return dropFrame();
    }
}

// Only the namespace "/" is served: a connect to any other gets CONNECT_ERROR "Invalid namespace",
// and other packets to it are ignored.
void ShowServer::Impl::onPacket(SocketClient* client, const QString& text) {
    const std::optional<Packet> packet = wire::parsePacket(text);
    if (!packet) return dropFrame();
    if (packet->nsp != QLatin1String("/")) {
        if (packet->type == PacketType::Connect) {
            sendRaw(client,
                    wire::encodePacket({PacketType::ConnectError, packet->nsp, std::nullopt,
                                        errorMessage(QStringLiteral("Invalid namespace"))}));
        }
        return;
    }

    switch (packet->type) {
        case PacketType::Connect: {
            // A second connect on an already connected socket is dropped.
            if (client->connected) return dropFrame();
            const QJsonObject auth = packet->data ? packet->data->toObject() : QJsonObject();
            const QJsonValue token = auth.value(QLatin1String("token"));
            // The token must be a string naming a live access token; otherwise CONNECT_ERROR "Not
            // authorized" is sent and the socket stays open, its connect deadline still running.
            const UserSession* user = token.isString() ? session(token.toString()) : nullptr;
            if (!user) {
                sendRaw(client, wire::encodePacket(
                                    {PacketType::ConnectError, QStringLiteral("/"), std::nullopt,
                                     errorMessage(QStringLiteral("Not authorized"))}));
                return;
            }
            std::optional<StartupFault> fault;
            // A start-up fault may refuse the connect here, after the token check; otherwise
            // `fault` carries what sendConnection plays.
            if (refuseConnect(client, token.toString(), fault)) return;
            client->userId = user->userId;
            const std::shared_ptr<RecoverySession> recovered =
                takeLostSession(auth, client->userId);
            // A recovered session restores the socket id and registration, so the client continues
            // as the same connection; otherwise it gets a new socket id, and a new session only
            // when recoveryWindow > 0.
            if (recovered) {
                client->session = recovered;
                client->socketId = recovered->socketId;
                client->registered = recovered->registered;
            } else {
                client->socketId = randomHex(10);
                if (options.recoveryWindow > 0) {
                    client->session = recovery->makeSession();
                    client->session->pid = randomHex(10);
                    client->session->socketId = client->socketId;
                    client->session->userId = client->userId;
                }
            }
            // Set before CONNECT is sent, so clientForSocketId finds the client from here on and
            // the connect deadline no longer closes it.
            client->connected = true;
            client->connectDeadline.cancel();
            QJsonObject reply{{QStringLiteral("sid"), client->socketId}};
            // The pid is offered only with recovery on; the client returns it, with an offset, on
            // a later connect.
            if (client->session) reply.insert(QStringLiteral("pid"), client->session->pid);
            sendRaw(client, wire::encodePacket(
                                {PacketType::Connect, QStringLiteral("/"), std::nullopt, reply}));
            const QString socketId = client->socketId;
            // Handlers of clientConnected may end or remove this client, so it is looked up again
            // before anything more is sent.
            Q_EMIT q->clientConnected(socketId);
            if (!clientForSocketId(socketId)) return;
            if (!recovered) {
                sendConnection(client, fault);
                return;
            }
            // What it missed, in order (takeLostSession checked that all of it is still kept).
            const qint64 after = auth.value(QLatin1String("offset")).toString().toLongLong();
            // Example: kept offsets 5 to 9 and offset "6" write 7, 8 and 9 again with their
            // original frames; they go through writeEvent, not sendEvent, so they are neither kept
            // twice nor hit by live faults.
            std::vector<SentEvent> missed;
            for (const SentEvent& sent : recovered->sent) {
                if (sent.offset > after) missed.push_back(sent);
            }
            for (const SentEvent& sent : missed) {
                // The client is checked again before each write.
                if (!clientForSocketId(socketId)) return;
                writeEvent(client, sent);
            }
            return;
        }
        case PacketType::Disconnect:
            // The session goes at once and the socket stays open under a fresh connect deadline.
            if (client->connected) endConnection(client);  // left on purpose: nothing to recover
            return;
        case PacketType::Event:
            if (!client->connected) return dropFrame();
            // `size` is the packet's length in characters, by which the recorded event is counted.
            return onEvent(client, packet->data->toArray(), packet->ackId, text.size());
        default:
            return;  // acks: the server asks for none
    }
}

// Records each received event, answers with an empty ACK when the client asked for one, and acts
// only on "registration".
void ShowServer::Impl::onEvent(SocketClient* client, const QJsonArray& args,
                               std::optional<qint64> ackId, qint64 size) {
    const QString name = args.first().toString();
    QJsonArray rest;
    for (qsizetype i = 1; i < args.size(); ++i) rest.append(args.at(i));
    record({RecordedSocketEvent::Direction::Received, client->socketId, name, rest}, size);
    if (ackId) {
        sendRaw(client,
                wire::encodePacket({PacketType::Ack, QStringLiteral("/"), ackId, QJsonArray()}));
    }
    if (name != QLatin1String("registration")) return;

    // The viewer registers for the show under the user it signed in as, for this application.
    const QJsonObject payload = args.size() > 1 ? args.at(1).toObject() : QJsonObject();
    const QJsonValue userId = payload.value(QLatin1String("userId"));
    const QJsonValue appId = payload.value(QLatin1String("appId"));
    const QJsonValue language = payload.value(QLatin1String("language"));
    // The registration must name the user of the connect's access token, the configured appId and
    // a string language; otherwise the namespace is disconnected and the connection ended on
    // purpose, so nothing is recovered.
    if (!userId.isString() || userId.toString() != client->userId || !appId.isString() ||
        appId.toString() != options.appId || !language.isString()) {
        qCWarning(lcShowServer) << "registration refused: wrong user, application or language";
        sendRaw(client, wire::encodePacket({PacketType::Disconnect, QStringLiteral("/"),
                                            std::nullopt, std::nullopt}));
        endConnection(client);
        return;
    }
    // Also stored in the session, so a recovered connection comes back registered.
    client->registered = true;
    if (client->session) client->session->registered = true;
    const QString socketId = client->socketId;
    // Captures the socket id rather than the client: with a delay the client may be gone when this
    // runs, and sendEvent may emit nothing but the check repeats before starting the timeline.
    const auto acknowledge = [this, socketId] {
        SocketClient* registered = clientForSocketId(socketId);
        if (!registered) return;
        sendEvent(registered, QStringLiteral("registration_ack"),
                  QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                              {QStringLiteral("socket_id"), socketId}});
        // Timeline times count from the first viewer's registration.
        if (clientForSocketId(socketId)) q->startTimeline();
    };
    // exchange resets the delay, so only this one ack goes late and a later registration is
    // answered at once.
    if (client->registrationAckDelay > 0) {
        Scheduler::main().after(std::exchange(client->registrationAckDelay, 0.0), acknowledge, q);
        return;
    }
    acknowledge();
}

// Offset 0 gives the arguments [event, payload]; otherwise [event, payload, "offset"]. `bytes`
// estimates what the kept event takes: the struct, the event name at 2 bytes per UTF-16 character
// and the frame; a 7-character name with a 100-byte frame adds 114 to sizeof(SentEvent).
SentEvent ShowServer::Impl::encodeEvent(const QString& event, const QJsonObject& payload,
                                       qint64 offset) const {
    SentEvent sent;
    sent.offset = offset;
    sent.event = event;
    sent.payload = payload;
    sent.sentAt = Scheduler::main().now();
    QJsonArray arguments{event, payload};
    if (offset > 0) arguments.append(QString::number(offset));
    const QString packet =
        wire::encodePacket({PacketType::Event, QStringLiteral("/"), std::nullopt, arguments});
    sent.packetSize = packet.size();
    sent.frame = wire::webSocketTextFrame(packet);
    sent.bytes = static_cast<qint64>(sizeof(SentEvent)) + event.size() * 2 + sent.frame.size();
    return sent;
}

void ShowServer::Impl::sendEvent(SocketClient* client, const QString& event,
                                 const QJsonObject& payload) {
    // Offsets come from one counter over all clients, so they grow with time and the store's
    // smallest is its oldest; clients without a session get 0 and use no number.
    sendEvent(client, encodeEvent(event, payload, client->session ? ++nextOffset : 0));
}

// The event is kept before any fault plays, so a recovered client gets it in order whatever
// happened on the wire. Only registered clients play live faults, and takeFault counts each as
// played.
void ShowServer::Impl::sendEvent(SocketClient* client, const SentEvent& sent) {
    if (client->session) keep(*client->session, sent);
    std::optional<StartupFault> fault;
    if (client->registered) fault = takeFault(StartupFault::Step::live);
    // Reorder holds the event until the next event is written or one second passes; only one is
    // held, so a reorder while one is held writes normally.
    if (fault && fault->kind == StartupFault::Kind::reorder && !client->held) {
        client->held = sent;
        client->heldTimer = Scheduler::main().after(
            1.0, [this, client] { releaseHeld(client); }, q);
        return;
    }
    writeEvent(client, sent);
    // Repeat writes the same frame, with the same offset, twice.
    if (fault && fault->kind == StartupFault::Kind::repeat) writeEvent(client, sent);
    releaseHeld(client);  // after the event that overtook it
}

void ShowServer::Impl::releaseHeld(SocketClient* client) {
    // Cancelled first so the timer cannot write the event again after it has gone out here.
    client->heldTimer.cancel();
    if (auto held = std::exchange(client->held, std::nullopt)) writeEvent(client, *held);
}

// The event's frame, as encoded once for every client: written to the connection under the
// WebSocket, so that a broadcast is not encoded again for each client. The WebSocket writes
// whole frames to it too, so the two never interleave.
void ShowServer::Impl::writeEvent(SocketClient* client, const SentEvent& sent) {
    // Recorded even when the socket is no longer connected, counted by the packet's length in
    // characters.
    record({RecordedSocketEvent::Direction::Sent, client->socketId, sent.event,
            QJsonArray{sent.payload}},
           sent.packetSize);
    if (client->ws->state() != QAbstractSocket::ConnectedState) return;
    // With the connection underneath, the frame encoded once is written straight to it; without,
    // the packet is encoded again and sent as a text message.
    if (client->tcp) {
        client->tcp->write(sent.frame);
        return;
    }
    QJsonArray arguments{sent.event, sent.payload};
    if (sent.offset > 0) arguments.append(QString::number(sent.offset));
    sendRaw(client,
            wire::encodePacket({PacketType::Event, QStringLiteral("/"), std::nullopt, arguments}));
}

// Keeps what a client may still ask for after a lost connection: the events of the last window
// (every event since a loss, since the session goes when the window does), a bounded number, within
// the bytes all sessions may keep.
void ShowServer::Impl::keep(RecoverySession& session, SentEvent sent) {
    // The window starts recoveryWindow seconds before now, so earlier events go; a recoveryEvents
    // below 1 counts as 1.
    recovery->keep(session, std::move(sent), Scheduler::main().now() - options.recoveryWindow,
                   static_cast<std::size_t>(std::max<qsizetype>(1, options.recoveryEvents)));
}

// The expiry timer holds only a weak pointer, so it neither keeps the session alive nor touches
// one taken back: it removes the map entry only while the map still holds that same session under
// its pid. Once nothing else holds it, the session ends and its destructor gives its bytes back to
// the store.
void ShowServer::Impl::keepLostSession(const std::shared_ptr<RecoverySession>& session) {
    session->lostAt = Scheduler::main().now();
    lostSessions.insert(session->pid, session);
    const std::weak_ptr<RecoverySession> weak = session;
    session->expiry = Scheduler::main().after(
        options.recoveryWindow,
        [this, weak] {
            const auto kept = weak.lock();
            if (kept && lostSessions.value(kept->pid) == kept) lostSessions.remove(kept->pid);
        },
        q);
}

// The lost session a connect packet offers back ({"pid", "offset"}), when the same user lost it
// within the window and every event sent to it after that offset is still kept. Anything else
// gets a new session; another user's offer leaves the session to its owner.
std::shared_ptr<RecoverySession> ShowServer::Impl::takeLostSession(const QJsonObject& auth,
                                                                   const QString& userId) {
    const QJsonValue pid = auth.value(QLatin1String("pid"));
    const QJsonValue offset = auth.value(QLatin1String("offset"));
    // Both pid and offset must be strings, as the client echoes them.
    if (!pid.isString() || !offset.isString()) return nullptr;
    const std::shared_ptr<RecoverySession> session = lostSessions.value(pid.toString());
    // Another user's offer leaves the session where it is. Past here the session leaves
    // lostSessions and its expiry even when the offset check fails, so a bad offer ends it.
    // Example: forgottenUpTo 4 and lastOffset 9 accept "4" to "9"; "3" needs the forgotten event 4
    // and "10" was never sent.
    if (!session || session->userId != userId) return nullptr;
    lostSessions.remove(session->pid);
    session->expiry.cancel();
    bool number = false;
    const qint64 after = offset.toString().toLongLong(&number);
    if (!number || after < session->forgottenUpTo || after > session->lastOffset) return nullptr;
    session->lostAt.reset();
    return session;
}

// At firing, the client is found by its socket; nothing happens when it is gone or has connected
// meanwhile.
void ShowServer::Impl::armConnectDeadline(SocketClient* client) {
    QWebSocket* raw = client->ws.get();
    client->connectDeadline = Scheduler::main().after(
        options.connectTimeout,
        [this, raw] {
            for (const auto& c : clients) {
                if (c->ws.get() != raw || c->connected) continue;
                qCInfo(lcShowServer) << "closed: no Socket.IO connection in time";
                // The client is removed at once; as it is not connected, no session is kept and no
                // disconnect is signalled.
                raw->close(QWebSocketProtocol::CloseCodePolicyViolated,
                           QStringLiteral("No Socket.IO connection in time"));
                removeClient(raw);
                return;
            }
        },
        q);
}

// Dropping the session ends recovery for it, its destructor running once nothing else holds it;
// the socket gets a fresh deadline for a new Socket.IO connect, and the signal still carries the
// old socket id.
void ShowServer::Impl::endConnection(SocketClient* client) {
    client->session.reset();
    client->connected = false;
    client->registered = false;
    armConnectDeadline(client);
    Q_EMIT q->clientDisconnected(client->socketId);
}

void ShowServer::Impl::sendRaw(SocketClient* client, const QString& frame) {
    // Every frame but an event's goes this way, as a text message.
    client->ws->sendTextMessage(frame);
}

// After pingInterval the Engine.IO ping "2" goes out and the client has pingTimeout to answer
// before it is dropped; with 25 and 20, a silent client goes about 45 s after its last pong. Both
// lambdas find the client by socket when they fire, skipping one removed meanwhile.
void ShowServer::Impl::schedulePing(SocketClient* client) {
    QWebSocket* raw = client->ws.get();
    const auto find = [this](QWebSocket* ws) -> SocketClient* {
        for (const auto& c : clients) {
            if (c->ws.get() == ws) return c.get();
        }
        return nullptr;
    };
    client->pingTimer = Scheduler::main().after(
        options.pingInterval,
        [this, raw, find] {
            SocketClient* c = find(raw);
            if (!c) return;
            c->awaitingPong = true;
            sendRaw(c, QStringLiteral("2"));
            c->pongDeadline = Scheduler::main().after(
                options.pingTimeout,
                [this, raw, find] {
                    SocketClient* late = find(raw);
                    if (late && late->awaitingPong) dropClient(late);
                },
                q);
        },
        q);
}

// A client that stopped answering pings is gone; its socket is closed without a handshake.
void ShowServer::Impl::dropClient(SocketClient* client) {
    QWebSocket* ws = client->ws.get();
    // No close handshake; removeClient runs now instead of waiting for the disconnected signal.
    ws->abort();
    removeClient(ws);
}

void ShowServer::Impl::removeClient(QWebSocket* ws) {
    auto it = std::find_if(clients.begin(), clients.end(),
                           [ws](const auto& c) { return c->ws.get() == ws; });
    if (it == clients.end()) return;
    // Taken out of the list first, so its own timers and signals no longer find it. disconnect(q)
    // removes the handlers made with q as context, so disconnected cannot call removeClient again.
    std::unique_ptr<SocketClient> client = std::move(*it);
    clients.erase(it);
    client->pingTimer.cancel();
    client->pongDeadline.cancel();
    client->heldTimer.cancel();
    client->connectDeadline.cancel();
    ws->disconnect(q);
    // Deleted later: this may run inside one of the socket's own signals.
    client->ws.release()->deleteLater();
    // A socket with no Socket.IO connection leaves nothing: no session kept and no signal.
    if (!client->connected) return;
    // Lost, not left: the client may come back for what is sent in the meantime.
    if (client->session) keepLostSession(client->session);
    Q_EMIT q->clientDisconnected(client->socketId);
}

SocketClient* ShowServer::Impl::clientForSocketId(const QString& id) const {
    for (const auto& c : clients) {
        // Matches the Socket.IO id or the Engine.IO session id, among connected clients only.
        if (c->connected && (c->socketId == id || c->engineSid == id)) return c.get();
    }
    return nullptr;
}

void ShowServer::kickClients() {
    // Collected first, so the client list is not being walked while the signals emitted by
    // endConnection run.
    std::vector<SocketClient*> connected;
    for (const auto& client : d_->clients) {
        if (client->connected) connected.push_back(client.get());
    }
    for (SocketClient* client : connected) {
        d_->sendRaw(client, wire::encodePacket({PacketType::Disconnect, QStringLiteral("/"),
                                                std::nullopt, std::nullopt}));
        d_->endConnection(client);  // ended on purpose: nothing to recover
    }
}

void ShowServer::Impl::dropFrame() {
    ++droppedFrames;
}

}  // namespace tarsio::showserver
