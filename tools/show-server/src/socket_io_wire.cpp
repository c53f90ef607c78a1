/*
 * Turns the text of a Socket.IO packet into a Packet and back, and wraps outgoing text in one
 * WebSocket frame. parsePacket reads the type digit, then an optional namespace, then optional ack
 * digits, then JSON. Only after all of that does it check which of those parts the type allows.
 * encodePacket writes the same parts in the same order behind the Engine.IO message digit, so its
 * result is complete text for webSocketTextFrame.
 */
#include "socket_io_wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarsio::showserver::wire {

namespace {
// Longer ack ids would not fit the 64-bit id; the reference parser refuses them too.
constexpr int kMaxAckDigits = 15;
}  // namespace

std::optional<Packet> parsePacket(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    const QChar typeChar = text.front();
    // Only '0' to '6' map onto PacketType, so anything else is refused before the cast below can
    // produce an undefined enumerator.
    if (typeChar < u'0' || typeChar > u'6') return std::nullopt;
    Packet packet;
    packet.type = static_cast<PacketType>(typeChar.unicode() - u'0');
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck ||
        packet.type == PacketType::ConnectError) {
        return std::nullopt;
    }

    qsizetype pos = 1;
    // A namespace starts with '/' right after the type digit and runs to the first comma. Without
    // a comma it takes the rest of the text, leaving no room for an id or data. Example:
    // 2/chat,["hi"] gives nsp "/chat" with pos on the '['.
    if (pos < text.size() && text[pos] == u'/') {
        const qsizetype comma = text.indexOf(u',', pos);
        const qsizetype end = comma < 0 ? text.size() : comma;
        packet.nsp = text.mid(pos, end - pos).toString();
        pos = comma < 0 ? text.size() : comma + 1;
    }

    const qsizetype digitsStart = pos;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) ++pos;
    // The < 128 test keeps non-ASCII digits that isDigit accepts out of the id, so toLongLong only
    // ever sees 0-9.
    if (pos > digitsStart) {
        if (pos - digitsStart > kMaxAckDigits) return std::nullopt;
        packet.ackId = text.mid(digitsStart, pos - digitsStart).toLongLong();
    }

    const QStringView rest = text.mid(pos);
    if (!rest.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(rest.toUtf8(), &error);
        // Trailing text must parse as one JSON document. A parse error or a null document rejects
        // the whole packet.
        if (error.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
        packet.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    // Types are judged only after every part is read, so extra parts are caught. For example
    // "312[]" passes as an ack with id 12, while a bare "3" with no id is refused.
    switch (packet.type) {
    case PacketType::Connect:
        if (packet.ackId || (packet.data && !packet.data->isObject())) return std::nullopt;
        break;
    case PacketType::Disconnect:
        if (packet.ackId || packet.data) return std::nullopt;
        break;
    case PacketType::Event: {
        if (!packet.data || !packet.data->isArray()) return std::nullopt;
        const QJsonArray args = packet.data->toArray();
        if (args.isEmpty() || !args.first().isString()) return std::nullopt;
        break;
    }
    case PacketType::Ack:
        if (!packet.ackId || !packet.data || !packet.data->isArray()) return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    return packet;
}

QString encodePacket(const Packet& packet) {
    QString out;
    // EngineType::Message is '4', so every output starts with "4" and then the Socket.IO type
    // digit, e.g. "42" for an event.
    out += QChar(static_cast<char>(EngineType::Message));
    out += QChar(u'0' + static_cast<int>(packet.type));
    // The default namespace "/" is omitted. Any other namespace ends with a comma so a reader can
    // tell it apart from the id digits that follow.
    if (packet.nsp != QStringLiteral("/")) {
        out += packet.nsp;
        out += u',';
    }
    if (packet.ackId) out += QString::number(*packet.ackId);
    if (packet.data) {
        const QJsonDocument doc = packet.data->isArray() ? QJsonDocument(packet.data->toArray())
                                                         : QJsonDocument(packet.data->toObject());
        out += QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    }
    return out;
}

QByteArray webSocketTextFrame(const QString& text) {
    const QByteArray payload = text.toUtf8();
    const auto size = static_cast<quint64>(payload.size());
    QByteArray frame;
    // 10 extra bytes cover the largest header: the opcode byte, the length marker and eight length
    // bytes.
    frame.reserve(payload.size() + 10);
    frame.append(char(0x81));  // the last frame of its message, text
    // Lengths under 126 fit in the second byte, up to 65535 use marker 126 plus two big-endian
    // bytes, and larger ones use 127 plus eight. Example: a 300-byte payload gives 0x81 0x7E 0x01
    // 0x2C. The mask bit stays clear.
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xFFFF) {
        frame.append(char(126));
        for (int shift = 8; shift >= 0; shift -= 8) frame.append(char((size >> shift) & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((size >> shift) & 0xFF));
    }
    frame.append(payload);
    return frame;
}

}  // namespace tarsio::showserver::wire
