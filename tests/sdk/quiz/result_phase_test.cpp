/*
 * Checks how each result kind maps to its banner title, banner colour and sound, and how the
 * question view model's choices and life flags pick the kind shown once the result perspective is
 * on. Titles are compared with the localised string table. Sounds are compared with files in a
 * bundle that a scope installs for the test's lifetime. A parameterised suite runs each kResults
 * entry through a live view model, and the life-flag test drives resultViewState through a
 * subclass whose overrides return the flags each case sets.
 */
#include "quiz_test_support.h"
#include "sdk/foundation/fixture_bundle.h"

#include <tarsio/foundation/color_scheme.h>
#include <tarsio/foundation/localizable.h>
#include <tarsio/quiz/result_indicator_type.h>
#include <tarsio/quiz/result_phase.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

using Kind = ResultIndicatorType;
using test::choice;

TEST(ResultIndicatorType, TitlesAndColoursOfTheBanner) {
    struct Case {
        Kind kind;
        const char* key;  // null: not looked up
        Color colour;
    };
    // Every kind here has a looked-up title; several kinds share one colour, so each pair is
    // listed on its own row.
    const Case cases[] = {
        {Kind::correct, "LiveQuizResult_Correct_Text", Color::fromHexString("5BD885")},
        {Kind::incorrect, "LiveQuizResult_Wrong_Text", Color::fromHexString("CE3E3E")},
        {Kind::missed, "LiveQuizResult_Missed_Text", Color::fromHexString("CE3E3E")},
        {Kind::extraLife, "LiveQuizResult_ExtraLife_Text", Color::fromRGB(116, 110, 255)},
        {Kind::disabled, "LiveQuiz_Eliminated_Text", Color::fromHexString("CE3E3E")},
        {Kind::timesUp, "LiveQuiz_TimeUp_Text", Color::fromHexString("FFBB3C")},
        {Kind::watchOnly, "LiveQuiz_Spectator_Text", Color::fromHexString("94AFD3")},
        {Kind::notAllowed, "LiveQuiz_NotAllow_Text", Color::fromHexString("CE3E3E")},
        {Kind::noneConsensus, "LiveNewsResult_NotReceivedScore_Text",
         Color::fromHexString("CE3E3E")},
    };
    for (const Case& c : cases) {
        const QString title = getTitle(c.kind);
        // getTitle must give the same translated text that localized() gives for the key.
        EXPECT_EQ(title, localized(QString::fromLatin1(c.key))) << c.key;
        // If the title equals the raw key, the lookup fell back to the key, which the message
        // reports as a missing entry.
        EXPECT_NE(title, QString::fromLatin1(c.key)) << "the string table lacks " << c.key;
        EXPECT_EQ(backgroundColor(c.kind), c.colour) << c.key;
    }
    EXPECT_EQ(getTitle(Kind::none), QString());
    EXPECT_EQ(backgroundColor(Kind::none), Color::platformClear());
    // A consensus banner shows its message as it is.
    EXPECT_EQ(getTitle(Kind::consensus, QStringLiteral("LiveQuiz_TimeUp_Text")),
              QStringLiteral("LiveQuiz_TimeUp_Text"));
    // With no message, a consensus banner has an empty title, not a looked-up one.
    EXPECT_EQ(getTitle(Kind::consensus), QString());
    EXPECT_EQ(backgroundColor(Kind::consensus), Color::fromHexString("5BD885"));
}

TEST(QuizSounds, ComeFromTheHostsBundle) {
    // The scope keeps the demo host's bundle installed for this test, and every expected URL is a
    // local file in its directory.
    test::DemoHostBundleScope host;
    // Builds the expected local-file URL, for example ticktock.wav inside demoHostBundleDir().
    const auto file = [](const QString& name) {
        return QUrl::fromLocalFile(QDir(test::demoHostBundleDir()).absoluteFilePath(name));
    };
    // The tick-tock starts at 3 and repeats; 2 and 1 leave it playing; the bell rings once at 0.
    EXPECT_EQ(countdownSound(4), CountdownSound{});
    EXPECT_EQ(countdownSound(3), (CountdownSound{file(QStringLiteral("ticktock.wav")), -1}));
    EXPECT_EQ(countdownSound(2), CountdownSound{});
    EXPECT_EQ(countdownSound(1), CountdownSound{});
    EXPECT_EQ(countdownSound(0), (CountdownSound{file(QStringLiteral("timesup.mp3")), 0}));
    // A negative count yields an empty sound, like 4 and above.
    EXPECT_EQ(countdownSound(-1), CountdownSound{});

    EXPECT_EQ(resultSoundUrl(Kind::correct), file(QStringLiteral("correct.wav")));
    EXPECT_EQ(resultSoundUrl(Kind::incorrect), file(QStringLiteral("wrong.wav")));
    EXPECT_EQ(resultSoundUrl(Kind::missed), file(QStringLiteral("wrong.wav")));
    EXPECT_EQ(resultSoundUrl(Kind::extraLife), file(QStringLiteral("extra_live.wav")));
    // An empty optional URL tests false, so these kinds play nothing.
    for (Kind silent : {Kind::timesUp, Kind::disabled, Kind::none, Kind::watchOnly}) {
        EXPECT_FALSE(resultSoundUrl(silent));
    }
    // The click is a fixed sound resolved from the same bundle.
    EXPECT_EQ(quizsounds::click.url(), file(QStringLiteral("click.mp3")));
}

TEST(QuizSounds, AFileTheHostDoesNotShipIsSkipped) {
    // A fixture bundle holding only timesup.mp3 stands in as the main bundle, so every other sound
    // file is absent.
    test::FixtureBundle bundle;
    bundle.write(QStringLiteral("timesup.mp3"), "ID3");
    test::MainBundleScope host(bundle);
    // The tick-tock entry keeps its -1 but has no URL, so the entry still comes back without a
    // file.
    EXPECT_EQ(countdownSound(3), (CountdownSound{std::nullopt, -1}));
    EXPECT_TRUE(countdownSound(0).url);
    // correct.wav is not in the bundle, so no URL is given.
    EXPECT_FALSE(resultSoundUrl(Kind::correct));
}

// The view model with the life flags a test chooses.
class FlagsViewModel : public QuestionViewModel {
public:
    using QuestionViewModel::QuestionViewModel;
    // Each case in AMissedRightAnswerFollowsTheLifeFlags sets all four flags before use.
    bool hasLife = false, hasExtraLife = true, hasNoLife = true, missed = false;
    bool userHasLife() const override { return hasLife; }
    bool userHasExtraLife() const override { return hasExtraLife; }
    bool userHasNoLife() const override { return hasNoLife; }
    bool isUserMissedAnswer() const override { return missed; }
};

struct ResultCase {
    const char* name;
    std::vector<Choice> choices;
    // nullopt means the user made no choice.
    std::optional<QString> selected;
    Kind kind;
};

// The result as the live show screen's view model decides it.
const ResultCase kResults[] = {
    {"RightChosen",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), true),
      choice(QStringLiteral("c"), false)},
     QStringLiteral("b"),
     Kind::correct},
    {"WrongChosen",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), true),
      choice(QStringLiteral("c"), false)},
     QStringLiteral("a"),
     Kind::incorrect},
    {"NothingChosen",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), true),
      choice(QStringLiteral("c"), false)},
     std::nullopt,
     Kind::incorrect},
    {"NoRightAnswer",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), false),
      choice(QStringLiteral("c"), false)},
     QStringLiteral("a"),
     Kind::none},
    // Two choices: the third row has none, yet a right answer is never "eliminated".
    {"TwoChoicesRightChosen",
     {choice(QStringLiteral("a"), true), choice(QStringLiteral("b"), false)},
     QStringLiteral("a"),
     Kind::correct},
    {"TwoChoicesWrongChosen",
     {choice(QStringLiteral("a"), true), choice(QStringLiteral("b"), false)},
     QStringLiteral("b"),
     Kind::incorrect},
    {"TwoChoicesNoRightAnswer",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), false)},
     std::nullopt,
     Kind::disabled},
    {"NoChoices", {}, std::nullopt, Kind::disabled},
    // Four choices on three rows: the right answer past them still judges the pick.
    {"RightAnswerPastTheRows",
     {choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), false),
      choice(QStringLiteral("c"), false), choice(QStringLiteral("d"), true)},
     QStringLiteral("a"),
     Kind::incorrect},
};

// Lets gtest print a case by its name.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultKinds : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultKinds, FollowTheRowStatesOfTheViewModel) {
    const auto& c = GetParam();
    // The live view model gets a question event built from the case's choices.
    auto model = test::liveViewModel(test::questionEvent(c.choices));
    if (c.selected) model->setUserSelectedChoice(*c.selected);
    // At time-up, still in the question perspective: the time's-up banner, for every question.
    EXPECT_EQ(resultViewState(*model, 0), Kind::timesUp);
    // Only in the result perspective does resultViewState judge the choices; before this, every
    // case gives timesUp.
    model->setResultPerspective(true);
    EXPECT_EQ(resultViewState(*model, 0), c.kind);
}

// Each test name comes from the case's name, so the names must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Question, ResultKinds, ::testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultKinds, AMissedRightAnswerFollowsTheLifeFlags) {
    struct Case {
        const char* name;
        bool allowed, hasLife, hasExtraLife, hasNoLife, missed;
        Kind kind;
    };
    // As the rows show: with extra life allowed, missed alone decides missed or incorrect;
    // otherwise hasLife gives extraLife, then hasNoLife with missed decides, and with no flag set
    // the kind is none.
    const Case cases[] = {
        {"extra life allowed", true, false, true, true, false, Kind::incorrect},
        {"extra life allowed, missed", true, false, true, true, true, Kind::missed},
        {"a life left", false, true, false, false, false, Kind::extraLife},
        {"no life, missed", false, false, false, true, true, Kind::missed},
        {"no life", false, false, false, true, false, Kind::incorrect},
        {"nothing known", false, false, false, false, false, Kind::none},
    };
    for (const Case& c : cases) {
        // allowed goes into the constructor; the other four flags go into the subclass's fields
        // below.
        FlagsViewModel model(test::abcEvent(), QRectF(), true, c.allowed, UserMode::player);
        model.hasLife = c.hasLife;
        model.hasExtraLife = c.hasExtraLife;
        model.hasNoLife = c.hasNoLife;
        model.missed = c.missed;
        model.setUserSelectedChoice(QStringLiteral("a"));
        model.setResultPerspective(true);
        EXPECT_EQ(resultViewState(model, 0), c.kind) << c.name;
    }
}

}  // namespace
}  // namespace tarsio
