/*
 * Pure functions that drive dragging a card. directionOf turns a finger step into a direction, and
 * transition chooses the next panning mode from the current mode, the direction and the card's
 * metrics. movement turns a step into a height or translation change for that mode, and end
 * chooses an action when the finger lifts. None of them keeps any state: the caller holds the mode
 * and metrics and passes them in on every step. storedMode turns maximizing into none while
 * maximizing is disabled.
 */
#include <tarsio/overlays/panel_drag.h>

namespace tarsio::panel_drag {

// For example, a step of 3 is up, -2 is down and 0 is still.
Direction directionOf(double step) {
    if (step > 0) return Direction::up;
    if (step < 0) return Direction::down;
    return Direction::still;
}

PanningState storedMode(PanningState mode, bool maximizingDisabled) {
    return mode == PanningState::maximizing && maximizingDisabled ? PanningState::none : mode;
}

Transition transition(PanningState mode, Direction direction, const Metrics& m) {
    const bool up = direction == Direction::up;
    const bool down = direction == Direction::down;
    // This result carries no mode and a false flag. Only minimizing sets the flag, true unless
    // maximizing is disabled.
    const Transition endStep{std::nullopt, false};
    switch (mode) {
        case PanningState::none:
            if (up) return {PanningState::maximizing};
            // Any step that is not up, a still one included, goes straight to dismissing, or to
            // dismissingKeyboard while the keyboard shows.
            return {m.keyboardShown ? PanningState::dismissingKeyboard : PanningState::dismissing};
        case PanningState::maximizing:
            // A downward drag that starts below the handle zone, on a list scrolled away from its
            // top, ends the panning here.
            if (down && m.hasScrollView && m.touchStartY > kHandleZone && m.scrollOffsetY > 0) {
                return endStep;  // the list scrolls back first
            }
            if (down) return {PanningState::minimizing};
            // An upward or still step at full height ends the panning; below full height the card
            // keeps growing.
            if (m.cardHeight >= m.maximumHeight) return endStep;
            return {PanningState::maximizing};
        case PanningState::minimizing: {
            const bool stops = !m.maximizingDisabled;
            if (up) return {PanningState::maximizing, stops};
            if (m.cardHeight <= m.minimumHeight) {
                if (m.keyboardShown) return {std::nullopt, stops};
                return {PanningState::dismissing, stops};
            }
            return {PanningState::minimizing, stops};
        }
        case PanningState::appearing:
            if (down) {
                if (m.keyboardShown) return endStep;
                return {PanningState::dismissing};
            }
            // Once the container reaches the card's bottom, so that the card is fully in view,
            // appearing turns into maximizing.
            if (m.containerHeight >= m.cardBottom) return {PanningState::maximizing};
            return {PanningState::appearing};
        case PanningState::dismissing:
            return {up ? PanningState::appearing : PanningState::dismissing};
        case PanningState::dismissingKeyboard:
            return endStep;
    }
    return endStep;
}

Movement movement(PanningState mode, double d, const Metrics& m) {
    Movement result;
    switch (mode) {
        case PanningState::none:
        case PanningState::dismissingKeyboard:
            break;
        case PanningState::maximizing: {
            if (m.maximizingDisabled) break;
            // Example: with a height constant of 300, a step of 20 and a maximum of 310, the
            // constant becomes 310.
            const double h = m.heightConstant + d;
            result.heightConstant = h > m.maximumHeight ? m.maximumHeight : h;
            break;
        }
        case PanningState::minimizing: {
            const double h = m.cardHeight - d;
            // The test uses the card's height, but the result is taken from the height constant.
            // Example: for a card height of 250, a minimum of 240 and a step of 15, 235 is under
            // the minimum, so the constant becomes 240.
            result.heightConstant = h < m.minimumHeight ? m.minimumHeight : m.heightConstant - d;
            break;
        }
        case PanningState::appearing:
            // Once this step would bring the card's bottom inside the container, the translation
            // is reset instead of moved further.
            if (m.containerHeight >= m.cardBottom - d) {
                result.resetsTranslation = true;
            } else {
                result.translateBy = -d;
            }
            break;
        case PanningState::dismissing:
            result.translateBy = d;
            break;
    }
    return result;
}

End end(PanningState mode, const Metrics& m, double touchYInCard) {
    switch (mode) {
        case PanningState::none:
            return {EndAction::nothing, PanningState::none};
        case PanningState::maximizing:
            // The card maximizes once its height reaches the minimum grown by kResizeRatio;
            // otherwise it falls back to the minimum.
            return {m.cardHeight >= m.minimumHeight + m.minimumHeight * kResizeRatio
                        ? EndAction::maximize
                        : EndAction::minimize,
                    PanningState::maximizing};
        case PanningState::minimizing:
            if (m.maximumHeight - m.cardHeight > m.minimumHeight * kResizeRatio) {
                return {EndAction::minimize, PanningState::none};
            }
            return {EndAction::maximize, PanningState::minimizing};
        case PanningState::appearing:
            return {EndAction::minimize, PanningState::appearing};
        case PanningState::dismissing: {
            // This is the share of the card below the container. Example: a card bottom of 900, a
            // container height of 800 and a card height of 400 give 0.25.
            const double below = (m.cardBottom - m.containerHeight) / m.cardHeight;
            return {below > kDismissRatio ? EndAction::dismiss : EndAction::minimize,
                    PanningState::dismissing};
        }
        case PanningState::dismissingKeyboard:
            // The keyboard is hidden only when the touch ends at least kHideKeyboardDistance past
            // the card's height.
            return {touchYInCard - m.cardHeight >= kHideKeyboardDistance ? EndAction::hideKeyboard
                                                                         : EndAction::nothing,
                    PanningState::none};
    }
    return {};
}

}  // namespace tarsio::panel_drag
