#pragma once

// What Qt and the system print of their own while the demo runs, shown with --verbose only.
//
// Qt writes warnings and debug lines in categories other than the library's: its standard paths
// ("QStandardPaths: XDG_RUNTIME_DIR not set, ..."), its audio ("PulseAudioService:
// pa_context_connect() failed"), its video conversion ("... No RHI backend. Using CPU
// conversion.") and its FFmpeg backend's probing of the hardware decoders. The demo's message
// handler prints them with --verbose and drops them without; the library's and the embedded
// server's lines (the categories "tarsio.*") print as the logging rules say either way.
// FFmpeg's own lines go to the library's category "tarsio.core.video.backend", which the demo asks
// for. libvdpau writes a line to standard error itself when FFmpeg probes it on an X display and
// it finds no driver for the display; where no VDPAU driver is installed at all, the demo points
// libvdpau at one of its own that declines every device, so that the probe fails without that
// line, as it would have failed anyway.

#include <QString>

namespace tarsio::demo {

// Installs the demo's message handler, before the application object is made: Qt's lines are
// held from then until showQtLines() says what becomes of them.
void holdQtLines();

// Prints the lines held so far and every later one of Qt's (`show`), or drops them all.
void showQtLines(bool show);

// Points libvdpau at the demo's declining driver, found in `demoDir`, unless the user chose a
// driver (VDPAU_DRIVER, VDPAU_DRIVER_PATH) or a VDPAU driver is installed, which libvdpau is then
// left to find. Before the first video.
void quietVdpauProbe(const QString& demoDir);

}  // namespace tarsio::demo
