// Apart from the other extensions, which are plain text and colour helpers: this one alone needs
// the platform's controllers, and the parsers' fuzz targets build the rest without them.
#include <tarsio/core/extensions.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/view_controller.h>

namespace tarsio::core {

platform::ViewController* topVisibleController(platform::ViewController* controller) {
    // Bounded, so that a malformed chain can never loop.
    for (int step = 0; controller != nullptr && step < 1000; ++step) {
        if (auto* navigation = qobject_cast<platform::NavigationController*>(controller)) {
            platform::ViewController* visible = navigation->visibleViewController();
            if (visible != nullptr && visible != controller) {
                controller = visible;
                continue;
            }
        }
        platform::ViewController* presented = controller->presentedViewController();
        if (presented == nullptr || presented == controller) return controller;
        controller = presented;
    }
    return controller;
}

}  // namespace tarsio::core
