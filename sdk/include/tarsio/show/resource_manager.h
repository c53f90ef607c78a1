#pragma once

namespace tarsio {

// Part of the public interface for hosts that name it; it holds nothing and does nothing, and
// nothing in the library makes or uses one.
class ResourceManager {
public:
    ResourceManager() = default;
};

}  // namespace tarsio
