#pragma once

#include <optional>

// The drag rules of the sliding bottom panel as a plain state machine: which mode a drag step
// chooses, how the card moves in that mode, and what the release does. PopupPanelController reads
// the sizes, runs these three functions on every drag event and applies their answers; they know
// nothing of views, gestures or time, so their tables are tested on their own.

namespace tarsio {

// The last completed resize of the panel.
enum class PanelState { minimized, maximized };

// The drag mode. It is kept between drags: a new drag starts in the mode the last one left.
enum class PanningState {
    none,                // no mode chosen yet
    maximizing,          // the card grows with the finger moving up
    minimizing,          // the card shrinks with the finger moving down
    appearing,           // a card pushed below the bottom edge is pulled back up
    dismissing,          // the card is pushed down below the bottom edge
    dismissingKeyboard,  // nothing moves; the release may pull the keyboard away
};

namespace panel_drag {

// A drag that starts within this many points of the top of the content area may shrink a
// maximized card even when its list is scrolled away from its top.
inline constexpr double kHandleZone = 20;
// Released at least this share of the minimum height above the minimum, a growing card snaps to
// the maximum; shrunk further than this share below the maximum, it snaps to the minimum.
inline constexpr double kResizeRatio = 0.3;
// Released with more than this share of its height below the bottom edge, the card closes.
inline constexpr double kDismissRatio = 0.4;
// A drag that only pulls the keyboard away must end this many points below the card.
inline constexpr double kHideKeyboardDistance = 20;

// What a step reads, in points. The card's bottom is its frame's bottom edge in the container with
// its translation added (where it is drawn).
struct Metrics {
    double cardHeight = 0;
    double cardBottom = 0;
    double containerHeight = 0;
    double minimumHeight = 0;
    double maximumHeight = 0;
    double heightConstant = 0;  // the height the card is laid out at
    bool keyboardShown = false;
    bool maximizingDisabled = false;
    bool hasScrollView = false;
    double scrollOffsetY = 0;
    double touchStartY = 0;  // where the drag began, from the top of the content area
};

enum class Direction { up, down, still };
// `step` is the previous translation minus the current one: positive when the finger moved up.
Direction directionOf(double step);

// The mode a stored value becomes: maximizing is refused (none) while maximizing is disabled.
PanningState storedMode(PanningState mode, bool maximizingDisabled);

struct Transition {
    // The new mode; none ends the step there, with nothing moved.
    std::optional<PanningState> mode;
    // The list stops scrolling for the rest of the drag (a shrinking card whose panel may grow).
    bool stopsScrolling = false;
    bool operator==(const Transition&) const = default;
};
Transition transition(PanningState mode, Direction direction, const Metrics& metrics);

struct Movement {
    std::optional<double> heightConstant;  // the card's new height
    std::optional<double> translateBy;     // added to the card's vertical translation
    bool resetsTranslation = false;        // the card's transform becomes the identity
    bool operator==(const Movement&) const = default;
};
// How the card follows a step of `distance` points in `mode` (the stored mode).
Movement movement(PanningState mode, double distance, const Metrics& metrics);

enum class EndAction { nothing, maximize, minimize, dismiss, hideKeyboard };
struct End {
    EndAction action = EndAction::nothing;
    PanningState modeAfter = PanningState::none;
    bool operator==(const End&) const = default;
};
// What releasing (or cancelling) the drag does; `touchYInCard` is where the finger is, from the
// card's top edge.
End end(PanningState mode, const Metrics& metrics, double touchYInCard);

}  // namespace panel_drag
}  // namespace tarsio
