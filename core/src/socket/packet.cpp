/*
 * Parses Engine.IO frames and the Socket.IO packets they carry, and writes the client's connect,
 * event and disconnect packets. A frame goes through parseEngine, which splits off the type digit;
 * message data then goes to parsePacket, which reads the attachment count, namespace and id in
 * that order and hands the rest to parseJsonValue. parseJsonValue uses wrapUtf8 to build the
 * bracketed UTF-8 buffer Qt's parser reads, and wrapUtf8 and utf8Length share the surrogate
 * checks, so that both treat a lone surrogate as the one byte '?'. readEvent and readConnectReply
 * then read packets that parsePacket has already accepted.
 */
#include "src/socket/packet.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tarsio::core::wire {

namespace {

// Heartbeat times beyond a day are not a real configuration; they would only disable the
// dead-server check.
constexpr double kMaxHeartbeatMs = 24.0 * 3600.0 * 1000.0;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Qt reports every JSON number as a double. Zero, negatives, NaN, infinities and anything over a
// day are refused: 25000 passes, while 0 and 86400001 do not.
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
    // The cast relies on each EngineType's value being its digit. The data is a view into `frame`,
    // so the frame must outlive the packet.
    if (c < u'0' || c > u'6') return std::unexpected(QStringLiteral("unknown Engine.IO packet type"));
    return EnginePacket{static_cast<EngineType>(c.unicode() - u'0'), frame.mid(1)};
}

namespace {

// Whether the text holds a surrogate at all. Most frames hold none; the loop has no branch, so
// the compiler vectorises it.
bool hasSurrogate(QStringView text) {
    const char16_t* units = text.utf16();
    unsigned any = 0;
    // Masking with 0xF800 maps every unit in D800-DFFF, and only those, to 0xD800.
    for (qsizetype i = 0; i < text.size(); ++i) any |= (units[i] & 0xF800u) == 0xD800u;
    return any != 0;
}

// Whether the text, known to hold surrogates, holds one that is not half of a pair.
bool hasLoneSurrogateAmong(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate()) continue;
        // A high half followed by a low half is a pair, and the low half is skipped. A low half on
        // its own, or a high half at the end, is lone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

qint64 utf8Length(QStringView text) {
    // Branch-free over 32-bit sums, block by block so that they cannot overflow: it vectorises.
    const char16_t* units = text.utf16();
    qint64 bytes = text.size();
    // Each unit adds at most 2, so a block of 2^20 units keeps `extra` below 2^21, well inside 32
    // bits.
    for (qsizetype start = 0; start < text.size(); start += qsizetype(1) << 20) {
        const qsizetype end = std::min(text.size(), start + (qsizetype(1) << 20));
        std::uint32_t extra = 0;
        // For example, U+00E9 adds 1 (two bytes) and U+4E2D adds 2 (three bytes).
        for (qsizetype i = start; i < end; ++i) extra += (units[i] >= 0x80u) + (units[i] >= 0x800u);
        bytes += extra;
    }
    // Without surrogates the block sums are exact. With them the text is counted again, unit by
    // unit.
    if (!hasSurrogate(text)) return bytes;
    // A pair is four bytes (its halves were counted three each); a lone half is one ('?').
    bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // U+1F600, written D83D DE00, counts 4 bytes here, where the first pass counted 3 + 3.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else if (text[i].isSurrogate()) {
            bytes += 1;
        } else {
            bytes += 1 + (u >= 0x80) + (u >= 0x800);
        }
    }
    return bytes;
}

qsizetype wrapUtf8(QStringView text, QByteArray& out, qsizetype padding, bool* surrogates) {
    const bool any = hasSurrogate(text);
    if (surrogates) *surrogates = any;
    if (any && hasLoneSurrogateAmong(text)) {
        // QString::toUtf8 writes a lone surrogate as '?', QStringEncoder as U+FFFD: keep the
        // former, which is what this client has always read such text as.
        const QByteArray utf8 = text.toUtf8();
        // Two brackets plus `padding` zero bytes. The returned size leaves out the padding.
        out.resize(utf8.size() + 2 + padding);
        char* data = out.data();
        data[0] = '[';
        std::copy(utf8.begin(), utf8.end(), data + 1);
        data[utf8.size() + 1] = ']';
        std::fill_n(data + utf8.size() + 2, padding, '\0');
        return utf8.size() + 2;
    }
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // requiredSpace is an upper bound, so the buffer may be longer than the bytes written. The
    // padding is zeroed right after the closing bracket, which still lies within the space
    // reserved.
    out.resize(encoder.requiredSpace(text.size()) + 2 + padding);
    char* out0 = out.data();
    char* end = out0;
    *end++ = '[';
    end = encoder.appendToBuffer(end, text);
    *end++ = ']';
    // Callers must use this size, not out.size(), because bytes past the padding are left as they
    // were.
    const qsizetype size = end - out0;
    std::fill_n(end, padding, '\0');
    return size;
}

std::optional<QJsonValue> parseJsonValue(QStringView text) {
    // QJsonDocument only takes an object or an array at the top; wrapping the text in an array
    // lets it check any single value, and refuses trailing text or a second value. The text is
    // converted to UTF-8 once, straight into the wrapped buffer the parser reads.
    QByteArray wrapped;
    // With no padding, truncating trims whatever requiredSpace reserved past the closing ']'.
    wrapped.truncate(wrapUtf8(text, wrapped, 0));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray array = doc.array();
    // Text "1,2" becomes "[1,2]", with two elements, and is refused. Text "[1,2]" becomes one
    // element.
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
    // Stored in seconds, so a pingInterval of 25000 gives 25.0.
    info.pingInterval = *interval / 1000.0;
    info.pingTimeout = *timeout / 1000.0;
    const QJsonValue maxPayload = object.value(QStringLiteral("maxPayload"));
    if (!maxPayload.isUndefined()) {
        // An absent limit leaves 0. A given one must be a number from 1 to 9e15, and the cast
        // drops any fraction: 1000.7 becomes 1000.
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
        // Binary types put "<count>-" before the namespace, as in "51-". Six digits at most keep
        // toInt from overflowing.
        if (i == start || i >= text.size() || text[i] != u'-' || i - start > 6) {
            return std::unexpected(QStringLiteral("invalid attachment count"));
        }
        packet.attachments = text.mid(start, i - start).toInt();
        ++i;
    }

    // The namespace runs from '/' to the comma or the end, and the comma is skipped. Without a
    // '/', nsp stays "/".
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
            // Fifteen digits stay below 10^15, far inside qint64, so toLongLong cannot overflow.
            if (i - start > 15) return std::unexpected(QStringLiteral("packet id out of range"));
            packet.id = text.mid(start, i - start).toLongLong();
        }
    }

    const QStringView rest = text.mid(i);
    // An empty rest leaves `data` undefined, which the per-type checks below rely on.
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
        // An acknowledgement needs both an id and an array payload.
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
    // This gives "40" alone, or for example 40{"token":"abc"}. QJsonObject writes its keys sorted.
    if (auth.isEmpty()) return QStringLiteral("40");
    return QStringLiteral("40") +
           QString::fromUtf8(QJsonDocument(auth).toJson(QJsonDocument::Compact));
}

std::optional<ConnectReply> readConnectReply(const Packet& packet) {
    if (packet.type != PacketType::connect) return std::nullopt;
    // toObject yields an empty object for a payload that is not an object, so "sid" is then
    // missing and nothing is returned.
    const QJsonObject data = packet.data.toObject();
    const QJsonValue sid = data.value(QStringLiteral("sid"));
    if (!sid.isString() || sid.toString().isEmpty()) return std::nullopt;
    const QJsonValue pid = data.value(QStringLiteral("pid"));
    return ConnectReply{sid.toString(), pid.isString() ? pid.toString() : QString()};
}

ServerEvent readEvent(const Packet& packet, bool carriesOffset) {
    // Works on a copy so that the rvalue overload can take the data out of it.
    return readEvent(Packet(packet), carriesOffset);
}

ServerEvent readEvent(Packet&& packet, bool carriesOffset) {
    // Taken out of the packet, the array is the only holder of its elements: taking the name and
    // the offset off edits it in place instead of copying it.
    QJsonArray arguments = std::exchange(packet.data, QJsonValue()).toArray();
    // Relies on parsePacket's event check: the array is not empty and starts with a string.
    ServerEvent event{arguments.first().toString(), {}, std::nullopt};
    arguments.removeFirst();
    // Take ["msg", 1, "abc"]: the name is msg, the arguments are [1] and the offset is "abc". An
    // event with only a name has no offset.
    if (carriesOffset && !arguments.isEmpty() && arguments.last().isString()) {
        event.offset = arguments.last().toString();
        arguments.removeLast();
    }
    event.arguments = std::move(arguments);
    return event;
}

QString encodeEvent(const QString& event, const QJsonArray& arguments) {
    // encodeEvent("chat", [{"a":1}]) gives 42["chat",{"a":1}], the message type followed by the
    // event type.
    QJsonArray array{event};
    for (const auto& argument : arguments) array.append(argument);
    return QStringLiteral("42") + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// "4" is the Engine.IO message type and "1" the Socket.IO disconnect type.
QString encodeDisconnect() { return QStringLiteral("41"); }

}  // namespace tarsio::core::wire
