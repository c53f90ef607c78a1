/*
 * These tests drive ResultIndicatorView on an offscreen QuizScreen whose manual clock gives exact
 * control over animation time. Each test calls animateResultViewPrestationAnimation and advances
 * the clock. The tests cover the banner's look before use, the spring-in, five-second hold and
 * shrink, the behaviour with animations off, and how dropped and forced requests behave. They also
 * check empty and consensus titles, and whether each title fits in every supported language.
 */
#include "quiz_test_support.h"
#include "support/test_support.h"

#include <tarsio/foundation/language.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/quiz/result_indicator_view.h>

#include <gtest/gtest.h>

#include <QLabel>

#include <string>

namespace tarsio {
namespace {

using Kind = ResultIndicatorType;

class ResultBanner : public ::testing::Test {
protected:
    // The banner is placed first, then its Ui is set up on it, then the screen settles. Tests
    // therefore start with layout done and no pending work.
    ResultBanner() {
        banner = screen.place(new ResultIndicatorView(), QRectF(95, 300, 200, 36));
        Ui::ResultIndicatorView ui;
        ui.setupUi(banner);
        screen.settle();
    }
    QString title() const { return banner->titleLabel()->text(); }
    // The presented transform gives the on-screen scale mid-animation, which the timing checks
    // rely on.
    double scale() const { return banner->presentedTransform().scaleX; }

    test::QuizScreen screen;
    ResultIndicatorView* banner = nullptr;
};

TEST_F(ResultBanner, IsAHiddenPillUntilAsked) {
    EXPECT_EQ(banner->cornerRadius(), 18.0);
    EXPECT_TRUE(banner->clipsToBounds());
    EXPECT_EQ(banner->alpha(), 0.0);
    EXPECT_FALSE(banner->duringAnimation());
}

// The timeline runs as follows. The banner starts at 0.01 scale and is full size by 0.3 s. It
// holds through 5.3 s and is shrinking by 5.45 s. The completion runs once by 5.61 s, leaving
// alpha 0 and an empty title. Ten further seconds must not repeat it.
TEST_F(ResultBanner, SpringsInHoldsFiveSecondsShrinksAndThenCompletes) {
    int completions = 0;
    banner->animateResultViewPrestationAnimation(Kind::timesUp, false, std::nullopt,
                                                 [&] { ++completions; });
    EXPECT_EQ(title(), getTitle(Kind::timesUp));
    EXPECT_EQ(QColor(banner->backgroundColor()), QColor(0xFF, 0xBB, 0x3C));
    EXPECT_EQ(banner->alpha(), 1.0);
    EXPECT_NEAR(scale(), 0.01, 1e-9);
    screen.clock.advance(0.3);
    EXPECT_NEAR(scale(), 1.0, 1e-6);
    test::saveScreenshot(screen.window.get(), QStringLiteral("quiz-banner-times-up"));
    screen.clock.advance(5.0);
    EXPECT_NEAR(scale(), 1.0, 1e-6);
    EXPECT_EQ(completions, 0);
    screen.clock.advance(0.15);
    EXPECT_LT(scale(), 0.9);
    EXPECT_EQ(completions, 0);
    screen.clock.advance(0.16);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(banner->alpha(), 0.0);
    EXPECT_EQ(title(), QString());
    EXPECT_FALSE(banner->duringAnimation());
    screen.clock.advance(10);
    EXPECT_EQ(completions, 1);
}

// With animations off, there is no spring and the scale is 1 at once. The completion still waits
// for the hold and lands between 4.99 and 5.01 s.
TEST_F(ResultBanner, WithAnimationsOffItShowsAtFullSizeAndCompletesAfterFiveSeconds) {
    test::AnimationsOffScope off;
    int completions = 0;
    banner->animateResultViewPrestationAnimation(Kind::correct, false, std::nullopt,
                                                 [&] { ++completions; });
    EXPECT_EQ(scale(), 1.0);
    screen.clock.advance(4.99);
    EXPECT_EQ(completions, 0);
    screen.clock.advance(0.02);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(title(), QString());
}

// Without a completion, the banner never leaves. A later unforced request is ignored while a title
// shows, and its completion never runs.
TEST_F(ResultBanner, WithoutACompletionItStaysAndUnforcedRequestsAreDropped) {
    banner->animateResultViewPrestationAnimation(Kind::correct);
    screen.clock.advance(20);
    EXPECT_EQ(title(), getTitle(Kind::correct));
    int dropped = 0;
    banner->animateResultViewPrestationAnimation(Kind::incorrect, false, std::nullopt,
                                                 [&] { ++dropped; });
    screen.clock.advance(20);
    EXPECT_EQ(title(), getTitle(Kind::correct));
    EXPECT_EQ(dropped, 0);
}

// A forced request made at 1 s while timesUp shows is queued rather than dropped. Once the first
// banner finishes, the queued one takes over and the queue empties. Its own completion follows
// within another 5.6 s.
TEST_F(ResultBanner, AForcedRequestWaitsForTheBannerOnViewAndBothCompletionsRun) {
    std::vector<QString> done;
    banner->animateResultViewPrestationAnimation(
        Kind::timesUp, false, std::nullopt, [&] { done.push_back(QStringLiteral("timesUp")); });
    screen.clock.advance(1);
    banner->animateResultViewPrestationAnimation(
        Kind::correct, true, std::nullopt, [&] { done.push_back(QStringLiteral("correct")); });
    EXPECT_EQ(banner->forceDiaplayResultAnimationType(), Kind::correct);
    EXPECT_EQ(title(), getTitle(Kind::timesUp));
    screen.clock.advance(4.61);  // the first banner has gone at 5.6 s
    EXPECT_EQ(done, std::vector<QString>{QStringLiteral("timesUp")});
    EXPECT_EQ(title(), getTitle(Kind::correct));
    EXPECT_FALSE(banner->forceDiaplayResultAnimationType());
    screen.clock.advance(5.6);
    EXPECT_EQ(done, (std::vector<QString>{QStringLiteral("timesUp"), QStringLiteral("correct")}));
}

// Kind::none leaves an empty title, a transparent background and no animation. Because an empty
// title does not count as on view, the consensus request is not dropped. Its message is shown as
// plain text, so the markup stays literal.
TEST_F(ResultBanner, AnEmptyTitleCountsAsNotOnViewAndConsensusShowsItsMessage) {
    banner->animateResultViewPrestationAnimation(Kind::none);
    EXPECT_EQ(title(), QString());
    EXPECT_EQ(banner->backgroundColor().alpha(), 0);
    EXPECT_FALSE(banner->duringAnimation());
    banner->animateResultViewPrestationAnimation(Kind::consensus, false,
                                                 QStringLiteral("LiveQuiz_TimeUp_Text <b>"));
    EXPECT_EQ(title(), QStringLiteral("LiveQuiz_TimeUp_Text <b>"));
    EXPECT_EQ(banner->titleLabel()->textFormat(), Qt::PlainText);
}

// Every kind's title, in each language the library speaks, shows whole inside the pill and clear
// of its rounded ends ("Kamu melewatkan pertanyaan ini" is wider than the banner's 200 points): a
// title wider than the banner's room widens the pill about its centre.
TEST(ResultBannerTitles, ShowWholeInEveryLanguage) {
    const Kind kinds[] = {Kind::correct,   Kind::incorrect, Kind::missed,
                          Kind::extraLife, Kind::disabled,  Kind::timesUp,
                          Kind::watchOnly, Kind::notAllowed, Kind::noneConsensus};
    // This scoped helper sets the device languages and clears them again, so each language run
    // cannot leak into later tests.
    struct Languages {
        explicit Languages(const char* language) { setDevicePreferredLanguages(QStringList{language}); }
        ~Languages() { setDevicePreferredLanguages(std::nullopt); }
    };
    for (const char* language : {"en", "th", "my", "zh-Hant-HK", "id"}) {
        const Languages device(language);
        for (const Kind kind : kinds) {
            SCOPED_TRACE(std::string(language) + ": " + getTitle(kind, std::nullopt).toStdString());
            // A new screen and banner for each kind keeps every measurement free of earlier
            // widening.
            test::QuizScreen screen;
            auto* banner = screen.place(new ResultIndicatorView(), QRectF(95, 300, 200, 36));
            Ui::ResultIndicatorView ui;
            ui.setupUi(banner);
            screen.settle();
            banner->animateResultViewPrestationAnimation(kind);
            screen.clock.advance(0.4);
            EXPECT_EQ(banner->titleLabel()->text(), getTitle(kind, std::nullopt));
            // 195 is the banner's centre (95 + 200 / 2), so any widening must be symmetric.
            EXPECT_NEAR(banner->frame().center().x(), 195, 0.5);
            // Each cut-off text found in the window is reported as its own failure.
            for (const platform::CutText& cut : platform::cutTexts(*screen.window))
                ADD_FAILURE() << cut.fault.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarsio
