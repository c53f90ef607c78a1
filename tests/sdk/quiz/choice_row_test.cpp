/*
 * Tests `ChoiceTableViewCell`, one row of a quiz question, placed with a fixed frame on a test
 * quiz screen whose clock the tests advance. Each test builds a `ChoiceViewModel` for the right
 * choice "b" (titled Blue) with a given state, result flag, animation flag and respondent count,
 * then hands it to the cell with `setProperties`. The checks cover the colours, fonts and images
 * each state draws, the timed result-icon pop, bar growth and shake, press reporting through the
 * delegate with a click sound, and which states `disabledSelectable` changes. Several checks read
 * the presentation values, which lag the model values while an animation runs.
 */
#include "quiz_test_support.h"
#include "support/test_support.h"

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/quiz/choice_table_view_cell.h>

#include <gtest/gtest.h>

#include <QLabel>

namespace tarsio {
namespace {

using State = ChoiceTableViewCellState;
using Radio = RadioButton::ControlState;

// Records each cell the row reports as pressed, in order, so tests can count presses and check
// which cell sent them.
class Presses : public BaseTableViewCellDelegate {
public:
    void didSelectTableViewCell(BaseTableViewCell* cell) override { pressed.push_back(cell); }
    std::vector<BaseTableViewCell*> pressed;
};

class ChoiceRow : public ::testing::Test {
protected:
    // Taps at (200, 226) land inside this frame: 226 is 200 + 52 / 2, the row's vertical middle.
    ChoiceRow() { row = screen.place(new ChoiceTableViewCell(), QRectF(16, 200, 358, 52)); }

    // A row model for the b choice (right) of the a/b/c question.
    std::shared_ptr<ChoiceViewModel> rowModel(State state, bool result, bool animations = true,
                                              int respondents = 0) {
        auto model = std::make_shared<ChoiceViewModel>(
            event, test::choice(QStringLiteral("b"), true, QStringLiteral("Blue")), 20, state,
            false, std::nullopt, animations);
        // The result flag chooses whether the row draws in its result form, with the bar's share,
        // result colours and icons.
        model->setResultPerspective(result);
        model->setNumberOfRespondents(respondents);
        return model;
    }
    void configure(State state, bool result, bool animations = true, int respondents = 0) {
        // The fixture's `Presses` is passed as the delegate, so every reported press lands in
        // `presses.pressed`.
        row->setProperties(rowModel(state, result, animations, respondents), &presses);
        screen.settle();
    }
    platform::View* card() const { return row->ui().containerView; }
    platform::View* bar() const { return row->ui().highlightView; }
    RadioButton* radio() const { return row->ui().radioButton; }
    core::ImageView* icon() const { return row->ui().resultIndicatorImageView; }
    QColor titleColour() const {
        return row->ui().titleLabel->palette().color(QPalette::WindowText);
    }

    test::DemoHostBundleScope host;
    test::QuizScreen screen;
    std::shared_ptr<QuestionnaireSocketEvent> event = test::abcEvent();
    Presses presses;
    ChoiceTableViewCell* row = nullptr;
};

TEST_F(ChoiceRow, DrawsEachState) {
    const platform::Bundle library = currentSDKBundle();
    const auto image = [&](const char* name) { return library.image(QString::fromLatin1(name)); };
    const QColor white(Qt::white), lightGray(231, 236, 243), darkGray(81, 85, 121);
    struct Case {
        const char* name;
        State state;
        bool result;
        QColor cardColour, barColour, title;
        bool radioOn, bold;
        platform::Image radioImage, iconImage;
    };
    // Only `selected` fills the card with purple, clears the bar and uses a black title. The
    // selected result states use a bold title coloured to match the bar, while the unselected
    // result states keep the dark grey title but still show the right or wrong radio image.
    const Case cases[] = {
        {"selectable", State::selectable, false, white, white, darkGray, false, false, {}, {}},
        {"selected",
         State::selected,
         false,
         QColor(116, 110, 255),
         QColor(0, 0, 0, 0),
         Qt::black,
         true,
         true,
         {},
         {}},
        {"selectedRight", State::selectedRight, true, white, QColor(0x73, 0xFA, 0xA0),
         QColor(0x74, 0xB5, 0xA1), true, true, image("radio_button_correct"), image("ic_correct")},
        {"selectedWrong", State::selectedWrong, true, white, QColor(0xFF, 0xB6, 0xB6),
         QColor(0xDD, 0x52, 0x60), true, true, image("radio_button_wrong"), image("ic_incorrect")},
        {"unselectedRight",
         State::unselectedRight,
         true,
         white,
         QColor(0x73, 0xFA, 0xA0),
         darkGray,
         false,
         false,
         image("radio_button_correct"),
         {}},
        {"unselectedWrong",
         State::unselectedWrong,
         true,
         white,
         QColor(0xFF, 0xB6, 0xB6),
         darkGray,
         false,
         false,
         image("radio_button_wrong"),
         {}},
        {"unselected, result",
         State::unselected,
         true,
         white,
         lightGray,
         darkGray,
         false,
         false,
         {},
         {}},
        {"disabled", State::disabled, false, white, lightGray, darkGray, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh cell per case, never placed or settled, checks what `setProperties` sets
        // synchronously, with no state carried over from the previous case.
        ChoiceTableViewCell fresh;
        fresh.setProperties(rowModel(c.state, c.result), &presses);
        const auto& ui = fresh.ui();
        EXPECT_EQ(QColor(ui.containerView->backgroundColor()), c.cardColour) << c.name;
        EXPECT_EQ(QColor(ui.highlightView->backgroundColor()), c.barColour) << c.name;
        EXPECT_EQ(ui.titleLabel->palette().color(QPalette::WindowText), c.title) << c.name;
        EXPECT_EQ(ui.titleLabel->text(), QStringLiteral("Blue")) << c.name;
        EXPECT_EQ(ui.radioButton->isSelected(), c.radioOn) << c.name;
        EXPECT_EQ(ui.radioButton->currentImage(), c.radioImage) << c.name;
        EXPECT_EQ(ui.resultIndicatorImageView->image(), c.iconImage) << c.name;
        EXPECT_EQ(ui.titleLabel->font().bold(), c.bold) << c.name;
        // The border is clear only in the `selected` state, and light grey in every other case.
        EXPECT_EQ(QColor(ui.containerView->borderColor()),
                  c.state == State::selected ? QColor(0, 0, 0, 0) : lightGray)
            << c.name;
    }
    // Without these checks, the image comparisons above could pass with a missing image on both
    // sides.
    EXPECT_FALSE(image("radio_button_correct").isNull());
    EXPECT_FALSE(image("ic_incorrect").isNull());
}

TEST_F(ChoiceRow, TheResultIconPopsInFromPointSixToPointNineSeconds) {
    // The icon waits hidden at 0.75 scale until 0.6 s, then grows over 0.3 s, so it is hidden at
    // 0.55 s, partway at 0.75 s and full at 0.95 s.
    configure(State::selectedRight, true);
    screen.clock.advance(0.55);
    EXPECT_EQ(icon()->presentedAlpha(), 0.0);
    EXPECT_EQ(icon()->presentedTransform().scaleX, 0.75);
    screen.clock.advance(0.2);
    EXPECT_GT(icon()->presentedAlpha(), 0.0);
    EXPECT_LT(icon()->presentedAlpha(), 1.0);
    screen.clock.advance(0.2);
    EXPECT_EQ(icon()->presentedAlpha(), 1.0);
    EXPECT_TRUE(icon()->presentedTransform().isIdentity());
}

TEST_F(ChoiceRow, WithoutAnimationsTheIconKeepsItsLook) {
    // The alpha is set before configuring; with the model's animation flag off, the row leaves the
    // icon's alpha as it was.
    icon()->setAlpha(0.4);
    configure(State::selectedRight, true, /*animations=*/false);
    screen.clock.advance(1);
    EXPECT_EQ(icon()->alpha(), 0.4);
}

TEST_F(ChoiceRow, TheBarGrowsToItsShareAfterOneSecondOverOneSecond) {
    // With one respondent the bar starts at zero width, waits 1 s and grows over the next second:
    // it is partway at 1.5 s and reaches the full card width by 2.01 s.
    configure(State::selectedRight, true, true, /*respondents=*/1);
    EXPECT_EQ(bar()->frame().width(), 0.0);
    screen.clock.advance(1.0);
    screen.clock.advance(0.5);
    const double mid = bar()->presentedFrame().width();
    EXPECT_GT(mid, 0.0);
    EXPECT_LT(mid, card()->frame().width());
    screen.clock.advance(0.51);
    EXPECT_EQ(bar()->presentedFrame().width(), card()->frame().width());
    test::saveScreenshot(row, QStringLiteral("quiz-row-selected-right"));

    configure(State::unselectedWrong, true, true, 0);
    screen.clock.advance(2.01);
    // With no respondents, this state's bar still ends at 35 points wide rather than zero.
    EXPECT_EQ(bar()->presentedFrame().width(), 35.0);

    // A row not showing results has no bar.
    configure(State::selectable, false);
    screen.clock.advance(2.01);
    EXPECT_EQ(bar()->presentedFrame().width(), 0.0);
}

TEST_F(ChoiceRow, WithAnimationsOffTheBarJumpsAndTheShakeStaysPut) {
    // The scope turns animations off for this test only; after just over the one-second wait, the
    // bar is already at full width, with no growth phase.
    test::AnimationsOffScope off;
    configure(State::selectedWrong, true, true, 1);
    screen.clock.advance(1.01);
    EXPECT_EQ(bar()->presentedFrame().width(), card()->frame().width());

    configure(State::unselected, false);
    const QRectF start = card()->frame();
    // With animations off the shake does nothing: the row never reports shaking and the card stays
    // in place.
    row->shakeDisabledChoiceTableViewCell();
    EXPECT_FALSE(row->isShaking());
    EXPECT_EQ(card()->frame(), start);
}

TEST_F(ChoiceRow, AShakeGoesLeftRightAndBackAndIgnoresRequestsWhileItRuns) {
    configure(State::unselected, false);
    const QRectF start = card()->frame();
    // Each leg takes about 0.15 s: the card is 8 points left at 0.151 s, 8 points right at 0.302 s
    // and back at its start by 0.453 s, after which a new shake may begin.
    row->shakeDisabledChoiceTableViewCell();
    EXPECT_TRUE(row->isShaking());
    screen.clock.advance(0.151);
    EXPECT_NEAR(card()->presentedFrame().x(), start.x() - 8, 0.5);
    row->shakeDisabledChoiceTableViewCell();  // ignored: one is running
    screen.clock.advance(0.151);
    EXPECT_NEAR(card()->presentedFrame().x(), start.x() + 8, 0.5);
    screen.clock.advance(0.151);
    EXPECT_EQ(card()->presentedFrame(), start);
    EXPECT_FALSE(row->isShaking());
    row->shakeDisabledChoiceTableViewCell();
    EXPECT_TRUE(row->isShaking());
}

TEST_F(ChoiceRow, EveryPressClicksAndIsReportedWhateverTheState) {
    configure(State::selectedRight, true);
    platform::TouchSimulator touch(screen.window.get());
    // The tap at (200, 226) lies inside the row's frame, which spans 16 to 374 across and 200 to
    // 252 down.
    touch.tap(QPointF(200, 226));
    ASSERT_EQ(presses.pressed.size(), 1u);
    EXPECT_EQ(presses.pressed[0], row);
    platform::AudioPlayer* first = row->selectingChoiceAudioPlayer();
    ASSERT_TRUE(first);
    // A press plays "click.mp3" once, since zero loops means no repeats.
    EXPECT_EQ(first->url().fileName(), QStringLiteral("click.mp3"));
    EXPECT_EQ(first->numberOfLoops(), 0);
    touch.tap(QPointF(200, 226));
    EXPECT_EQ(presses.pressed.size(), 2u);
    // Each press starts a new click; the one before is cut.
    EXPECT_NE(row->selectingChoiceAudioPlayer(), first);
}

TEST_F(ChoiceRow, OnlyASelectableRowTurnsUnselectedAtTimeUp) {
    // `disabledSelectable` leaves each of these states as it was.
    for (State state :
         {State::selected, State::unselected, State::selectedRight, State::unselectedWrong}) {
        configure(state, false);
        row->disabledSelectable();
        EXPECT_EQ(row->state(), state);
    }
    configure(State::selectable, false);
    row->disabledSelectable();
    // Only a selectable row changes, and it becomes unselected.
    EXPECT_EQ(row->state(), State::unselected);
}

TEST_F(ChoiceRow, AChoiceWithoutAnAnswerHasAnEmptyTitle) {
    // A default `Choice` has no answer text, so the title label is left empty.
    auto model = std::make_shared<ChoiceViewModel>(event, Choice(), 20, State::selectable, false,
                                                   std::nullopt, true);
    row->setProperties(model, &presses);
    EXPECT_EQ(row->ui().titleLabel->text(), QString());
}

}  // namespace
}  // namespace tarsio
