#pragma once

// The library's REST requests to the live-commerce backend, sent through the core API manager,
// which adds the base address, the bearer token and the JSON encoding. Each call issues one
// request and runs its completion exactly once (unless the manager is destroyed first), with the
// response or with why there is none:
//
//     loadProfile(api, [](ProfileResult profile) {
//         if (!profile) return report(profile.error());
//         greet((*profile)->name);
//     });

#include <tarsio/backend/response_models.h>
#include <tarsio/core/api_manager.h>

#include <expected>
#include <functional>
#include <memory>
#include <variant>

namespace tarsio {

// Why a request gave no response: the call failed (no answer, an error status, an answer that did
// not read), or the answer carried an "error" object under "data", the backend's refusal.
using RequestFailure = std::variant<core::APIError, core::ErrorResponse>;

// A response is never null.
using ProfileResult = std::expected<std::shared_ptr<ProfileResponse>, RequestFailure>;
using UpcomingResult = std::expected<std::shared_ptr<UpcomingResponse>, RequestFailure>;
// The requests whose answer carries nothing the library reads.
using FlagResult = std::expected<void, RequestFailure>;

using ProfileCompletion = std::function<void(ProfileResult)>;
using UpcomingCompletion = std::function<void(UpcomingResult)>;
using FlagCompletion = std::function<void(FlagResult)>;

// The paths, with the show id percent-encoded as one path segment, so that no id can reach
// another path ("." and ".." are refused by the API manager: the completion gets its
// invalidRequest error).
QString joinPath(const QString& showId);
QString likePath(const QString& showId);

// GET "v1/user/profile", the object under "data"; an "error" object there is the failure (its
// message is also a debug line of "tarsio.backend").
void loadProfile(core::APIManager& api, ProfileCompletion completion);
// GET "v1/shows/upcoming", the object under "data"; an "error" object there is the failure.
void loadUpcoming(core::APIManager& api, UpcomingCompletion completion);
// POST "v1/shows/<id>/join", answered like the upcoming show.
void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion);
// POST "v1/shows/<id>/like".
void like(core::APIManager& api, const QString& showId, FlagCompletion completion);
// POST "v1/shows/broadcast/message" with show_id, sender_id, profile_url, name and message.
void sendMessage(core::APIManager& api, const QString& message, const QString& showId,
                 const ProfileResponse& user, FlagCompletion completion);

}  // namespace tarsio
