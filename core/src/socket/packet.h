#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

// Engine.IO 4 and Socket.IO 5 framing over a WebSocket: each text frame is one Engine.IO packet
// (a type digit and its data); Engine.IO "message" packets carry one Socket.IO packet. Parsing is
// strict: a frame is either understood whole or refused with a reason.
namespace tarsio::core::wire {

enum class EngineType { open = 0, close = 1, ping = 2, pong = 3, message = 4, upgrade = 5, noop = 6 };

struct EnginePacket {
    EngineType type = EngineType::noop;
    QStringView data;
};

std::expected<EnginePacket, QString> parseEngine(QStringView frame);

// The handshake data of the Engine.IO open packet. Times in seconds.
struct OpenInfo {
    QString sid;
    double pingInterval = 0;
    double pingTimeout = 0;
    qint64 maxPayload = 0;  // 0: not given
};

std::expected<OpenInfo, QString> parseOpen(QStringView data);

enum class PacketType {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connectError = 4,
    binaryEvent = 5,
    binaryAck = 6,
};

struct Packet {
    PacketType type = PacketType::event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    int attachments = 0;
    // The JSON payload; undefined when the packet has none.
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
};

std::expected<Packet, QString> parsePacket(QStringView text);

// Any JSON value (not only an object or an array), the whole text or nothing.
std::optional<QJsonValue> parseJsonValue(QStringView text);

QString encodeConnect(const QString& token);
QString encodeEvent(const QString& event, const QJsonArray& arguments);
QString encodeDisconnect();

}  // namespace tarsio::core::wire
