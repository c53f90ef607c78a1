#pragma once

namespace tarsio {

// A feature's wiring: `inject()` fills the class-level factory and environment slots the feature
// reads. The entry object runs every dependency of the library each time it is created, before
// any screen exists, so the slots are always filled when a feature is used.
class Dependency {
public:
    virtual ~Dependency() = default;
    virtual void inject() = 0;
};

}  // namespace tarsio
