#pragma once

// Any error of a lower layer, carried unchanged by the layers above it.
//
// The library's error types keep the cause of their `unknown` case as an `Error`, whatever the
// lower layer's error type is (a decoding failure, an HTTP or API error, another layer's own
// error), so that the cause can be wrapped again layer after layer and still be read as its own
// type at the top:
//
//     const auto failure = tarsio::Error(DecodingFailure::failToDecode("correctAnswerId"));
//     const auto gateway = ChatActionSubscribingAPIError::unknown(failure);
//     if (const auto* decoding = gateway.cause().as<DecodingFailure>()) { ... }
//
// An Error holds one immutable value. Copies share it, so wrapping an Error in another layer's
// error keeps the very same cause (`isSameError`) rather than nesting a copy. It is never empty.

#include <QString>

#include <concepts>
#include <exception>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace tarsio {

// What an Error can hold: a value that can say what went wrong, through `description()` or
// `message()`, or a standard exception (`what()`).
template <class E>
concept ErrorValue = requires(const E& e) {
    { e.description() } -> std::convertible_to<QString>;
}
|| requires(const E& e) {
    { e.message() } -> std::convertible_to<QString>;
}
|| std::derived_from<E, std::exception>;

class Error {
public:
    // Wraps a lower layer's error. Implicit, so that `unknown(failure)` reads as it does in the
    // layer's own words; an Error given to it is shared, never nested.
    template <ErrorValue E>
    requires(!std::same_as<std::remove_cvref_t<E>, Error>)
        Error(E error)  // NOLINT(google-explicit-constructor)
        : value_(std::make_shared<const Held<E>>(std::move(error))) {}

    // The wrapped value when it is an E, else null.
    template <class E>
    [[nodiscard]] const E* as() const {
        const auto* held = dynamic_cast<const Held<E>*>(value_.get());
        return held != nullptr ? &held->value : nullptr;
    }
    template <class E>
    [[nodiscard]] bool is() const {
        return as<E>() != nullptr;
    }
    // The type of the wrapped value.
    [[nodiscard]] const std::type_info& type() const { return value_->type(); }
    // The wrapped value's own description.
    [[nodiscard]] QString description() const { return value_->description(); }
    // Whether both carry the one value first wrapped (copies of one Error do; two Errors made
    // from equal values do not).
    [[nodiscard]] bool isSameError(const Error& other) const { return value_ == other.value_; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual const std::type_info& type() const = 0;
        virtual QString description() const = 0;
    };
    template <class E>
    struct Held final : Base {
        explicit Held(E v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(E); }
        QString description() const override {
            if constexpr (requires(const E& e) { e.description(); }) {
                return value.description();
            } else if constexpr (requires(const E& e) { e.message(); }) {
                return value.message();
            } else {
                return QString::fromLocal8Bit(value.what());
            }
        }
        E value;
    };

    std::shared_ptr<const Base> value_;
};

}  // namespace tarsio
