#pragma once

namespace tarsio::platform {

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

}  // namespace internal
}  // namespace tarsio::platform
