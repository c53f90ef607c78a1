#pragma once

// Reading of loosely typed payloads: any value is accepted, only a JSON object has members, and a
// member of another kind than asked reads as absent.

#include <tarsio/core/json.h>

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>

namespace tarsio::detail {

class LooseObject {
public:
    explicit LooseObject(const QJsonValue& value)
        : isObject_(value.isObject()), object_(value.toObject()) {}

    bool isObject() const { return isObject_; }
    const QJsonObject& object() const { return object_; }
    bool contains(QStringView key) const { return object_.contains(key); }
    QJsonValue value(QStringView key) const { return object_.value(key); }

    std::optional<QString> text(QStringView key) const { return core::json::string(object_, key); }
    std::optional<bool> flag(QStringView key) const { return core::json::boolean(object_, key); }
    std::optional<double> number(QStringView key) const { return core::json::number(object_, key); }
    std::optional<std::int64_t> integer(QStringView key) const {
        return core::json::integer<std::int64_t>(object_, key);
    }
    std::optional<QJsonArray> list(QStringView key) const { return core::json::array(object_, key); }

    // Every element of the list under `key`, each built by T(element); empty when not a list.
    template <class T>
    std::vector<T> each(QStringView key) const {
        std::vector<T> result;
        if (const auto elements = list(key)) {
            for (const QJsonValue& element : *elements) result.emplace_back(element);
        }
        return result;
    }

private:
    bool isObject_;
    QJsonObject object_;
};

}  // namespace tarsio::detail
