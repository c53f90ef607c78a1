#pragma once

// The eight states of a quiz choice row. The question view model decides which state each row is
// in; the choice row draws it (ChoiceTableViewCell::State names this type).
//
//   question perspective: selectable (nothing locked in yet), selected, unselected
//   result perspective:   selectedRight, selectedWrong, unselectedRight, unselectedWrong
//   disabled:             a row without a valid choice

#include <tarsio/foundation/color.h>

namespace tarsio {

enum class ChoiceTableViewCellState {
    disabled,
    selectable,
    selected,
    selectedRight,
    selectedWrong,
    unselected,
    unselectedRight,
    unselectedWrong,
};

// The row's radio is on for the locked-in choice: selected, selectedRight and selectedWrong.
bool isRadioSelected(ChoiceTableViewCellState state);

// The five colours of a row in a state.
struct ChoiceHighlightColors {
    Color containerViewBorderColor;
    Color containerViewBackgroundColor;
    Color highlightViewBackgroundColor;
    Color titleLabelTextColor;
    Color numberOfRespondentsLabelTextColor;

    bool operator==(const ChoiceHighlightColors&) const = default;
};

// `unselected` looks selectable in the question perspective and greyed out in the result one;
// `unselectedRight` takes the extra-life colours when the user has an extra life and may use it.
ChoiceHighlightColors getHighlightSelectedChoiceColor(ChoiceTableViewCellState state,
                                                      bool isResultPerspective,
                                                      bool isUserUseExtraLife,
                                                      bool isAllowUsingExtraLife);

}  // namespace tarsio
