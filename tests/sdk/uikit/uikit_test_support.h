#pragma once

#include "support/window_fixture.h"

namespace tarsio::test {

// The uikit views are checked at rest and on the manual clock, in a phone window.
using UiKitFixture = WindowFixture;

}  // namespace tarsio::test
