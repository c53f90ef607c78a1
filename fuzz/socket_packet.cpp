// One frame off the socket, read by both ends of our Engine.IO / Socket.IO wire: the core's client
// parser (core/src/socket/packet.h) and the show server's (tools/show-server). Besides not
// crashing, the two must agree on what they write for each other: a packet either side accepts,
// written out by its encoder, reads back the same on the other side.

#include "socket_io_wire.h"
#include "src/socket/packet.h"

#include "require.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace client = tarsio::core::wire;
namespace server = tarsio::showserver::wire;

using tarsio::fuzz::require;

namespace {

// The connect packet a client sends, with any texts as token and recovery offer, must reach the
// show server with those texts.
void checkConnect(const QString& token, const QString& pid, const QString& offset) {
    const QString frame = client::encodeConnect(token, client::SessionOffer{pid, offset});
    const auto read = server::parsePacket(QStringView(frame).mid(1));
    require(read && read->type == server::PacketType::Connect && read->data,
            "the show server refuses a connect", frame);
    const QJsonObject auth = read->data->toObject();
    require(auth.value(QStringLiteral("pid")).toString() == pid &&
                auth.value(QStringLiteral("offset")).toString() == offset &&
                auth.value(QStringLiteral("token")).toString() == token,
            "the connect packet's texts changed", frame);
}

// What the client sends: an event it parsed, written by its encoder, must be read back the same
// by the show server and by itself. The offset of a recoverable connection comes off whole.
void checkClientEvent(const client::Packet& packet) {
    if (packet.type == client::PacketType::connect) {
        if (const auto reply = client::readConnectReply(packet)) {
            require(!reply->sid.isEmpty(), "a connect reply without an id", reply->sid);
            checkConnect(reply->sid, reply->pid, packet.nsp);
        }
        return;
    }
    if (packet.type != client::PacketType::event || packet.nsp != u"/" || packet.id) return;
    const client::ServerEvent event = client::readEvent(packet, false);
    const QString frame = client::encodeEvent(event.name, event.arguments);
    const client::ServerEvent split = client::readEvent(packet, true);
    if (split.offset) {
        require(split.arguments.size() + 1 == event.arguments.size() && !event.offset,
                "offset split", frame);
        require(
            client::encodeEvent(split.name, QJsonArray(split.arguments) << *split.offset) == frame,
            "the offset came off with more or less than itself", frame);
    }
    const auto read = server::parsePacket(QStringView(frame).mid(1));
    require(read.has_value(), "the show server refuses an event the client wrote", frame);
    require(server::encodePacket(*read) == frame, "the show server reads another event", frame);
    const auto again = client::parsePacket(QStringView(frame).mid(1));
    require(again.has_value() && read->data && again->data == *read->data,
            "the client reads its own event differently", frame);
}

// What the show server sends: every packet it accepts, written by its encoder, must be read by
// the client as the same packet.
void checkServerPacket(const server::Packet& packet) {
    const QString frame = server::encodePacket(packet);
    const auto read = client::parsePacket(QStringView(frame).mid(1));
    require(read.has_value(), "the client refuses a packet the show server wrote", frame);
    require(static_cast<int>(read->type) == static_cast<int>(packet.type), "packet type changed",
            frame);
    require(read->nsp == packet.nsp, "namespace changed", frame);
    require(read->id == packet.ackId, "packet id changed", frame);
    require(read->data.isUndefined() == !packet.data.has_value(), "payload appeared or vanished",
            frame);
    if (packet.type == server::PacketType::Event && packet.nsp == u"/" && !packet.ackId) {
        const client::ServerEvent event = client::readEvent(*read, false);
        require(client::encodeEvent(event.name, event.arguments) == frame, "event payload changed",
                frame);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString frame =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto engine = client::parseEngine(frame)) {
        switch (engine->type) {
            case client::EngineType::open:
                if (const auto open = client::parseOpen(engine->data)) {
                    require(!open->sid.isEmpty() && open->pingInterval > 0 &&
                                open->pingTimeout > 0 && open->maxPayload >= 0,
                            "an accepted open packet has unusable values", frame);
                }
                break;
            case client::EngineType::message:
                if (const auto packet = client::parsePacket(engine->data))
                    checkClientEvent(*packet);
                break;
            default:
                break;
        }
    }

    // The show server reads the text after the Engine.IO message type.
    const QStringView body =
        frame.startsWith(u'4') ? QStringView(frame).mid(1) : QStringView(frame);
    if (const auto packet = server::parsePacket(body)) checkServerPacket(*packet);
    (void)client::parseJsonValue(body);
    return 0;
}
