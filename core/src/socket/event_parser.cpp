#include "src/socket/event_parser.h"

#include "src/socket/packet.h"
#include "src/socket/simdjson_element.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// What each open container of a tape walk expects next: an array's element, an object's key or
// an object's value.
enum class Next : std::uint8_t { element, key, value };

// Whether a string of the document holds a character above U+FFFF (four bytes in UTF-8).
bool beyondBasicPlane(const simdjson::dom::document& doc, std::uint64_t entry) {
    const std::uint8_t* at = doc.string_buf.get() + (entry & simdjson::internal::JSON_VALUE_MASK);
    std::uint32_t size = 0;
    std::memcpy(&size, at, sizeof size);
    at += sizeof size;
    return std::any_of(at, at + size, [](std::uint8_t byte) { return byte >= 0xF0; });
}

// Whether JSON text may write a character above U+FFFF: as a surrogate pair in the UTF-16 it came
// as (`surrogates`), or escaped as one ("\uD83D\uDE00"). Most frames do neither.
bool mayWriteBeyondBasicPlane(const char* text, std::size_t size, bool surrogates) {
    if (surrogates) return true;
    const char* const end = text + size;
    const char* at = text;
    while (at < end &&
           (at = static_cast<const char*>(std::memchr(at, '\\', std::size_t(end - at))))) {
        if (end - at >= 3 && at[1] == 'u' && (at[2] == 'd' || at[2] == 'D')) return true;
        at += 2;  // past the escaped character
    }
    return false;
}

// Whether Qt's parser builds from the text the very values toQJson builds from the document.
//
// Numbers: both round decimal text to the nearest double, but Qt refuses a number whose digits
// round to zero ("1e-400"), which simdjson reads as 0: a document holding a zero written as a
// decimal is left to Qt's parser.
//
// Key order: Qt's parser sorts an object's keys by code point, except between two keys that were
// written with escapes, which it sorts by UTF-16 unit, as QJsonObject::insert (what toQJson builds
// with) sorts every key that is not ASCII. The two orders part only where a character above
// U+FFFF (a surrogate pair in UTF-16) meets one in U+E000-U+FFFF, and objects that hold the same
// keys in another order are unequal to Qt. So a document with a key holding a character above
// U+FFFF is left to Qt's parser; no event of ours has one, and such characters in values (emoji in
// a chat line) stay on the fast path.
//
// The tape holds each value in order: numbers as a tag word and a value word, a container between
// its open and close words, an object's entries as key, value, key, value. Keys are looked at only
// when the text may write a character above U+FFFF (`keysMayDiffer`).
bool parsersAgree(const simdjson::dom::document& doc, bool keysMayDiffer, std::vector<Next>& open) {
    const std::uint64_t* tape = doc.tape.get();
    const std::uint64_t end = tape[0] & simdjson::internal::JSON_VALUE_MASK;
    open.clear();
    for (std::uint64_t i = 1; i < end; ++i) {
        const char type = static_cast<char>(tape[i] >> 56);
        if (keysMayDiffer) {
            if (type == '}' || type == ']') {
                open.pop_back();
                continue;
            }
            if (!open.empty() && open.back() == Next::key) {
                if (beyondBasicPlane(doc, tape[i])) return false;
                open.back() = Next::value;
                continue;
            }
            if (!open.empty() && open.back() == Next::value) open.back() = Next::key;
            if (type == '{') open.push_back(Next::key);
            if (type == '[') open.push_back(Next::element);
        }
        switch (type) {
            case 'd':
                if (std::bit_cast<double>(tape[i + 1]) == 0.0) return false;
                ++i;
                break;
            case 'l':
            case 'u':
                ++i;
                break;
            default:
                break;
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
    // The open containers of parsersAgree's walk, kept from one event to the next.
    std::vector<Next> open;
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
    bool surrogates = false;
    const qsizetype size =
        wrapUtf8(packet.mid(i), d_->buffer, simdjson::SIMDJSON_PADDING, &surrogates);
    simdjson::dom::element root;
    if (d_->parser.parse(d_->buffer.constData(), static_cast<std::size_t>(size), false).get(root) !=
        simdjson::SUCCESS)
        return std::nullopt;
    const bool keysMayDiffer = mayWriteBeyondBasicPlane(d_->buffer.constData(),
                                                        static_cast<std::size_t>(size), surrogates);
    if (!parsersAgree(d_->parser.doc, keysMayDiffer, d_->open)) return std::nullopt;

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
