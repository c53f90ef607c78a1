#pragma once

namespace tarsio::core::detail {

// The floating window's close button was tapped.
void pipCloseTapped();

}  // namespace tarsio::core::detail
