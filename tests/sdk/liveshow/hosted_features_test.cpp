/*
 * Tests the live show screen's hosted features: quiz question JSON and socket events built from a
 * triggered question response, chosen answers passed to a quiz delegate, the order of
 * subscriptions, quiz popups queued behind voucher cards, and the promo-code panel with its
 * heights, row layout, copied-code toasts and teardown. The free tests build controller pieces
 * directly. The HostedFeaturesTest fixture, built on LiveShowScreenTest, drives a shown screen
 * through a simulated clock, touch taps and settle calls, and finds panels and toasts among the
 * screen's QObject children. Several tests replace the fixture's screen with one in a window of
 * their own and delete it before the next case.
 */
#include "live_show_screen_test.h"

#include "sdk/foundation/fixture_bundle.h"

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/uikit/round_button.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QScopeGuard>

#include <string>
#include <vector>

namespace tarsio {
namespace {

// A triggered question with answers "1", "2" and "3".
std::shared_ptr<TriggerQuestionTarsioAPIJSONResponse> question(const QString& correct) {
    // A fresh response is built on each call, so a test may change a field such as id_ without
    // touching another test's question.
    auto response = std::make_shared<TriggerQuestionTarsioAPIJSONResponse>();
    response->id_ = QStringLiteral("q-7");
    response->text_ = QStringLiteral("Which colour is the autumn scarf?");
    // Ids "1", "2", "3" go in that order with labels "Answer 1" to "Answer 3"; the checks rely on
    // index i holding id i + 1.
    for (const char* id : {"1", "2", "3"}) {
        response->answers_.push_back(std::make_shared<TriggerQuestionAnswerTarsioAPIJSONResponse>(
            QString::fromLatin1(id), QStringLiteral("Answer %1").arg(QString::fromLatin1(id))));
    }
    // The correct id is stored as given and not matched against the answer ids, so "4" or " 2"
    // names no answer.
    response->correctAnswerId_ = correct;
    return response;
}

TEST(QuizHosting, EachAnswerIsMarkedCorrectExactlyWhenItsIdIsTheCorrectOne) {
    struct Case {
        const char* correct;
        std::vector<bool> marks;
    };
    // "2" marks only the middle choice, "4" matches no id, and " 2" checks that a leading space is
    // not trimmed, so the match must be exact.
    for (const Case& c : std::vector<Case>{{"2", {false, true, false}},
                                           {"4", {false, false, false}},
                                           {" 2", {false, false, false}}}) {
        const QJsonObject object = LiveShowController::questionObject(*question(c.correct));
        EXPECT_EQ(object.value("question_id").toString(), "q-7");
        EXPECT_EQ(object.value("question").toString(), "Which colour is the autumn scarf?");
        const QJsonArray choices = object.value("choices").toArray();
        ASSERT_EQ(choices.size(), 3);
        std::vector<bool> marks;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject choice = choices.at(i).toObject();
            EXPECT_EQ(choice.value("choice_id").toString(), QString::number(i + 1));
            EXPECT_EQ(choice.value("answer").toString(), QStringLiteral("Answer %1").arg(i + 1));
            // The flag must be a JSON bool on every choice, even when no choice is correct.
            ASSERT_TRUE(choice.value("is_correct_answer").isBool());
            marks.push_back(choice.value("is_correct_answer").toBool());
        }
        EXPECT_EQ(marks, c.marks) << c.correct;
    }
}

TEST(QuizHosting, TheEventReadsTheQuestionAndAnEmptySocketIdWithoutASocketManager) {
    // Injection points are reset first so that nothing set by an earlier test is in place; the
    // event's socket id is then expected to be empty.
    LiveShowController::resetInjectionPoints();
    const auto event = LiveShowController::questionEvent(*question(QStringLiteral("3")));
    ASSERT_TRUE(event && event->question);
    EXPECT_EQ(event->socketId(), "");
    EXPECT_EQ(event->question->questionID, "q-7");
    ASSERT_EQ(event->question->choices.size(), 3u);
    // Correct id "3" is the third choice, index 2.
    EXPECT_EQ(event->question->choices[2].isCorrentAnswer, true);
}

// Each delegate call is recorded as one "right:" or "wrong:" string with the question text and
// answer, so the whole ordered sequence can be compared at once.
class RecordingQuizDelegate : public QuizDelegate {
public:
    void didAnswerCorrectlyQuestion(const QString& question, const QString& answer) override {
        calls.push_back("right: " + question.toStdString() + " / " + answer.toStdString());
    }
    void didAnswerIncorrectlyQuestion(const QString& question, const QString& answer) override {
        calls.push_back("wrong: " + question.toStdString() + " / " + answer.toStdString());
    }
    std::vector<std::string> calls;
};

TEST(QuizHosting, TheAnswerReachesTheQuizDelegateOnlyWithQuestionAnswerAndFlag) {
    test::LiveShowFixture ui;
    LiveShowController::resetInjectionPoints();
    LiveShowController screen;
    screen.loadViewIfNeeded();
    RecordingQuizDelegate delegate;
    screen.quizDelegate = &delegate;
    const auto event = LiveShowController::questionEvent(*question(QStringLiteral("2")));
    // untitled carries a default-built Question with no title; noQuestion carries a null question.
    const auto untitled =
        std::make_shared<QuestionnaireSocketEvent>(std::make_shared<Question>(), "");
    const auto noQuestion = std::make_shared<QuestionnaireSocketEvent>(nullptr, "");

    // Every choice has id "2"; an empty optional stands for a missing answer text or correctness
    // flag.
    const auto choice = [](std::optional<QString> answer, std::optional<bool> correct) {
        Choice c;
        c.choiceID = QStringLiteral("2");
        c.answer = std::move(answer);
        c.isCorrentAnswer = correct;
        return c;
    };
    // The flag decides right or wrong, not the index or the id: index 1 with true reaches
    // didAnswerCorrectlyQuestion, index 0 with false reaches didAnswerIncorrectlyQuestion.
    screen.userDidSelectedChoice(1, choice("Red", true), event);
    screen.userDidSelectedChoice(0, choice("Blue", false), event);
    // Dropped: no answer text, no flag, no question title, no question.
    screen.userDidSelectedChoice(0, choice(std::nullopt, true), event);
    screen.userDidSelectedChoice(0, choice("Blue", std::nullopt), event);
    screen.userDidSelectedChoice(0, choice("Blue", false), untitled);
    screen.userDidSelectedChoice(0, choice("Blue", false), noQuestion);
    // Only the two complete selections arrive, in the order they were made.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"right: Which colour is the autumn scarf? / Red",
                                        "wrong: Which colour is the autumn scarf? / Blue"}));

    // The delegate is held weakly: once it is gone, nothing is told.
    {
        RecordingQuizDelegate shortLived;
        screen.quizDelegate = &shortLived;
    }
    screen.userDidSelectedChoice(1, choice("Red", true), event);
    // The first delegate was replaced before shortLived went away, so its record stays at the two
    // earlier calls.
    EXPECT_EQ(delegate.calls.size(), 2u);
}

class HostedFeaturesTest : public test::LiveShowScreenTest {
protected:
    // The promo-code button shown for a show with `count` vouchers.
    void revealPromoCodes(int count) {
        // Sets the show id, answers the pending vouchers fetch with count vouchers and advances
        // past the reveal delay. The screen must already be shown. The ASSERT returns only from
        // this helper, not from the calling test.
        screen->setShowId(QStringLiteral("show-1"));
        showVouchers->answer(test::vouchers(count));
        ui.clock().advance(LiveShowController::kPromoCodeRevealDelay);
        ui.settle();
        ASSERT_FALSE(screen->promoCodeButton()->isHidden());
    }
    void tap(QWidget* widget) {
        // Maps the widget's centre into root coordinates and taps there, so the touch goes through
        // the window's own hit testing rather than calling the widget directly.
        platform::TouchSimulator(ui.root()).tap(
            widget->mapTo(ui.root(), widget->rect().center()).toPointF());
        ui.clock().advance(0.3);  // the press animation
        ui.settle();
    }
    PopupPanelController* openPanel() const {
        // Returns the first PopupPanelController among the screen's children, or null; this works
        // only while the open panel's controller is parented to the screen.
        for (auto* child : screen->children()) {
            if (auto* panel = qobject_cast<PopupPanelController*>(child)) return panel;
        }
        return nullptr;
    }
    PromoCodeViewController* promoList() const {
        PopupPanelController* panel = openPanel();
        // Null when no panel is open or when its content is another kind of controller.
        return panel ? qobject_cast<PromoCodeViewController*>(panel->contentViewController())
                     : nullptr;
    }
    QList<FeedbackPopupViewController*> toasts() const {
        QList<FeedbackPopupViewController*> found;
        // Toasts are collected in child order, so front() is the earliest one added.
        for (auto* child : screen->children()) {
            if (auto* toast = qobject_cast<FeedbackPopupViewController*>(child))
                found.push_back(toast);
        }
        return found;
    }
};

TEST_F(HostedFeaturesTest,
       LoadingSubscribesPinnedMessageThenQuestionsAndHandsTheCardsTheScreenLast) {
    // The expected log below fixes the order: pinned message first, then questions, then won
    // vouchers.
    pinned->useCase->onSubscribe = [&] { log.push_back("pinned message"); };
    questions->onSubscribe = [&] { log.push_back("questions"); };
    show();
    EXPECT_EQ(log, (std::vector<std::string>{"pinned message", "questions", "won vouchers"}));
    // The cast checks that the screen holds the concrete VoucherPopupController.
    auto* cards = dynamic_cast<VoucherPopupController*>(screen->voucherPopupController());
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->voucherDelegate(), screen);
    // The cards share the screen's one queue.
    EXPECT_EQ(cards->popupController(), screen->popupController());
    // A single completion means questions were subscribed exactly once.
    EXPECT_EQ(questions->completions.size(), 1u);
}

TEST_F(HostedFeaturesTest, WithTheSwitchOffAScreenHasNoCardsForItsWholeLife) {
    test::FixtureBundle off;
    // Info.json names Switches as the feature resource, and Switches.json turns the voucher popup
    // feature off.
    off.write("Info.json", R"({"FEATURE_RESOURCE": "Switches"})")
        .write("Switches.json", R"({"VoucherPopupFeature": false})");
    LiveShowController::setFeatureConfiguration(
        std::make_shared<FeatureConfiguration>(off.bundle()));
    show();
    EXPECT_EQ(screen->voucherPopupController(), nullptr);
    // Clearing the configuration after load must still leave no cards, so the switch is checked
    // only as the screen loads.
    LiveShowController::setFeatureConfiguration(nullptr);  // the library's switches: on
    EXPECT_EQ(screen->voucherPopupController(), nullptr);
    // No won-voucher subscription was made at all.
    EXPECT_TRUE(wonVouchers.completions.empty());
}

TEST_F(HostedFeaturesTest, QuestionsBecomeQuizPopupsThatWaitTheirTurnBehindAWonVoucher) {
    // The default router factory makes a won voucher show a real card.
    VoucherPopupController::voucherPopupRouterFactory =
        std::make_shared<DefaultVoucherPopupRouterFactory>();
    show();
    ASSERT_EQ(wonVouchers.completions.size(), 1u);
    // Completing the won-voucher subscription with one voucher puts a card on screen before any
    // question arrives.
    wonVouchers.completions.front()(test::vouchers(1).front());
    ui.settle();
    auto card = std::dynamic_pointer_cast<VoucherPopupViewController>(
        screen->popupController()->displayingPopupView());
    ASSERT_TRUE(card);
    questions->send(question(QStringLiteral("2")));
    // A gateway error sent between two questions; the waiting count of 2 shows it queued nothing.
    questions->send(std::unexpected(TriggerQuestionGatewayError::invalidData("not an object")));
    auto second = question(QStringLiteral("1"));
    // A distinct id lets the test tell the second quiz from the first.
    second->id_ = QStringLiteral("q-8");
    questions->send(second);
    EXPECT_EQ(screen->popupController()->displayingPopupView(), card);
    EXPECT_EQ(screen->popupController()->waitingCount(), 2u);  // the failure made none

    // Closing the card and advancing one second lets the queue show the next waiting popup, which
    // must be the first question, q-7.
    card->closePopup();
    ui.clock().advance(1);
    ui.settle();
    auto* popup = dynamic_cast<QuestionViewController*>(
        screen->popupController()->displayingPopupView().get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->delegate(), screen);
    EXPECT_EQ(popup->parentController, screen);
    EXPECT_EQ(popup->view()->superview(), screen->view());
    ASSERT_TRUE(popup->viewModel);
    EXPECT_EQ(popup->viewModel->event()->question->questionID, "q-7");
    ASSERT_EQ(popup->viewModel->event()->question->choices.size(), 3u);
    // Correct id "2" is index 1.
    EXPECT_EQ(popup->viewModel->event()->question->choices[1].isCorrentAnswer, true);
    EXPECT_EQ(screen->popupController()->waitingCount(), 1u);

    // Closing the first quiz must bring up q-8, the last one waiting.
    popup->closePopup();
    ui.settle();
    auto* next = dynamic_cast<QuestionViewController*>(
        screen->popupController()->displayingPopupView().get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->viewModel->event()->question->questionID, "q-8");
}

TEST(PromoCodePanel, OpensTallEnoughForTheShowsVouchers) {
    struct Case {
        int vouchers;
        double height;
    };
    // Zero or negative counts give the title-only height of 72. One voucher gives 192.5, and each
    // further voucher adds 72.5 (265, 337.5). From four vouchers on, the height is held at 365.
    for (const Case& c : std::vector<Case>{
             {-1, 72}, {0, 72}, {1, 192.5}, {2, 265}, {3, 337.5}, {4, 365}, {7, 365}}) {
        EXPECT_EQ(LiveShowController::promoCodePanelMinimumHeight(c.vouchers), c.height)
            << c.vouchers;
    }
}

TEST_F(HostedFeaturesTest, ThePromoButtonOpensTheListInAPanelThatHoldsTheControlsStill) {
    show();
    revealPromoCodes(2);
    // The panel height of 365 below is the seven-voucher value, so the latest list, not the one
    // that revealed the button, sets the height.
    showVouchers->answer(test::vouchers(7));  // a later, longer list sets the height
    tap(screen->promoCodeButton());
    PopupPanelController* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    PromoCodeViewController* list = promoList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(panel->panelMinimumHeight, 365);
    EXPECT_TRUE(panel->dismissOnTapOutside);
    EXPECT_EQ(list->showId, std::optional<QString>("show-1"));
    EXPECT_EQ(list->voucherDelegate.get(), screen);
    EXPECT_EQ(list->popupPanelController.data(), panel);
    // While the panel is open, toggling the controls is turned off.
    EXPECT_FALSE(screen->toggleUIEnabled);

    // A tap on the video while the panel is up leaves the controls as they are.
    screen->toggleUIComponents();
    ui.clock().advance(0.3);
    EXPECT_EQ(screen->titleLabel()->alpha(), 1);

    panel->dismiss(true);
    ui.clock().advance(0.3);
    ui.settle();
    EXPECT_EQ(openPanel(), nullptr);
    // Dismissing the panel turns toggling back on, so the next toggle fades the title to 0.
    EXPECT_TRUE(screen->toggleUIEnabled);
    screen->toggleUIComponents();
    ui.clock().advance(0.3);
    EXPECT_EQ(screen->titleLabel()->alpha(), 0);
}

TEST_F(HostedFeaturesTest, BeforeAnyVoucherListThePanelOpensAtTitleHeight) {
    show();
    // Tapping before any voucher list arrived opens the panel at the title-only height.
    screen->promoCodeButton()->onTapped();
    ASSERT_NE(openPanel(), nullptr);
    EXPECT_EQ(openPanel()->panelMinimumHeight, 72);
    ui.settle();
    // After settling, the panel's drawn frame matches its minimum height.
    EXPECT_EQ(openPanel()->popupPanel()->frame().height(), 72);

    // Without a list to show, the button opens nothing and the controls stay free.
    openPanel()->dismiss(false);
    ui.clock().advance(0.3);
    // With the list factory cleared, the button has nothing to present.
    LiveShowController::promoCodeListFactory() = nullptr;
    screen->promoCodeButton()->onTapped();
    EXPECT_EQ(openPanel(), nullptr);
    EXPECT_TRUE(screen->toggleUIEnabled);
}

// The show's vouchers as the promo-code list fetches them for itself, answered at once.
class ListedVouchers : public ShowVouchersFetching, public FetchAllShowVouchersGatewayFactory {
public:
    explicit ListedVouchers(QStringList descriptions) : descriptions_(std::move(descriptions)) {}
    // The show id is ignored. Ids run v-1, v-2 and so on, because list.size() + 1 is read before
    // each push. The code is the upper-cased id, the third field is empty, and the completion runs
    // before the call returns.
    void fetchAllShowVouchers(const QString&, ShowVouchersCompletion completion) override {
        VoucherList list;
        for (const QString& description : descriptions_) {
            const QString id = QStringLiteral("v-%1").arg(list.size() + 1);
            list.push_back(
                std::make_shared<const VoucherValue>(id, id.toUpper(), QString(), description));
        }
        completion(list);
    }
    std::shared_ptr<ShowVouchersFetching> make() override {
        // Each fetcher made carries the same descriptions, so every fetch the list starts gets the
        // same rows.
        return std::make_shared<ListedVouchers>(descriptions_);
    }

private:
    QStringList descriptions_;
};

// Descriptions of four and five lines: in the panel at 320 points, each row is twice the height of
// a row of one line or more.
const QString kThaiDiscount =
    QString::fromUtf8("ลดเพิ่ม 15% สูงสุด 500 บาท เมื่อซื้อสินค้าในไลฟ์ครบ 1,500 บาท ใช้ได้ 1 ครั้งต่อบัญชี");
const QString kThaiDelivery = QString::fromUtf8("ส่งฟรีเมื่อซื้อครบ 999 บาท ทุกจังหวัด รวมพื้นที่ห่างไกลและเกาะ");
const QString kBurmeseDiscount = QString::fromUtf8(
    "ကျပ် ၁၀၀,၀၀၀ အထက် ဝယ်ယူပါက ၁၅ ရာခိုင်နှုန်း ထပ်မံလျှော့ပေးပါသည်။ "
    "အကောင့်တစ်ခုလျှင် တစ်ကြိမ်သာ။");
const QString kBurmeseDelivery =
    QString::fromUtf8("ကျပ် ၅၀,၀၀၀ အထက် ဝယ်ယူပါက ပြည်နယ်နှင့် တိုင်းဒေသကြီးအားလုံးသို့ အခမဲ့ ပို့ဆောင်ပေးပါသည်။");

// Rows that wrap to several lines, on each phone: the panel opens tall enough to show its rows
// whole, above the home indicator, the top of a fourth row telling that the list goes on; where
// the rows need more than the panel may take, it takes all it may. Either way each row scrolls
// whole into sight.
TEST_F(HostedFeaturesTest, ThePromoPanelOpensWithItsRowsWholeOrScrollsEachWholeIntoSight) {
    struct Case {
        const char* name;
        QStringList descriptions;
    };
    const std::vector<Case> cases{
        {"Thai, two rows", {kThaiDiscount, kThaiDelivery}},
        {"Burmese, two rows", {kBurmeseDiscount, kBurmeseDelivery}},
        {"Burmese, three rows", {kBurmeseDiscount, kBurmeseDelivery, kBurmeseDiscount}},
        {"Burmese, six rows",
         {kBurmeseDiscount, kBurmeseDelivery, kBurmeseDiscount, kBurmeseDelivery, kBurmeseDiscount,
          kBurmeseDelivery}},
    };
    // The guard restores the main screen size even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { platform::Screen::main().reset(); });
    int capped = 0;  // cases whose panel takes all the height it may
    // The phones, and a window shorter than the rows need, as a host may give the show.
    for (const QSizeF phone :
         {QSizeF(320, 568), QSizeF(390, 844), QSizeF(430, 932), QSizeF(320, 480)}) {
        platform::Screen::main().setSize(phone);  // its safe area too
        const platform::EdgeInsets safe = platform::Screen::main().safeAreaInsets();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << phone.width() << " x " << phone.height() << " pt, " << c.name);
            // Set for each case, so the list in the new screen fetches exactly these descriptions.
            FetchAllShowVouchers::showVoucherGatewayFactory =
                std::make_shared<ListedVouchers>(c.descriptions);
            FetchAllShowVouchers::cacheVoucherGatewayFactory =
                std::make_shared<NSCacheVoucherGatewayFactory>();
            platform::Window window(phone);
            // Replaces the fixture's screen with one whose root window has the phone's size.
            screen = new LiveShowController();
            screen->loadViewIfNeeded();
            window.setRootViewController(screen);
            window.makeKeyAndVisible();
            ui.settle();
            // Revealing with the row count makes the button visible and gives the panel its height
            // for that many vouchers.
            revealPromoCodes(static_cast<int>(c.descriptions.size()));
            screen->promoCodeButton()->onTapped();
            // Half a second lets the panel's opening finish before it is measured.
            ui.clock().advance(0.5);
            ui.settle();
            ASSERT_NE(promoList(), nullptr);
            platform::TableView* table =
                promoList()->showVoucherListTableViewController()->tableView();
            ASSERT_EQ(table->numberOfRows(), c.descriptions.size());

            const auto inWindow = [&](const QWidget* view) {
                return QRectF(view->mapTo(&window, QPoint()), view->size());
            };
            const QRectF card = inWindow(openPanel()->popupPanel());
            // The card must sit flush with the bottom of the window and never rise above the safe
            // area's top.
            EXPECT_EQ(card.bottom(), phone.height());
            EXPECT_GE(card.top(), safe.top);
            // A card whose top reaches the safe area has taken all the height it may; its rows are
            // then not required whole at opening.
            const bool tallest = card.top() == safe.top;
            capped += tallest ? 1 : 0;
            // Where a row is drawn whole: in the list, in the card, above the home indicator.
            const QRectF sight = inWindow(table).intersected(card).intersected(
                QRectF(0, 0, phone.width(), phone.height() - safe.bottom));
            const auto drawnWhole = [&](int row) {
                const QWidget* cell = table->cellForRow(row);
                // A row counts as drawn whole only if its cell exists, is visible and lies
                // entirely inside sight.
                return cell != nullptr && cell->isVisible() && sight.contains(inWindow(cell));
            };
            // The rows expected whole at opening are the first kRowsShownWhole rows, or every row
            // when there are fewer.
            const int opensWith = std::min(static_cast<int>(c.descriptions.size()),
                                           PromoCodeViewController::kRowsShownWhole);
            for (int row = 0; row < opensWith; ++row) {
                EXPECT_TRUE(tallest || drawnWhole(row)) << "row " << row << " cut at opening";
            }
            // When more rows follow and the card is not capped, at least kNextRowPeek points of
            // the next row must show, less one point of tolerance.
            if (static_cast<int>(c.descriptions.size()) > opensWith && !tallest) {
                const QWidget* next = table->cellForRow(opensWith);
                EXPECT_TRUE(next != nullptr && sight.bottom() - inWindow(next).top() >=
                                                   PromoCodeViewController::kNextRowPeek - 1)
                    << "the next row's top out of sight";
            }
            for (int row = 0; row < table->numberOfRows(); ++row) {
                // Each row is scrolled with the none position and no animation, then settled, and
                // must then be whole in sight.
                table->scrollToRow(row, platform::TableScrollPosition::none, false);
                ui.settle();
                EXPECT_TRUE(drawnWhole(row)) << "row " << row << " never whole in sight";
            }

            // The screen is deleted before the next case, so every case starts from a new screen
            // and panel.
            delete screen;
            screen = nullptr;
            ui.settle();
        }
    }
    // At least one case must reach the cap, so the capped path is exercised.
    EXPECT_GT(capped, 0);
}

// Records the code of every voucher it is told about.
class CodeRecordingDelegate : public VoucherDelegate {
public:
    void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) override {
        codes.push_back(voucher->code());
    }
    QStringList codes;
};

TEST_F(HostedFeaturesTest, ACopiedCodeIsConfirmedOverTheWholeScreenAndPassedOn) {
    show();
    CodeRecordingDelegate entry;
    screen->voucherDelegate = &entry;
    revealPromoCodes(1);
    tap(screen->promoCodeButton());
    ASSERT_NE(promoList(), nullptr);

    // The list copies a code and tells its delegate, the screen.
    promoList()->voucherDelegate->didWinVoucher(test::vouchers(1).front());
    // test::vouchers gives a first voucher whose code is "V1".
    EXPECT_EQ(entry.codes, QStringList{"V1"});
    ASSERT_EQ(toasts().size(), 1);
    FeedbackPopupViewController* toast = toasts().front();
    EXPECT_EQ(toast->message(), std::optional<QString>(LiveShowController::kVoucherCopiedMessage));
    EXPECT_EQ(toast->view()->frame(), screen->view()->bounds());
    // Being the last subview puts the toast above every other view, the open panel included.
    EXPECT_EQ(screen->view()->subviews().last(), toast->view());  // over the panel too

    // Without a delegate the toast still shows; copies in a row stack, each on its own timer.
    screen->voucherDelegate = nullptr;
    ui.clock().advance(1);
    screen->didWinVoucher(test::vouchers(2).back());
    ui.settle();
    EXPECT_EQ(toasts().size(), 2);
    ui.clock().advance(2.1);
    ui.settle();
    EXPECT_EQ(toasts().size(), 1);
    ui.clock().advance(1);
    ui.settle();
    // The first toast appears at time T and the second at T + 1. At T + 3.1 one remains and at T +
    // 4.1 none do, so each toast lasts between 2.1 and 3.1 seconds on its own timer.
    EXPECT_TRUE(toasts().isEmpty());
    // The second copy ran with no delegate, so the recorded codes are unchanged.
    EXPECT_EQ(entry.codes, QStringList{"V1"});
}

// On a short phone the middle of the screen lies inside the promo-code panel: the toasts must
// still leave the panel's title and rows readable, the one shown before the panel opened (a won
// voucher's) included, and a later toast hides an earlier one whole instead of mixing their texts.
TEST_F(HostedFeaturesTest, CopiedToastsStayAboveThePromoPanelOnEveryPhone) {
    struct Case {
        QSizeF phone;
        int vouchers;
    };
    // A short and a tall phone, each with a short list and one long enough to reach the panel's
    // height limit.
    for (const Case& c :
         std::vector<Case>{{{320, 568}, 2}, {{320, 568}, 7}, {{430, 932}, 2}, {{430, 932}, 7}}) {
        SCOPED_TRACE(testing::Message() << c.phone.width() << " pt, " << c.vouchers);
        platform::Window phone(c.phone);
        screen = new LiveShowController();
        screen->loadViewIfNeeded();
        phone.setRootViewController(screen);
        phone.makeKeyAndVisible();
        ui.settle();
        revealPromoCodes(c.vouchers);
        // A won voucher's toast shown before the panel opens; it must end up above the panel too.
        screen->didWinVoucher(test::vouchers(1).front());  // a won voucher copied first
        ui.settle();
        screen->promoCodeButton()->onTapped();
        ui.clock().advance(0.3);
        ui.settle();
        ASSERT_NE(promoList(), nullptr);
        promoList()->voucherDelegate->didWinVoucher(test::vouchers(1).front());
        ui.settle();

        const QWidget* card = openPanel()->popupPanel();
        const QRect panel(card->mapTo(&phone, QPoint()), card->size());
        // QRect's bottom is top + height − 1, so a panel flush with the bottom edge has bottom at
        // the window height minus 1.
        EXPECT_EQ(panel.bottom(), phone.height() - 1);
        ASSERT_EQ(toasts().size(), 2);
        QList<QRect> shown;
        for (FeedbackPopupViewController* toast : toasts()) {
            const auto* bubble = toast->view()->findChild<QWidget*>("bubbleView");
            ASSERT_NE(bubble, nullptr);
            shown << QRect(bubble->mapTo(&phone, QPoint()), bubble->size());
            EXPECT_GE(shown.back().top(), 0);
            // Each bubble must lie wholly inside the window and end above the panel's top.
            EXPECT_LT(shown.back().bottom(), panel.top());
            EXPECT_GT(shown.back().height(), 40);  // the whole message, not a sliver
        }
        // Both bubbles take the same rectangle, so the later one covers the earlier one entirely.
        EXPECT_EQ(shown.front(), shown.back());
        const QImage image = test::render(&phone);
        // Samples a pixel 4 points inside the bubble's right edge at its vertical middle; it must
        // be exactly the bubble's colour, with no text from the toast below showing through.
        const QPoint inside = shown.back().center() + QPoint(shown.back().width() / 2 - 4, 0);
        EXPECT_EQ(image.pixelColor(inside), QColor(0x1C, 0x1C, 0x1E));

        delete screen;
        screen = nullptr;
        ui.settle();
    }
}

// The catalog's sheet takes two thirds of a short phone: a toast above it still leaves the show's
// title readable.
TEST_F(HostedFeaturesTest, AToastAboveATallSheetLeavesTheTitleReadable) {
    platform::Window phone(QSizeF(320, 568));
    screen = new LiveShowController();
    screen->loadViewIfNeeded();
    phone.setRootViewController(screen);
    phone.makeKeyAndVisible();
    ui.settle();
    auto* sheet = new PopupPanelController();
    // Two thirds of 568 is about 378.7 points.
    sheet->panelMinimumHeight = 568.0 * 2 / 3;
    // Presents the sheet on the screen, with an empty view as content and no animation.
    sheet->present(screen, new platform::View(), nullptr, false);
    screen->didWinVoucher(test::vouchers(1).front());
    ui.settle();

    ASSERT_EQ(toasts().size(), 1);
    const auto* bubble = toasts().front()->view()->findChild<QWidget*>("bubbleView");
    ASSERT_NE(bubble, nullptr);
    const QRect shown(bubble->mapTo(&phone, QPoint()), bubble->size());
    const QWidget* title = screen->titleLabel();
    EXPECT_LT(shown.bottom(), sheet->popupPanel()->mapTo(&phone, QPoint()).y());
    // The bubble must fit between the bottom of the title and the top of the sheet.
    EXPECT_GT(shown.top(), title->mapTo(&phone, QPoint()).y() + title->height());

    delete screen;
    screen = nullptr;
    ui.settle();
}

TEST_F(HostedFeaturesTest, ClosingTheScreenWithThePromoPanelOpenFreesIt) {
    show();
    revealPromoCodes(3);
    tap(screen->promoCodeButton());
    QPointer<PromoCodeViewController> list = promoList();
    ASSERT_TRUE(list);
    QPointer<LiveShowController> gone(screen);
    QPointer<core::VideoController> video(screen->videoController());
    // The screen is detached from the root window before it is deleted.
    ui.root()->setRootViewController(nullptr);
    delete screen;
    screen = nullptr;
    ui.settle();
    // Each QPointer is nulled when its object is destroyed; all three must be null, so deleting
    // the screen frees its video controller and the list in the open panel.
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(list.isNull());
}

}  // namespace
}  // namespace tarsio
