#pragma once

// The requests of tarsio/backend/requests.h, with why one gave none: the start-up chain names the
// cause of a failed step.

#include <tarsio/backend/requests.h>
#include <tarsio/core/api_manager.h>

#include <functional>
#include <optional>

namespace tarsio {

// Why a request gave none.
struct RequestFailure {
    // The call failed: no answer, an error status, an answer that did not read.
    std::optional<core::APIError> error;
    // Else the answer carried an "error" object under "data".
    std::optional<core::ErrorResponse> refusal;
};

// Runs just before the request's completion gets none.
using RequestFailed = std::function<void(const RequestFailure&)>;

void loadProfile(core::APIManager& api, ProfileCompletion completion, RequestFailed failed);
void loadUpcoming(core::APIManager& api, UpcomingCompletion completion, RequestFailed failed);
void join(core::APIManager& api, const QString& showId, UpcomingCompletion completion,
          RequestFailed failed);
void like(core::APIManager& api, const QString& showId, FlagCompletion completion,
          RequestFailed failed);

}  // namespace tarsio
