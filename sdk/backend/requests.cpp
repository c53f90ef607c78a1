#include <tarsio/backend/requests.h>

#include "foundation/logging.h"

#include <QTextStream>
#include <QUrl>

namespace tarsio {

namespace {

QString showPath(const QString& showId, QLatin1StringView action) {
    // One path segment whatever the id holds: "/", "?" and "#" are encoded, so an id cannot name
    // another path or add a query. An id of "." or ".." stays as it is, and the API manager
    // refuses such a path without sending it.
    const QByteArray segment = QUrl::toPercentEncoding(showId);
    return QStringLiteral("v1/shows/") + QString::fromLatin1(segment) + u'/' + action;
}

// Maps the object under "data" into Response. An answer whose "data" object carries an "error"
// object fails with it, after `onErrorObject` has heard it.
template <class Response>
void requestDataObject(
    core::APIManager& api, core::APIRequest request,
    std::function<void(std::expected<std::shared_ptr<Response>, RequestFailure>)> completion,
    std::function<void(const core::ErrorResponse&)> onErrorObject = {}) {
    auto shared = std::make_shared<decltype(completion)>(std::move(completion));
    api.requestJSONObject<Response>(
        request, QStringLiteral("data"),
        [shared, onErrorObject](std::shared_ptr<Response> response) {
            if (response->error) {
                if (onErrorObject) onErrorObject(*response->error);
                if (*shared) (*shared)(std::unexpected(*response->error));
                return;
            }
            if (*shared) (*shared)(std::move(response));
        },
        [shared](const core::APIError& error) {
            if (*shared) (*shared)(std::unexpected(error));
        });
}

void sendFlagRequest(core::APIManager& api, const core::APIRequest& request,
                     FlagCompletion completion) {
    auto shared = std::make_shared<FlagCompletion>(std::move(completion));
    api.sendRequest(
        request,
        [shared] {
            if (*shared) (*shared)({});
        },
        [shared](const core::APIError& error) {
            if (*shared) (*shared)(std::unexpected(error));
        });
}

}  // namespace

QString joinPath(const QString& showId) {
    return showPath(showId, QLatin1StringView("join"));
}

QString likePath(const QString& showId) {
    return showPath(showId, QLatin1StringView("like"));
}

void loadProfile(core::APIManager& api, ProfileCompletion completion) {
    requestDataObject<ProfileResponse>(
        api, core::APIRequest(core::HTTPMethod::get, QStringLiteral("v1/user/profile")),
        std::move(completion), [](const core::ErrorResponse& error) {
            // The backend's own words about a refused profile, for the host's developers.
            qCDebug(lcBackend).noquote() << QStringLiteral("loadProfile complete with error:  ") +
                                                error.message.value_or(QString());
        });
}

void loadUpcoming(core::APIManager& api, UpcomingCompletion completion) {
    requestDataObject<UpcomingResponse>(
        api, core::APIRequest(core::HTTPMethod::get, QStringLiteral("v1/shows/upcoming")),
        std::move(completion));
}

void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion) {
    requestDataObject<UpcomingResponse>(
        api, core::APIRequest(core::HTTPMethod::post, joinPath(showId)), std::move(completion));
}

void like(core::APIManager& api, const QString& showId, FlagCompletion completion) {
    sendFlagRequest(api, core::APIRequest(core::HTTPMethod::post, likePath(showId)),
                    std::move(completion));
}

void sendMessage(core::APIManager& api, const QString& message, const QString& showId,
                 const ProfileResponse& user, FlagCompletion completion) {
    core::APIRequest request(core::HTTPMethod::post, QStringLiteral("v1/shows/broadcast/message"));
    request.parameters = QJsonObject{
        {QStringLiteral("show_id"), showId},
        {QStringLiteral("sender_id"), user.clientUserId},
        {QStringLiteral("profile_url"), user.profileURL},
        {QStringLiteral("name"), user.name},
        {QStringLiteral("message"), message},
    };
    sendFlagRequest(api, request, std::move(completion));
}

}  // namespace tarsio
