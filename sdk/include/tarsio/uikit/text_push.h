#pragma once

#include <functional>

class QLabel;

namespace tarsio {

// The caption push of the badges and like buttons: `changes` runs (it sets the label's new text),
// then for `duration` seconds the new text slides in from the label's top edge while the old one
// leaves through its bottom edge, on the ease-in-ease-out curve. A push started while another runs
// on the same label replaces it (one push per label, as one layer animation under one key). With
// animations switched off, or a zero duration, only `changes` runs.
//
// The label keeps its place and size; what moves is drawn by a short-lived view laid over it, so
// the label may sit in any container (a plain QLabel cannot be transformed or snapshotted like a
// view).
inline constexpr double kTextPushDuration = 0.15;  // seconds
void pushText(QLabel* label, const std::function<void()>& changes,
              double duration = kTextPushDuration);

// Whether a push is running on the label.
bool isPushingText(const QLabel* label);

}  // namespace tarsio
