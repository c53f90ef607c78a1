/*
 * ShowServer puts the show's REST API and WebSocket events behind one HttpFrontend, keeping all
 * state in its private Impl. The constructor copies the options' limits into HttpLimits and wires
 * the frontend: requests go to Impl::handleHttp, the Date header comes from Impl::wallClock, and
 * accepted WebSockets go to acceptWebSockets. start() listens on localhost and may start the
 * timeline. Each timeline entry, like broadcast(), first updates the show state that later REST
 * answers report, then sends the event to connected clients and keeps a copy for sessions whose
 * connection was lost.
 */
#include "show_server_impl.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace tarsio::showserver {

using platform::Scheduler;

// Hex doubles the length: 32 random bytes give a 64-character string.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}

// Returns the first match, ignoring case, so a missing header and one sent empty both give an
// empty array.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// A body that is not a JSON object, including invalid JSON, gives an empty object.
QJsonObject RecordedRequest::jsonBody() const { return QJsonDocument::fromJson(body).object(); }

ShowServer::ShowServer(ShowServerOptions options, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>()) {
    d_->q = this;
    d_->options = std::move(options);
    d_->timeline = d_->options.timeline ? *d_->options.timeline : demoTimeline();
    // The show is a copy of the timeline's show, so live events change only the copy and the
    // timeline stays as loaded.
    d_->show = d_->timeline.show;
    d_->requests.setLimits(d_->options.recordLimit, d_->options.recordBytes);
    d_->socketEvents.setLimits(d_->options.recordLimit, d_->options.recordBytes);
    d_->faults = d_->options.startupFaults;
    d_->recovery = std::make_unique<RecoveryStore>(d_->options.recoveryBytes);
    HttpLimits limits;
    limits.maxHeadBytes = d_->options.maxHeadBytes;
    limits.maxBodyBytes = d_->options.maxBodySize;
    limits.requestTimeout = d_->options.requestTimeout;
    limits.idleTimeout = d_->options.idleTimeout;
    limits.maxBodyBytesInFlight = d_->options.maxBodyBytesInFlight;
    limits.maxConnections = d_->options.maxConnections;
    limits.maxConnectionsPerPeer = d_->options.maxConnectionsPerPeer;
    // Both callbacks capture this; they stay valid because the destructor resets the frontend
    // while d_ still lives.
    d_->http = std::make_unique<HttpFrontend>(
        limits, [this](const HttpRequest& request) { return d_->handleHttp(request); },
        [this] { return d_->wallClock(); });
    QObject::connect(&d_->http->webSockets(), &QWebSocketServer::newConnection, this,
                     [this] { d_->acceptWebSockets(); });
}

// Timers are cancelled and each socket is disconnected from this object before abort, so signals
// raised while aborting reach no slot of the server being destroyed.
ShowServer::~ShowServer() {
    for (auto& timer : d_->timelineTimers) timer.cancel();
    d_->tokenExpiry.cancel();
    for (auto& client : d_->clients) {
        client->pingTimer.cancel();
        client->pongDeadline.cancel();
        client->connectDeadline.cancel();
        client->ws->disconnect(this);
        client->ws->abort();
    }
    // The connections first: their answers call into the state below.
    d_->http.reset();
}

bool ShowServer::start() {
    // A nonzero port means the server is already listening, so a second call succeeds without
    // binding again. With an option port of 0, the bound port comes from the frontend.
    if (d_->port != 0) return true;
    if (!d_->http->listen(QHostAddress::LocalHost, d_->options.port)) {
        d_->error = d_->http->errorString();
        return false;
    }
    d_->port = d_->http->port();
    if (d_->options.startTimelineOnStart) startTimeline();
    return true;
}

bool ShowServer::isListening() const { return d_->port != 0; }
quint16 ShowServer::port() const { return d_->port; }
QString ShowServer::errorString() const { return d_->error; }

QUrl ShowServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(d_->port));
}

QUrl ShowServer::socketUrl() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(d_->port));
}

void ShowServer::startTimeline() {
    // The start is taken once, so later calls do nothing; each entry fires entry.at seconds after
    // this moment on the scheduler's clock.
    if (d_->timelineStart) return;
    auto& scheduler = Scheduler::main();
    d_->timelineStart = scheduler.now();
    for (const TimelineEntry& entry : d_->timeline.entries) {
        d_->timelineTimers.push_back(
            scheduler.after(entry.at, [this, entry] { d_->playEntry(entry); }, this));
    }
}

bool ShowServer::timelineStarted() const { return d_->timelineStart.has_value(); }
bool ShowServer::showFinished() const { return d_->finished; }

void ShowServer::Impl::playEntry(const TimelineEntry& entry) {
    QJsonObject payload = withLinks(entry.data).toObject();
    // The timeline's count covers only scripted likes, so viewer likes are added on top: a
    // scripted 100 with viewerLikes 3 goes out as 103.
    if (entry.event == QLatin1String("like_count")) {
        payload.insert(QStringLiteral("like_count"),
                       payload.value(QLatin1String("like_count")).toInteger() + viewerLikes);
    }
    applyToShowState(entry.event, payload);
    sendToUsers(entry.event, payload, entry.userId);
}

// Later REST answers describe the show as the live events left it.
void ShowServer::Impl::applyToShowState(const QString& event, const QJsonObject& data) {
    if (event == QLatin1String("pin_message")) {
        show.insert(QStringLiteral("pin_message"), data.value(QLatin1String("pin_message")));
    } else if (event == QLatin1String("collection_update")) {
        show.insert(QStringLiteral("active_collection"), data.value(QLatin1String("active_collection")));
    } else if (event == QLatin1String("like_count")) {
        // This inverts the sum so that only the scripted part is stored: 103 minus 3 gives 100.
        // When like_count is missing, the default makes scriptedLikes unchanged. A broadcast of 50
        // with 3 viewer likes stores 47.
        scriptedLikes = data.value(QLatin1String("like_count")).toInteger(scriptedLikes + viewerLikes) - viewerLikes;
    } else if (event == QLatin1String("finish_show")) {
        finished = true;
    }
}

void ShowServer::broadcast(const QString& event, const QJsonObject& payload) {
    d_->applyToShowState(event, payload);
    d_->sendToUsers(event, payload, {});
}

void ShowServer::Impl::sendToUsers(const QString& event, const QJsonObject& payload,
                                   const QString& userId) {
    // Copy the list: a failed send may drop a client on the way.
    std::vector<SocketClient*> targets;
    for (const auto& client : clients) {
        if (!client->connected) continue;
        // An empty userId reaches everyone; otherwise only registered clients with that user id
        // get the event.
        if (!userId.isEmpty() && (!client->registered || client->userId != userId)) continue;
        targets.push_back(client.get());
    }
    // Encoded once, with one offset, for every client and every session; a client without a
    // session (recovery off) gets it without the offset, encoded once too.
    std::optional<SentEvent> numbered;
    std::optional<SentEvent> plain;
    const auto encoded = [&](bool withOffset) -> const SentEvent& {
        std::optional<SentEvent>& slot = withOffset ? numbered : plain;
        // The offset advances only when a numbered encoding is first needed, so one event uses at
        // most one offset, and none when no client has a session and no lost session matches.
        if (!slot) slot = encodeEvent(event, payload, withOffset ? ++nextOffset : 0);
        return *slot;
    };
    for (SocketClient* client : targets) sendEvent(client, encoded(client->session != nullptr));
    // Lost connections get it when they come back.
    for (const auto& session : std::as_const(lostSessions)) {
        if (!userId.isEmpty() && (!session->registered || session->userId != userId)) continue;
        keep(*session, encoded(true));
    }
}

void ShowServer::disconnectClients() {
    // The pointers are copied first, because closing a socket may remove its client from clients
    // during the loop.
    std::vector<QWebSocket*> sockets;
    for (const auto& client : d_->clients) sockets.push_back(client->ws.get());
    for (QWebSocket* ws : sockets) ws->close(QWebSocketProtocol::CloseCodeGoingAway);
}

int ShowServer::connectedClientCount() const {
    // Only connected clients count here; usage() counts every entry in clients.
    return static_cast<int>(std::count_if(d_->clients.begin(), d_->clients.end(),
                                          [](const auto& c) { return c->connected; }));
}

QStringList ShowServer::socketIds() const {
    QStringList ids;
    for (const auto& client : d_->clients) {
        if (client->connected) ids << client->socketId;
    }
    return ids;
}

ServerUsage ShowServer::usage() const {
    ServerUsage usage;
    usage.connections = d_->http->connectionCount();
    usage.socketClients = static_cast<int>(d_->clients.size());
    usage.bodyBytesInFlight = d_->http->bodyBytesInFlight();
    usage.recoverySessions = d_->recovery->sessions();
    usage.recoveryBytes = d_->recovery->bytes();
    usage.accessTokens = static_cast<int>(d_->sessions.size());
    usage.accessTokenBytes = d_->tokenBytes;
    usage.backendIds = static_cast<int>(d_->backendIds.size());
    return usage;
}

int ShowServer::droppedFrameCount() const { return d_->droppedFrames; }
const QList<RecordedRequest>& ShowServer::requests() const {
    return d_->requests.items();
}
const QList<RecordedSocketEvent>& ShowServer::socketEvents() const {
    return d_->socketEvents.items();
}

void ShowServer::clearRecords() {
    d_->requests.clear();
    d_->socketEvents.clear();
}

void ShowServer::Impl::record(RecordedRequest request, qint64 size) {
    requests.append(request, size);
    Q_EMIT q->requestRecorded(request);
}

void ShowServer::Impl::record(RecordedSocketEvent event, qint64 size) {
    socketEvents.append(event, size);
    Q_EMIT q->socketEventRecorded(event);
}

QDateTime ShowServer::Impl::wallClock() const {
    // The offset, in seconds, lets the server's clock differ from the machine's, for example to
    // check signature timestamps and show dates against a skewed clock.
    return QDateTime::currentDateTimeUtc().addSecs(options.wallClockOffset);
}

}  // namespace tarsio::showserver
