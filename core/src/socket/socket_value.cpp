/*
 * SocketValue holds either a QJsonValue or a parsed simdjson element, and every accessor checks
 * element_ first, answering from json_ when there is no element and otherwise reading the element
 * in place without converting it. Children read from an element stay elements, and children of a
 * Qt value stay Qt values. SocketEvent keeps a frame array and its argument count, and builds the
 * QJsonArray of arguments only when arguments() is first called. Until then argument() reads
 * straight from the frame. Copying or assigning an event builds the other's arguments and carries
 * only those Qt values across.
 */
#include <tarsio/core/socket_value.h>

#include <tarsio/core/socket_manager.h>

#include "src/socket/simdjson_element.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tarsio::core {

namespace {

using wire::toElement;
using wire::fromElement;

// The length is passed explicitly because a string_view need not end in a null byte.
QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

SocketValue SocketValue::fromElement(const Element& element) {
    SocketValue value;
    value.element_ = element;
    return value;
}

SocketValue::Kind SocketValue::kind() const {
    if (!element_) {
        switch (json_.type()) {
        case QJsonValue::Null: return Kind::null;
        case QJsonValue::Bool: return Kind::boolean;
        case QJsonValue::Double: return Kind::number;
        case QJsonValue::String: return Kind::string;
        case QJsonValue::Array: return Kind::array;
        case QJsonValue::Object: return Kind::object;
        case QJsonValue::Undefined: return Kind::undefined;
        }
        // Reached only for a type value outside the enumerators listed above.
        return Kind::undefined;
    }
    using simdjson::dom::element_type;
    switch (toElement(*element_).type()) {
    case element_type::ARRAY: return Kind::array;
    case element_type::OBJECT: return Kind::object;
    // simdjson tells apart signed, unsigned and floating numbers, while Qt keeps every number as a
    // double, so all three count as one kind.
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return Kind::number;
    case element_type::STRING: return Kind::string;
    case element_type::BOOL: return Kind::boolean;
    case element_type::NULL_VALUE: return Kind::null;
    }
    return Kind::undefined;
}

SocketValue SocketValue::operator[](std::string_view key) const {
    if (!element_) {
        if (!json_.isObject()) return {};
        const QJsonValue member = json_.toObject().value(text(key));
        // A missing key gives an empty SocketValue rather than one wrapping Undefined, the same
        // result as a missing key on the element path.
        return member.isUndefined() ? SocketValue() : SocketValue(member);
    }
    simdjson::dom::object object;
    if (toElement(*element_).get(object) != simdjson::SUCCESS) return {};
    // The last of equal keys, as Qt's parser keeps it.
    std::optional<simdjson::dom::element> found;
    // There is no early exit because a later equal key must win: for {"a":1,"a":2}, ["a"] gives 2.
    // The cost is a walk over every field.
    for (const auto field : object) {
        if (field.key == key) found = field.value;
    }
    return found ? SocketValue::fromElement(wire::fromElement(*found)) : SocketValue();
}

SocketValue SocketValue::at(qsizetype index) const {
    // Negative indexes are refused before either path, so QJsonArray::at is never given one.
    if (index < 0) return {};
    if (!element_) {
        if (!json_.isArray()) return {};
        const QJsonArray array = json_.toArray();
        return index < array.size() ? SocketValue(array.at(index)) : SocketValue();
    }
    simdjson::dom::array array;
    if (toElement(*element_).get(array) != simdjson::SUCCESS) return {};
    // simdjson arrays are walked from the start, so at(i) costs i steps. The index counts down,
    // and at(2) returns the third element.
    for (const auto element : array) {
        if (index-- == 0) return SocketValue::fromElement(wire::fromElement(element));
    }
    return {};
}

std::vector<SocketValue> SocketValue::elements() const {
    std::vector<SocketValue> found;
    if (!element_) {
        if (!json_.isArray()) return found;
        const QJsonArray array = json_.toArray();
        found.reserve(static_cast<std::size_t>(array.size()));
        for (const auto& item : array) found.emplace_back(item);
        return found;
    }
    simdjson::dom::array array;
    if (toElement(*element_).get(array) != simdjson::SUCCESS) return found;
    // Each child stays a simdjson element, so nothing is converted until it is read.
    for (const auto element : array) found.push_back(SocketValue::fromElement(wire::fromElement(element)));
    return found;
}

qsizetype SocketValue::size() const {
    if (!element_) {
        if (json_.isArray()) return json_.toArray().size();
        if (json_.isObject()) return json_.toObject().size();
        return 0;
    }
    const simdjson::dom::element element = toElement(*element_);
    qsizetype count = 0;
    if (simdjson::dom::array array; element.get(array) == simdjson::SUCCESS) {
        // An array has no stored length here, so its elements are counted by walking them.
        for ([[maybe_unused]] const auto item : array) ++count;
    } else if (simdjson::dom::object object; element.get(object) == simdjson::SUCCESS) {
        // Equal keys count once, as in the object Qt's parser builds.
        return SocketValue(toJson()).size();
    }
    // Scalars fall through with a count of 0.
    return count;
}

std::optional<QString> SocketValue::string() const {
    // Only a string gives a value. Numbers and other kinds are not turned into text.
    if (!element_) return json_.isString() ? std::optional(json_.toString()) : std::nullopt;
    std::string_view utf8;
    if (toElement(*element_).get(utf8) != simdjson::SUCCESS) return std::nullopt;
    return text(utf8);
}

std::optional<double> SocketValue::number() const {
    if (!element_) return json_.isDouble() ? std::optional(json_.toDouble()) : std::nullopt;
    return wire::numberOf(toElement(*element_));
}

std::optional<bool> SocketValue::boolean() const {
    if (!element_) return json_.isBool() ? std::optional(json_.toBool()) : std::nullopt;
    bool flag = false;
    // A non-bool element fails the get and gives nullopt. No truthiness is applied.
    if (toElement(*element_).get(flag) != simdjson::SUCCESS) return std::nullopt;
    return flag;
}

QJsonValue SocketValue::toJson() const {
    // On the element path the whole subtree is converted on every call, and the result is not
    // cached.
    if (!element_) return json_;
    return wire::toQJson(toElement(*element_));
}

// Calling other.arguments() builds the other's array if it was still unbuilt, so the copy holds Qt
// values rather than a reference into the other's frame.
SocketEvent::SocketEvent(const SocketEvent& other) : name(other.name), arguments_(other.arguments()) {}

SocketEvent& SocketEvent::operator=(const SocketEvent& other) {
    if (this == &other) return *this;
    // Read before any member changes, so a failure to build leaves this event as it was.
    QJsonArray arguments = other.arguments();
    name = other.name;
    // Without its frame this event is served from arguments_ alone, which built_ = true declares
    // complete.
    frame_.reset();
    count_ = 0;
    built_ = true;
    arguments_ = std::move(arguments);
    return *this;
}

// count is the number of arguments that follow the event name in the frame array.
SocketEvent SocketEvent::inFrame(QString name, const SocketValue::Element& array, qsizetype count) {
    return SocketEvent(std::move(name), array, count);
}

const QJsonArray& SocketEvent::arguments() const {
    if (!built_) {
        simdjson::dom::array array;
        if (toElement(*frame_).get(array) == simdjson::SUCCESS) {
            // Starting at -1 skips the first element, the name, and anything past count_ is
            // dropped. For a frame ["msg", a, b, c] with count 2, the arguments are [a, b].
            qsizetype index = -1;  // the name
            for (const auto element : array) {
                if (index >= 0 && index < count_) arguments_.append(wire::toQJson(element));
                ++index;
            }
        }
        // Set even when the frame is not an array, so the walk is not tried again and the
        // arguments stay empty.
        built_ = true;
    }
    return arguments_;
}

SocketValue SocketEvent::argument(qsizetype index) const {
    if (index < 0 || index >= argumentCount()) return {};
    // Reads the frame directly without building the whole array, shifted by one past the name:
    // argument(0) is frame element 1.
    if (!built_) return SocketValue::fromElement(*frame_).at(index + 1);
    return SocketValue(arguments_.at(index));
}

}  // namespace tarsio::core
