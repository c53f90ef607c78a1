#pragma once

namespace tarsio::platform::internal {

// Installs, once, the application-wide filter that routes touches by hit testing and feeds the
// gesture recognizers (gestures.cpp). Every View asks for it, so routing holds from the first view.
void ensureTouchRouting();

}  // namespace tarsio::platform::internal
