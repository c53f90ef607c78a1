#pragma once

// FFmpeg's own lines. Under Qt's FFmpeg backend, FFmpeg writes what it finds as it opens a stream
// (the hardware decoders it probes, an address it cannot reach, again at every retry) to the
// process's standard error, whatever the application's logging rules say. Once the backend is
// loaded, they go to the category "tarsio.core.video.backend" instead, at debug level: shown only
// when that category's debug lines are (QT_LOGGING_RULES="tarsio.*=true"), at the same levels
// FFmpeg would have printed. Process-wide, as FFmpeg's log is; a host that sets FFmpeg's log
// callback itself afterwards takes it over.

namespace tarsio::core::detail {

// Takes FFmpeg's log over, once per process, when the backend has loaded FFmpeg; with no FFmpeg
// in the process it does nothing (and tries again at the next call).
void routeBackendLog();

}  // namespace tarsio::core::detail
