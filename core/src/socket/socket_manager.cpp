#include <tarsio/core/socket_manager.h>

#include "src/socket/event_parser.h"
#include "src/socket/packet.h"

#include <tarsio/platform/scheduler.h>

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <variant>
#include <vector>

// Quiet unless asked: connection life at info level, dropped frames and refusals as warnings.
Q_LOGGING_CATEGORY(lcSocket, "tarsio.core.socket", QtWarningMsg)

namespace tarsio::core {

using platform::Scheduler;
using platform::TimerHandle;

QString toString(SocketStatus status) {
    switch (status) {
    case SocketStatus::notConnected: return QStringLiteral("notConnected");
    case SocketStatus::disconnected: return QStringLiteral("disconnected");
    case SocketStatus::connecting: return QStringLiteral("connecting");
    case SocketStatus::connected: return QStringLiteral("connected");
    }
    return {};
}

bool ListenerOwner::isAlive() const {
    switch (kind_) {
    case Kind::none: return true;
    case Kind::object: return !object_.isNull();
    case Kind::pointer: return !pointer_.expired();
    }
    return false;
}

namespace {

// Where an attempt stands. The Socket.IO connection exists only in `connected`.
enum class Phase { idle, opening, awaitingOpen, awaitingConnect, connected };

struct Listener {
    std::uint64_t id = 0;
    std::variant<QString, ClientEvent> key;
    SocketEventCallback eventCallback;
    ClientEventCallback clientCallback;
    ListenerOwner owner;
    bool removed = false;

    bool live() const { return !removed && owner.isAlive(); }
};

qint64 utf8Size(const QString& text) { return wire::utf8Length(text); }

// A received frame's size in UTF-8 bytes, counted only when asked: the payload limit needs it
// only for a frame long enough to exceed it, and the rest only to log a dropped frame.
class FrameSize {
public:
    explicit FrameSize(QStringView frame) : frame_(frame) {}
    FrameSize(qint64 bytes) : bytes_(bytes) {}  // NOLINT: a size already known
    qint64 bytes() const {
        if (!bytes_) bytes_ = wire::utf8Length(frame_);
        return *bytes_;
    }

private:
    QStringView frame_;
    mutable std::optional<qint64> bytes_;
};

// A pass of the event loop handles at most this many received frames, or this many bytes of
// them (UTF-16, as held): a burst, such as a recovery's replay, is handled a slice a pass, so
// that timers, input and painting run between the slices.
constexpr int kFramesPerPass = 1000;
constexpr qint64 kBytesPerPass = 2 * 1024 * 1024;

// Frames received and waiting for a pass are held up to a few passes' worth: beyond either bound
// the transport stops reading until half of them are handled, so that a server sending faster
// than the client handles is slowed down by TCP instead of filling the client's memory.
constexpr int kMaxWaitingFrames = 4 * kFramesPerPass;
constexpr qint64 kMaxWaitingBytes = kBytesPerPass;

qint64 heldBytes(const QString& frame) { return frame.size() * qint64(sizeof(QChar)); }

constexpr double kHeartbeatSlack = 1e-6;  // seconds

// The server's text in a log line: quoted, its first 64 characters, control characters as '?'.
QString printable(const QString& text) {
    constexpr qsizetype kShown = 64;
    QString shown = text.left(kShown);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) c = u'?';
    }
    return u'"' + shown + (text.size() > kShown ? QStringLiteral("…\"") : QStringLiteral("\""));
}

// Offsets of the latest events received in a session are kept to tell an event received before
// from a new one: at least this many, and at least as many as a recovery may replay ahead of its
// reply (SocketOptions::maxEventsBeforeConnect), so that a server replaying a whole recovery's
// worth again, from an earlier offset than the one offered, has each of them known.
constexpr std::size_t kLeastRememberedOffsets = 256;

}  // namespace

struct SocketManager::Impl {
    SocketManager* q = nullptr;
    SocketOptions options;
    // Owner of scheduled work and signal connections: both end with the manager.
    QObject context;

    SocketStatus status = SocketStatus::notConnected;
    Phase phase = Phase::idle;
    // Bumped whenever a transport is dropped, so that its late callbacks are ignored.
    std::uint64_t generation = 0;
    std::unique_ptr<SocketTransport> transport;
    std::vector<std::unique_ptr<SocketTransport>> retired;

    bool wantConnection = false;  // connect() called and not given up since
    // Token renewal (SocketOptions::renewToken): a new token is being asked for; the token in use
    // was asked for after a refusal, so that a refusal of it is final; the server refused the token
    // and no new one was had, so that the next connect() asks first. The renewal under way is
    // answered also after disconnect(): its token is kept for the next connect().
    bool renewing = false;
    bool renewedAfterRefusal = false;
    bool tokenRefused = false;
    bool offered = false;         // the last connect packet offered the session back
    // Event frames a recovering server replays ahead of its connect reply (the npm server does),
    // as received, held until the reply says whether the session came back; and their bytes.
    std::deque<QString> early;
    qint64 earlyBytes = 0;
    // Frames received and not yet handled, in order, and what this pass has handled: past its
    // share the rest waits for the next pass (see kFramesPerPass). Frames of a connection that
    // is lost go with it: a recovered session gets them again, a new one starts afresh.
    std::deque<QString> inbox;
    qint64 inboxBytes = 0;
    bool readingPaused = false;  // the transport was asked to stop reading
    int passFrames = 0;
    qint64 passBytes = 0;
    bool sliceScheduled = false;  // the next pass starts the share again
    bool recovering = false;      // a lost connection is being re-established
    int attempt = 0;              // retries since the last connection that lasted
    bool reached = false;         // the attempt under way reached the server's address
    std::vector<std::function<void(bool)>> completions;
    std::deque<QString> queued;

    wire::OpenInfo open;
    QString connectionId;
    // Connection state recovery: the private session id of the server's last connect reply (empty
    // when the server recovers no connections) and the offset of the last event received in that
    // session. Offered on the next connect packet after a lost connection.
    QString sessionPid;
    std::optional<QString> lastOffset;
    // The offsets of the session's latest events (at most rememberedOffsets()): oldest first, and
    // as a set to look an offset up on every event. An event that overtook another arrives before
    // it: the server's replay after the offset received last sends it again, and it is known here.
    std::deque<QString> receivedOffsets;
    QSet<QString> knownOffsets;
    std::optional<double> probeSentAt;

    // Heartbeat: when the server was last heard (a read of the connection, or a ping), frames
    // handed over so far, and that count when the heartbeat last looked. Only the server's
    // silence ends the connection, never the client's own backlog.
    double heardAt = 0;
    std::uint64_t framesIn = 0;
    std::uint64_t framesAtLook = 0;
    bool lookedAgain = false;
    TimerHandle heartbeatTimer;
    TimerHandle connectTimer;
    // Runs once the connection has lasted kLastingConnection: the back-off and the once-only
    // renewal start afresh only then.
    TimerHandle lastingTimer;
    TimerHandle reconnectTimer;
    TimerHandle retireTimer;

    // The fast path's parsers: one per frame being dispatched, since a listener may make the
    // transport hand over the next frame before it returns.
    std::vector<std::unique_ptr<wire::EventParser>> parsers;
    std::size_t parsing = 0;

    int dropped = 0;
    int dropsLogged = 0;  // since the last successful connection
    std::uint64_t nextListenerId = 1;
    std::vector<std::shared_ptr<Listener>> listeners;
    // One list a delivery under way (a deque: a nested delivery's list moves no other).
    std::deque<std::vector<std::shared_ptr<Listener>>> matched;
    std::size_t delivering = 0;

    std::shared_ptr<SocketManager> self() { return q->shared_from_this(); }
    std::weak_ptr<SocketManager> weakSelf() { return q->weak_from_this(); }

    // --- listeners -------------------------------------------------------------------------

    void addListener(std::variant<QString, ClientEvent> key, SocketEventCallback eventCallback,
                     ClientEventCallback clientCallback, ListenerOwner owner) {
        prune();
        if (owner.isBound() && !owner.isAlive()) return;
        auto listener = std::make_shared<Listener>();
        listener->id = nextListenerId++;
        listener->key = std::move(key);
        listener->eventCallback = std::move(eventCallback);
        listener->clientCallback = std::move(clientCallback);
        listener->owner = owner;
        if (const QObject* object = owner.object()) {
            // Free the callback as soon as its owner goes, not at the next event.
            const auto id = listener->id;
            QObject::connect(object, &QObject::destroyed, &context, [this, id] {
                for (auto& l : listeners) {
                    if (l->id == id) l->removed = true;
                }
                prune();
            });
        }
        listeners.push_back(std::move(listener));
    }

    void prune() {
        std::erase_if(listeners, [](const std::shared_ptr<Listener>& l) { return !l->live(); });
    }

    template <class Key>
    void collect(const Key& key, std::vector<std::shared_ptr<Listener>>& found) const {
        for (const auto& l : listeners) {
            if (const auto* k = std::get_if<Key>(&l->key); k && *k == key && l->live()) found.push_back(l);
        }
    }

    template <class Key>
    std::vector<std::shared_ptr<Listener>> matching(const Key& key) const {
        std::vector<std::shared_ptr<Listener>> found;
        collect(key, found);
        return found;
    }

    void deliver(const SocketEvent& event) {
        const auto keepAlive = self();
        // The listeners' list of each delivery under way is kept for the next event, so that an
        // event allocates none; a listener may run the event loop, which delivers the next one.
        if (matched.size() <= delivering) matched.emplace_back();
        std::vector<std::shared_ptr<Listener>>& found = matched[delivering];
        collect(event.name, found);
        ++delivering;
        for (const auto& l : found) {
            // A callback may end a later listener's owner; check again right before each call.
            if (l->live() && l->eventCallback) l->eventCallback(event);
        }
        --delivering;
        found.clear();
        prune();
    }

    void fire(ClientEvent event, QString message = {}, int attemptCount = 0, double latency = 0,
              bool recovered = false) {
        ClientEventData data{event, status, std::move(message), attemptCount, latency, recovered};
        fire(data);
    }

    void fire(const ClientEventData& data) {
        const auto keepAlive = self();
        for (const auto& l : matching(data.event)) {
            if (l->live() && l->clientCallback) l->clientCallback(data);
        }
        prune();
    }

    void setStatus(SocketStatus next) {
        if (status == next) return;
        status = next;
        fire(ClientEvent::statusChange);
    }

    void finishCompletions(bool connected) {
        auto pending = std::exchange(completions, {});
        for (auto& completion : pending) {
            if (completion) completion(connected);
        }
    }

    // --- connection ----------------------------------------------------------------------

    QUrl endpoint() const {
        QUrl url = options.url;
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http" || scheme == u"ws") {
            url.setScheme(QStringLiteral("ws"));
        } else if (scheme == u"https" || scheme == u"wss") {
            url.setScheme(QStringLiteral("wss"));
        } else {
            return {};
        }
        if (url.host().isEmpty()) return {};
        QString path = url.path();
        if (!path.endsWith(u'/')) path += u'/';
        url.setPath(path + QStringLiteral("socket.io/"));
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("EIO"));
        query.removeAllQueryItems(QStringLiteral("transport"));
        query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
        query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
        url.setQuery(query);
        url.setFragment({});
        return url;
    }

    void startAttempt() {
        reconnectTimer.cancel();
        const QUrl url = endpoint();
        if (!url.isValid() || url.isEmpty()) {
            qCWarning(lcSocket) << "socket address is missing or not http(s)/ws(s); not connecting";
            wantConnection = false;
            recovering = false;
            // Report on the next pass: callers expect the completion after connect() returns.
            Scheduler::main().nextPass(
                [weak = weakSelf()] {
                    if (auto strong = weak.lock()) {
                        strong->d_->setStatus(SocketStatus::disconnected);
                        ClientEventData error{ClientEvent::error, strong->d_->status,
                                              QStringLiteral("invalid socket address")};
                        error.failure = SocketFailure::invalidAddress;
                        strong->d_->fire(error);
                        strong->d_->queued.clear();
                        strong->d_->finishCompletions(false);
                    }
                },
                &context);
            return;
        }

        const auto gen = ++generation;
        transport = options.transportFactory ? options.transportFactory() : makeWebSocketTransport();
        phase = Phase::opening;
        reached = false;
        qCInfo(lcSocket).noquote() << "connecting to" << url.toString(QUrl::RemoveUserInfo);

        connectTimer = Scheduler::main().after(
            options.connectTimeout,
            [this, gen] {
                if (gen != generation || phase == Phase::connected) return;
                // How far the attempt came: the server not reached, reached with the upgrade
                // unanswered, or upgraded without accepting the Socket.IO connection.
                const SocketFailure failure = phase != Phase::opening
                                                  ? SocketFailure::handshakeUnanswered
                                              : reached ? SocketFailure::upgradeUnanswered
                                                        : SocketFailure::timedOut;
                lose(QStringLiteral("connect timeout"), failure);
            },
            &context);

        SocketTransport::Callbacks callbacks;
        auto weak = weakSelf();
        callbacks.reached = [weak, gen] {
            if (auto s = weak.lock(); s && s->d_->generation == gen) s->d_->reached = true;
        };
        callbacks.opened = [weak, gen] {
            if (auto s = weak.lock(); s && s->d_->generation == gen && s->d_->phase == Phase::opening) {
                s->d_->phase = Phase::awaitingOpen;
            }
        };
        callbacks.text = [weak, gen](const QString& frame) {
            if (auto s = weak.lock(); s && s->d_->generation == gen) s->d_->onText(frame);
        };
        callbacks.binary = [weak, gen](const QByteArray& frame) {
            if (auto s = weak.lock(); s && s->d_->generation == gen) {
                s->d_->drop(QStringLiteral("binary frames are not supported"), frame.size());
            }
        };
        callbacks.closed = [weak, gen](const SocketTransport::Closure& closure) {
            if (auto s = weak.lock(); s && s->d_->generation == gen) {
                s->d_->lose(
                    closure.reason.isEmpty() ? QStringLiteral("transport close") : closure.reason,
                    closure.failure, closure.httpStatus);
            }
        };
        callbacks.pong = [weak, gen] {
            if (auto s = weak.lock(); s && s->d_->generation == gen) s->d_->onProbeAnswered();
        };
        callbacks.received = [weak, gen] {
            if (auto s = weak.lock(); s && s->d_->generation == gen) s->d_->heard();
        };
        setStatus(SocketStatus::connecting);
        if (gen != generation) return;  // a status listener disconnected
        transport->open(url, std::max<qint64>(options.maxPayload, 1) * 4, std::move(callbacks));
    }

    // Drops the current transport without any event. Safe inside the transport's own callback:
    // the object is deleted on a later pass.
    void dropTransport() {
        ++generation;
        heartbeatTimer.cancel();
        connectTimer.cancel();
        lastingTimer.cancel();
        probeSentAt.reset();
        connectionId.clear();
        early.clear();
        earlyBytes = 0;
        inbox.clear();
        inboxBytes = 0;
        readingPaused = false;
        phase = Phase::idle;
        if (transport) {
            transport->close();
            retired.push_back(std::move(transport));
            if (!retireTimer.isActive()) {
                retireTimer = Scheduler::main().nextPass([this] { retired.clear(); }, &context);
            }
        }
    }

    // The connection ended or an attempt failed without the server refusing us; `failure` and
    // `httpStatus` say why an attempt failed.
    void lose(const QString& reason, SocketFailure failure = SocketFailure::none,
              int httpStatus = 0) {
        const bool wasConnected = phase == Phase::connected;
        dropTransport();
        const auto gen = generation;
        qCInfo(lcSocket).noquote() << (wasConnected ? "connection lost:" : "connection attempt failed:") << reason;
        setStatus(SocketStatus::disconnected);
        if (gen != generation) return;
        if (wasConnected) {
            fire(ClientEvent::disconnect, reason);
        } else {
            ClientEventData error{ClientEvent::error, status, reason};
            error.failure = failure;
            error.httpStatus = httpStatus;
            fire(error);
            if (gen != generation) return;
            finishCompletions(false);
        }
        if (gen != generation || !wantConnection) return;
        scheduleReconnect();
    }

    void scheduleReconnect() {
        if (!options.reconnects || (options.reconnectAttempts >= 0 && attempt >= options.reconnectAttempts)) {
            qCInfo(lcSocket) << "giving up reconnecting after" << attempt << "attempts";
            giveUp();
            return;
        }
        ++attempt;
        recovering = true;
        const double base = std::max(0.0, options.reconnectDelay);
        const double cap = std::max(0.0, options.reconnectDelayMax);
        double delay = std::min(base * std::pow(2.0, std::min(attempt - 1, 62)), cap);
        const double factor = std::clamp(options.randomizationFactor, 0.0, 1.0);
        if (factor > 0) {
            double r = options.random ? options.random() : QRandomGenerator::global()->generateDouble();
            if (!std::isfinite(r)) r = 0.5;
            r = std::clamp(r, 0.0, 1.0);
            delay = std::clamp(delay * (1.0 + factor * (2.0 * r - 1.0)), 0.0, cap);
        }
        qCInfo(lcSocket) << "reconnecting in" << delay << "s, attempt" << attempt;
        reconnectTimer = Scheduler::main().after(
            delay, [this] {
                if (wantConnection && phase == Phase::idle) startAttempt();
            },
            &context);
    }

    // No connection is coming: queued emits have nowhere to go, and the session ends.
    void giveUp() {
        wantConnection = false;
        recovering = false;
        attempt = 0;
        sessionPid.clear();
        forgetOffsets();
        reconnectTimer.cancel();
        if (!queued.empty()) {
            qCWarning(lcSocket) << "dropping" << queued.size() << "queued emits: not connecting";
            queued.clear();
        }
    }

    void drop(const QString& reason, const FrameSize& size) {
        ++dropped;
        // A server sending garbage must not flood the log: the first few drops are warnings.
        if (++dropsLogged <= 3) {
            qCWarning(lcSocket).noquote() << "dropped a frame of" << size.bytes() << "bytes:" << reason;
        } else {
            qCDebug(lcSocket).noquote() << "dropped a frame of" << size.bytes() << "bytes:" << reason;
        }
    }

    // --- frames ----------------------------------------------------------------------------

    void send(const QString& frame) {
        if (transport) transport->sendText(frame);
    }

    // A frame from the transport: handled now, unless this pass has had its share or frames
    // received before it still wait.
    void onText(const QString& frame) {
        ++framesIn;
        if (!inbox.empty() || passIsFull()) {
            inbox.push_back(frame);
            inboxBytes += heldBytes(frame);
            if (!readingPaused &&
                (std::ssize(inbox) > kMaxWaitingFrames || inboxBytes > kMaxWaitingBytes)) {
                pauseReading(true);
            }
            scheduleSlice();
            return;
        }
        countInPass(frame);
        onFrame(frame);
    }

    void pauseReading(bool paused) {
        readingPaused = paused;
        if (transport) transport->setPaused(paused);
    }

    bool passIsFull() const { return passFrames >= kFramesPerPass || passBytes >= kBytesPerPass; }

    // The pass's share starts again on the next pass.
    void countInPass(const QString& frame) {
        ++passFrames;
        passBytes += heldBytes(frame);
        scheduleSlice();
    }

    // A flag rather than the scheduler's handle: this is asked on every frame.
    void scheduleSlice() {
        if (sliceScheduled) return;
        sliceScheduled = true;
        Scheduler::main().nextPass(
            [this] {
                sliceScheduled = false;
                passFrames = 0;
                passBytes = 0;
                handleWaiting();
            },
            &context);
    }

    // Handles the frames waiting, in order, as far as this pass's share goes.
    void handleWaiting() {
        const auto keepAlive = self();
        const auto gen = generation;
        while (!inbox.empty() && !passIsFull()) {
            const QString frame = std::move(inbox.front());
            inbox.pop_front();
            inboxBytes -= heldBytes(frame);
            countInPass(frame);
            onFrame(frame);
            if (gen != generation) return;  // the connection went, and its frames with it
        }
        if (readingPaused && std::ssize(inbox) <= kMaxWaitingFrames / 2 &&
            inboxBytes <= kMaxWaitingBytes / 2) {
            pauseReading(false);
        }
        if (!inbox.empty()) scheduleSlice();
    }

    void onFrame(const QString& frame) {
        const FrameSize size(frame);
        // The limit is on what the server sends the application; the handshake and heartbeat
        // packets are small and bounded by the transport. A UTF-16 unit takes at most three bytes
        // of UTF-8: a frame of at most a third of the limit in units is not counted.
        if (frame.startsWith(u'4') && frame.size() > options.maxPayload / 3 &&
            size.bytes() > options.maxPayload) {
            drop(QStringLiteral("larger than the payload limit"), size);
            return;
        }
        // An event replayed ahead of the connect reply is held as it came, and read once the
        // reply has said that the session came back.
        if (phase == Phase::awaitingConnect && offered && frame.startsWith(u"42")) {
            holdEarly(frame);
            return;
        }
        const auto packet = wire::parseEngine(frame);
        if (!packet) {
            drop(packet.error(), size);
            return;
        }
        switch (packet->type) {
        case wire::EngineType::open: onOpen(packet->data, size); break;
        case wire::EngineType::close: lose(QStringLiteral("transport close")); break;
        case wire::EngineType::ping: onPing(packet->data, size); break;
        case wire::EngineType::message: onMessage(packet->data, size); break;
        case wire::EngineType::noop: break;
        case wire::EngineType::pong:
        case wire::EngineType::upgrade:
            drop(QStringLiteral("unexpected Engine.IO packet"), size);
            break;
        }
    }

    void onOpen(QStringView data, const FrameSize& size) {
        if (phase != Phase::awaitingOpen && phase != Phase::opening) {
            drop(QStringLiteral("open packet out of place"), size);
            return;
        }
        auto info = wire::parseOpen(data);
        if (!info) {
            // Without valid heartbeat times the connection cannot be kept: treat it as failed.
            drop(info.error(), size);
            lose(QStringLiteral("invalid handshake"), SocketFailure::handshakeInvalid);
            return;
        }
        open = *info;
        phase = Phase::awaitingConnect;
        heard();
        framesAtLook = framesIn;
        lookedAgain = false;
        checkHeartbeatIn(open.pingInterval + open.pingTimeout);
        std::optional<wire::SessionOffer> offer;
        if (!sessionPid.isEmpty() && lastOffset)
            offer = wire::SessionOffer{sessionPid, *lastOffset};
        offered = offer.has_value();
        send(wire::encodeConnect(options.token, offer));
    }

    void heard() { heardAt = Scheduler::main().now(); }

    void checkHeartbeatIn(double seconds) {
        const auto gen = generation;
        heartbeatTimer = Scheduler::main().after(
            seconds,
            [this, gen] {
                if (gen == generation) checkHeartbeat();
            },
            &context);
    }

    // The server pings every pingInterval and is answered: silent for pingInterval + pingTimeout,
    // it is taken for gone. Frames waiting for a pass, or a read held back (see pauseReading), are
    // the client's backlog: the server's pings wait behind them, and so does the silence.
    void checkHeartbeat() {
        const double window = open.pingInterval + open.pingTimeout;
        if (readingPaused || !inbox.empty()) heard();
        const double silent = Scheduler::main().now() - heardAt;
        // Within a microsecond of the window counts as past it: the clock's rounding must not
        // bring the check back with no time left to wait.
        if (silent < window - kHeartbeatSlack) {
            framesAtLook = framesIn;
            lookedAgain = false;
            checkHeartbeatIn(window - silent);
            return;
        }
        // The window has passed with nothing read. A main thread that was busy meanwhile has not
        // read what waits in the network yet: the next pass reads it first, and as long as frames
        // are still being handed over the client is catching up, not waiting on the server.
        if (!lookedAgain || framesIn != framesAtLook) {
            framesAtLook = framesIn;
            lookedAgain = true;
            checkHeartbeatIn(0);
            return;
        }
        lose(QStringLiteral("ping timeout"));
    }

    void onPing(QStringView data, const FrameSize& size) {
        if (phase != Phase::awaitingConnect && phase != Phase::connected) {
            drop(QStringLiteral("ping before the handshake"), size);
            return;
        }
        heard();
        send(QString(u'3').append(data));
        const auto gen = generation;
        fire(ClientEvent::ping);
        if (gen != generation || !transport) return;
        probeSentAt = Scheduler::main().now();
        transport->ping();
    }

    void onProbeAnswered() {
        if (!probeSentAt) return;
        const double latency = std::max(0.0, Scheduler::main().now() - *probeSentAt);
        probeSentAt.reset();
        fire(ClientEvent::pong, {}, 0, latency);
    }

    void onMessage(QStringView data, const FrameSize& size) {
        if (phase == Phase::connected && receiveFast(data, size)) return;
        auto packet = wire::parsePacket(data);
        if (!packet) {
            drop(packet.error(), size);
            return;
        }
        if (packet->nsp != u"/") {
            drop(QStringLiteral("packet for another namespace"), size);
            return;
        }
        switch (packet->type) {
        case wire::PacketType::connect: onConnect(*packet, size); break;
        case wire::PacketType::connectError: onConnectError(*packet, size); break;
        case wire::PacketType::disconnect: onServerDisconnect(size); break;
        case wire::PacketType::event:
            if (phase == Phase::connected) {
                receive(wire::readEvent(std::move(*packet), !sessionPid.isEmpty()), size);
            } else {
                drop(QStringLiteral("event before the connection was accepted"), size);
            }
            break;
        case wire::PacketType::ack:
        case wire::PacketType::binaryEvent:
        case wire::PacketType::binaryAck:
            drop(QStringLiteral("unsupported Socket.IO packet"), size);
            break;
        }
    }

    // An event of the default namespace read by the fast path, its arguments left in the parsed
    // frame while listeners read them. False when the fast path declines the packet.
    bool receiveFast(QStringView data, const FrameSize& size) {
        if (parsers.size() <= parsing) parsers.push_back(std::make_unique<wire::EventParser>());
        wire::EventParser& parser = *parsers[parsing];
        auto event = parser.parse(data, !sessionPid.isEmpty());
        if (!event) return false;
        // The manager outlives this call (the transport's callback holds it).
        ++parsing;
        if (acceptOffset(std::move(event->offset), event->name, size)) {
            deliver(SocketEvent::inFrame(std::move(event->name), event->array, event->count));
        }
        --parsing;
        parser.release();
        return true;
    }

    void receive(wire::ServerEvent event, const FrameSize& size) {
        if (!acceptOffset(std::move(event.offset), event.name, size)) return;
        deliver(SocketEvent{std::move(event.name), std::move(event.arguments)});
    }

    // Offsets are opaque: an event is known by its offset being among the latest received,
    // whether it is sent twice in a row or replayed after it overtook the one offered.
    bool acceptOffset(std::optional<QString> offset, const QString& name, const FrameSize& size) {
        if (!offset) return true;
        if (knownOffsets.contains(*offset)) {
            drop(QStringLiteral("event %1 at offset %2 received before")
                     .arg(printable(name), printable(*offset)),
                 size);
            return false;
        }
        knownOffsets.insert(*offset);
        receivedOffsets.push_back(*offset);
        if (receivedOffsets.size() > rememberedOffsets()) {
            knownOffsets.remove(receivedOffsets.front());
            receivedOffsets.pop_front();
        }
        lastOffset = std::move(offset);
        return true;
    }

    // Holds an event replayed ahead of the connect reply. Past the bounds the session cannot be
    // taken back whole: rather than recovered with events missing, it is given up, and the
    // client connects again at once as a new session.
    void holdEarly(const QString& frame) {
        const bool full = early.size() >= static_cast<std::size_t>(std::max(0, options.maxEventsBeforeConnect)) ||
                          earlyBytes + heldBytes(frame) > options.maxBytesBeforeConnect;
        if (!full) {
            early.push_back(frame);
            earlyBytes += heldBytes(frame);
            return;
        }
        qCWarning(lcSocket).noquote()
            << "the server replays more than" << options.maxEventsBeforeConnect << "events or"
            << options.maxBytesBeforeConnect << "bytes ahead of its connect reply:"
            << "connecting again as a new session";
        dropped += static_cast<int>(early.size()) + 1;
        sessionPid.clear();
        forgetOffsets();
        dropTransport();
        startAttempt();
    }

    std::size_t rememberedOffsets() const {
        return std::max(kLeastRememberedOffsets,
                        static_cast<std::size_t>(std::max(0, options.maxEventsBeforeConnect)));
    }

    // A new session numbers its events afresh.
    void forgetOffsets() {
        lastOffset.reset();
        receivedOffsets.clear();
        knownOffsets.clear();
    }

    void onConnect(const wire::Packet& packet, const FrameSize& size) {
        const auto reply = wire::readConnectReply(packet);
        if (phase != Phase::awaitingConnect || !reply) {
            drop(QStringLiteral("connect acknowledgement out of place or without an id"), size);
            return;
        }
        connectTimer.cancel();
        phase = Phase::connected;
        dropsLogged = 0;
        connectionId = reply->sid;
        // The server took the offered session back (and replays what it sent since the offset)
        // when it answers with the same private id; anything else is a new session.
        const bool recovered = offered && reply->pid == sessionPid;
        if (!recovered) forgetOffsets();
        sessionPid = reply->pid;
        auto replayed = std::exchange(early, {});
        earlyBytes = 0;
        if (!recovered) {
            for (std::size_t i = 0; i < replayed.size(); ++i) {
                drop(QStringLiteral("event before the connection was accepted"), 0);
            }
            replayed.clear();
        }
        // The replay goes ahead of whatever came after the reply.
        for (const QString& frame : replayed) inboxBytes += heldBytes(frame);
        inbox.insert(inbox.begin(), std::make_move_iterator(replayed.begin()),
                     std::make_move_iterator(replayed.end()));
        const bool reconnected = recovering;
        const int attempts = attempt;
        recovering = false;
        tokenRefused = false;
        // A connection that dies within seconds (a server accepting and dropping the client, or
        // refusing every other connect) must not earn a fresh back-off or another sign-in.
        lastingTimer = Scheduler::main().after(
            kLastingConnection,
            [this] {
                attempt = 0;
                renewedAfterRefusal = false;
            },
            &context);
        qCInfo(lcSocket) << (recovered     ? "connection recovered"
                             : reconnected ? "connected again"
                                           : "connected");

        const auto gen = generation;
        setStatus(SocketStatus::connected);
        if (gen != generation) return;
        flushQueue();
        finishCompletions(true);
        if (gen != generation) return;
        fire(ClientEvent::connect, {}, 0, 0, recovered);
        if (gen != generation) return;
        if (reconnected) fire(ClientEvent::reconnect, {}, attempts, 0, recovered);
        if (gen != generation) return;
        handleWaiting();
    }

    void onConnectError(const wire::Packet& packet, const FrameSize& size) {
        if (phase != Phase::awaitingConnect) {
            drop(QStringLiteral("connect error out of place"), size);
            return;
        }
        QString message = packet.data.isString() ? packet.data.toString()
                                                 : packet.data.toObject().value(QStringLiteral("message")).toString();
        if (message.isEmpty()) message = QStringLiteral("connection refused");
        dropTransport();
        // The server may no longer know the token (it evicted it, or it expired): once, the client
        // asks for a new one and tries again with it.
        if (options.renewToken && !renewedAfterRefusal && wantConnection) {
            qCInfo(lcSocket).noquote()
                << "the server refused the connection:" << message << "- renewing the token";
            renewTokenThenConnect(message, false);
            return;
        }
        refuse(message);
    }

    // Asks for a new token and connects with it. Without one, an attempt the server has just
    // refused ends as refused; one that asked before connecting (the token was refused last time)
    // tries the token it has. The answer is taken whenever it comes, also after disconnect(): its
    // token is kept, and a connect() made meanwhile connects with it.
    void renewTokenThenConnect(const QString& refusal, bool beforeConnecting) {
        renewing = true;
        renewedAfterRefusal = true;
        options.renewToken([weak = weakSelf(), refusal, beforeConnecting,
                            answered = false](std::optional<QString> token) mutable {
            const auto strong = weak.lock();
            if (!strong || std::exchange(answered, true)) return;
            Impl& d = *strong->d_;
            d.renewing = false;
            const bool renewed = token && !token->isEmpty();
            if (renewed) {
                d.options.token = *token;
                d.tokenRefused = false;
            }
            if (!d.wantConnection || d.phase != Phase::idle) return;
            if (!renewed && !beforeConnecting) {
                d.refuse(refusal + QStringLiteral(" (no new token)"));
                return;
            }
            d.startAttempt();
        });
    }

    // A refusal the client does not try to get past: no retry.
    void refuse(const QString& message) {
        qCWarning(lcSocket).noquote() << "the server refused the connection:" << message;
        tokenRefused = static_cast<bool>(options.renewToken);
        renewedAfterRefusal = false;
        giveUp();
        const auto gen = generation;
        setStatus(SocketStatus::disconnected);
        if (gen != generation) return;
        ClientEventData error{ClientEvent::error, status, message};
        error.failure = SocketFailure::refused;
        fire(error);
        if (gen != generation) return;
        finishCompletions(false);
    }

    void onServerDisconnect(const FrameSize& size) {
        if (phase != Phase::connected) {
            drop(QStringLiteral("disconnect before the connection was accepted"), size);
            return;
        }
        qCInfo(lcSocket) << "the server ended the connection";
        dropTransport();
        giveUp();
        const auto gen = generation;
        setStatus(SocketStatus::disconnected);
        if (gen != generation) return;
        fire(ClientEvent::disconnect, QStringLiteral("io server disconnect"));
    }

    // --- emits -----------------------------------------------------------------------------

    bool sendNow(const QString& frame) {
        const qint64 size = utf8Size(frame);
        if (open.maxPayload > 0 && size > open.maxPayload) {
            qCWarning(lcSocket) << "not sending an event of" << size << "bytes: the server takes at most"
                                << open.maxPayload;
            return false;
        }
        send(frame);
        return true;
    }

    void flushQueue() {
        const auto gen = generation;
        while (!queued.empty() && gen == generation && phase == Phase::connected) {
            const QString frame = std::move(queued.front());
            queued.pop_front();
            sendNow(frame);
        }
    }
};

SocketManager::SocketManager(SocketOptions options) : d_(std::make_unique<Impl>()) {
    d_->q = this;
    d_->options = std::move(options);
}

std::shared_ptr<SocketManager> SocketManager::create(SocketOptions options) {
    return std::shared_ptr<SocketManager>(new SocketManager(std::move(options)));
}

SocketManager::~SocketManager() {
    d_->heartbeatTimer.cancel();
    d_->connectTimer.cancel();
    d_->reconnectTimer.cancel();
    d_->retireTimer.cancel();
    if (d_->transport) {
        if (d_->phase == Phase::connected) d_->transport->sendText(wire::encodeDisconnect());
        d_->transport->close();
    }
}

const SocketOptions& SocketManager::options() const { return d_->options; }

void SocketManager::setAuthToken(const QString& token) {
    if (token != d_->options.token) d_->tokenRefused = false;
    d_->options.token = token;
}

QUrl SocketManager::endpoint() const { return d_->endpoint(); }

void SocketManager::connect(std::function<void(bool)> completion) {
    if (d_->phase == Phase::connected) {
        if (completion) {
            Scheduler::main().nextPass(
                [weak = weak_from_this(), completion = std::move(completion)] {
                    if (auto strong = weak.lock()) completion(strong->d_->phase == Phase::connected);
                },
                &d_->context);
        }
        return;
    }
    if (completion) d_->completions.push_back(std::move(completion));
    d_->wantConnection = true;
    if (d_->phase != Phase::idle || d_->renewing) return;  // an attempt is under way
    if (d_->tokenRefused && d_->options.renewToken) {
        // The server refused the token last time: it would again.
        d_->setStatus(SocketStatus::connecting);
        if (d_->wantConnection && d_->phase == Phase::idle && !d_->renewing)
            d_->renewTokenThenConnect(QStringLiteral("the token was refused"), true);
        return;
    }
    d_->startAttempt();
}

void SocketManager::disconnect() {
    const bool wasConnected = d_->phase == Phase::connected;
    const bool active = d_->phase != Phase::idle || d_->wantConnection;
    if (wasConnected) d_->send(wire::encodeDisconnect());
    d_->dropTransport();
    d_->giveUp();
    if (!active) return;
    const auto gen = d_->generation;
    d_->setStatus(SocketStatus::disconnected);
    if (gen != d_->generation) return;
    if (wasConnected) d_->fire(ClientEvent::disconnect, QStringLiteral("io client disconnect"));
    if (gen != d_->generation) return;
    d_->finishCompletions(false);
}

void SocketManager::on(const QString& event, SocketEventCallback callback, ListenerOwner owner) {
    d_->addListener(event, std::move(callback), {}, owner);
}

void SocketManager::listen(const QString& event, SocketEventCallback callback, ListenerOwner owner) {
    on(event, std::move(callback), owner);
}

void SocketManager::on(ClientEvent event, ClientEventCallback callback, ListenerOwner owner) {
    d_->addListener(event, {}, std::move(callback), owner);
}

bool SocketManager::emit(const QString& event, const QJsonObject& data) {
    const QString frame = wire::encodeEvent(event, QJsonArray{data});
    if (d_->phase == Phase::connected) return d_->sendNow(frame);
    if (!d_->wantConnection) {
        qCWarning(lcSocket).noquote() << "not connected; dropping the event" << event;
        return false;
    }
    if (static_cast<int>(d_->queued.size()) >= std::max(1, d_->options.maxQueuedEmits)) {
        qCWarning(lcSocket) << "emit queue full; dropping the oldest event";
        d_->queued.pop_front();
    }
    d_->queued.push_back(frame);
    return true;
}

SocketConnection SocketManager::socket() const { return {d_->connectionId, d_->status}; }

QString SocketManager::connectionId() const { return d_->connectionId; }

SocketStatus SocketManager::status() const { return d_->status; }

bool SocketManager::isConnectionWanted() const {
    return d_->wantConnection;
}

int SocketManager::droppedFrameCount() const { return d_->dropped; }

int SocketManager::queuedEmitCount() const { return static_cast<int>(d_->queued.size()); }

int SocketManager::waitingFrameCount() const {
    return static_cast<int>(d_->inbox.size());
}

int SocketManager::listenerCount() const {
    return static_cast<int>(
        std::count_if(d_->listeners.begin(), d_->listeners.end(), [](const auto& l) { return l->live(); }));
}

}  // namespace tarsio::core
