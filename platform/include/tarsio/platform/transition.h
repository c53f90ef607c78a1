#pragma once

#include <tarsio/platform/view.h>

#include <functional>

// Snapshot transitions between two states of one view, standing in for layer transitions: the
// view's current look is captured, `changes` runs (and the view lays out), the new look is
// captured, and for `duration` seconds the view shows the two snapshots moving or fading instead
// of itself. Then it shows itself again and `completion(finished)` runs (false when another
// transition of the view replaced this one). With animations switched off, `changes` runs and the
// completion follows on the next pass.

namespace tarsio::platform {

enum class TransitionKind {
    fade,
    // The new state pushes the old one out, coming in from the given side.
    pushFromRight,
    pushFromLeft,
    pushFromTop,
    pushFromBottom,
};

void transition(View* view, TransitionKind kind, double duration,
                const std::function<void()>& changes,
                std::function<void(bool finished)> completion = {});

}  // namespace tarsio::platform
