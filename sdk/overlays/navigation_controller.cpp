/*
 * Thin subclass of the platform navigation controller whose constructors pass through to the base,
 * with or without a root view controller, and add nothing else.
 */
#include <tarsio/overlays/navigation_controller.h>

namespace tarsio {

NavigationController::NavigationController(QObject* parent)
    : platform::NavigationController(parent) {}

NavigationController::NavigationController(platform::ViewController* rootViewController,
                                           QObject* parent)
    : platform::NavigationController(rootViewController, parent) {}

NavigationController::~NavigationController() = default;

}  // namespace tarsio
