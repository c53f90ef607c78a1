#pragma once

namespace tarsio::platform {

class ViewController;

namespace internal {

// While containers move views around themselves they drive the appearance callbacks by hand; the
// automatic rule for root views entering or leaving the screen stays quiet meanwhile.
int& manualAppearanceDepth();

struct ManualAppearance {
    ManualAppearance() { ++manualAppearanceDepth(); }
    ~ManualAppearance() { --manualAppearanceDepth(); }
    ManualAppearance(const ManualAppearance&) = delete;
    ManualAppearance& operator=(const ManualAppearance&) = delete;
};

// Deletes, on the next pass, a controller that a container owned and let go, unless somebody took
// it meanwhile (a QObject parent, a container or a presentation).
void releaseController(ViewController* controller);

}  // namespace internal
}  // namespace tarsio::platform
