#pragma once

// The library's REST requests to the live-commerce backend, sent through the core API manager,
// which adds the base address, the bearer token and the JSON encoding. Each call issues one
// request and runs its completion exactly once (unless the manager is destroyed first).

#include <tarsio/backend/response_models.h>
#include <tarsio/core/api_manager.h>

#include <functional>
#include <memory>

namespace tarsio {

using ProfileCompletion = std::function<void(std::shared_ptr<ProfileResponse>)>;
using UpcomingCompletion = std::function<void(std::shared_ptr<UpcomingResponse>)>;
using FlagCompletion = std::function<void(bool)>;

// The paths, with the show id percent-encoded as one path segment, so that no id can reach
// another path ("." and ".." are refused by the API manager, so the completion gets none).
QString joinPath(const QString& showId);
QString likePath(const QString& showId);

// GET "v1/user/profile", the object under "data". None when the answer carries an "error"
// object (its message is printed) or the call fails.
void loadProfile(core::APIManager& api, ProfileCompletion completion);
// GET "v1/shows/upcoming", the object under "data". None on an "error" object or a failure.
void loadUpcoming(core::APIManager& api, UpcomingCompletion completion);
// POST "v1/shows/<id>/join", answered like the upcoming show.
void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion);
// POST "v1/shows/<id>/like": true on success.
void like(core::APIManager& api, const QString& showId, FlagCompletion completion);
// POST "v1/shows/broadcast/message" with show_id, sender_id, profile_url, name and message.
void sendMessage(core::APIManager& api, const QString& message, const QString& showId,
                 const ProfileResponse& user, FlagCompletion completion);

}  // namespace tarsio
