/*
 * These tests check QuestionViewModel and the per-row ChoiceViewModel it hands out, built from
 * questionnaire socket events by the test helpers. Row states come from two inputs set on the
 * model: the locked-in choice id and the result perspective. Several tests change the event's
 * question after the model is made and expect the next call to reflect it, so the model reads the
 * shared event on each call. Other cases cover rows outside the choice list, choices with missing
 * fields, title text, sponsor values and animation gating.
 */
#include "quiz_test_support.h"

#include <tarsio/foundation/brand_style.h>
#include <tarsio/foundation/localizable.h>
#include <tarsio/quiz/question_view_model.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

using State = ChoiceTableViewCellState;
using test::choice;

// `selected` is the choice id locked in, if any, and `result` turns the result perspective on.
// `states` holds the expected state for rows a, b and c in order, and `userCorrect` is the
// expected isUserCorrect.
struct RowStatesCase {
    const char* name;
    std::optional<QString> selected;
    bool result;
    std::vector<State> states;
    bool userCorrect;
};

// Question a (wrong), b (right), c (wrong): what each row shows, by selection and perspective.
const RowStatesCase kRowStates[] = {
    {"NothingLockedIn",
     std::nullopt,
     false,
     {State::selectable, State::selectable, State::selectable},
     false},
    {"RightLockedIn",
     QStringLiteral("b"),
     false,
     {State::unselected, State::selected, State::unselected},
     true},
    {"RightResult",
     QStringLiteral("b"),
     true,
     {State::unselectedWrong, State::selectedRight, State::unselectedWrong},
     true},
    {"WrongResult",
     QStringLiteral("a"),
     true,
     {State::selectedWrong, State::unselectedRight, State::unselectedWrong},
     false},
    {"NothingChosenResult",
     std::nullopt,
     true,
     {State::unselectedWrong, State::unselectedRight, State::unselectedWrong},
     false},
};

// gtest uses this overload in failure output, so a failing case is named instead of being dumped
// as raw bytes.
void PrintTo(const RowStatesCase& c, std::ostream* os) {
    *os << c.name;
}

class RowStates : public ::testing::TestWithParam<RowStatesCase> {};

// Each case builds a fresh model over the a/b/c question, sets the selection only when present,
// then sets the perspective. For example, WrongResult selects "a" with result on, so row 0 is
// selectedWrong and row 1 is unselectedRight. getState and the row model's state() must agree on
// every row.
TEST_P(RowStates, FollowTheLockedInChoiceAndThePerspective) {
    const auto& c = GetParam();
    auto model = test::liveViewModel(test::abcEvent());
    if (c.selected) model->setUserSelectedChoice(*c.selected);
    model->setResultPerspective(c.result);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model->getState(row), c.states[static_cast<std::size_t>(row)]) << "row " << row;
        auto rowModel = model->getChoiceViewModel(row);
        ASSERT_TRUE(rowModel);
        EXPECT_EQ(rowModel->state(), c.states[static_cast<std::size_t>(row)]);
    }
    EXPECT_EQ(model->isUserCorrect(), c.userCorrect);
}

// The generator takes each case's name as the parameter suffix, so a failing case is reported by
// that name rather than by its index.
INSTANTIATE_TEST_SUITE_P(Question, RowStates, ::testing::ValuesIn(kRowStates),
                         [](const auto& info) { return std::string(info.param.name); });

// With two choices, valid rows are 0 and 1, so -1, 2 and 3 are all out of range. Those rows must
// be disabled and give no row model. A null question yields zero choices, no title and not
// correct.
TEST(QuestionViewModel, RowsWithoutAChoiceAreDisabledAndHaveNoRowModel) {
    auto twoChoices = test::liveViewModel(test::questionEvent(
        {choice(QStringLiteral("a"), true), choice(QStringLiteral("b"), false)}));
    EXPECT_EQ(twoChoices->numberOfChoices(), 2);
    for (int row : {-1, 2, 3}) {
        EXPECT_EQ(twoChoices->getState(row), State::disabled) << row;
        EXPECT_FALSE(twoChoices->getChoiceViewModel(row)) << row;
    }

    auto noQuestion = test::liveViewModel(
        std::make_shared<QuestionnaireSocketEvent>(nullptr, QStringLiteral("s1")));
    EXPECT_EQ(noQuestion->numberOfChoices(), 0);
    EXPECT_FALSE(noQuestion->questionTitle());
    EXPECT_FALSE(noQuestion->isUserCorrect());
    for (int row = 0; row < 3; ++row) EXPECT_EQ(noQuestion->getState(row), State::disabled);
}

// Row 0 has no id and row 1 has no correctness flag. With "c" locked in, row 0 stays unselected
// because no id matches. Under the result perspective, its true flag still marks it right.
TEST(QuestionViewModel, MissingChoiceFieldsCountAsNoIdAndNotCorrect) {
    auto model = test::liveViewModel(
        test::questionEvent({choice(std::nullopt, true), choice(QStringLiteral("b"), std::nullopt),
                             choice(QStringLiteral("c"), false)}));
    model->setUserSelectedChoice(QStringLiteral("c"));
    // A choice without an id is never the locked-in one.
    EXPECT_EQ(model->getState(0), State::unselected);
    model->setResultPerspective(true);
    EXPECT_EQ(model->getState(0), State::unselectedRight);
    // An absent flag is drawn as wrong.
    EXPECT_EQ(model->getState(1), State::unselectedWrong);
    EXPECT_EQ(model->getState(2), State::selectedWrong);
}

// Row 1 is "b", the locked-in correct choice. It starts with no respondent text and a ratio of 0.
// Setting one respondent brings the ratio to 1.0.
TEST(ChoiceViewModel, CarriesTheQuizsFixedLivesAndRespondentMarks) {
    auto model = test::liveViewModel(test::abcEvent());
    model->setUserSelectedChoice(QStringLiteral("b"));
    auto row = model->getChoiceViewModel(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer(), QStringLiteral("b"));
    // Lives 10 + 10 are handed to every row.
    EXPECT_TRUE(row->isUserUseExtraLife());
    EXPECT_FALSE(row->didUserAnswerWrong());
    // Rows never use the extra-life colours, even though the question allows extra lives.
    EXPECT_TRUE(model->isAllowedUsingExtraLife());
    EXPECT_FALSE(row->isAllowedUsingExtraLife());
    EXPECT_EQ(row->numberOfRespondentsString(), QString());
    EXPECT_EQ(row->respondentsRatio(), 0.0);
    row->setNumberOfRespondents(1);
    EXPECT_EQ(row->respondentsRatio(), 1.0);
    // Each call makes a new row model, equal by its choice.
    EXPECT_NE(model->getChoiceViewModel(1).get(), row.get());
    EXPECT_EQ(*model->getChoiceViewModel(1), *row);
    EXPECT_FALSE(*model->getChoiceViewModel(0) == *row);
}

// In a/b/c, only b is correct, so b has no other correct choice and reports true. Row a sees b as
// correct and reports false. When a and b are both correct, each sees the other, so both report
// false.
TEST(ChoiceViewModel, NoSelectedRightWhenNoOtherChoiceIsCorrect) {
    auto single = test::liveViewModel(test::abcEvent());
    EXPECT_TRUE(single->getChoiceViewModel(1)->noSelectedRight());
    EXPECT_FALSE(single->getChoiceViewModel(0)->noSelectedRight());

    auto twoRight = test::liveViewModel(
        test::questionEvent({choice(QStringLiteral("a"), true), choice(QStringLiteral("b"), true),
                             choice(QStringLiteral("c"), false)}));
    EXPECT_FALSE(twoRight->getChoiceViewModel(0)->noSelectedRight());
    EXPECT_FALSE(twoRight->getChoiceViewModel(1)->noSelectedRight());
}

// The title stays plain while extraLifeGiven is unset or 0. At 2, a localized line is appended
// after a newline. The result has two colour runs, one per typography style, plus fixed line
// spacing and multiple.
TEST(QuestionViewModel, TitleGetsTheExtraLifeLineOnlyForExtraLivesGiven) {
    auto event = test::abcEvent();
    auto model = test::liveViewModel(event);
    EXPECT_EQ(model->questionTitleAttributedText().string(),
              QStringLiteral("Which colour is the sky?"));
    // The change is made on the event after the model was built, so the title must be rebuilt from
    // the live question.
    event->question->extraLifeGiven = 0;
    EXPECT_EQ(model->questionTitleAttributedText().string(),
              QStringLiteral("Which colour is the sky?"));

    event->question->extraLifeGiven = 2;
    const AttributedText text = model->questionTitleAttributedText();
    const QString line = stringWithFormat(localized(QStringLiteral("LiveQuiz_GetExtraLife_Text")),
                                          {QStringLiteral("2")});
    // This guards the comparison below against a format string that would drop the count.
    ASSERT_TRUE(line.contains(u'2'));
    EXPECT_EQ(text.string(), QStringLiteral("Which colour is the sky?\n") + line);
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_EQ(text.runs[0].color, typography::liveQuestionText().textColor);
    EXPECT_EQ(text.runs[1].color, typography::liveQuestionAnswerReceiveExtraLiveText().textColor);
    EXPECT_EQ(text.lineSpacing, 5.0);
    EXPECT_EQ(text.lineHeightMultiple, 0.7);
}

// With no sponsor record, the container is hidden at height 0. A default record shows it at 51
// with clear colours and no image. A hex colour is parsed into RGB, and a string that is not a
// valid URL gives no image URL.
TEST(QuestionViewModel, SponsorValuesFollowTheSponsorRecord) {
    auto event = test::abcEvent();
    auto model = test::liveViewModel(event);
    EXPECT_TRUE(model->sponsorContainerViewShouldHidden());
    EXPECT_EQ(model->sponsorContainerViewHeightConstant(), 0.0);

    event->question->sponser = SponserQuestion();
    EXPECT_FALSE(model->sponsorContainerViewShouldHidden());
    EXPECT_EQ(model->sponsorContainerViewHeightConstant(), 51.0);
    EXPECT_EQ(model->sponsorTextColor(), Color::platformClear());
    EXPECT_EQ(model->sponsorBackgroundColor(), Color::platformClear());
    EXPECT_FALSE(model->sponsorImageURL());

    event->question->sponser->titleTextColorHexString = QStringLiteral("#FF0000");
    event->question->sponser->titleImageUrlString =
        QStringLiteral("https://cdn.example.com/logo.png");
    EXPECT_EQ(model->sponsorTextColor(), Color::fromRGB(255, 0, 0));
    EXPECT_EQ(model->sponsorImageURL(), QUrl(QStringLiteral("https://cdn.example.com/logo.png")));
    event->question->sponser->titleImageUrlString = QStringLiteral("http://exa mple.com/%zz");
    EXPECT_FALSE(model->sponsorImageURL());
}

// The helper-built model animates. A trailing time-passed argument of 3 at construction, or 1 set
// afterwards, turns animation off. The rows inherit this setting.
TEST(QuestionViewModel, AnimationsRunOnlyWhenLessThanASecondHasPassed) {
    EXPECT_TRUE(test::liveViewModel(test::abcEvent())->animationEnabled());
    QuestionViewModel late(test::abcEvent(), QRectF(), true, true, UserMode::player, 3);
    EXPECT_FALSE(late.animationEnabled());
    EXPECT_FALSE(late.getChoiceViewModel(0)->animationEnabled());

    auto model = test::liveViewModel(test::abcEvent());
    model->setTimePassed(1);
    EXPECT_FALSE(model->animationEnabled());
}

}  // namespace
}  // namespace tarsio
