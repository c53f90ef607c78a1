#pragma once

// Public API: a host application reaches this header through the public models
// (tarsio/backend/live_show_models.h), whose fields it declares.
//
// Strict-kind JSON reading and the model mapper every REST model uses.
//
// Reading never converts between kinds: a text field takes only a JSON string, a flag only true or
// false, a number only a JSON number. Integers are range-checked before conversion; a fractional
// or out-of-range number reads as absent. Absent, null and mistyped values all read as absent, so
// a model field keeps its default.
//
// A model declares its fields once, as a static member:
//
//     struct Product {
//         QString id;
//         double price = 0;
//         static constexpr auto fields = tarsio::core::fields(
//             tarsio::core::field("id", &Product::id),
//             tarsio::core::field("price", &Product::price));
//     };
//
//     Product product = tarsio::core::mapObject<Product>(object);
//
// Fields are applied in their listed order to the top-level members of the object. Supported
// member kinds: QString, bool, floating-point and integer numbers, QDateTime (backend date text),
// QJsonValue/QJsonObject/QJsonArray (raw), another model, std::optional and std::shared_ptr of any
// of these, and std::vector/QList of any of these. A nested model is built when the member is a
// JSON object that the nested model accepts; a model refuses an object when one of its
// `requiredField`s does not take a value (or when its optional static `accepts(object)` says
// no). A list takes the elements that read as its element kind, in array order, and skips the
// others; a value that is not an array leaves the list at its default.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarsio::core {

namespace json {

// The member under `key`, or nothing when the key is missing.
std::optional<QJsonValue> member(const QJsonObject& object, QStringView key);
std::optional<QJsonValue> member(const QJsonObject& object, QLatin1StringView key);

// The value under a dotted key path ("data.show"): each step but the last must be a JSON object.
// An empty path gives the object itself.
std::optional<QJsonValue> valueAt(const QJsonObject& object, QStringView keyPath);

std::optional<QString> string(const QJsonValue& value);
std::optional<bool> boolean(const QJsonValue& value);
std::optional<double> number(const QJsonValue& value);
std::optional<QJsonObject> object(const QJsonValue& value);
std::optional<QJsonArray> array(const QJsonValue& value);

// A JSON number that is whole and lies within I's range; anything else is absent.
template <std::integral I>
    requires(!std::same_as<I, bool>)
std::optional<I> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // The bounds are compared in long double so that 2^63 is not rounded into range.
    const long double ld = d;
    if (ld < static_cast<long double>(std::numeric_limits<I>::min()) ||
        ld > static_cast<long double>(std::numeric_limits<I>::max()))
        return std::nullopt;
    return static_cast<I>(d);
}

// Keyed forms: absent when the key is missing or the value has another kind.
std::optional<QString> string(const QJsonObject& object, QStringView key);
std::optional<bool> boolean(const QJsonObject& object, QStringView key);
std::optional<double> number(const QJsonObject& object, QStringView key);
std::optional<QJsonObject> object(const QJsonObject& object, QStringView key);
std::optional<QJsonArray> array(const QJsonObject& object, QStringView key);
template <std::integral I>
    requires(!std::same_as<I, bool>)
std::optional<I> integer(const QJsonObject& object, QStringView key) {
    const auto value = member(object, key);
    return value ? integer<I>(*value) : std::nullopt;
}

// Backend date text (see serverDate in extensions.h) in a JSON string.
std::optional<QDateTime> date(const QJsonValue& value);

}  // namespace json

// One declared field: a JSON key and the member it fills.
template <class Model, class Member>
struct Field {
    const char* key;
    Member Model::*member;
    bool required = false;
};

template <class Model, class Member>
constexpr Field<Model, Member> field(const char* key, Member Model::*member) {
    return {key, member, false};
}

// A field the model cannot do without: an object where it takes no value is refused.
template <class Model, class Member>
constexpr Field<Model, Member> requiredField(const char* key, Member Model::*member) {
    return {key, member, true};
}

template <class... F>
constexpr std::tuple<F...> fields(F... f) {
    return std::tuple<F...>{f...};
}

template <class T>
concept MappableModel = requires { T::fields; } && std::is_default_constructible_v<T>;

template <class T>
struct JSONReader;

template <class T>
concept JSONReadable = requires(const QJsonValue& v) {
    { JSONReader<T>::read(v) } -> std::same_as<std::optional<T>>;
};

template <>
struct JSONReader<QString> {
    static std::optional<QString> read(const QJsonValue& v) { return json::string(v); }
};
template <>
struct JSONReader<bool> {
    static std::optional<bool> read(const QJsonValue& v) { return json::boolean(v); }
};
template <std::floating_point F>
struct JSONReader<F> {
    static std::optional<F> read(const QJsonValue& v) {
        const auto d = json::number(v);
        if (!d) return std::nullopt;
        return static_cast<F>(*d);
    }
};
template <std::integral I>
    requires(!std::same_as<I, bool>)
struct JSONReader<I> {
    static std::optional<I> read(const QJsonValue& v) { return json::integer<I>(v); }
};
template <>
struct JSONReader<QDateTime> {
    static std::optional<QDateTime> read(const QJsonValue& v) { return json::date(v); }
};
template <>
struct JSONReader<QJsonValue> {
    static std::optional<QJsonValue> read(const QJsonValue& v) { return v; }
};
template <>
struct JSONReader<QJsonObject> {
    static std::optional<QJsonObject> read(const QJsonValue& v) { return json::object(v); }
};
template <>
struct JSONReader<QJsonArray> {
    static std::optional<QJsonArray> read(const QJsonValue& v) { return json::array(v); }
};

template <class T>
std::optional<T> decodeObject(const QJsonObject& object);

template <MappableModel M>
struct JSONReader<M> {
    static std::optional<M> read(const QJsonValue& v) {
        if (!v.isObject()) return std::nullopt;
        return decodeObject<M>(v.toObject());
    }
};
template <class T>
struct JSONReader<std::optional<T>> {
    static std::optional<std::optional<T>> read(const QJsonValue& v) {
        auto inner = JSONReader<T>::read(v);
        if (!inner) return std::nullopt;
        return std::optional<T>(std::move(*inner));
    }
};
template <class T>
struct JSONReader<std::shared_ptr<T>> {
    static std::optional<std::shared_ptr<T>> read(const QJsonValue& v) {
        auto inner = JSONReader<T>::read(v);
        if (!inner) return std::nullopt;
        return std::make_shared<T>(std::move(*inner));
    }
};
template <class T>
struct JSONReader<std::vector<T>> {
    static std::optional<std::vector<T>> read(const QJsonValue& v) {
        if (!v.isArray()) return std::nullopt;
        const QJsonArray elements = v.toArray();
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(elements.size()));
        for (const QJsonValue& element : elements) {
            if (auto item = JSONReader<T>::read(element)) result.push_back(std::move(*item));
        }
        return result;
    }
};
template <class T>
struct JSONReader<QList<T>> {
    static std::optional<QList<T>> read(const QJsonValue& v) {
        auto items = JSONReader<std::vector<T>>::read(v);
        if (!items) return std::nullopt;
        QList<T> result;
        result.reserve(static_cast<qsizetype>(items->size()));
        for (auto& item : *items) result.push_back(std::move(item));
        return result;
    }
};

// Applies one field; returns whether the member took a value.
template <class Model, class Member>
bool applyField(Model& model, const QJsonObject& object, const Field<Model, Member>& f) {
    const auto value = json::member(object, QLatin1StringView(f.key));
    if (!value) return false;
    auto read = JSONReader<Member>::read(*value);
    if (!read) return false;
    model.*(f.member) = std::move(*read);
    return true;
}

// Applies the model's fields, in their order, to `model`; members whose key is missing or whose
// value has another kind keep what they held. Returns false when a required field took nothing
// or the model's `accepts` refuses the object (the fields are applied all the same).
template <MappableModel M>
bool mapInto(M& model, const QJsonObject& object) {
    bool complete = true;
    std::apply(
        [&](const auto&... f) {
            ((complete = (applyField(model, object, f) || !f.required) && complete), ...);
        },
        M::fields);
    if constexpr (requires { { M::accepts(object) } -> std::convertible_to<bool>; }) {
        if (!M::accepts(object)) complete = false;
    }
    return complete;
}

// A model built from its defaults and the object; never fails (required fields are not checked).
template <MappableModel M>
M mapObject(const QJsonObject& object) {
    M model{};
    mapInto(model, object);
    return model;
}

// A model built from the object, or nothing when the model refuses it.
template <class T>
std::optional<T> decodeObject(const QJsonObject& object) {
    static_assert(MappableModel<T>, "decodeObject needs a model with a static `fields` member");
    T model{};
    if (!mapInto(model, object)) return std::nullopt;
    return model;
}

}  // namespace tarsio::core
