#pragma once

// Public API: which Qt Multimedia backend plays the video and the sounds.
//
// Qt Multimedia picks its backend once per process, the first time anything uses it, from the
// environment variable QT_MEDIA_BACKEND, and falls back to its own default when the variable is
// not set (on Linux, GStreamer, which plays the library's streams only with extra plugins and
// may not play them at all). The library plays on Qt's FFmpeg backend, so it names that one itself
// before its own first use of Qt Multimedia (the entry object's creation, a video or a sound
// player), unless the process already set the variable: a host that wants another backend sets
// QT_MEDIA_BACKEND before it starts, and the library leaves it alone.
//
// A host that uses Qt Multimedia itself before it creates the library calls selectMediaBackend()
// first, or sets QT_MEDIA_BACKEND=ffmpeg. Where no usable backend is installed, a video reports an
// error through core::VideoController::onError and the process goes on.

#include <QString>

namespace tarsio::platform {

// Names the FFmpeg backend in QT_MEDIA_BACKEND when the variable is empty and Qt's FFmpeg plugin
// is installed. Does its work once per process; later calls change nothing.
void selectMediaBackend();

// The backend QT_MEDIA_BACKEND names now (empty: Qt picks its own).
QString mediaBackend();

}  // namespace tarsio::platform
