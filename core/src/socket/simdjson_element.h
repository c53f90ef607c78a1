#pragma once

// What the socket client's two simdjson-reading sources share: SocketValue's opaque handle of a
// parsed value, and the value as Qt's parser would have built it.

#include <tarsio/core/socket_value.h>

#include <simdjson.h>

#include <QJsonValue>

#include <bit>
#include <optional>

namespace tarsio::core::wire {

static_assert(sizeof(simdjson::dom::element) == sizeof(SocketValue::Element) &&
              std::is_trivially_copyable_v<simdjson::dom::element>);

inline simdjson::dom::element toElement(const SocketValue::Element& element) {
    return std::bit_cast<simdjson::dom::element>(element);
}

inline SocketValue::Element fromElement(const simdjson::dom::element& element) {
    return std::bit_cast<SocketValue::Element>(element);
}

// A number as QJsonValue::toDouble gives it for the value Qt's parser builds.
std::optional<double> numberOf(const simdjson::dom::element& element);

// The value as QJsonDocument::fromJson builds it from the same text: an integer that fits 64 bits
// signed as an integer, any other number as a double, the last of equal keys.
QJsonValue toQJson(const simdjson::dom::element& element);

}  // namespace tarsio::core::wire
