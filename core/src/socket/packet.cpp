#include "src/socket/packet.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace tarsio::core::wire {

namespace {

// Heartbeat times beyond a day are not a real configuration; they would only disable the
// dead-server check.
constexpr double kMaxHeartbeatMs = 24.0 * 3600.0 * 1000.0;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

std::optional<double> positiveMilliseconds(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double ms = value.toDouble();
    if (!std::isfinite(ms) || ms <= 0 || ms > kMaxHeartbeatMs) return std::nullopt;
    return ms;
}

}  // namespace

std::expected<EnginePacket, QString> parseEngine(QStringView frame) {
    if (frame.isEmpty()) return std::unexpected(QStringLiteral("empty frame"));
    const QChar c = frame.front();
    if (c < u'0' || c > u'6') return std::unexpected(QStringLiteral("unknown Engine.IO packet type"));
    return EnginePacket{static_cast<EngineType>(c.unicode() - u'0'), frame.mid(1)};
}

std::optional<QJsonValue> parseJsonValue(QStringView text) {
    // QJsonDocument only takes an object or an array at the top; wrapping the text in an array
    // lets it check any single value, and refuses trailing text or a second value.
    QString wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append(QLatin1Char('[')).append(text).append(QLatin1Char(']'));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray array = doc.array();
    if (array.size() != 1) return std::nullopt;
    return array.first();
}

std::expected<OpenInfo, QString> parseOpen(QStringView data) {
    const auto value = parseJsonValue(data);
    if (!value || !value->isObject()) return std::unexpected(QStringLiteral("open packet is not a JSON object"));
    const QJsonObject object = value->toObject();
    OpenInfo info;
    const QJsonValue sid = object.value(QStringLiteral("sid"));
    if (!sid.isString() || sid.toString().isEmpty()) {
        return std::unexpected(QStringLiteral("open packet without a session id"));
    }
    info.sid = sid.toString();
    const auto interval = positiveMilliseconds(object.value(QStringLiteral("pingInterval")));
    const auto timeout = positiveMilliseconds(object.value(QStringLiteral("pingTimeout")));
    if (!interval || !timeout) return std::unexpected(QStringLiteral("open packet without valid heartbeat times"));
    info.pingInterval = *interval / 1000.0;
    info.pingTimeout = *timeout / 1000.0;
    const QJsonValue maxPayload = object.value(QStringLiteral("maxPayload"));
    if (!maxPayload.isUndefined()) {
        if (!maxPayload.isDouble() || maxPayload.toDouble() < 1 || maxPayload.toDouble() > 9.0e15) {
            return std::unexpected(QStringLiteral("open packet with an invalid payload limit"));
        }
        info.maxPayload = static_cast<qint64>(maxPayload.toDouble());
    }
    return info;
}

std::expected<Packet, QString> parsePacket(QStringView text) {
    if (text.isEmpty()) return std::unexpected(QStringLiteral("empty Socket.IO packet"));
    const QChar c = text.front();
    if (c < u'0' || c > u'6') return std::unexpected(QStringLiteral("unknown Socket.IO packet type"));
    Packet packet;
    packet.type = static_cast<PacketType>(c.unicode() - u'0');
    qsizetype i = 1;

    if (packet.type == PacketType::binaryEvent || packet.type == PacketType::binaryAck) {
        const qsizetype start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == start || i >= text.size() || text[i] != u'-' || i - start > 6) {
            return std::unexpected(QStringLiteral("invalid attachment count"));
        }
        packet.attachments = text.mid(start, i - start).toInt();
        ++i;
    }

    if (i < text.size() && text[i] == u'/') {
        const qsizetype start = i;
        while (i < text.size() && text[i] != u',') ++i;
        packet.nsp = text.mid(start, i - start).toString();
        if (i < text.size()) ++i;  // the comma
    }

    {
        const qsizetype start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i > start) {
            if (i - start > 15) return std::unexpected(QStringLiteral("packet id out of range"));
            packet.id = text.mid(start, i - start).toLongLong();
        }
    }

    const QStringView rest = text.mid(i);
    if (!rest.isEmpty()) {
        const auto value = parseJsonValue(rest);
        if (!value) return std::unexpected(QStringLiteral("payload is not valid JSON"));
        packet.data = *value;
    }

    switch (packet.type) {
    case PacketType::connect:
        if (!packet.data.isUndefined() && !packet.data.isObject()) {
            return std::unexpected(QStringLiteral("connect payload is not an object"));
        }
        break;
    case PacketType::disconnect:
        if (!packet.data.isUndefined()) return std::unexpected(QStringLiteral("disconnect with a payload"));
        break;
    case PacketType::connectError:
        if (!packet.data.isObject() && !packet.data.isString()) {
            return std::unexpected(QStringLiteral("connect error without a reason"));
        }
        break;
    case PacketType::event:
    case PacketType::binaryEvent: {
        if (!packet.data.isArray()) return std::unexpected(QStringLiteral("event payload is not an array"));
        const QJsonArray array = packet.data.toArray();
        if (array.isEmpty() || !array.first().isString()) {
            return std::unexpected(QStringLiteral("event without a name"));
        }
        break;
    }
    case PacketType::ack:
    case PacketType::binaryAck:
        if (!packet.id || !packet.data.isArray()) return std::unexpected(QStringLiteral("invalid acknowledgement"));
        break;
    }
    return packet;
}

QString encodeConnect(const QString& token, const std::optional<SessionOffer>& offer) {
    QJsonObject auth;
    if (!token.isEmpty()) auth.insert(QStringLiteral("token"), token);
    if (offer) {
        auth.insert(QStringLiteral("pid"), offer->pid);
        auth.insert(QStringLiteral("offset"), offer->offset);
    }
    if (auth.isEmpty()) return QStringLiteral("40");
    return QStringLiteral("40") +
           QString::fromUtf8(QJsonDocument(auth).toJson(QJsonDocument::Compact));
}

std::optional<ConnectReply> readConnectReply(const Packet& packet) {
    if (packet.type != PacketType::connect) return std::nullopt;
    const QJsonObject data = packet.data.toObject();
    const QJsonValue sid = data.value(QStringLiteral("sid"));
    if (!sid.isString() || sid.toString().isEmpty()) return std::nullopt;
    const QJsonValue pid = data.value(QStringLiteral("pid"));
    return ConnectReply{sid.toString(), pid.isString() ? pid.toString() : QString()};
}

ServerEvent readEvent(const Packet& packet, bool carriesOffset) {
    QJsonArray arguments = packet.data.toArray();
    ServerEvent event{arguments.first().toString(), {}, std::nullopt};
    arguments.removeFirst();
    if (carriesOffset && !arguments.isEmpty() && arguments.last().isString()) {
        event.offset = arguments.last().toString();
        arguments.removeLast();
    }
    event.arguments = std::move(arguments);
    return event;
}

QString encodeEvent(const QString& event, const QJsonArray& arguments) {
    QJsonArray array{event};
    for (const auto& argument : arguments) array.append(argument);
    return QStringLiteral("42") + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString encodeDisconnect() { return QStringLiteral("41"); }

}  // namespace tarsio::core::wire
