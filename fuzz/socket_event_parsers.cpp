// One event packet read by the socket client's two parsers: the fast path (simdjson, values read
// in place) and parsePacket (Qt's JSON). Whatever the fast path takes, parsePacket must take too,
// as an event with the same name, offset and arguments, kind for kind and bit for bit, and the
// in-place reads must answer as the Qt values do (the last of equal keys included). What the fast
// path declines goes to parsePacket in the client, so it needs no check here.
//
// The first byte chooses how the rest becomes the packet's text: UTF-8, or raw UTF-16 code units
// (lone surrogates included), and whether the connection carries recovery offsets.

#include "src/socket/event_parser.h"
#include "src/socket/packet.h"

#include <tarsio/core/json.h>
#include <tarsio/core/socket_manager.h>

#include "require.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace wire = tarsio::core::wire;
using tarsio::core::SocketEvent;
using tarsio::core::SocketValue;
using tarsio::fuzz::require;

namespace {

// Levels of a value whose in-place reads are checked one by one.
constexpr int kCheckedDepth = 32;

QString shown(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Equal as Qt JSON values and in how they are held: an integer and a double of the same value
// differ, and so do 0 and -0.
bool same(const QJsonValue& a, const QJsonValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case QJsonValue::Double: {
        const QVariant va = a.toVariant();
        const QVariant vb = b.toVariant();
        if (va.typeId() != vb.typeId()) return false;
        if (va.typeId() == QMetaType::Double)
            return std::bit_cast<std::uint64_t>(a.toDouble()) == std::bit_cast<std::uint64_t>(b.toDouble());
        return a.toInteger() == b.toInteger();
    }
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x.at(i), y.at(i))) return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.keys() != y.keys()) return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            if (!same(it.value(), y.value(it.key()))) return false;
        }
        return true;
    }
    default: return a == b;
    }
}

// The in-place reads of a value against the Qt value parsePacket built, down to `depth` levels
// (the whole value is compared as Qt JSON at the top, so deeper levels need no second pass).
void checkView(const SocketValue& view, const QJsonValue& expected, int depth) {
    if (depth == 0) return;
    require(view.string() == (expected.isString() ? std::optional(expected.toString()) : std::nullopt),
            "a text reads otherwise in place", shown(expected));
    const auto number = view.number();
    require(number.has_value() == expected.isDouble() &&
                (!number || std::bit_cast<std::uint64_t>(*number) ==
                                std::bit_cast<std::uint64_t>(expected.toDouble())),
            "a number reads otherwise in place", shown(expected));
    require(view.integer<int>() == tarsio::core::json::integer<int>(expected),
            "a count reads otherwise in place", shown(expected));
    require(view.boolean() == (expected.isBool() ? std::optional(expected.toBool()) : std::nullopt),
            "a flag reads otherwise in place", shown(expected));
    if (expected.isObject()) {
        const QJsonObject object = expected.toObject();
        require(view.size() == object.size(), "an object's size differs", shown(expected));
        for (auto it = object.begin(); it != object.end(); ++it) {
            checkView(view[it.key().toStdString()], it.value(), depth - 1);
        }
    } else if (expected.isArray()) {
        const QJsonArray array = expected.toArray();
        const auto elements = view.elements();
        require(qsizetype(elements.size()) == array.size() && view.size() == array.size(),
                "an array's size differs", shown(expected));
        for (qsizetype i = 0; i < array.size(); ++i) {
            checkView(elements[std::size_t(i)], array.at(i), depth - 1);
        }
    } else {
        require(view.size() == 0 && view.elements().empty(), "a scalar has elements", shown(expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const std::uint8_t mode = data[0];
    const bool carriesOffset = mode & 1;
    ++data;
    --size;
    const QString text =
        (mode & 2) ? QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2))
                   : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    static wire::EventParser parser;
    const auto fast = parser.parse(text, carriesOffset);
    if (!fast) return 0;

    const auto packet = wire::parsePacket(text);
    require(packet.has_value(), "the fast path takes a packet parsePacket refuses", text);
    require(packet->type == wire::PacketType::event && packet->nsp == u"/",
            "the fast path takes a packet that is not an event of the default namespace", text);
    const wire::ServerEvent slow = wire::readEvent(*packet, carriesOffset);
    require(fast->name == slow.name, "the event's name differs", text);
    require(fast->offset == slow.offset, "the event's offset differs", text);

    const SocketEvent event = SocketEvent::inFrame(fast->name, fast->array, fast->count);
    require(event.argumentCount() == slow.arguments.size(), "the argument count differs", text);
    for (qsizetype i = 0; i < slow.arguments.size(); ++i) {
        const SocketValue argument = event.argument(i);
        require(same(argument.toJson(), slow.arguments.at(i)), "an argument reads otherwise in place",
                shown(slow.arguments.at(i)));
        checkView(argument, slow.arguments.at(i), kCheckedDepth);
    }
    require(same(event.arguments(), slow.arguments), "the built arguments differ", text);
    parser.release();
    return 0;
}
