#pragma once

// FFmpeg's own lines (tarsio/core/video_backend_log.h): routed to the category
// "tarsio.core.video.backend" only once the host has asked for it.

namespace tarsio::core::detail {

// Called once a player has loaded Qt's FFmpeg backend: sets the route the host asked for, if it
// asked and the route is not set yet. Does nothing otherwise.
void routeBackendLogIfAsked();

}  // namespace tarsio::core::detail
