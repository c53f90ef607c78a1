#pragma once

// The chat's source of pinned messages (the seam the chat's pinned-message stack reads) and its
// socket implementation, which listens for "pin_message".

#include <tarsio/backend/decoding_failure.h>
#include <tarsio/backend/pinned_message_response.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/foundation/error.h>
#include <tarsio/platform/lifetime.h>

#include <QJsonObject>

#include <expected>
#include <functional>
#include <memory>

namespace tarsio {

// The one failure of a pinned-message source: `unknown`, keeping the lower layer's error (the
// socket adapter's decoding failure, or whatever another source reads through) unchanged, so
// that the chat's layers above can wrap the very same error again.
class ChatActionSubscribingAPIError {
public:
    static ChatActionSubscribingAPIError unknown(Error cause) {
        return ChatActionSubscribingAPIError(std::move(cause));
    }
    // The lower layer's error.
    [[nodiscard]] const Error& cause() const { return cause_; }
    QString description() const { return cause_.description(); }

private:
    explicit ChatActionSubscribingAPIError(Error cause) : cause_(std::move(cause)) {}
    Error cause_;
};

using PinnedMessageResult =
    std::expected<std::shared_ptr<const GetPinnedMessageResponse>, ChatActionSubscribingAPIError>;

class ChatActionSubscribingAPI {
public:
    virtual ~ChatActionSubscribingAPI() = default;
    virtual void subscribeToGetPinnedMessage(
        std::function<void(const PinnedMessageResult&)> completion) = 0;
};

// Listens for "pin_message" ({"pin_message": {"message": s}}) on the socket manager it keeps.
// Each subscription adds one listener, bound to the adapter: it ends when the adapter goes, so a
// closed chat leaves no listener behind in the manager. Payloads that are not objects are ignored.
class TarsioSocketAPI : public ChatActionSubscribingAPI {
public:
    static constexpr auto eventName = "pin_message";

    explicit TarsioSocketAPI(std::shared_ptr<core::SocketManager> socketManager);
    // One adapter, one life: a copy would keep the original's listeners running after it is gone.
    TarsioSocketAPI(const TarsioSocketAPI&) = delete;
    TarsioSocketAPI& operator=(const TarsioSocketAPI&) = delete;

    void subscribeToGetPinnedMessage(
        std::function<void(const PinnedMessageResult&)> completion) override;
    const std::shared_ptr<core::SocketManager>& socketManager() const { return socketManager_; }

    static std::expected<TarsioSocketAPIGetPinnedMessageResponse, DecodingFailure> decode(
        const QJsonObject& payload);

private:
    std::shared_ptr<core::SocketManager> socketManager_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio
