#pragma once

#include <tarsio/platform/navigation_controller.h>

namespace tarsio {

// The container of the library's whole flow of screens (loading, no live show, the live show, the
// host's product page), kept in portrait: it never rotates and supports portrait alone. The phone
// version also turns the device to portrait when its view loads; this platform's window is
// portrait-only, so there is nothing to turn (see the README).
class NavigationController : public platform::NavigationController {
    Q_OBJECT

public:
    explicit NavigationController(QObject* parent = nullptr);
    explicit NavigationController(platform::ViewController* rootViewController,
                                  QObject* parent = nullptr);
    ~NavigationController() override;

    bool shouldAutorotate() const override { return false; }
    Qt::ScreenOrientations supportedInterfaceOrientations() const override {
        return Qt::PortraitOrientation;
    }
    Qt::ScreenOrientation preferredInterfaceOrientationForPresentation() const override {
        return Qt::PortraitOrientation;
    }
};

}  // namespace tarsio
