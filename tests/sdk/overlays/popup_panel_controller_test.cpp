#include "overlays_test_support.h"

#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_field.h>

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

namespace tarsio {
namespace {

using platform::KeyboardMonitor;
using platform::Transform;
using platform::View;
using PanningState = PopupPanelController::PanningState;
using PanelState = PopupPanelController::PanelState;

constexpr double kScreenHeight = 844;
constexpr double kTopInset = 47;  // the default phone's top safe area

// A content screen that counts its appearances.
class Sheet : public platform::ViewController {
public:
    int appeared = 0;
    int disappeared = 0;
    void viewDidAppear(bool animated) override {
        platform::ViewController::viewDidAppear(animated);
        ++appeared;
    }
    void viewDidDisappear(bool animated) override {
        platform::ViewController::viewDidDisappear(animated);
        ++disappeared;
    }
};

class PopupPanelControllerTest : public ::testing::Test {
protected:
    PopupPanelControllerTest() { platform::Screen::main().reset(); }

    // A panel over the screen showing a bare view, with its callbacks counted.
    PopupPanelController* present(bool animated = false,
                                  const std::function<void(PopupPanelController&)>& setUp = {}) {
        panel = new PopupPanelController(&keeper);
        panel->onDismiss = [this] { log.append("dismiss"); };
        panel->onMaximized = [this] { log.append("maximized"); };
        panel->onMinimized = [this] { log.append("minimized"); };
        panel->onKeyboardAppearanceChanged = [this](bool shown) {
            log.append(shown ? "keyboard shown" : "keyboard hidden");
        };
        if (setUp) setUp(*panel);
        content = new View();
        panel->present(ui.screen(), content, nullptr, animated);
        ui.settle();
        return panel;
    }
    PopupPanel* card() const { return panel->popupPanel(); }
    QRectF cardFrame() const { return card()->frame(); }
    // Where the card is drawn: its frame moved by its translation.
    double cardTop() const { return cardFrame().top() + card()->presentedTransform().translationY; }
    void tapAt(QPointF point) { platform::TouchSimulator(ui.window()).tap(point); }
    // A one-finger drag in steps of 10 points.
    void drag(QPointF from, double dy) {
        platform::TouchSimulator touch(ui.window());
        touch.press(from);
        const int steps = static_cast<int>(std::abs(dy) / 10);
        const double step = dy / std::max(1, steps);
        QPointF at = from;
        for (int i = 0; i < steps; ++i) {
            at.ry() += step;
            touch.move(at);
        }
        touch.release(at);
    }
    void showKeyboard(double height, double duration = 0.25) {
        KeyboardMonitor::post(platform::keyboardWillShowNotification,
                              QRectF(0, kScreenHeight - height, 390, height), duration);
    }

    test::OverlaysFixture ui;
    QObject keeper;  // holds the panels, as the entry object keeps its current panel
    QPointer<PopupPanelController> panel;
    QPointer<View> content;
    QStringList log;
};

TEST_F(PopupPanelControllerTest, OpensAtItsMinimumHeightOnTheBottomEdge) {
    PopupPanelController fresh;
    EXPECT_EQ(fresh.panelMaximumHeight(), 200);  // before presentation: the minimum
    EXPECT_FALSE(fresh.isPresented());

    present(true, [](PopupPanelController& p) { p.panelMinimumHeight = 300; });
    EXPECT_TRUE(panel->isPresented());
    EXPECT_EQ(ui.screen()->view()->subviews().last(), card());
    EXPECT_EQ(cardFrame(), QRectF(0, kScreenHeight - 300, 390, 300));
    EXPECT_EQ(panel->panningState(), PanningState::none);
    EXPECT_EQ(panel->panelMaximumHeight(), kScreenHeight - kTopInset);
    EXPECT_TRUE(
        ui.screen()->view()->gestureRecognizers().contains(panel->tapToHideKeyboardGesture()));
    // It slides up from one minimum height below over 0.15 s.
    EXPECT_EQ(card()->presentedTransform(), Transform::translate(0, 300));
    ui.advance(0.075);
    EXPECT_GT(card()->presentedTransform().translationY, 0);
    EXPECT_LT(card()->presentedTransform().translationY, 300);
    ui.advance(0.075);
    EXPECT_EQ(card()->presentedTransform(), Transform::identity());
    // The content fills the content area exactly.
    EXPECT_EQ(content->frame(), QRectF(QPointF(0, 0), card()->contentView()->frame().size()));
}

TEST_F(PopupPanelControllerTest, AContentControllerBecomesTheParentsChildAndAppears) {
    QPointer<Sheet> sheet = new Sheet();  // the panel holds it for its whole life
    panel = new PopupPanelController(&keeper);
    panel->present(ui.screen(), sheet, nullptr, false);
    ui.settle();
    EXPECT_EQ(panel->contentViewController(), sheet);
    EXPECT_TRUE(ui.screen()->children().contains(sheet));
    EXPECT_TRUE(ui.screen()->children().contains(panel.data()));
    EXPECT_EQ(sheet->appeared, 1);
    EXPECT_TRUE(sheet->view()->isDescendant(card()));

    panel->dismiss(true);
    EXPECT_FALSE(ui.screen()->children().contains(sheet));  // at once
    ui.advance(0.15);
    EXPECT_FALSE(panel && panel->isPresented());
    ui.settle();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->disappeared, 1);
    delete panel.data();
    ui.settle();
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(PopupPanelControllerTest, DismissalSlidesOutThenReportsOnceAndEveryCallerAfterIt) {
    present();
    QPointer<PopupPanel> shown = card();
    panel->dismiss(true, [this] { log.append("first caller"); });
    ui.advance(0.1);
    EXPECT_TRUE(panel->isPresented());  // still sliding out
    EXPECT_EQ(card()->transform(), Transform::translate(0, 200));
    panel->dismiss(true, [this] { log.append("second caller"); });  // waits for the first
    ui.advance(0.05);
    ui.settle();
    EXPECT_EQ(log, (QStringList{"dismiss", "first caller", "second caller"}));
    EXPECT_FALSE(panel && panel->isPresented());
    EXPECT_TRUE(shown.isNull() || shown->superview() == nullptr);

    if (panel) {
        panel->dismiss(true, [this] { log.append("late caller"); });  // already closed
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), "late caller");
        EXPECT_EQ(log.count("dismiss"), 1);
    }
}

TEST_F(PopupPanelControllerTest, DismissingWithoutAnimationCompletesFromAZeroLengthAnimation) {
    present();
    bool completed = false;
    panel->dismiss(false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    ui.settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(log, QStringList{"dismiss"});
}

TEST_F(PopupPanelControllerTest, ATapAboveTheCardClosesItOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool dismissOnTapOutside;
        QPointF tap;
        bool closes;
    };
    for (const Case& c : {Case{"above, asked", true, {195, 300}, true},
                          Case{"above, not asked", false, {195, 300}, false},
                          Case{"on the card", true, {195, 700}, false}}) {
        log.clear();
        present(false,
                [&](PopupPanelController& p) { p.dismissOnTapOutside = c.dismissOnTapOutside; });
        tapAt(c.tap);
        ui.advance(0.2);
        EXPECT_EQ(log.contains("dismiss"), c.closes) << c.name;
        if (panel && panel->isPresented()) panel->dismiss(false);
        ui.settle();
    }
    // Once closed, taps on the screen no longer reach it.
    EXPECT_TRUE(ui.screen()->view()->gestureRecognizers().isEmpty());
}

TEST_F(PopupPanelControllerTest, ATextFieldInTheCardLiftsItAndATapAboveOnlyHidesTheKeyboard) {
    present(false, [](PopupPanelController& p) { p.dismissOnTapOutside = true; });
    auto* field = new platform::TextField(content);
    field->setFrame(QRectF(16, 16, 300, 40));
    ui.settle();
    ASSERT_TRUE(field->becomeFirstResponder());
    const double keyboard = KeyboardMonitor::kPhoneKeyboardHeight;
    ui.advance(KeyboardMonitor::kPhoneKeyboardAnimationDuration);
    EXPECT_EQ(cardFrame().bottom(), kScreenHeight - keyboard);
    EXPECT_EQ(log, QStringList{"keyboard shown"});

    tapAt(QPointF(195, 100));
    ui.advance(0.3);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(log.contains("dismiss"));  // the keyboard went, the panel stayed
    EXPECT_EQ(cardFrame().bottom(), kScreenHeight);
    tapAt(QPointF(195, 100));  // now it closes
    ui.advance(0.2);
    EXPECT_TRUE(log.contains("dismiss"));
}

// On a short phone the keyboard leaves less room than a 300-point card: the card rides up with it
// no higher than the status bar, and takes its whole height back when the keyboard goes. On a tall
// phone it keeps its height. The keyboard's own height follows the phone's shape.
TEST_F(PopupPanelControllerTest, TheKeyboardNeverLiftsTheCardsTopOffTheScreen) {
    struct Case {
        QSizeF phone;
        double keyboard;
        double top;  // the card's top with the keyboard up
    };
    for (const Case& c : {Case{{320, 568}, 253, 20}, Case{{430, 932}, 336, 932 - 336 - 300}}) {
        SCOPED_TRACE(c.phone.width());
        ui.setPhone(c.phone);
        log.clear();
        present(false, [](PopupPanelController& p) { p.panelMinimumHeight = 300; });
        auto* field = new platform::TextField(content);
        field->setFrame(QRectF(16, 16, 200, 40));
        ui.settle();
        ASSERT_TRUE(field->becomeFirstResponder());
        ui.advance(KeyboardMonitor::kPhoneKeyboardAnimationDuration);
        EXPECT_EQ(KeyboardMonitor::shared().frame().height(), c.keyboard);
        EXPECT_EQ(cardFrame().bottom(), c.phone.height() - c.keyboard);
        EXPECT_EQ(cardFrame().top(), c.top);
        EXPECT_GE(cardFrame().top(), platform::Screen::main().safeAreaInsets().top);

        field->resignFirstResponder();
        ui.advance(KeyboardMonitor::kPhoneKeyboardAnimationDuration);
        EXPECT_EQ(cardFrame(), QRectF(0, c.phone.height() - 300, c.phone.width(), 300));
        EXPECT_EQ(log, (QStringList{"keyboard shown", "keyboard hidden"}));
        panel->dismiss(false);
        ui.settle();
    }
}

// Through the window system, as a user clicks and types. Where a keyboard would cover the window,
// the press on the card's field brings one up and the card rides up with it, away from under the
// release: that release still belongs to the press inside the card, never to a tap above it. On
// a desktop display nothing lifts. Either way the keys typed reach the field, and on the desktop
// Tab moves on to the next one.
TEST_F(PopupPanelControllerTest, ClickingTheCardsFieldLetsTheUserTypeAndNeverClosesThePanel) {
    struct Case {
        const char* name;
        bool keyboardCoversWindow;
        double lift;
    };
    for (const Case& c : {Case{"phone", true, KeyboardMonitor::kPhoneKeyboardHeight},
                          Case{"desktop", false, 0}}) {
        KeyboardMonitor::setStandInKeyboardEnabled(c.keyboardCoversWindow);
        log.clear();
        present(false, [](PopupPanelController& p) { p.dismissOnTapOutside = true; });
        auto* first = new platform::TextField(content);
        first->setFrame(QRectF(16, 16, 300, 40));
        auto* second = new platform::TextField(content);
        second->setFrame(QRectF(16, 72, 300, 40));
        ui.settle();
        QWindow* window = ui.window()->windowHandle();
        const QPoint onField = first->mapTo(ui.window(), QPoint(20, 20));

        QTest::mousePress(window, Qt::LeftButton, {}, onField);
        ui.advance(KeyboardMonitor::kPhoneKeyboardAnimationDuration);
        EXPECT_EQ(cardFrame().bottom(), kScreenHeight - c.lift) << c.name;
        EXPECT_EQ(log.contains("keyboard shown"), c.keyboardCoversWindow) << c.name;
        QTest::mouseRelease(window, Qt::LeftButton, {}, onField);
        ui.advance(0.3);
        EXPECT_FALSE(log.contains("dismiss")) << c.name;
        EXPECT_TRUE(first->isFirstResponder()) << c.name;

        for (const char key : QByteArrayLiteral("Hi there")) QTest::keyClick(window, key);
        ui.settle();
        EXPECT_EQ(first->text(), QStringLiteral("Hi there")) << c.name;
        if (!c.keyboardCoversWindow) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClick(window, 'x');
            ui.settle();
            EXPECT_TRUE(second->isFirstResponder()) << c.name;
            EXPECT_EQ(second->text(), QStringLiteral("x")) << c.name;
        }
        first->resignFirstResponder();
        second->resignFirstResponder();
        panel->dismiss(false);
        ui.advance(0.3);
    }
    KeyboardMonitor::setStandInKeyboardEnabled(std::nullopt);
}

TEST_F(PopupPanelControllerTest, TheCardRidesOnTheKeyboard) {
    present();
    showKeyboard(300);
    EXPECT_EQ(log, QStringList{"keyboard shown"});
    EXPECT_EQ(panel->bottomConstant(), -300);
    ui.advance(0.25);
    EXPECT_EQ(cardFrame(), QRectF(0, kScreenHeight - 300 - 200, 390, 200));
    EXPECT_EQ(panel->panelMaximumHeight(), kScreenHeight - kTopInset - 300);

    KeyboardMonitor::post(platform::keyboardWillHideNotification, QRectF(), 0.25);
    ui.advance(0.25);
    EXPECT_EQ(cardFrame(), QRectF(0, kScreenHeight - 200, 390, 200));  // height unchanged
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "keyboard hidden");

    // A notice without a frame moves nothing but is still reported; a hide without a duration
    // moves the card back at the next pass.
    platform::NotificationCenter::defaultCenter().post(platform::keyboardWillShowNotification);
    EXPECT_EQ(panel->keyboardHeight(), 0);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "keyboard shown");
    showKeyboard(300, 0);
    ui.settle();
    platform::NotificationCenter::defaultCenter().post(platform::keyboardWillHideNotification);
    EXPECT_EQ(panel->keyboardHeight(), 0);
    ui.settle();
    EXPECT_EQ(cardFrame().bottom(), kScreenHeight);

    panel->dismiss(false);
    ui.settle();
    const int reports = log.size();
    showKeyboard(300);  // no longer followed
    EXPECT_EQ(log.size(), reports);
}

TEST_F(PopupPanelControllerTest, DragsResizeAndSnapBetweenMinimumAndMaximum) {
    present();
    const double maximum = kScreenHeight - kTopInset;
    // Up by 80 points: 280 is above the minimum plus 30 %, so the card snaps to the maximum.
    drag(QPointF(195, 700), -80);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), maximum);
    EXPECT_EQ(panel->panelState(), PanelState::maximized);
    EXPECT_EQ(log, QStringList{"maximized"});
    EXPECT_EQ(panel->panningState(), PanningState::maximizing);

    // Down by 50: within 30 % of the minimum of the maximum, it springs back up.
    drag(QPointF(195, 300), 50);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), maximum);
    EXPECT_EQ(panel->panningState(), PanningState::minimizing);
    // Down by 150: it goes back to the minimum, and the mode to none.
    drag(QPointF(195, 300), 150);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), 200);
    EXPECT_EQ(panel->panelState(), PanelState::minimized);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "minimized");
    EXPECT_EQ(panel->panningState(), PanningState::none);

    // Up by 50 only: 250 is below 260, so it falls back to the minimum.
    drag(QPointF(195, 700), -50);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), 200);
}

// A short drag, just past where a touch becomes a drag (10 points), moves the card as far as the
// finger went, and released well short of closing the card springs back.
TEST_F(PopupPanelControllerTest, AShortDragMovesTheCardAsFarAsTheFinger) {
    present();
    const double top = cardTop();
    for (const double dy : {12.0, 15.0, 20.0}) {
        SCOPED_TRACE(dy);
        platform::TouchSimulator touch(ui.window());
        const QPointF from(195, 700);
        touch.press(from);
        for (double y = 1; y <= dy; ++y) touch.move(from + QPointF(0, y));
        EXPECT_EQ(cardTop(), top + dy);
        touch.release(from + QPointF(0, dy));
        ui.advance(0.15);
        EXPECT_EQ(cardTop(), top);
        EXPECT_FALSE(log.contains("dismiss"));
    }
}

TEST_F(PopupPanelControllerTest, ACardPushedDownClosesPastFortyPercent) {
    present();
    drag(QPointF(195, 700), 70);  // 35 % below the edge: it snaps back
    EXPECT_GT(cardTop(), kScreenHeight - 200);
    ui.advance(0.15);
    EXPECT_EQ(card()->presentedTransform(), Transform::identity());
    EXPECT_FALSE(log.contains("dismiss"));
    EXPECT_EQ(panel->panningState(), PanningState::dismissing);

    drag(QPointF(195, 700), 100);  // 50 %: it closes
    ui.advance(0.2);
    EXPECT_TRUE(log.contains("dismiss"));
}

TEST_F(PopupPanelControllerTest, WithTheKeyboardUpADownwardDragOnlyPullsTheKeyboardAway) {
    present();
    auto* field = new platform::TextField(content);
    field->setFrame(QRectF(16, 16, 300, 40));
    ui.settle();
    field->becomeFirstResponder();
    ui.advance(0.25);
    const double cardBottom = kScreenHeight - KeyboardMonitor::kPhoneKeyboardHeight;
    drag(QPointF(195, cardBottom - 100), 110);  // ends 10 points below the card
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(panel->panningState(), PanningState::none);
    EXPECT_EQ(cardFrame().bottom(), cardBottom);  // nothing moved
    drag(QPointF(195, cardBottom - 100), 120);    // 20 points below: the keyboard goes
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(PopupPanelControllerTest, WithMaximizingDisabledTheCardStaysAtItsMinimum) {
    present(false, [](PopupPanelController& p) {
        p.maximizingDisabled = true;
        p.panelMinimumHeight = 300;
    });
    EXPECT_EQ(panel->panelMaximumHeight(), 300);
    panel->setPanningState(PanningState::maximizing);
    EXPECT_EQ(panel->panningState(), PanningState::none);
    drag(QPointF(195, 700), -200);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), 300);
}

TEST_F(PopupPanelControllerTest, MaximizedTheCardShrinksToTheRoomAboveTheKeyboard) {
    present();
    drag(QPointF(195, 700), -200);
    ui.advance(0.15);
    ASSERT_EQ(panel->panningState(), PanningState::maximizing);
    showKeyboard(300);
    ui.advance(0.25);
    EXPECT_EQ(cardFrame(), QRectF(0, kTopInset, 390, kScreenHeight - kTopInset - 300));
}

// Content that learns its height once laid out resizes the open card: a minimized card at rest
// moves to it over the resize animation; a maximized card stays and takes it on minimizing; the
// slide out goes by it.
TEST_F(PopupPanelControllerTest, ANewMinimumHeightMovesOnlyAMinimizedCard) {
    present();
    panel->setPanelMinimumHeight(320, true);
    EXPECT_EQ(panel->panelMinimumHeight, 320);
    ui.advance(0.075);
    EXPECT_GT(card()->presentedFrame().height(), 200);
    EXPECT_LT(card()->presentedFrame().height(), 320);
    ui.advance(0.075);
    EXPECT_EQ(card()->presentedFrame(), QRectF(0, kScreenHeight - 320, 390, 320));
    EXPECT_TRUE(log.isEmpty());  // no minimizing to report

    drag(QPointF(195, 700), -200);
    ui.advance(0.15);
    ASSERT_EQ(panel->panelState(), PanelState::maximized);
    panel->setPanelMinimumHeight(260, true);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), kScreenHeight - kTopInset);
    drag(QPointF(195, 300), 400);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame(), QRectF(0, kScreenHeight - 260, 390, 260));

    panel->dismiss(true);
    ui.advance(0.075);
    EXPECT_NEAR(card()->presentedTransform().translationY, 260.0 / 2, 1e-6);  // half way down
}

// A list in the card: a table of 30 rows of 60 points, handed to the panel as its managed scroll
// view.
class Rows : public platform::TableViewDataSource {
public:
    int numberOfRows(platform::TableView&) override { return 30; }
    platform::TableViewCell* cellForRow(platform::TableView& table, int) override {
        auto* cell = table.dequeueReusableCell(QStringLiteral("row"));
        return cell != nullptr ? cell : new platform::TableViewCell(QStringLiteral("row"));
    }
};

class PopupPanelListTest : public PopupPanelControllerTest {
protected:
    platform::TableView* presentList(bool maximizingDisabled = false) {
        panel = new PopupPanelController(&keeper);
        panel->maximizingDisabled = maximizingDisabled;
        panel->onMaximized = [this] { log.append("maximized"); };
        list = new platform::TableView();
        list->setRowHeight(60);
        list->setDataSource(&rows);
        panel->present(ui.screen(), list, list, false);
        ui.settle();
        list->reloadData();
        return list;
    }
    double contentTop() const {
        return card()->contentView()->mapTo(ui.window(), QPoint(0, 0)).y();
    }

    Rows rows;
    QPointer<platform::TableView> list;
};

TEST_F(PopupPanelListTest, ADragOnAMinimizedCardIsTheCardsNotTheLists) {
    presentList();
    drag(QPointF(195, 760), -150);
    EXPECT_EQ(list->contentOffset().y(), 0);  // the list held still
    ui.advance(0.15);
    EXPECT_EQ(log, QStringList{"maximized"});
    EXPECT_EQ(cardFrame().height(), kScreenHeight - kTopInset);
}

TEST_F(PopupPanelListTest, AMaximizedCardOverAScrolledListScrollsTheListButShrinksFromItsHandle) {
    presentList();
    drag(QPointF(195, 760), -150);
    ui.advance(0.15);
    list->setContentOffset(QPointF(0, 300));
    // Below the top 20 points of the content the drag scrolls the list back; the card stays.
    drag(QPointF(195, contentTop() + 100), 120);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), kScreenHeight - kTopInset);
    EXPECT_LT(list->contentOffset().y(), 300);
    EXPECT_TRUE(list->isScrollEnabled());
    // From the grab handle above them (the list does not see that drag) it shrinks the card.
    const double offset = list->contentOffset().y();
    drag(QPointF(195, contentTop() - 8), 300);
    ui.advance(0.15);
    EXPECT_EQ(cardFrame().height(), 200);
    EXPECT_EQ(list->contentOffset().y(), offset);
    EXPECT_TRUE(list->isScrollEnabled());  // scrolling again after every drag
}

TEST_F(PopupPanelListTest, WithMaximizingDisabledTheListScrollsUnderTheFinger) {
    presentList(true);
    drag(QPointF(195, 760), -100);
    EXPECT_GT(list->contentOffset().y(), 0);
    EXPECT_EQ(cardFrame().height(), 200);
}

}  // namespace
}  // namespace tarsio
