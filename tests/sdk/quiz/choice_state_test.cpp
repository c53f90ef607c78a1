/*
 * Checks how a choice row's state maps to its look: which states show the radio as on, and which
 * highlight colours getHighlightSelectedChoiceColor returns for a state combined with three flags.
 * The colour test is table-driven: each Case holds the inputs and the five expected colours, and a
 * failure prints the case's name.
 */
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/quiz/choice_state.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

using State = ChoiceTableViewCellState;

// The two loops cover the eight states named here: the three selected ones keep the radio on
// whatever their verdict, and the other five never do.
TEST(ChoiceState, TheRadioIsOnForTheLockedInChoiceOnly) {
    for (State s : {State::selected, State::selectedRight, State::selectedWrong})
        EXPECT_TRUE(isRadioSelected(s));
    for (State s : {State::disabled, State::selectable, State::unselected, State::unselectedRight,
                    State::unselectedWrong}) {
        EXPECT_FALSE(isRadioSelected(s));
    }
}

TEST(ChoiceState, ColoursOfEachState) {
    // clear has zero alpha; only the selected state uses it, for its border and bar.
    const Color white(1, 1, 1), clear(0, 0, 0, 0),
        lightGray = Color::fromRGB(231, 236, 243), darkGray = Color::fromRGB(81, 85, 121),
        purple = Color::fromRGB(116, 110, 255), green = Color::fromHexString("73FAA0"),
        pink = Color::fromHexString("FFB6B6");
    struct Case {
        const char* name;
        State state;
        // Passed in this order as the last three arguments after the state.
        bool result, extraLife, allowed;
        ChoiceHighlightColors colours;  // border, card, bar, title, respondents
    };
    // unselected appears twice: with result false its colours match selectable; with result true
    // its bar turns light grey, as disabled's does.
    const Case cases[] = {
        {"selectable",
         State::selectable,
         false,
         true,
         false,
         {lightGray, white, white, darkGray, darkGray}},
        {"unselected, question",
         State::unselected,
         false,
         true,
         false,
         {lightGray, white, white, darkGray, darkGray}},
        {"unselected, result",
         State::unselected,
         true,
         true,
         false,
         {lightGray, white, lightGray, darkGray, darkGray}},
        {"disabled",
         State::disabled,
         false,
         true,
         false,
         {lightGray, white, lightGray, darkGray, darkGray}},
        {"selected",
         State::selected,
         false,
         true,
         false,
         {clear, purple, clear, Color(0, 0, 0), Color(0, 0, 0)}},
        {"selectedRight",
         State::selectedRight,
         true,
         true,
         false,
         {lightGray, white, green, Color::fromHexString("74B5A1"), Color::fromHexString("74B5A1")}},
        {"selectedWrong",
         State::selectedWrong,
         true,
         true,
         false,
         {lightGray, white, pink, Color::fromHexString("DD5260"), Color::fromHexString("DD5260")}},
        {"unselectedRight",
         State::unselectedRight,
         true,
         true,
         false,
         {lightGray, white, green, darkGray, darkGray}},
        {"unselectedRight, extra life",
         State::unselectedRight,
         true,
         true,
         true,
         {lightGray, white, Color::fromRGB(192, 189, 255), darkGray, darkGray}},
        {"unselectedWrong",
         State::unselectedWrong,
         true,
         true,
         false,
         {lightGray, white, pink, darkGray, darkGray}},
    };
    // Every row shares one EXPECT, so streaming c.name is what tells a failing case apart.
    for (const Case& c : cases) {
        EXPECT_EQ(getHighlightSelectedChoiceColor(c.state, c.result, c.extraLife, c.allowed),
                  c.colours)
            << c.name;
    }
}

}  // namespace
}  // namespace tarsio
