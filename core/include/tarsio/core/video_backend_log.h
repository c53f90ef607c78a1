#pragma once

// Public API: FFmpeg's own lines, under Qt's FFmpeg backend.
//
// The video plays on Qt Multimedia's FFmpeg backend, and FFmpeg keeps one log for the whole
// process: unless the process sets it up otherwise, FFmpeg writes its informative lines, warnings
// and errors to standard error (what it finds as it opens a stream: the hardware decoders it
// probes, an address it cannot reach, again at each retry). The library leaves that log as the
// process has it, so that a host that uses FFmpeg itself keeps its own callback and level.
//
// A host that would rather have FFmpeg's lines in Qt's logging asks for it once, at any time:
//
//     tarsio::core::routeVideoBackendLog();
//
// From then on FFmpeg's lines, up to its informative level, go to the category
// "tarsio.core.video.backend" at debug level, shown only when that category's debug lines are
// on (QT_LOGGING_RULES="tarsio.*=true"). The route is set at once when Qt's FFmpeg backend is
// already in the process, else as the library's next video starts. It replaces
// FFmpeg's log callback for the whole process, the host's own FFmpeg use included; a host that
// sets FFmpeg's callback after that takes the log back.

namespace tarsio::core {

// Sends FFmpeg's lines to the category "tarsio.core.video.backend", now or once Qt's FFmpeg
// backend is loaded. Calling it again changes nothing.
void routeVideoBackendLog();

}  // namespace tarsio::core
