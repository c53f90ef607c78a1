#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// The text framing of Engine.IO v4 and Socket.IO v5 over a WebSocket: one Engine.IO packet per
// frame, its type a leading digit; a Socket.IO packet rides in an Engine.IO message ("4").
namespace tarsio::showserver::wire {

enum class EngineType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6',
};

enum class PacketType : int {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6,
};

struct Packet {
    PacketType type = PacketType::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> ackId;
    std::optional<QJsonValue> data;  // absent when the packet carries none
};

// Reads a Socket.IO packet (the frame after its Engine.IO "4"). Returns nothing for anything that
// is not a well-formed packet a client may send: unknown type, binary packets (not spoken here),
// broken JSON, a CONNECT whose payload is not an object, an EVENT that is not a non-empty array
// starting with a text, an ACK without an id or an array.
std::optional<Packet> parsePacket(QStringView text);

// The whole frame, Engine.IO "4" included.
QString encodePacket(const Packet& packet);

// A WebSocket text frame as a server sends it (whole, unmasked) carrying `text`.
QByteArray webSocketTextFrame(const QString& text);

}  // namespace tarsio::showserver::wire
