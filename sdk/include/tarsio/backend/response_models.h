#pragma once

// The signed-in user's profile, the answer of the upcoming-show and join requests, a small
// code-and-message record, and one line of the show's chat.
//
// The profile, the two answers and the chat line are shared objects like the show models
// (live_show_models.h): made as std::shared_ptr, held and passed as such, never copied. The
// requests hand out the profile and the answers that way, and the chat list holds
// std::shared_ptr<ChatMessage>:
//
//     auto line = std::make_shared<ChatMessage>(profile->name, text, true);
//     chat.append(line);

#include <tarsio/backend/live_show_models.h>
#include <tarsio/core/api_manager.h>
#include <tarsio/core/json.h>

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsio {

class ProfileResponse final : detail::SharedModel {
public:
    QString id;            // the backend's identifier
    QString clientUserId;  // the host app's identifier, under which the backend reports chat lines
    QString name;
    QString email;
    QString currency;
    QString mobile;
    QString profileURL;
    QString gender;
    QString accessToken;
    std::optional<core::ErrorResponse> error;

    static constexpr auto fields = core::fields(
        core::field("id", &ProfileResponse::id),
        core::field("client_user_id", &ProfileResponse::clientUserId),
        core::field("name", &ProfileResponse::name), core::field("email", &ProfileResponse::email),
        core::field("currency", &ProfileResponse::currency),
        core::field("mobile_number", &ProfileResponse::mobile),
        core::field("profile_url", &ProfileResponse::profileURL),
        core::field("gender", &ProfileResponse::gender),
        core::field("access_token", &ProfileResponse::accessToken),
        core::field("error", &ProfileResponse::error));

    static std::shared_ptr<ProfileResponse> fromJSON(const QJsonObject& object) {
        return detail::makeShared<ProfileResponse>(object);
    }
};

class UpcomingResponse final : detail::SharedModel {
public:
    std::shared_ptr<LiveShow> show;  // null: none
    std::optional<core::ErrorResponse> error;

    static constexpr auto fields = core::fields(core::field("show", &UpcomingResponse::show),
                                                core::field("error", &UpcomingResponse::error));
    static std::shared_ptr<UpcomingResponse> fromJSON(const QJsonObject& object) {
        return detail::makeShared<UpcomingResponse>(object);
    }
};

// Same shape as UpcomingResponse; the join request answers with an UpcomingResponse.
class JoinResponse final : detail::SharedModel {
public:
    std::shared_ptr<LiveShow> show;  // null: none
    std::optional<core::ErrorResponse> error;

    static constexpr auto fields = core::fields(core::field("show", &JoinResponse::show),
                                                core::field("error", &JoinResponse::error));
    static std::shared_ptr<JoinResponse> fromJSON(const QJsonObject& object) {
        return detail::makeShared<JoinResponse>(object);
    }
};

struct BaseResponse {
    std::optional<std::int64_t> code;
    QString message;

    // From any value: a JSON object's whole-number "code" and text "message"; anything else
    // leaves the defaults.
    explicit BaseResponse(const QJsonValue& object);
    // The code travels as text, so it is not taken as a number.
    BaseResponse(const QString& code, const QString& message);
};

class ChatMessage final : detail::SharedModel {
public:
    ChatMessage() = default;
    ChatMessage(QString name, QString text, bool isSelf = false)
        : isSelf(isSelf), name(std::move(name)), text(std::move(text)) {}

    bool isSelf = false;  // written by the user on this device
    QString name;         // the sender's display name
    QString text;

    // The same line whoever wrote it: name and text count, isSelf does not.
    bool operator==(const ChatMessage& other) const {
        return name == other.name && text == other.text;
    }
};

inline size_t qHash(const ChatMessage& message, size_t salt = 0) {
    return qHashMulti(salt, message.name, message.text);
}

}  // namespace tarsio
