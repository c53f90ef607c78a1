#pragma once

// Public API: a host application reaches this header through tarsio/backend/live_show_models.h.
//
// The pinned message of a show: the record both the socket event "pin_message" and the show's
// "pin_message" member decode into, and the protocol the chat's pinned-message stack reads.

#include <tarsio/core/json.h>

#include <QString>

namespace tarsio {

class GetPinnedMessageResponse {
public:
    virtual ~GetPinnedMessageResponse() = default;
    virtual QString message() const = 0;
};

class TarsioSocketAPIGetPinnedMessageResponse : public GetPinnedMessageResponse {
    QString message_;

public:
    // The socket payload's keys: {"pin_message": {"message": s}}.
    struct ContainerCodingKeys {
        static constexpr auto pinMessageContainer = "pin_message";
    };
    struct ResponseCodingKeys {
        static constexpr auto message = "message";
    };

    TarsioSocketAPIGetPinnedMessageResponse() = default;
    explicit TarsioSocketAPIGetPinnedMessageResponse(QString message) : message_(std::move(message)) {}

    QString message() const override { return message_; }
    void setMessage(QString message) { message_ = std::move(message); }

    // The mapper refuses an object without a JSON string under "message".
    static constexpr auto fields = core::fields(
        core::requiredField(ResponseCodingKeys::message, &TarsioSocketAPIGetPinnedMessageResponse::message_));

    bool operator==(const TarsioSocketAPIGetPinnedMessageResponse& other) const {
        return message_ == other.message_;
    }
};

}  // namespace tarsio
