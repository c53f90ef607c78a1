/*
 * Works out a choice card's colours from its state and whether a state counts as picked.
 * getHighlightSelectedChoiceColor maps each ChoiceTableViewCellState to scheme roles for border,
 * card and bar. The result perspective changes the look of a plain unselected choice. The two
 * extra-life flags change the look of an unselectedRight choice.
 */
#include <tarsio/quiz/choice_state.h>

#include <tarsio/foundation/color_scheme.h>

namespace tarsio {

bool isRadioSelected(ChoiceTableViewCellState state) {
    using enum ChoiceTableViewCellState;
    // True only for the three states of a picked choice: plain, right and wrong; every unselected
    // state, selectable and disabled are false.
    return state == selected || state == selectedRight || state == selectedWrong;
}

namespace {

// Border, card, bar and text colours of one family of roles.
ChoiceHighlightColors roles(ColorScheme border, ColorScheme background, ColorScheme highlight,
                            Color text) {
    // The text colour goes in twice, so the answer's title and the respondents' count always share
    // one colour.
    return {color(border), color(background), color(highlight), text, text};
}

// Same as above, with the title colour taken from a scheme role instead of a fixed Color.
ChoiceHighlightColors roles(ColorScheme border, ColorScheme background, ColorScheme highlight,
                            ColorScheme title) {
    return roles(border, background, highlight, color(title));
}

}  // namespace

ChoiceHighlightColors getHighlightSelectedChoiceColor(ChoiceTableViewCellState state,
                                                      bool isResultPerspective,
                                                      bool isUserUseExtraLife,
                                                      bool isAllowUsingExtraLife) {
    using enum ColorScheme;
    const auto unselectedLook = [] {
        return roles(choiceUnselectedBorder, choiceUnselectedBackground, choiceUnselectedHighlight,
                     choiceUnselectedTitle);
    };
    const auto selectableLook = [] {
        return roles(choiceSelectableBorder, choiceSelectableBackground, choiceSelectableHighlight,
                     choiceSelectableTitle);
    };
    switch (state) {
        case ChoiceTableViewCellState::disabled:
            return unselectedLook();
        case ChoiceTableViewCellState::selectable:
            return selectableLook();
        case ChoiceTableViewCellState::selected:
            return roles(choiceSelectedBorder, choiceSelectedBackground, choiceSelectedHighlight,
                         choiceSelectedTitle);
        case ChoiceTableViewCellState::selectedRight:
            // Picked right and picked wrong take the title colour from a fixed hex string rather
            // than a scheme role, unlike every other state.
            return roles(choiceCorrectBorder, choiceCorrectBackground, choiceCorrectHightlight,
                         Color::fromHexString("74B5A1"));
        case ChoiceTableViewCellState::selectedWrong:
            return roles(choiceWrongBorder, choiceWrongBackground, choiceWrongHighlight,
                         Color::fromHexString("DD5260"));
        case ChoiceTableViewCellState::unselected:
            // The same unselected state looks selectable while the question is open and takes the
            // dimmed unselected look once the result is shown.
            return isResultPerspective ? unselectedLook() : selectableLook();
        case ChoiceTableViewCellState::unselectedRight:
            // The extra-life look needs both flags; if either is false the unpicked right answer
            // falls back to the unselectedRight roles.
            if (isUserUseExtraLife && isAllowUsingExtraLife) {
                return roles(choiceExtraLifeBorder, choiceExtraLifeBackground,
                             choiceExtraLifeHighlight, choiceExtraLifeTitle);
            }
            return roles(choiceUnselectedRightBorder, choiceUnselectedRightBackground,
                         choiceUnselectedRightHighlight, choiceUnselectedRightTitle);
        case ChoiceTableViewCellState::unselectedWrong:
            // Shares border, card and bar roles with selectedWrong; only the title colour differs,
            // taken from a scheme role.
            return roles(choiceWrongBorder, choiceWrongBackground, choiceWrongHighlight,
                         choiceWrongTitle);
    }
    // Reached only for a value outside the listed enumerators, which then gets the disabled look.
    return unselectedLook();
}

}  // namespace tarsio
