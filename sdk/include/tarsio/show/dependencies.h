#pragma once

#include <tarsio/foundation/dependency.h>

#include <memory>
#include <vector>

namespace tarsio {

// The wiring of every feature of the library, in the order it runs: built once, on first use.
// The entry object runs each one's inject() whenever it is created.
const std::vector<std::shared_ptr<Dependency>>& dependencies();

}  // namespace tarsio
