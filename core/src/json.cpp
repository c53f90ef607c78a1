/*
 * Typed lookups over QJsonObject that return std::nullopt both when a key is absent and when its
 * value has another type, so callers test a single optional. valueAt walks dotted key paths
 * through nested objects. The per-key overloads combine member with the value converters, and date
 * reads a string value and parses it with serverDate.
 */
#include <tarsio/core/extensions.h>
#include <tarsio/core/json.h>

namespace tarsio::core::json {

// An absent key gives nullopt, while a key holding JSON null gives a null QJsonValue, so the two
// cases stay distinct here.
std::optional<QJsonValue> member(const QJsonObject& object, QStringView key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) return std::nullopt;
    return it.value();
}

std::optional<QJsonValue> member(const QJsonObject& object, QLatin1StringView key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) return std::nullopt;
    return it.value();
}

// On {"a":{"b":1}}, "a.b" gives 1; on {"a":2} it gives nullopt because a is not an object. An
// empty path gives the whole object, and an empty segment, as in "a..b", looks up the empty key.
std::optional<QJsonValue> valueAt(const QJsonObject& object, QStringView keyPath) {
    if (keyPath.isEmpty()) return QJsonValue(object);
    QJsonObject current = object;
    qsizetype start = 0;
    while (true) {
        const qsizetype dot = keyPath.indexOf(u'.', start);
        const QStringView key = dot < 0 ? keyPath.mid(start) : keyPath.mid(start, dot - start);
        const auto value = member(current, key);
        if (!value) return std::nullopt;
        if (dot < 0) return value;
        if (!value->isObject()) return std::nullopt;
        current = value->toObject();
        start = dot + 1;
    }
}

std::optional<QString> string(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<double> number(const QJsonValue& value) {
    // isDouble holds for every JSON number, integers included, so 3 comes back as 3.0.
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

std::optional<QJsonObject> object(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

std::optional<QJsonArray> array(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    return value.toArray();
}

std::optional<QString> string(const QJsonObject& o, QStringView key) {
    const auto value = member(o, key);
    return value ? string(*value) : std::nullopt;
}

std::optional<bool> boolean(const QJsonObject& o, QStringView key) {
    const auto value = member(o, key);
    return value ? boolean(*value) : std::nullopt;
}

std::optional<double> number(const QJsonObject& o, QStringView key) {
    const auto value = member(o, key);
    return value ? number(*value) : std::nullopt;
}

std::optional<QJsonObject> object(const QJsonObject& o, QStringView key) {
    const auto value = member(o, key);
    return value ? object(*value) : std::nullopt;
}

std::optional<QJsonArray> array(const QJsonObject& o, QStringView key) {
    const auto value = member(o, key);
    return value ? array(*value) : std::nullopt;
}

std::optional<QDateTime> date(const QJsonValue& value) {
    const auto text = string(value);
    // Only a string value is parsed; a numeric timestamp gives nullopt.
    return text ? serverDate(*text) : std::nullopt;
}

}  // namespace tarsio::core::json
