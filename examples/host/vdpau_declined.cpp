// A VDPAU driver with no device to give, which the demo points libvdpau at where no VDPAU driver
// is installed (system_lines.h): FFmpeg's probe of the hardware decoders is then told that VDPAU
// has no device, as it would have been, without the line libvdpau writes to standard error when
// it finds no driver at all. FFmpeg then decodes on the processor.
//
// libvdpau looks up this one function (vdpau/vdpau_x11.h: VdpDeviceCreateX11) and calls it with
// the X display and screen.

#include <cstdint>

namespace {

// VdpStatus's VDP_STATUS_NO_IMPLEMENTATION (vdpau/vdpau.h).
constexpr int kNoImplementation = 1;

}  // namespace

extern "C" __attribute__((visibility("default"))) int vdp_imp_device_create_x11(
    void* /*display*/, int /*screen*/, std::uint32_t* /*device*/, void** /*getProcAddress*/) {
    return kNoImplementation;
}
