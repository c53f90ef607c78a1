/*
 * Checks the panel's pure drag rules without any widgets. transition picks the next panning mode
 * for a step's direction, and movement turns a step's distance into a new height or a translation.
 * end picks what a release does, while directionOf and storedMode map raw values. Each test builds
 * a table of named cases from one base card, altered per case, and compares every result with its
 * expected value.
 */
#include <tarsio/overlays/panel_drag.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarsio::panel_drag {
namespace {

using Mode = PanningState;

// A card half way between its minimum (200) and maximum (700) height, standing on the bottom edge
// of an 844-point container; no keyboard, no list.
Metrics card(const std::function<void(Metrics&)>& change = {}) {
    // Height constant equals card height, so the card starts at rest: 200 points above the minimum
    // and 300 below the maximum, the room the growing and shrinking cases use.
    Metrics m;
    m.cardHeight = 400;
    m.heightConstant = 400;
    m.cardBottom = 844;
    m.containerHeight = 844;
    m.minimumHeight = 200;
    m.maximumHeight = 700;
    // The change runs after every default is set, so a case only states the fields it differs in.
    if (change) change(m);
    return m;
}
void keyboard(Metrics& m) {
    m.keyboardShown = true;
}
// A list scrolled away from its top under a drag that began below the handle zone.
void scrolledList(Metrics& m) {
    m.hasScrollView = true;
    m.scrollOffsetY = 50;
    // 21 is one past 20, the deepest start at which the handle-zone case still lets the card
    // shrink.
    m.touchStartY = 21;
}

constexpr auto up = Direction::up;
constexpr auto down = Direction::down;
constexpr auto still = Direction::still;

struct TransitionCase {
    std::string name;
    Mode mode;
    Direction direction;
    Metrics metrics;
    Transition expected;
};

// A value-initialized transition, with no mode and no stopping of the list, which the cases read
// as the step ending.
const Transition endStep{};
Transition to(Mode mode, bool stopsScrolling = false) {
    return {mode, stopsScrolling};
}

TEST(PanelDrag, StepTransitions) {
    // With the keyboard up, a step from none goes to dismissingKeyboard even when it is still. At
    // the maximum of 700, both up and still end the step. From minimizing, every row except the
    // maximizing-disabled one asks the list to stop. An appearing card goes to maximizing only
    // once its bottom is back at 844, and stays appearing at 845.
    const std::vector<TransitionCase> cases{
        {"none: up grows", Mode::none, up, card(), to(Mode::maximizing)},
        {"none: down pushes the card down", Mode::none, down, card(), to(Mode::dismissing)},
        {"none: a still step chooses dismissing", Mode::none, still, card(), to(Mode::dismissing)},
        {"none: with the keyboard only the keyboard may go", Mode::none, still, card(keyboard),
         to(Mode::dismissingKeyboard)},
        {"none: down with the keyboard", Mode::none, down, card(keyboard),
         to(Mode::dismissingKeyboard)},
        {"maximizing: down over a scrolled list started below the handle zone keeps the card",
         Mode::maximizing, down, card(scrolledList), endStep},
        {"maximizing: started inside the handle zone it shrinks", Mode::maximizing, down,
         card([](Metrics& m) { scrolledList(m), m.touchStartY = 20; }), to(Mode::minimizing)},
        {"maximizing: a list at its top lets it shrink", Mode::maximizing, down,
         card([](Metrics& m) { scrolledList(m), m.scrollOffsetY = 0; }), to(Mode::minimizing)},
        {"maximizing: up at the maximum ends the step", Mode::maximizing, up,
         card([](Metrics& m) { m.cardHeight = 700; }), endStep},
        {"maximizing: still at the maximum ends the step", Mode::maximizing, still,
         card([](Metrics& m) { m.cardHeight = 700; }), endStep},
        {"maximizing: up below the maximum goes on", Mode::maximizing, up, card(),
         to(Mode::maximizing)},
        {"minimizing: up grows again and stops the list", Mode::minimizing, up, card(),
         to(Mode::maximizing, true)},
        {"minimizing: down goes on", Mode::minimizing, down, card(), to(Mode::minimizing, true)},
        {"minimizing: at the minimum it pushes the card down", Mode::minimizing, down,
         card([](Metrics& m) { m.cardHeight = 200; }), to(Mode::dismissing, true)},
        {"minimizing: at the minimum with the keyboard it stops", Mode::minimizing, down,
         card([](Metrics& m) { keyboard(m), m.cardHeight = 200; }), Transition{{}, true}},
        {"minimizing: without maximizing the list keeps scrolling", Mode::minimizing, down,
         card([](Metrics& m) { m.maximizingDisabled = true; }), to(Mode::minimizing)},
        {"appearing: down pushes down again", Mode::appearing, down, card(), to(Mode::dismissing)},
        {"appearing: down with the keyboard ends the step", Mode::appearing, down, card(keyboard),
         endStep},
        {"appearing: back on the edge it grows", Mode::appearing, up, card(), to(Mode::maximizing)},
        {"appearing: still below the edge", Mode::appearing, up,
         card([](Metrics& m) { m.cardBottom = 845; }), to(Mode::appearing)},
        {"dismissing: up pulls back", Mode::dismissing, up, card(), to(Mode::appearing)},
        {"dismissing: down goes on", Mode::dismissing, down, card(), to(Mode::dismissing)},
        {"dismissing keyboard: nothing moves", Mode::dismissingKeyboard, up, card(), endStep},
    };
    for (const auto& c : cases) {
        // Streaming the name makes a failed expectation report which row broke, and the loop goes
        // on through the rest.
        EXPECT_EQ(transition(c.mode, c.direction, c.metrics), c.expected) << c.name;
    }
}

struct MovementCase {
    std::string name;
    Mode mode;
    double distance;
    Metrics metrics;
    Movement expected;
};

// Builds a movement that sets only the height; translate below sets only the offset, and the last
// field stays false in both.
Movement height(double value) {
    return {value, std::nullopt, false};
}
Movement translate(double by) {
    return {std::nullopt, by, false};
}

TEST(PanelDrag, Movements) {
    // Worked bounds: 400 + 30 gives 430, while 400 + 301 would be 701 and is held at 700; 400 −
    // 201 would be 199 and is held at 200. A card whose bottom is 900 pulls back 12 as −12, but at
    // 856 a 12-point step reaches the 844 edge, so it rests instead of translating.
    const std::vector<MovementCase> cases{
        {"growing adds the step", Mode::maximizing, 30, card(), height(430)},
        {"growing stops exactly at the maximum", Mode::maximizing, 301, card(), height(700)},
        {"growing to the maximum", Mode::maximizing, 300, card(), height(700)},
        {"growing refused without maximizing", Mode::maximizing, 30,
         card([](Metrics& m) { m.maximizingDisabled = true; }), Movement{}},
        {"shrinking takes the step off", Mode::minimizing, 30, card(), height(370)},
        {"shrinking stops exactly at the minimum", Mode::minimizing, 201, card(), height(200)},
        {"shrinking to the minimum", Mode::minimizing, 200, card(), height(200)},
        {"pushing down moves the card down", Mode::dismissing, 12, card(), translate(12)},
        {"pulling back up moves it up", Mode::appearing, 12,
         card([](Metrics& m) { m.cardBottom = 900; }), translate(-12)},
        {"pulled back to the edge it rests there", Mode::appearing, 12,
         card([](Metrics& m) { m.cardBottom = 856; }), Movement{{}, {}, true}},
        {"no mode moves nothing", Mode::none, 12, card(), Movement{}},
        {"the keyboard drag moves nothing", Mode::dismissingKeyboard, 12, card(), Movement{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(movement(c.mode, c.distance, c.metrics), c.expected) << c.name;
    }
}

struct EndCase {
    std::string name;
    Mode mode;
    Metrics metrics;
    double touchYInCard;
    End expected;
};

TEST(PanelDrag, Releases) {
    // The minimum plus 30 % of it is 260; 30 % of the minimum below the maximum is 640.
    const auto height = [](double h) { return card([h](Metrics& m) { m.cardHeight = h; }); };
    // Builds a card whose bottom sits the given number of points below the 844-point edge.
    const auto pushedDown = [](double below) {
        return card([below](Metrics& m) { m.cardBottom = 844 + below; });
    };
    // The dismissal cases split at 160 points, 40 % of the card's 400-point height. The keyboard
    // cases split at 420, 20 points under the bottom of the 400-point card. Each expected End
    // pairs the release action with a mode, which is none after a full shrink or a keyboard
    // release.
    const std::vector<EndCase> cases{
        {"no mode", Mode::none, card(), 0, {EndAction::nothing, Mode::none}},
        {"grown to the snap height maximizes",
         Mode::maximizing,
         height(260),
         0,
         {EndAction::maximize, Mode::maximizing}},
        {"grown just below it falls back",
         Mode::maximizing,
         height(259.9),
         0,
         {EndAction::minimize, Mode::maximizing}},
        {"shrunk by 30 % of the minimum returns to the maximum",
         Mode::minimizing,
         height(640),
         0,
         {EndAction::maximize, Mode::minimizing}},
        {"shrunk further goes to the minimum",
         Mode::minimizing,
         height(639.9),
         0,
         {EndAction::minimize, Mode::none}},
        {"pulled back up settles at the minimum",
         Mode::appearing,
         card(),
         0,
         {EndAction::minimize, Mode::appearing}},
        {"exactly 40 % below the edge stays",
         Mode::dismissing,
         pushedDown(160),
         0,
         {EndAction::minimize, Mode::dismissing}},
        {"more than 40 % below the edge closes",
         Mode::dismissing,
         pushedDown(160.1),
         0,
         {EndAction::dismiss, Mode::dismissing}},
        {"20 points below the card hides the keyboard",
         Mode::dismissingKeyboard,
         card(),
         420,
         {EndAction::hideKeyboard, Mode::none}},
        {"higher leaves it",
         Mode::dismissingKeyboard,
         card(),
         419.9,
         {EndAction::nothing, Mode::none}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(end(c.mode, c.metrics, c.touchYInCard), c.expected) << c.name;
    }
}

TEST(PanelDrag, DirectionsAndStoredModes) {
    // A positive delta counts as up and a negative one as down; exactly zero is still.
    EXPECT_EQ(directionOf(0.5), Direction::up);
    EXPECT_EQ(directionOf(-0.5), Direction::down);
    EXPECT_EQ(directionOf(0), Direction::still);
    // In these cases the flag clears only the maximizing mode; minimizing is kept with it set.
    EXPECT_EQ(storedMode(Mode::maximizing, true), Mode::none);
    EXPECT_EQ(storedMode(Mode::maximizing, false), Mode::maximizing);
    EXPECT_EQ(storedMode(Mode::minimizing, true), Mode::minimizing);
}

}  // namespace
}  // namespace tarsio::panel_drag
