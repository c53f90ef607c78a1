// Start-up faults: failures the server plays at a chosen step of a client's start-up.

#include "show_server_impl.h"
#include "socket_io_wire.h"

#include <QRegularExpression>

namespace tarsio::showserver {

namespace {

using Step = StartupFault::Step;
using Kind = StartupFault::Kind;

// One table serves both directions: parse looks a step up by its name and stepName looks the name
// up by its value. Each step has exactly one name.
constexpr std::pair<Step, const char*> kStepNames[] = {
    {Step::validate, "validate"}, {Step::login, "login"},       {Step::socket, "socket"},
    {Step::profile, "profile"},   {Step::upcoming, "upcoming"}, {Step::join, "join"},
    {Step::chat, "chat"},         {Step::live, "live"},
};
// The command-line words differ from some enum names: "status" selects errorStatus and "malformed"
// selects malformedBody.
constexpr std::pair<Kind, const char*> kKindNames[] = {
    {Kind::refuse, "refuse"},   {Kind::errorStatus, "status"}, {Kind::malformedBody, "malformed"},
    {Kind::delay, "delay"},     {Kind::reset, "reset"},        {Kind::repeat, "repeat"},
    {Kind::reorder, "reorder"}, {Kind::flap, "flap"},
};

// A linear scan of kStepNames that returns an empty text for a value the table lacks.
QString stepName(Step step) {
    for (const auto& [value, name] : kStepNames) {
        if (value == step) return QLatin1String(name);
    }
    return {};
}

// The JSON of a well-formed answer, cut off in the middle.
constexpr char kTruncatedBody[] = R"({"data":{"show":{"id":"demo-sh)";

}  // namespace

// Reads STEP:KIND[=VALUE][*TIMES] after trimming surrounding space. For example,
// "login:status=401*2" gives step login, kind errorStatus, status 401 and times 2. Returns nullopt
// on any text the pattern, the name tables or the step/kind pairing rules reject.
std::optional<StartupFault> StartupFault::parse(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([a-z]+):([a-z]+)(?:=([0-9]+(?:\.[0-9]+)?))?(?:\*([0-9]+))?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    StartupFault fault;
    bool stepFound = false;
    for (const auto& [value, name] : kStepNames) {
        if (match.captured(1) == QLatin1String(name)) {
            fault.step = value;
            stepFound = true;
        }
    }
    bool kindFound = false;
    for (const auto& [value, name] : kKindNames) {
        if (match.captured(2) == QLatin1String(name)) {
            fault.kind = value;
            kindFound = true;
        }
    }
    if (!stepFound || !kindFound) return std::nullopt;
    // The live kinds play on live events only, and the start-up kinds at start-up steps only.
    const bool liveKind = fault.kind == Kind::repeat || fault.kind == Kind::reorder;
    // Pairs a live kind with the live step only. So "chat:repeat" and "live:delay" are refused,
    // and "live:flap" is refused here too because flap is not a live kind.
    if (liveKind != (fault.step == Step::live)) return std::nullopt;
    if (fault.kind == Kind::flap && fault.step != Step::socket) return std::nullopt;
    // A value is allowed only for status, which must be an integer from 100 to 599 (so
    // "status=4.5" fails), and for delay, which may be fractional. Any other kind with a value,
    // such as "join:reset=1", is refused.
    const QString value = match.captured(3);
    if (!value.isEmpty()) {
        if (fault.kind == Kind::errorStatus) {
            bool ok = false;
            fault.status = value.toInt(&ok);
            if (!ok || fault.status < 100 || fault.status > 599) return std::nullopt;
        } else if (fault.kind == Kind::delay) {
            fault.delay = value.toDouble();
        } else {
            return std::nullopt;  // the other kinds take no value
        }
    }
    // "*0" is refused. When no count is given, times keeps its default from StartupFault.
    if (!match.captured(4).isEmpty()) {
        bool ok = false;
        fault.times = match.captured(4).toInt(&ok);
        if (!ok || fault.times < 1) return std::nullopt;
    }
    return fault;
}

// Builds the parse syntax back from the fields. For example, status 401 with times 2 gives
// "login:status=401*2"; a negative times adds no "*" part.
QString StartupFault::toString() const {
    QString text = stepName(step) + u':';
    for (const auto& [value, name] : kKindNames) {
        if (value == kind) text += QLatin1String(name);
    }
    if (kind == Kind::errorStatus) text += QStringLiteral("=%1").arg(status);
    if (kind == Kind::delay) text += QStringLiteral("=%1").arg(delay);
    if (times >= 0) text += QStringLiteral("*%1").arg(times);
    return text;
}

// Replaces the whole list, including the counts that faults already played have used up.
void ShowServer::setStartupFaults(QList<StartupFault> faults) {
    d_->faults = std::move(faults);
}

QList<StartupFault> ShowServer::startupFaults() const {
    return d_->faults;
}

// Plays the first fault in list order that is for this step and has times other than zero. A
// negative count never runs down, so that fault plays every time. A positive count is decremented
// and the fault is removed at zero: with times 2, the first call leaves 1 and the second removes
// it. The returned copy is taken before the decrement.
std::optional<StartupFault> ShowServer::Impl::takeFault(Step step) {
    for (qsizetype i = 0; i < faults.size(); ++i) {
        StartupFault& fault = faults[i];
        if (fault.step != step || fault.times == 0) continue;
        const StartupFault played = fault;
        if (fault.times > 0 && --fault.times == 0) faults.removeAt(i);
        return played;
    }
    return std::nullopt;
}

// Matches the request's method and path segments against each fault step, where "*" accepts any
// one segment. A fault is taken only for a matching request, so other paths never use up its
// count.
std::optional<HttpReply> ShowServer::Impl::faultReply(const HttpRequest& request,
                                                      const QStringList& s) {
    const auto is = [&](std::initializer_list<const char*> pattern, const char* method) {
        if (request.method != method || s.size() != static_cast<qsizetype>(pattern.size())) {
            return false;
        }
        qsizetype i = 0;
        for (const char* part : pattern) {
            if (part[0] != '*' && s[i] != QLatin1String(part)) return false;
            ++i;
        }
        return true;
    };
    std::optional<Step> step;
    if (is({"v1", "app", "validate"}, "POST")) step = Step::validate;
    if (is({"v1", "user", "login"}, "POST")) step = Step::login;
    if (is({"v1", "user", "profile"}, "GET")) step = Step::profile;
    if (is({"v1", "shows", "upcoming"}, "GET")) step = Step::upcoming;
    if (is({"v1", "shows", "*", "join"}, "POST")) step = Step::join;
    if (is({"v1", "shows", "broadcast", "message"}, "POST")) step = Step::chat;
    if (!step) return std::nullopt;
    const std::optional<StartupFault> fault = takeFault(*step);
    if (!fault) return std::nullopt;

    HttpReply reply;
    switch (fault->kind) {
        case Kind::refuse:
            // Status 0 with dropConnection makes the HTTP frontend abort the socket without
            // writing anything.
            reply.status = 0;  // no answer at all
            reply.dropConnection = true;
            break;
        case Kind::errorStatus:
            reply =
                errorReply(fault->status,
                           QStringLiteral("The %1 step failed on purpose.").arg(stepName(*step)));
            break;
        case Kind::malformedBody:
            reply.body = kTruncatedBody;
            break;
        case Kind::delay:
            // The real answer is built now by route() and only sent late: the frontend holds it
            // for the delay.
            reply = route(request, s);
            reply.delay = fault->delay;
            break;
        case Kind::reset:
            reply = route(request, s);
            // The frontend writes the first half of the body and then aborts. For example, a
            // 300-byte body is cut off after 150 bytes.
            reply.resetAfter = reply.body.size() / 2;
            break;
        case Kind::repeat:
        case Kind::reorder:
        case Kind::flap:
            break;  // live and socket kinds, never taken for a REST step
    }
    return reply;
}

// Returns true when this connect has been answered with a refusal or dropped, and false to go on
// registering. The fault taken is handed back through the out parameter for sendConnection.
bool ShowServer::Impl::refuseConnect(SocketClient* client, const QString& token,
                                     std::optional<StartupFault>& fault) {
    fault = takeFault(Step::socket);
    if (!fault) return false;
    if (fault->kind == Kind::flap) {
        // Connects are counted per token. The 1st, 3rd and later odd connects go through and are
        // dropped 0.3 s later, while every even connect gets a ConnectError. Each connect also
        // uses up one of the fault's times.
        if (++flapConnects[token] % 2 == 0) {
            sendRaw(
                client,
                wire::encodePacket(
                    {wire::PacketType::ConnectError, QStringLiteral("/"), std::nullopt,
                     QJsonObject{{QStringLiteral("message"), QStringLiteral("Not authorized")}}}));
            return true;
        }
        constexpr double kFlapAfter = 0.3;  // seconds
        // The QPointer plus the scan of clients make the timer do nothing if the socket or its
        // client is already gone. Tying the timer to q stops it once that object is destroyed.
        platform::Scheduler::main().after(
            kFlapAfter,
            [this, ws = QPointer<QWebSocket>(client->ws.get())] {
                for (const auto& c : clients) {
                    if (ws && c->ws.get() == ws) return dropClient(c.get());
                }
            },
            q);
        return false;
    }
    if (fault->kind == Kind::refuse) {
        sendRaw(client, wire::encodePacket(
                            {wire::PacketType::ConnectError, QStringLiteral("/"), std::nullopt,
                             QJsonObject{{QStringLiteral("message"),
                                          QStringLiteral("Connection refused on purpose.")}}}));
        return true;
    }
    if (fault->kind == Kind::reset) {
        dropClient(client);
        return true;
    }
    // Delay lets the connection proceed but holds back the registration acknowledgement. Status
    // and malformed faults also return false here and take effect in sendConnection.
    if (fault->kind == Kind::delay) client->registrationAckDelay = fault->delay;
    return false;
}

void ShowServer::Impl::sendConnection(SocketClient* client,
                                      const std::optional<StartupFault>& fault) {
    const QString event = QStringLiteral("connection");
    // A status fault turns the connection answer into a result of "failure" instead of an error
    // code.
    if (fault && fault->kind == Kind::errorStatus) {
        sendEvent(client, event,
                  QJsonObject{{QStringLiteral("result"), QStringLiteral("failure")}});
        return;
    }
    // A malformed fault sends a bare "success" string where an object is expected. It is recorded
    // with the same argument so the recorded events match what went on the wire.
    if (fault && fault->kind == Kind::malformedBody) {
        const QJsonArray frame{event, QStringLiteral("success")};
        record({RecordedSocketEvent::Direction::Sent, client->socketId, event,
                QJsonArray{QStringLiteral("success")}},
               0);
        sendRaw(client, wire::encodePacket(
                            {wire::PacketType::Event, QStringLiteral("/"), std::nullopt, frame}));
        return;
    }
    sendEvent(client, event, QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}});
}

}  // namespace tarsio::showserver
