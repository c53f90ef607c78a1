#pragma once

// Public API: a host application may include this header. ResourceManager is part of the public
// interface for hosts that name it; it holds nothing and does nothing, and nothing in the library
// makes or uses one.

namespace tarsio {

class ResourceManager {
public:
    ResourceManager() = default;
};

}  // namespace tarsio
