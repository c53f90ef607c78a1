#include "src/socket/event_parser.h"

#include "src/socket/packet.h"
#include "src/socket/simdjson_element.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <string>

namespace tarsio::core::wire {

namespace {

// A parser that read a frame larger than this gives the memory back after the event; the tape
// and string buffers take several times the frame's size.
constexpr std::size_t kKeptCapacity = 64 * 1024;

// Names up to this long are kept from one event to the next (event names are short words).
constexpr std::size_t kCachedNameSize = 64;

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Whether Qt's parser reads every number of the document as simdjson did. Both round decimal
// text to the nearest double, but Qt refuses a number whose digits round to zero ("1e-400"),
// which simdjson reads as 0: a document holding a zero written as a decimal is left to Qt's
// parser. The tape holds each value in order, numbers as a tag word and a value word.
bool numbersAgree(const simdjson::dom::document& doc) {
    const std::uint64_t* tape = doc.tape.get();
    const std::uint64_t end = tape[0] & simdjson::internal::JSON_VALUE_MASK;
    for (std::uint64_t i = 1; i < end; ++i) {
        switch (static_cast<char>(tape[i] >> 56)) {
        case 'd':
            if (std::bit_cast<double>(tape[i + 1]) == 0.0) return false;
            ++i;
            break;
        case 'l':
        case 'u': ++i; break;
        default: break;
        }
    }
    return true;
}

}  // namespace

std::optional<double> numberOf(const simdjson::dom::element& element) {
    switch (element.type()) {
    case simdjson::dom::element_type::INT64: return static_cast<double>(int64_t(element));
    case simdjson::dom::element_type::UINT64: return static_cast<double>(uint64_t(element));
    case simdjson::dom::element_type::DOUBLE: return double(element);
    default: return std::nullopt;
    }
}

QJsonValue toQJson(const simdjson::dom::element& element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        QJsonArray array;
        for (const auto item : simdjson::dom::array(element)) array.append(toQJson(item));
        return array;
    }
    case element_type::OBJECT: {
        // insert() replaces: the last of equal keys stays, as in Qt's parser.
        QJsonObject object;
        for (const auto field : simdjson::dom::object(element)) {
            object.insert(text(field.key), toQJson(field.value));
        }
        return object;
    }
    case element_type::INT64: return QJsonValue(static_cast<qint64>(int64_t(element)));
    // Beyond qint64, Qt's parser reads the digits as a double, rounded to the nearest, as this
    // conversion of the exact integer is.
    case element_type::UINT64: return QJsonValue(static_cast<double>(uint64_t(element)));
    case element_type::DOUBLE: {
        // Qt's parser keeps a decimal that is a whole number within qint64 ("1.0", "1e5") as an
        // integer, as it does the digits of one.
        const double d = double(element);
        if (d >= -0x1p63 && d < 0x1p63 && std::trunc(d) == d) return QJsonValue(static_cast<qint64>(d));
        return QJsonValue(d);
    }
    case element_type::STRING: return QJsonValue(text(std::string_view(element)));
    case element_type::BOOL: return QJsonValue(bool(element));
    case element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(QJsonValue::Undefined);
}

struct EventParser::State {
    simdjson::dom::parser parser;
    QByteArray buffer;
    // The last event's name: a stream of one event shares one string rather than decoding each.
    std::string nameUtf8;
    QString name;
};

EventParser::EventParser() : d_(std::make_unique<State>()) {}

EventParser::~EventParser() = default;

void EventParser::release() {
    if (d_->parser.capacity() > kKeptCapacity || d_->buffer.capacity() > qsizetype(kKeptCapacity)) {
        d_ = std::make_unique<State>();
    }
}

std::optional<FastEvent> EventParser::parse(QStringView packet, bool carriesOffset) {
    // "2", an optional id, the payload: the packet an event of the default namespace is.
    // Namespaces, attachments and every other type go to parsePacket.
    if (packet.size() < 2 || packet.front() != u'2') return std::nullopt;
    qsizetype i = 1;
    while (i < packet.size() && packet[i] >= u'0' && packet[i] <= u'9') ++i;
    if (i - 1 > 15 || i == packet.size()) return std::nullopt;

    // simdjson reads up to SIMDJSON_PADDING bytes past the end.
    const qsizetype size = wrapUtf8(packet.mid(i), d_->buffer, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    if (d_->parser.parse(d_->buffer.constData(), static_cast<std::size_t>(size), false).get(root) !=
        simdjson::SUCCESS)
        return std::nullopt;
    if (!numbersAgree(d_->parser.doc)) return std::nullopt;

    // The wrapper holds the one value; an event is an array whose first element is its name.
    simdjson::dom::array wrapper;
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (root.get(wrapper) != simdjson::SUCCESS || wrapper.size() != 1 ||
        wrapper.at(0).get(value) != simdjson::SUCCESS || value.get(array) != simdjson::SUCCESS)
        return std::nullopt;
    FastEvent event;
    std::optional<simdjson::dom::element> last;
    for (const auto element : array) {
        if (!last) {
            std::string_view name;
            if (element.get(name) != simdjson::SUCCESS) return std::nullopt;
            if (name.size() > kCachedNameSize) {
                event.name = text(name);
            } else {
                if (name != d_->nameUtf8) {
                    d_->name = text(name);
                    d_->nameUtf8 = name;
                }
                event.name = d_->name;
            }
        } else {
            ++event.count;
        }
        last = element;
    }
    if (!last) return std::nullopt;
    if (carriesOffset && event.count > 0) {
        if (std::string_view offset; last->get(offset) == simdjson::SUCCESS) {
            event.offset = text(offset);
            --event.count;
        }
    }
    event.array = fromElement(value);
    return event;
}

}  // namespace tarsio::core::wire
