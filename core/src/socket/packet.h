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

// Writes the text in UTF-8 between '[' and ']' into `out` (a lone surrogate as '?', as
// QString::toUtf8 does), followed by at least `padding` zero bytes, and returns the size of the
// wrapped text. Both JSON parsers of the client read a value from exactly these bytes. When
// `surrogates` is given, it is told whether the text holds a surrogate: without one, it holds no
// character above U+FFFF (four bytes in UTF-8).
qsizetype wrapUtf8(QStringView text, QByteArray& out, qsizetype padding,
                   bool* surrogates = nullptr);

// The size of the text in UTF-8, as QString::toUtf8 writes it (a lone surrogate as '?'), without
// converting it.
qint64 utf8Length(QStringView text);

// Connection state recovery: what a client offers when it connects again after losing the
// connection, the private session id the server gave in its connect reply and the offset of the
// last event received in that session. The server replays the events sent after that offset.
struct SessionOffer {
    QString pid;
    QString offset;
};

// The connect packet, with {"token": ..} when the token is not empty and "pid" and "offset"
// when an offer is given.
QString encodeConnect(const QString& token,
                      const std::optional<SessionOffer>& offer = std::nullopt);

// The server's answer to the connect packet: the connection id, and the private session id when
// the server can recover the connection (empty otherwise).
struct ConnectReply {
    QString sid;
    QString pid;
};

// Nothing when the packet is not a connect packet with a non-empty text "sid". A "pid" that is not
// text is ignored: such a connection just cannot be recovered.
std::optional<ConnectReply> readConnectReply(const Packet& packet);

// An event the server sent, with the offset of the connection state recovery taken off.
struct ServerEvent {
    QString name;
    QJsonArray arguments;
    std::optional<QString> offset;
};

// The event of a packet parsePacket accepted as an event. When the connection has a private
// session id, the server appends the event's offset as its last argument (text): it is taken off
// the arguments, so listeners see the event as it was emitted.
ServerEvent readEvent(const Packet& packet, bool carriesOffset);
ServerEvent readEvent(Packet&& packet, bool carriesOffset);

QString encodeEvent(const QString& event, const QJsonArray& arguments);
QString encodeDisconnect();

}  // namespace tarsio::core::wire
