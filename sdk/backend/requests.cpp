#include <tarsio/backend/requests.h>

#include "backend/request_failure.h"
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
// object, or a failed call, gives none, after `failed` has heard why.
template <class Response>
void requestDataObject(core::APIManager& api, core::APIRequest request,
                       std::function<void(std::shared_ptr<Response>)> completion,
                       RequestFailed failed,
                       std::function<void(const core::ErrorResponse&)> onErrorObject = {}) {
    auto shared = std::make_shared<decltype(completion)>(std::move(completion));
    api.requestJSONObject<Response>(
        request, QStringLiteral("data"),
        [shared, failed, onErrorObject](std::shared_ptr<Response> response) {
            if (response->error) {
                if (onErrorObject) onErrorObject(*response->error);
                if (failed) failed(RequestFailure{std::nullopt, *response->error});
                if (*shared) (*shared)(nullptr);
                return;
            }
            if (*shared) (*shared)(std::move(response));
        },
        [shared, failed](const core::APIError& error) {
            if (failed) failed(RequestFailure{error, std::nullopt});
            if (*shared) (*shared)(nullptr);
        });
}

void sendFlagRequest(core::APIManager& api, const core::APIRequest& request,
                     FlagCompletion completion, RequestFailed failed = {}) {
    auto shared = std::make_shared<FlagCompletion>(std::move(completion));
    api.sendRequest(
        request,
        [shared] {
            if (*shared) (*shared)(true);
        },
        [shared, failed](const core::APIError& error) {
            if (failed) failed(RequestFailure{error, std::nullopt});
            if (*shared) (*shared)(false);
        });
}

}  // namespace

QString joinPath(const QString& showId) { return showPath(showId, QLatin1StringView("join")); }

QString likePath(const QString& showId) { return showPath(showId, QLatin1StringView("like")); }

void loadProfile(core::APIManager& api, ProfileCompletion completion) {
    loadProfile(api, std::move(completion), {});
}

void loadProfile(core::APIManager& api, ProfileCompletion completion, RequestFailed failed) {
    requestDataObject<ProfileResponse>(
        api, core::APIRequest(core::HTTPMethod::get, QStringLiteral("v1/user/profile")),
        std::move(completion), std::move(failed), [](const core::ErrorResponse& error) {
            // The backend's own words about a refused profile, for the host's developers.
            qCDebug(lcBackend).noquote()
                << QStringLiteral("loadProfile complete with error:  ") + error.message.value_or(QString());
        });
}

void loadUpcoming(core::APIManager& api, UpcomingCompletion completion) {
    loadUpcoming(api, std::move(completion), {});
}

void loadUpcoming(core::APIManager& api, UpcomingCompletion completion, RequestFailed failed) {
    requestDataObject<UpcomingResponse>(
        api, core::APIRequest(core::HTTPMethod::get, QStringLiteral("v1/shows/upcoming")),
        std::move(completion), std::move(failed));
}

void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion) {
    join(api, showId, std::move(completion), {});
}

void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion,
          RequestFailed failed) {
    requestDataObject<UpcomingResponse>(api,
                                        core::APIRequest(core::HTTPMethod::post, joinPath(showId)),
                                        std::move(completion), std::move(failed));
}

void like(core::APIManager& api, const QString& showId, FlagCompletion completion) {
    like(api, showId, std::move(completion), {});
}

void like(core::APIManager& api, const QString& showId, FlagCompletion completion,
          RequestFailed failed) {
    sendFlagRequest(api, core::APIRequest(core::HTTPMethod::post, likePath(showId)),
                    std::move(completion), std::move(failed));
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
