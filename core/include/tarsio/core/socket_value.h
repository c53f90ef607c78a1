#pragma once

#include <QJsonValue>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

// A read-only view of one JSON value of an event the socket client is dispatching.
//
// Events the client parsed itself are read straight from the parsed frame: nothing of Qt's JSON
// is built until a caller asks for it (toJson()). A view into such a frame is good only while the
// listener it was given to runs; copy what you keep (string(), toJson()). Events made from Qt JSON
// values (by a test, or an event the client had to hold) give views of those values instead, with
// the same answers.
//
// Reading follows the core's strict-kind rules (json.h): a text is only a JSON string, a number
// only a JSON number, and a whole number within the asked type's range; anything else, and a key
// that is missing, reads as nothing. An object with a key twice reads the last one, as Qt's
// parser keeps it.
namespace tarsio::core {

class SocketValue {
public:
    enum class Kind { undefined, null, boolean, number, string, array, object };

    SocketValue() = default;
    explicit SocketValue(QJsonValue value) : json_(std::move(value)) {}

    [[nodiscard]] Kind kind() const;
    [[nodiscard]] bool isUndefined() const { return kind() == Kind::undefined; }
    [[nodiscard]] bool isObject() const { return kind() == Kind::object; }
    [[nodiscard]] bool isArray() const { return kind() == Kind::array; }
    [[nodiscard]] bool isString() const { return kind() == Kind::string; }

    // The member under `key` (UTF-8); undefined when this is not an object or has no such key.
    [[nodiscard]] SocketValue operator[](std::string_view key) const;
    // The element at `index`; undefined when this is not an array or is shorter.
    [[nodiscard]] SocketValue at(qsizetype index) const;
    // Elements of an array, members of an object, 0 for anything else.
    [[nodiscard]] qsizetype size() const;
    // The elements of an array in order; none for anything else.
    [[nodiscard]] std::vector<SocketValue> elements() const;

    [[nodiscard]] std::optional<QString> string() const;
    [[nodiscard]] std::optional<double> number() const;
    [[nodiscard]] std::optional<bool> boolean() const;
    // A JSON number that is whole and lies within I's range (as json::integer).
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    [[nodiscard]] std::optional<I> integer() const {
        const auto d = number();
        if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
        const long double ld = *d;
        if (ld < static_cast<long double>(std::numeric_limits<I>::min()) ||
            ld > static_cast<long double>(std::numeric_limits<I>::max()))
            return std::nullopt;
        return static_cast<I>(*d);
    }

    // The value as Qt JSON (undefined for an undefined view).
    [[nodiscard]] QJsonValue toJson() const;

    // A view into a frame the client parsed; `element` holds the parser's handle of the value.
    struct Element {
        alignas(8) std::byte bytes[16];
    };
    static SocketValue fromElement(const Element& element);

private:
    QJsonValue json_ = QJsonValue(QJsonValue::Undefined);
    std::optional<Element> element_;
};

}  // namespace tarsio::core
