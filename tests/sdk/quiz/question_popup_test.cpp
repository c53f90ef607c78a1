#include "quiz_test_support.h"
#include "support/hostile_text.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <tarsio/foundation/color_scheme.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/haptics.h>
#include <tarsio/platform/label.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/uikit/circular_progress.h>

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

namespace tarsio {
namespace {

using State = ChoiceTableViewCellState;

struct Report {
    int choiceIndex;
    Choice choice;
    std::shared_ptr<QuestionnaireSocketEvent> event;
};

// A popup waiting behind the quiz in the same queue.
class CountingPopup : public PopupView {
public:
    void display(std::function<void()>) override { ++displays; }
    int displays = 0;
};

class RecordingDelegate : public QuestionViewControllerDelegate {
public:
    void userDidSelectedChoice(int choiceIndex, const Choice& choice,
                               const std::shared_ptr<QuestionnaireSocketEvent>& event) override {
        reports.push_back({choiceIndex, choice, event});
    }
    std::vector<Report> reports;
};

// The live show screen's part: a screen in the window that hosts the popup through its queue.
class QuestionPopup : public ::testing::Test {
protected:
    QuestionPopup() {
        platform::Haptics::setHandler([this](platform::Haptics::Feedback) { ++vibrations; });
        factories.install();
        factories.http->setHandler(
            [](const core::HTTPRequest&) { return test::FakeHTTPAdapter::makeResult(200, "{}"); });
        host = new platform::ViewController();
        screen.window->setRootViewController(host);
        screen.window->makeKeyAndVisible();
        screen.settle();
    }
    ~QuestionPopup() override { platform::Haptics::setHandler({}); }

    // Builds the popup as the live show screen does and queues it.
    void ask(std::shared_ptr<QuestionnaireSocketEvent> event = test::abcEvent(),
             bool withBanner = true) {
        popup = QuestionViewController::make();
        watch = popup.get();
        popup->setDelegate(&delegate);
        popup->viewModel = test::liveViewModel(std::move(event));
        popup->parentController = host;
        if (!withBanner) {
            popup->loadViewIfNeeded();
            delete popup->ui().resultContainerView.data();
        }
        queue.pushPopup(popup);
        popup.reset();  // the queue and the screen hold it from here
        screen.settle();
    }
    // A window of the phone's size, with a screen to ask on, the clock counted from now.
    void usePhone(const QSizeF& phone) {
        host = new platform::ViewController();
        screen.window = std::make_unique<platform::Window>(phone);
        screen.window->setRootViewController(host);
        screen.window->makeKeyAndVisible();
        screen.settle();
        elapsed = 0;
    }
    // Asks a question of three answers on a phone of that size, the clock counted from now.
    void askOn(const QSizeF& phone, const char* title, const char* const (&answers)[3]) {
        auto event = test::abcEvent();
        event->question->title = QString::fromUtf8(title);
        for (std::size_t i = 0; i < 3; ++i)
            event->question->choices[i].answer = QString::fromUtf8(answers[i]);
        usePhone(phone);
        ask(event);
    }
    QString countLabel() const { return watch->ui().timerProgressLabel->text(); }
    QString bannerTitle() const {
        return watch->ui().resultContainerView
                   ? watch->ui().resultContainerView->titleLabel()->text()
                   : QString();
    }
    ChoiceTableViewCell* row(int index) const {
        return qobject_cast<ChoiceTableViewCell*>(watch->ui().tableView->cellForRow(index));
    }
    void tapRow(int index) {
        platform::TouchSimulator touch(screen.window.get());
        QWidget* cell = watch->ui().tableView->cellForRow(index);
        ASSERT_TRUE(cell);
        touch.tap(cell->mapTo(screen.window.get(), cell->rect().center()));
        screen.settle();
    }
    QString playing() const {
        return watch->soundEffectAudioPlayer() ? watch->soundEffectAudioPlayer()->url().fileName()
                                               : QString();
    }
    bool onScreen() const {
        return watch && watch->viewIfLoaded() && watch->viewIfLoaded()->superview() == host->view();
    }
    // Advances to `t` seconds after the popup was queued.
    void at(double t) {
        screen.clock.advance(t - elapsed);
        elapsed = t;
        screen.settle();
    }

    test::TrackingSlotsScope slots;
    test::CountingFactories factories;
    test::DemoHostBundleScope hostBundle;
    test::QuizScreen screen;
    platform::ViewController* host = nullptr;
    PopupController queue;
    RecordingDelegate delegate;
    std::shared_ptr<QuestionViewController> popup;
    QPointer<QuestionViewController> watch;
    int vibrations = 0;
    double elapsed = 0;
};

// t = 0: queued and shown; the show animation ends at 0.3 s with the first tick (10); each second
// one less, 0 at 10.3 s.
constexpr double kFirstTick = 0.3;
constexpr double kTimeUp = 10.3;

TEST_F(QuestionPopup, CountsDownWithLabelRingColourPulseAndSounds) {
    ask();
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(countLabel(), QStringLiteral(" "));
    EXPECT_EQ(watch->ui().timerProgressBar->angle(), 0.0);
    const auto colourOf = [](ColorScheme role) { return QColor(color(role)); };
    const ZelCircularProgress* ring = watch->ui().timerProgressBar;
    platform::AudioPlayer* ticktock = nullptr;
    for (int count = 10; count >= 0; --count) {
        at(kFirstTick + (10 - count) + 0.001);
        EXPECT_EQ(countLabel(), QString::number(count)) << count;
        const ColorScheme role = count >= 4   ? ColorScheme::timerProgressBarProgress4
                                 : count == 3 ? ColorScheme::timerProgressBarProgress3
                                 : count == 2 ? ColorScheme::timerProgressBarProgress2
                                 : count == 1 ? ColorScheme::timerProgressBarProgress1
                                              : ColorScheme::timerProgressBarProgress0;
        EXPECT_EQ(QColor(ring->progressColors().value(0)), colourOf(role)) << count;
        // The last seconds pulse from 125 %; earlier ones do not.
        const double pulse = watch->ui().timerProgressFillView->presentedTransform().scaleX;
        if (count <= 3) {
            EXPECT_GT(pulse, 1.2) << count;
        } else {
            EXPECT_EQ(pulse, 1.0) << count;
        }
        if (count == 3) {
            EXPECT_EQ(playing(), QStringLiteral("ticktock.wav"));
            EXPECT_EQ(watch->soundEffectAudioPlayer()->numberOfLoops(), -1);
            ticktock = watch->soundEffectAudioPlayer();
        } else if (count == 2 || count == 1) {
            EXPECT_EQ(watch->soundEffectAudioPlayer(), ticktock)
                << "the tick-tock goes on at " << count;
        } else if (count == 0) {
            EXPECT_EQ(playing(), QStringLiteral("timesup.mp3"));
            EXPECT_EQ(watch->soundEffectAudioPlayer()->numberOfLoops(), 0);
        } else {
            EXPECT_EQ(playing(), QString()) << count;
        }
        if (count == 10) test::saveScreenshot(screen.window.get(), QStringLiteral("quiz-popup-10"));
        if (count == 3) test::saveScreenshot(screen.window.get(), QStringLiteral("quiz-popup-3"));
        if (count >= 1) {
            // The ring reaches 36 degrees per second gone within the second, full from 1.
            at(kFirstTick + (10 - count) + 0.999);
            EXPECT_NEAR(ring->presentedAngle(), std::min(360.0, 36.0 * (11 - count)), 0.5) << count;
        }
    }
    EXPECT_FALSE(watch->isCounting());
    test::saveScreenshot(screen.window.get(), QStringLiteral("quiz-popup-0"));
}

TEST_F(QuestionPopup, ARightAnswerRunsTheWholeTimeline) {
    ask();
    at(3);
    tapRow(1);
    EXPECT_EQ(row(1)->state(), State::selected);
    EXPECT_EQ(row(0)->state(), State::unselected);

    at(kTimeUp + 0.001);
    // Locked and reported at once; no banner yet.
    EXPECT_EQ(row(0)->state(), State::unselected);
    ASSERT_EQ(factories.http->requests().size(), 1u);
    EXPECT_EQ(factories.http->lastRequest().url.path(), QStringLiteral("/v1/quiz/select-answer/b"));
    EXPECT_EQ(bannerTitle(), QString());

    at(kTimeUp + 0.3 + 0.001);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::timesUp));
    EXPECT_EQ(playing(), QStringLiteral("timesup.mp3"));  // the banner has no sound of its own
    EXPECT_TRUE(delegate.reports.empty());

    at(kTimeUp + 5.9 - 0.01);
    EXPECT_EQ(row(1)->state(), State::selected);
    at(kTimeUp + 5.9 + 0.001);
    EXPECT_EQ(row(1)->state(), State::selectedRight);
    EXPECT_EQ(row(0)->state(), State::unselectedWrong);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::correct));
    EXPECT_EQ(playing(), QStringLiteral("correct.wav"));
    ASSERT_TRUE(watch->confettiView());
    EXPECT_TRUE(watch->confettiView()->isActive());
    EXPECT_EQ(watch->confettiView()->intensity, 0.5f);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0].choiceIndex, 1);
    EXPECT_EQ(delegate.reports[0].choice.choiceID, QStringLiteral("b"));
    EXPECT_EQ(delegate.reports[0].event, watch->viewModel->event());
    at(kTimeUp + 5.9 + 2.1);
    test::saveScreenshot(screen.window.get(), QStringLiteral("quiz-popup-right-answer"));

    at(kTimeUp + 11.5 - 0.01);
    EXPECT_TRUE(onScreen());
    at(kTimeUp + 11.5 + 0.01);
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
    at(kTimeUp + 30);
    EXPECT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(factories.http->requests().size(), 1u);
}

TEST_F(QuestionPopup, WithoutABannerTheResultFollowsAtOnceAndClosesFiveSecondsLater) {
    ask(test::abcEvent(), /*withBanner=*/false);
    at(2);
    tapRow(0);
    at(kTimeUp + 0.3 - 0.01);
    EXPECT_EQ(row(0)->state(), State::selected);
    at(kTimeUp + 0.3 + 0.001);
    EXPECT_EQ(row(0)->state(), State::selectedWrong);
    EXPECT_EQ(playing(), QStringLiteral("wrong.wav"));
    EXPECT_FALSE(watch->confettiView());
    EXPECT_EQ(delegate.reports.size(), 1u);
    at(kTimeUp + 5.3 - 0.01);
    EXPECT_TRUE(onScreen());
    at(kTimeUp + 5.3 + 0.01);
    EXPECT_FALSE(onScreen());
}

TEST_F(QuestionPopup, WithAnimationsOffTheCountdownStartsAtOnce) {
    test::AnimationsOffScope off;
    ask();
    EXPECT_EQ(countLabel(), QStringLiteral("10"));
    at(10.001);
    EXPECT_EQ(countLabel(), QStringLiteral("0"));
    EXPECT_EQ(watch->ui().timerProgressFillView->presentedTransform().scaleX, 1.0);
    at(10.3 + 0.001);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::timesUp));
    at(15.3 + 0.01);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::incorrect));
    at(20.3 - 0.02);
    EXPECT_TRUE(onScreen());
    at(20.3 + 0.02);
    EXPECT_FALSE(onScreen());
}

TEST_F(QuestionPopup, TheFirstChoiceIsFinalOthersShakeAndVibrate) {
    ask();
    at(2);
    tapRow(0);
    tapRow(2);
    EXPECT_TRUE(row(2)->isShaking());
    EXPECT_EQ(vibrations, 1);
    tapRow(0);  // the locked-in row: only its click
    EXPECT_EQ(vibrations, 1);
    EXPECT_EQ(watch->viewModel->userSelectedChoiceId(), QStringLiteral("a"));
    EXPECT_EQ(watch->viewModel->userSelectedChoiceIndex(), 0);

    // During the time's-up banner the other rows still shake; in the result nothing happens.
    at(kTimeUp + 1);
    tapRow(1);
    EXPECT_EQ(vibrations, 2);
    at(kTimeUp + 7);
    tapRow(1);
    EXPECT_EQ(vibrations, 2);
    EXPECT_EQ(watch->viewModel->userSelectedChoiceId(), QStringLiteral("a"));
}

TEST_F(QuestionPopup, NoChoiceNoReportButStillAResult) {
    ask();
    at(kTimeUp + 0.001);
    EXPECT_EQ(row(0)->state(), State::unselected);
    at(kTimeUp + 6);
    EXPECT_TRUE(factories.http->requests().empty());
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::incorrect));
    EXPECT_EQ(row(1)->state(), State::unselectedRight);
}

// The card's texts as the quiz sets them: the question in 16-point Circular, semibold, dark grey;
// the count in 26-point semibold, white on the ring's fill; the banner's title in 14-point white.
TEST_F(QuestionPopup, ItsTextsAreSetInTheQuizsStyles) {
    ask();
    at(2);
    ASSERT_TRUE(onScreen());
    const auto colourOf = [](const QWidget* label) {
        return label->palette().color(QPalette::WindowText);
    };
    const auto pointSize = [](double size) {
        return platform::Fonts::font(QStringLiteral("Circular"), size).pointSizeF();
    };
    const platform::Label* title = watch->ui().titleLabel;
    EXPECT_EQ(title->font().pointSizeF(), pointSize(16));
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(title->textColor(), QColor(81, 85, 121));
    const QLabel* count = watch->ui().timerProgressLabel;
    EXPECT_EQ(count->font().pointSizeF(), pointSize(26));
    EXPECT_EQ(count->font().weight(), QFont::DemiBold);
    EXPECT_EQ(colourOf(count), QColor(Qt::white));  // on the ring's coloured fill
    const QLabel* banner = watch->ui().resultContainerView->titleLabel();
    at(kTimeUp + 0.3 + 0.001);
    EXPECT_EQ(banner->font().pointSizeF(), pointSize(14));
    EXPECT_EQ(colourOf(banner), QColor(Qt::white));
}

// Only a choice the backend marked correct is judged right: its row turns green, the "correct"
// banner and sound come with confetti. A choice sent without the flag is a wrong one.
TEST_F(QuestionPopup, OnlyAChoiceMarkedCorrectIsJudgedRight) {
    const struct {
        const char* name;
        std::optional<bool> correct;  // the locked-in choice's flag
        State row;
        ResultIndicatorType banner;
        const char* sound;
    } cases[] = {
        {"marked correct", true, State::selectedRight, ResultIndicatorType::correct, "correct.wav"},
        {"marked wrong", false, State::selectedWrong, ResultIndicatorType::incorrect, "wrong.wav"},
        {"sent without the flag", std::nullopt, State::selectedWrong,
         ResultIndicatorType::incorrect, "wrong.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        elapsed = 0;
        ask(test::questionEvent({test::choice(QStringLiteral("a"), c.correct),
                                 test::choice(QStringLiteral("b"), true)}));
        at(2);
        tapRow(0);
        at(kTimeUp + 5.9 + 0.001);
        ASSERT_TRUE(onScreen());
        EXPECT_EQ(row(0)->state(), c.row);
        EXPECT_EQ(bannerTitle(), getTitle(c.banner));
        EXPECT_EQ(playing(), QLatin1String(c.sound));
        EXPECT_EQ(watch->confettiView() != nullptr, c.banner == ResultIndicatorType::correct);
        at(kTimeUp + 12);
        EXPECT_FALSE(onScreen());
    }
}

// A choice the backend sent without an id can never be locked in: with nothing chosen, its row
// shows the result as every row the user did not choose does, never with the chosen row's full
// bar.
TEST_F(QuestionPopup, AChoiceWithoutAnIdIsNeverShownAsTheUsersChoice) {
    ask(test::questionEvent({test::choice(std::nullopt, false, QStringLiteral("Maybe")),
                             test::choice(QStringLiteral("b"), true),
                             test::choice(QStringLiteral("c"), false)}));
    at(kTimeUp + 9);  // the result, its bars grown
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(row(0)->state(), State::unselectedWrong);
    const auto bar = [&](int index) { return row(index)->ui().highlightView->width(); };
    EXPECT_EQ(bar(0), bar(2));
    EXPECT_EQ(bar(0), ChoiceTableViewCell::kHighlightMinimumWidth);
    EXPECT_TRUE(delegate.reports.empty());
}

TEST_F(QuestionPopup, ATwoChoiceQuestionShowsItsRealResult) {
    ask(test::questionEvent(
        {test::choice(QStringLiteral("a"), true), test::choice(QStringLiteral("b"), false)}));
    EXPECT_FALSE(row(2));  // a plain cell stands in the third row
    at(2);
    tapRow(0);
    at(kTimeUp + 0.4);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::timesUp));
    at(kTimeUp + 6);
    EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::correct));
    EXPECT_EQ(playing(), QStringLiteral("correct.wav"));
    EXPECT_TRUE(watch->confettiView());
}

// Whatever the question and its answers say, as the socket event's JSON brings them, the popup
// shows them as plain characters, takes a tap, reports it, shows the result and closes.
TEST_F(QuestionPopup, HostileQuestionAndAnswerTextsShowAsPlainTextAndThePopupStillWorks) {
    std::size_t asked = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const auto choice = [&](const char* id, bool correct) {
            return QJsonObject{{QStringLiteral("choice_id"), QLatin1String(id)},
                               {QStringLiteral("answer"), hostile.text},
                               {QStringLiteral("is_correct_answer"), correct}};
        };
        auto question = std::make_shared<Question>(QJsonObject{
            {QStringLiteral("question_id"), QStringLiteral("q%1").arg(asked)},
            {QStringLiteral("question"), hostile.text},
            {QStringLiteral("choices"), QJsonArray{choice("a", false), choice("b", true)}}});
        elapsed = 0;
        ask(std::make_shared<QuestionnaireSocketEvent>(question, QStringLiteral("s1")));
        at(2);
        ASSERT_TRUE(onScreen());
        EXPECT_TRUE(test::showsAsPlainText(watch->ui().titleLabel->text(), hostile.text));
        for (int index : {0, 1}) {
            ASSERT_TRUE(row(index));
            EXPECT_EQ(row(index)->ui().titleLabel->textFormat(), Qt::PlainText);
            EXPECT_TRUE(test::showsAsPlainText(row(index)->ui().titleLabel->text(), hostile.text));
        }
        test::saveScreenshot(screen.window.get(),
                             QStringLiteral("quiz-popup-hostile-%1").arg(asked + 1));

        tapRow(1);
        EXPECT_EQ(row(1)->state(), State::selected);
        at(kTimeUp + 5.9 + 0.001);
        EXPECT_EQ(row(1)->state(), State::selectedRight);
        EXPECT_EQ(bannerTitle(), getTitle(ResultIndicatorType::correct));
        at(kTimeUp + 12);
        EXPECT_FALSE(onScreen());
        ASSERT_EQ(delegate.reports.size(), ++asked);
        EXPECT_EQ(delegate.reports.back().choice.choiceID, QStringLiteral("b"));
    }
    EXPECT_EQ(factories.http->requests().size(), asked);
}

// A question longer than its box shows whole lines, the last one ending in an ellipsis: no glyph
// is cut at the top or the bottom edge of the box.
TEST_F(QuestionPopup, ALongQuestionShowsWholeLinesInItsBox) {
    const QString sentence = QStringLiteral(
        "Which of these trail shoes, all of them in the show's spring drop and sold out last "
        "year within an hour, has the knit upper that the host talked about? ");
    QStringList titles{sentence.repeated(4)};
    for (const test::HostileText& hostile : test::hostileTexts()) {
        if (hostile.name == "megabyte of words") titles << hostile.text;
    }
    ASSERT_EQ(titles.size(), 2);
    for (const QString& title : titles) {
        auto event = test::abcEvent();
        event->question->title = title;
        elapsed = 0;
        ask(event);
        at(2);
        ASSERT_TRUE(onScreen());
        platform::Label* label = watch->ui().titleLabel;
        ASSERT_GT(platform::wrappedLines(label->text(), label->font(), label->width(), 0).size(),
                  std::size_t(label->numberOfLines()));

        // The box alone, at the phone's density, on a transparent ground.
        constexpr int kDensity = 3;
        QImage image(label->size() * kDensity, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kDensity);
        image.fill(Qt::transparent);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto inkedRows = [&image](int y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) return true;
            }
            return false;
        };
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) inked += inkedRows(y) ? 1 : 0;
        EXPECT_GT(inked, image.height() / 3);  // the text is drawn
        EXPECT_FALSE(inkedRows(0));
        EXPECT_FALSE(inkedRows(image.height() - 1));
        test::saveScreenshot(screen.window.get(),
                             QStringLiteral("quiz-popup-long-title-%1").arg(title.size()));

        watch->dismiss();
        screen.settle();
    }
}

// On the narrowest, a common and the widest phone: the card keeps a margin from the screen's
// sides, shows a question of up to four lines whole and answers of a few words on two lines, ends
// below the answers during the countdown and makes room for the banner from time-up on.
TEST_F(QuestionPopup, TheCardFitsEveryPhoneAndShowsItsTextsWhole) {
    auto event = test::abcEvent();
    event->question->title = QStringLiteral(
        "Our designer sketched tonight's jacket on a train, then sewed the first one by hand. "
        "Where is her studio?");
    const QString answers[] = {QStringLiteral("In the old riverside exhibition hall at Pier 9"),
                               QStringLiteral("Above the night market on Lantern Street"),
                               QStringLiteral("Next to the ferry terminal")};
    for (std::size_t i = 0; i < event->question->choices.size(); ++i) {
        event->question->choices[i].answer = answers[i];
    }
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(390, 844), QSizeF(430, 932)}) {
        SCOPED_TRACE(phone.width());
        usePhone(phone);
        ask(event);
        at(2);
        ASSERT_TRUE(onScreen());
        const auto& ui = watch->ui();
        const QRectF card = ui.containerView->frame();
        EXPECT_GE(card.left(), 12);
        EXPECT_LE(card.right(), phone.width() - 12);
        EXPECT_GE(card.top(), 0);
        EXPECT_LE(card.bottom(), phone.height());

        platform::Label* title = ui.titleLabel;
        const auto needed = platform::wrappedLines(title->text(), title->font(), title->width(), 0);
        EXPECT_LE(needed.size(), 4u);
        EXPECT_GE(title->height() + 0.5, title->sizeThatFits(QSizeF(title->width(), 0)).height());
        for (int index = 0; index < 3; ++index) {
            QLabel* answer = row(index)->ui().titleLabel;
            const auto lines =
                platform::wrappedLines(answer->text(), answer->font(), answer->width(), 0);
            EXPECT_LE(lines.size(), 2u) << answer->text().toStdString();
            EXPECT_GE(answer->height(),
                      QFontMetricsF(answer->font()).lineSpacing() * double(lines.size()));
        }
        // No empty band under the answers while the question counts down.
        const double tableBottom = ui.tableView->frame().bottom();
        EXPECT_NEAR(card.height() - tableBottom, 18, 0.5);

        at(11.2);  // time is up: the banner springs in below the answers, inside the card
        ASSERT_TRUE(watch);
        const QRectF grown = watch->ui().containerView->frame();
        const QRectF banner = watch->ui().resultContainerView->frame();
        EXPECT_GT(grown.height(), card.height());
        EXPECT_TRUE(QRectF(QPointF(0, 0), grown.size()).contains(banner));
        EXPECT_GE(banner.top(), watch->ui().tableView->frame().bottom());
        EXPECT_LE(grown.bottom(), phone.height());
        test::saveScreenshot(screen.window.get(),
                             QStringLiteral("quiz-popup-phone-%1").arg(phone.width()));
        watch->dismiss();
        screen.settle();
    }
}

// Thai, Burmese and Vietnamese texts take the lines they need in their own line height: a choice
// of two lines of Thai is whole (the choices differ only at their ends), and so is a question of
// 160 Vietnamese characters, on the narrowest and the widest phone, during the countdown and
// with the banner.
TEST_F(QuestionPopup, QuestionAndChoicesTakeTheRoomTheirScriptsNeed) {
    const struct {
        const char* title;
        const char* answers[3];
    } questions[] = {
        {"รองเท้ารุ่นไหนที่พิธีกรบอกว่ามีพื้นรองเท้าคาร์บอนและผ้าถักรีไซเคิล?",
         {"รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีกรมท่า", "รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีเทาอ่อน",
          "รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีดำล้วน"}},
        {"ယနေ့ ရှိုးတွင် ဘယ်ဖိနပ်က အပေါ့ဆုံးလဲ?",
         {"အပြေးဖိနပ် အပေါ့စား အပြာရောင်", "အပြေးဖိနပ် အပေါ့စား အနီရောင်", "အပြေးဖိနပ် အပေါ့စား အစိမ်းရောင်"}},
        {"Đôi giày chạy địa hình nào trong buổi phát trực tiếp hôm nay có đế carbon, thân dệt "
         "tái chế và miếng phản quang ở gót để chạy buổi tối an toàn hơn vào mùa mưa?",
         {"Giày chạy địa hình siêu nhẹ đế carbon màu xanh navy",
          "Giày chạy địa hình siêu nhẹ đế carbon màu xám tro",
          "Giày chạy địa hình siêu nhẹ đế carbon màu đen tuyền"}},
    };
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(430, 932)}) {
        for (const auto& q : questions) {
            SCOPED_TRACE(std::string(q.title) + " at " + std::to_string(phone.width()));
            askOn(phone, q.title, q.answers);
            for (const double t : {2.0, 11.2}) {
                at(t);
                ASSERT_TRUE(onScreen());
                for (const platform::CutText& cut : platform::cutTexts(*screen.window))
                    ADD_FAILURE() << "at " << t << ": " << cut.fault.toStdString();
                EXPECT_FALSE(watch->ui().titleLabel->shownLines().cut)
                    << "at " << t << " title " << watch->ui().titleLabel->height() << " of "
                    << watch->ui()
                           .titleLabel->sizeThatFits(QSizeF(watch->ui().titleLabel->width(), 0))
                           .height()
                    << ", card " << watch->ui().containerView->frame().height() << ", table "
                    << watch->ui().tableView->frame().height();
                for (int index = 0; index < 3; ++index) {
                    auto* answer = qobject_cast<platform::TextLabel*>(row(index)->ui().titleLabel);
                    ASSERT_TRUE(answer);
                    const platform::TextLines lines = answer->shownLines();
                    EXPECT_FALSE(lines.cut) << index;
                    QString shown;
                    for (const platform::TextLine& line : lines.lines) shown += line.text;
                    EXPECT_EQ(shown.remove(u' '), answer->text().remove(u' ')) << index;
                }
                EXPECT_LE(watch->ui().containerView->frame().bottom(), phone.height());
            }
            watch->dismiss();
            screen.settle();
        }
    }
}

// A long question in Vietnamese or in Burmese reads whole on the narrowest, a common and the widest
// phone, while it counts down, at time-up and on the result card, with answers of a line or of
// four: where the card cannot grow to hold them all, the answers give up lines (ending in "…")
// before the question does. Only a question that the screen has no room for even then ends in
// "…", on every card alike.
TEST_F(QuestionPopup, ALongQuestionReadsWholeOnTheQuestionAndResultCards) {
    const char* vietnamese =
        "Đôi giày chạy địa hình nào trong buổi phát trực tiếp hôm nay có đế carbon, thân dệt tái "
        "chế, miếng phản quang ở gót để chạy buổi tối an toàn hơn vào mùa mưa và dây buộc nhanh?";
    const char* burmese =
        "ယနေ့ ရှိုးတွင် ဘယ်ဖိနပ်က အပေါ့ဆုံးလဲ? ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ "
        "မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။ အပြေးဖိနပ် အပေါ့စား အပြာရောင် အနီရောင် အစိမ်းရောင် "
        "ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။";
    const char* longerBurmese =
        "ယနေ့ ရှိုးတွင် ဘယ်ဖိနပ်က အပေါ့ဆုံးလဲ? ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ "
        "မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။ အပြေးဖိနပ် အပေါ့စား အပြာရောင် အနီရောင် အစိမ်းရောင် "
        "ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။ ပွဲစဉ်အတွင်း ဝယ်ယူသူတိုင်း အခမဲ့ ပို့ဆောင်ပေးပြီး "
        "ပထမဆုံး ဖြေဆိုသူ တစ်ရာအတွက် အထူးလျှော့စျေး ဘောက်ချာ ရရှိမည်ဖြစ်ပါသည်။";
    const std::array<const char*, 3> shortVietnamese{
        "Giày chạy địa hình siêu nhẹ đế carbon màu xanh navy",
        "Giày chạy địa hình siêu nhẹ đế carbon màu xám tro",
        "Giày chạy địa hình siêu nhẹ đế carbon màu đen tuyền"};
    const std::array<const char*, 3> longVietnamese{
        "Giày chạy địa hình siêu nhẹ đế carbon màu xanh navy, dây phản quang, lót êm và mũi "
        "giày chống va đập cho đường núi đá",
        "Giày chạy địa hình siêu nhẹ đế carbon màu xám tro, dây phản quang, lót êm và mũi giày "
        "chống va đập cho đường núi đá",
        "Giày chạy địa hình siêu nhẹ đế carbon màu đen tuyền, dây phản quang, lót êm và mũi "
        "giày chống va đập cho đường núi đá"};
    const std::array<const char*, 3> shortBurmese{
        "အပြေးဖိနပ် အပေါ့စား အပြာရောင်", "အပြေးဖိနပ် အပေါ့စား အနီရောင်", "အပြေးဖိနပ် အပေါ့စား အစိမ်းရောင်"};
    const std::array<const char*, 3> longBurmese{
        "အပြေးဖိနပ် အပေါ့စား အပြာရောင် ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ ဘောက်ချာ ရယူပါ။",
        "အပြေးဖိနပ် အပေါ့စား အနီရောင် ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ ဘောက်ချာ ရယူပါ။",
        "အပြေးဖိနပ် အပေါ့စား အစိမ်းရောင် ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ ဘောက်ချာ ရယူပါ။"};
    const QString tooLong = QString::fromUtf8(vietnamese).repeated(8);
    const struct {
        const char* name;
        QString title;
        std::array<const char*, 3> answers;
        double wholeFrom;  // the narrowest of the phones that has room for the whole question
    } questions[] = {
        {"vietnamese, short answers", QString::fromUtf8(vietnamese), shortVietnamese, 320},
        {"vietnamese, long answers", QString::fromUtf8(vietnamese), longVietnamese, 320},
        {"burmese, short answers", QString::fromUtf8(burmese), shortBurmese, 320},
        {"burmese, long answers", QString::fromUtf8(burmese), longBurmese, 320},
        {"longer burmese, long answers", QString::fromUtf8(longerBurmese), longBurmese, 390},
        {"too long for any phone", tooLong, longVietnamese, 1000},
    };
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(390, 844), QSizeF(430, 932)}) {
        for (const auto& q : questions) {
            SCOPED_TRACE(testing::Message() << q.name << " at " << phone.width());
            auto event = test::abcEvent();
            event->question->title = q.title;
            for (std::size_t i = 0; i < 3; ++i)
                event->question->choices[i].answer = QString::fromUtf8(q.answers[i]);
            usePhone(phone);
            ask(event);
            at(2);
            ASSERT_TRUE(onScreen());
            const platform::TextLines asked = watch->ui().titleLabel->shownLines();
            const bool whole = phone.width() >= q.wholeFrom;
            EXPECT_EQ(asked.cut, !whole);
            if (whole) {
                QString shown;
                for (const platform::TextLine& line : asked.lines) shown += line.text;
                EXPECT_EQ(shown.remove(u' '), QString(q.title).remove(u' '));
            }
            for (const double t : {2.0, 11.2, 16.5}) {  // counting down, time-up, the result
                at(t);
                ASSERT_TRUE(watch);
                for (const platform::CutText& cut : platform::cutTexts(*screen.window))
                    ADD_FAILURE() << "at " << t << ": " << cut.fault.toStdString();
                const platform::TextLines shown = watch->ui().titleLabel->shownLines();
                EXPECT_EQ(shown.cut, asked.cut) << t;
                ASSERT_EQ(shown.lines.size(), asked.lines.size()) << t;
                for (std::size_t i = 0; i < shown.lines.size(); ++i)
                    EXPECT_EQ(shown.lines[i].text, asked.lines[i].text) << t;
                const QRectF card = watch->ui().containerView->frame();
                EXPECT_GE(card.top(), 0) << t;
                EXPECT_LE(card.bottom(), phone.height()) << t;
            }
            watch->dismiss();
            screen.settle();
        }
    }
}

// A question with more choices than the card has rows shows its rows and says so once.
TEST_F(QuestionPopup, MoreChoicesThanRowsShowTheRowsAndWarnOnce) {
    test::LogCapture log;
    ask(test::questionEvent(
        {test::choice(QStringLiteral("a"), false), test::choice(QStringLiteral("b"), true),
         test::choice(QStringLiteral("c"), false), test::choice(QStringLiteral("d"), false)}));
    at(2);
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(watch->ui().tableView->numberOfRows(), 3);
    EXPECT_EQ(row(2)->ui().titleLabel->text(), QStringLiteral("c"));
    at(12);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "tarsio.quiz: The question has 4 choices; the card shows the "
                               "first 3.")});
}

// The card shows the first three of five choices; wherever the right answer stands among the
// five, the user's pick has its result: the banner comes with its title and colour and the host's
// delegate hears the pick, also when the right answer is not among the rows shown.
TEST_F(QuestionPopup, APickHasItsResultWhereverTheRightAnswerStands) {
    const struct {
        int right;                  // the right answer's position among the choices, from 1
        std::optional<int> picked;  // the row the user taps, from 1
        ResultIndicatorType banner;
    } cases[] = {
        {1, 1, ResultIndicatorType::correct},   {1, 2, ResultIndicatorType::incorrect},
        {2, 3, ResultIndicatorType::incorrect}, {3, 3, ResultIndicatorType::correct},
        {4, 1, ResultIndicatorType::incorrect}, {4, 3, ResultIndicatorType::incorrect},
        {5, 2, ResultIndicatorType::incorrect}, {4, std::nullopt, ResultIndicatorType::incorrect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "right answer " << c.right << ", picked " << (c.picked ? *c.picked : 0));
        std::vector<Choice> choices;
        for (int position = 1; position <= 5; ++position) {
            choices.push_back(
                test::choice(QString(QChar(u'a' + position - 1)), position == c.right));
        }
        delegate.reports.clear();
        elapsed = 0;
        ask(test::questionEvent(choices));
        at(2);
        if (c.picked) tapRow(*c.picked - 1);
        at(kTimeUp + 5.9 + 0.5);  // the result banner has sprung in
        ASSERT_TRUE(onScreen());
        const ResultIndicatorView* banner = watch->ui().resultContainerView;
        EXPECT_TRUE(banner->isVisible());
        EXPECT_NEAR(banner->presentedAlpha(), 1.0, 0.01);
        EXPECT_EQ(banner->titleLabel()->text(), getTitle(c.banner));
        EXPECT_EQ(QColor(banner->backgroundColor()), QColor(backgroundColor(c.banner)));
        EXPECT_EQ(playing(), QLatin1String(c.banner == ResultIndicatorType::correct ? "correct.wav"
                                                                                    : "wrong.wav"));
        if (c.picked) {
            EXPECT_EQ(row(*c.picked - 1)->state(),
                      *c.picked == c.right ? State::selectedRight : State::selectedWrong);
            ASSERT_EQ(delegate.reports.size(), 1u);
            EXPECT_EQ(delegate.reports[0].choiceIndex, *c.picked - 1);
            EXPECT_EQ(delegate.reports[0].choice.choiceID,
                      choices[std::size_t(*c.picked - 1)].choiceID);
            EXPECT_EQ(delegate.reports[0].event, watch->viewModel->event());
        } else {
            EXPECT_TRUE(delegate.reports.empty());
        }
        at(kTimeUp + 12);
        EXPECT_FALSE(onScreen());
    }
}

TEST_F(QuestionPopup, GoesBeneathAnOpenBottomPanel) {
    auto* panel = new PopupPanel();
    host->view()->addSubview(panel);
    ask();
    const QList<QWidget*> subviews = host->view()->subviews();
    ASSERT_GE(subviews.size(), 2);
    EXPECT_EQ(subviews.last(), panel);
    EXPECT_EQ(subviews[subviews.size() - 2], watch->view());
}

TEST_F(QuestionPopup, WithoutAParentTheQueueMovesOnAtOnce) {
    auto orphan = QuestionViewController::make();
    orphan->viewModel = test::liveViewModel(test::abcEvent());
    queue.pushPopup(orphan);
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
    ask();
    EXPECT_TRUE(onScreen());
}

TEST_F(QuestionPopup, CoveredAndShownAgainItCountsOnAndReportsOnce) {
    auto next = std::make_shared<CountingPopup>();
    ask();
    queue.pushPopup(next);
    at(3);
    tapRow(1);
    auto* cover = new platform::ViewController();
    host->present(cover, false);
    at(5);
    EXPECT_EQ(next->displays, 0);  // the quiz is not over
    host->dismiss(false);
    at(6.001);
    EXPECT_EQ(countLabel(), QStringLiteral("5"));  // not started again
    at(kTimeUp + 12);
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(next->displays, 1);
    EXPECT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(factories.http->requests().size(), 1u);
}

// Covered by a pushed screen (the host's product page) for the tick-tock at 3, the bell at 0 and
// the result: the quiz runs its course without a sound over the host's screen.
TEST_F(QuestionPopup, CoveredItPlaysNoSoundButKeepsItsTimeline) {
    ask();
    at(3);
    tapRow(1);
    host->present(new platform::ViewController(), false);
    for (double t : {kTimeUp - 3 + 0.5, kTimeUp + 0.5, kTimeUp + 2}) {
        at(t);
        EXPECT_EQ(playing(), QString()) << t;
    }
    host->dismiss(false);
    at(kTimeUp + 12);
    EXPECT_EQ(delegate.reports.size(), 1u);  // its result still came, on time
    EXPECT_EQ(factories.http->requests().size(), 1u);
}

}  // namespace
}  // namespace tarsio
