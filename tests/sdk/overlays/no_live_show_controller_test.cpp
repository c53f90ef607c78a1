/*
 * Tests NoLiveShowController, the page shown when no live show is on. It checks the page's grey
 * offline LIVE badge, its message and back button, and their centred layout, with the close button
 * top right on two phone widths. It also checks that configuration is applied only through
 * configure() and is identical on repeat, and that each button calls its own callback. The
 * fixture's pushScreen loads the controller, wraps it in a NavigationController with a hidden bar
 * and presents that. Its tap settles layout, taps a widget's centre and waits out the press
 * animation, and its dotColour renders the badge's dot to read the colour actually drawn.
 */
#include "overlays_test_support.h"
#include "support/test_support.h"

#include <tarsio/core/base_view.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/indicator_view.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace tarsio {
namespace {

class NoLiveShowControllerTest : public ::testing::Test {
protected:
    // The entry object's way: load at once, push on the library's container, then the callbacks.
    void pushScreen() {
        screen = new NoLiveShowController();
        screen->loadViewIfNeeded();
        navigation = new NavigationController(screen);
        navigation->setNavigationBarHidden(true);
        ui.screen()->present(navigation, false);
        ui.settle();
    }
    void tap(QWidget* widget) {
        ui.settle();
        const QPointF centre = widget->mapTo(ui.window(), widget->rect().center()).toPointF();
        platform::TouchSimulator(ui.window()).tap(centre);
        ui.advance(0.3);  // the button's press animation
    }
    // The colour in the middle of the badge's dot as it is drawn.
    static QColor dotColour(const LiveIndicatorView* badge) {
        const platform::Image& dot = badge->imageView()->image();
        const QImage pixels = dot.render(dot.size(), 4);
        // Reads the middle pixel of the rendered dot, which shows the colour drawn rather than the
        // configured tint.
        return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    }

    test::OverlaysFixture ui;
    QPointer<NoLiveShowController> screen;
    QPointer<NavigationController> navigation;
};

TEST_F(NoLiveShowControllerTest, ShowsAGreyOfflineBadgeTheMessageAndTheBackButton) {
    pushScreen();
    EXPECT_EQ(screen->view()->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::automatic);

    // The badge: offline, its dot twice the usual size, its text still "LIVE".
    LiveIndicatorView* live = screen->liveView();
    EXPECT_EQ(live->text(), "LIVE");
    // The offline grey A1A1A1 serves as the dot tint, the drawn dot and the text colour. The pill
    // background is E4E4E4 at half alpha.
    EXPECT_EQ(live->config().indicatorTintColor, QColor(0xA1, 0xA1, 0xA1));
    EXPECT_EQ(live->imageView()->image().size(), QSizeF(12, 12));
    EXPECT_EQ(dotColour(live), QColor(0xA1, 0xA1, 0xA1));
    EXPECT_EQ(live->config().tintColor, QColor(0xA1, 0xA1, 0xA1));
    EXPECT_EQ(live->config().backgroundColor.rgb(), qRgb(0xE4, 0xE4, 0xE4));
    EXPECT_NEAR(live->config().backgroundColor.alphaF(), 0.5, 0.001);
    EXPECT_EQ(live->config().font, platform::Fonts::font("Circular-Medium", 20));
    // Insets of 7 above and below and 11 at the sides, with 7 between dot and text, set the pill's
    // size. The next two checks confirm the gap and that the frame equals sizeThatFits.
    EXPECT_EQ(live->stackViewTopConstraint()->constant(), 7);
    EXPECT_EQ(live->stackViewBottomConstraint()->constant(), 7);
    EXPECT_EQ(live->stackViewLeftConstraint()->constant(), 11);
    EXPECT_EQ(live->stackViewRightConstraint()->constant(), 11);
    EXPECT_EQ(live->stackViewSpacing(), 7);
    // The text stands 7 points right of the dot, and the pill hugs both.
    EXPECT_EQ(live->label()->geometry().left() - live->imageView()->frame().right(), 7);
    EXPECT_EQ(live->frame().size(), live->sizeThatFits({}));

    EXPECT_EQ(screen->textLabel()->text(), "No live show is broadcasting now.");
    EXPECT_EQ(screen->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(screen->textLabel()->font(), platform::Fonts::font("Circular-Regular", 16));
    EXPECT_EQ(screen->textLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));

    BackAlertButton* back = screen->backButton();
    EXPECT_EQ(back->config().title, "BACK");
    EXPECT_EQ(back->config().font, platform::Fonts::font("Circular-Medium", 14));
    EXPECT_EQ(back->config().tintColor, QColor(Qt::black));
    EXPECT_EQ(back->cornerRadius(), 8);

    // Badge, message and button stand centred under one another, the close button top right.
    const auto inWindow = [this](QWidget* w) {
        // Maps a widget's rect into window coordinates so that widgets under different parents
        // compare on one axis.
        return QRectF(w->mapTo(ui.window(), QPoint(0, 0)), QSizeF(w->size()));
    };
    const double middle = ui.window()->width() / 2.0;
    EXPECT_NEAR(inWindow(live).center().x(), middle, 1);
    EXPECT_NEAR(inWindow(back).center().x(), middle, 1);
    // Each bottom lying above the next top shows badge, message and button stacked without
    // overlap.
    EXPECT_LT(inWindow(live).bottom(), inWindow(screen->textLabel()).top());
    EXPECT_LT(inWindow(screen->textLabel()).bottom(), inWindow(back).top());
    EXPECT_GT(inWindow(screen->textLabel()).height(), 0);
    // The close button's left edge lies right of the window's centre, placing it on the right
    // half.
    EXPECT_GT(inWindow(screen->closeButton()).left(), middle);
    test::saveScreenshot(ui.window(), QStringLiteral("no-live-show"));
}

// On a narrow and a wide phone the page is laid out on the screen's width: everything on it, the
// close button tapped through the window, the message whole and centred.
TEST_F(NoLiveShowControllerTest, IsLaidOutOnThePhonesWidth) {
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(430, 932)}) {
        SCOPED_TRACE(phone.width());
        ui.setPhone(phone);
        pushScreen();
        const QRectF page(QPointF(0, 0), phone);
        EXPECT_EQ(ui.inWindow(screen->view()), page);
        const double middle = phone.width() / 2;
        for (QWidget* w : std::initializer_list<QWidget*>{screen->liveView(), screen->textLabel(),
                                                          screen->backButton()}) {
            EXPECT_NEAR(ui.inWindow(w).center().x(), middle, 1) << w->objectName().toStdString();
        }
        const QRectF close = ui.inWindow(screen->closeButton());
        EXPECT_TRUE(page.contains(close));
        EXPECT_DOUBLE_EQ(close.right(), phone.width() - 8);

        QLabel* text = screen->textLabel();
        const QRectF textRect = ui.inWindow(text);
        EXPECT_TRUE(page.contains(textRect));
        // The text's word-wrapped bounding box at the label's width must be no wider than the
        // label, so no line runs past its edges.
        const QRect needed = text->fontMetrics().boundingRect(
            QRect(0, 0, text->width(), 10000), Qt::TextWordWrap | Qt::AlignHCenter, text->text());
        EXPECT_LE(needed.width(), text->width());
        EXPECT_TRUE(platform::cutTexts(*ui.window()).empty());

        int closes = 0;
        screen->setOnCloseTapped([&] { ++closes; });
        tap(screen->closeButton());
        EXPECT_EQ(closes, 1);
        // Dismissing before the next width lets pushScreen present again on the same screen.
        navigation->dismiss(false);
        ui.settle();
    }
}

TEST_F(NoLiveShowControllerTest, TheConfigurationIsAppliedOnlyByConfigureAndTheSameEachTime) {
    NoLiveShowController early;
    early.config.backgroundColor = Qt::darkBlue;
    early.configure();  // before loading: nothing, and the view stays unloaded
    EXPECT_FALSE(early.isViewLoaded());
    early.loadViewIfNeeded();
    // configure() on an unloaded controller loads nothing, and the config is still applied when
    // the view loads later.
    EXPECT_EQ(early.view()->backgroundColor(), QColor(Qt::darkBlue));

    pushScreen();
    // A grab of the default page, compared at the end with the grab taken after the configuration
    // is reset.
    const QImage once = ui.window()->grab().toImage();
    screen->config.text = QStringLiteral("<b>Back soon</b>");
    screen->config.tintColor = Qt::red;
    screen->config.preferredStatusBarStyle = platform::StatusBarStyle::darkContent;
    // A plain value: nothing moves until configure(), except the status bar style, read when
    // asked.
    EXPECT_EQ(screen->textLabel()->text(), "No live show is broadcasting now.");
    EXPECT_EQ(screen->backButton()->config().tintColor, QColor(Qt::black));
    EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::darkContent);
    screen->configure();
    // The markup is shown as written, because the label keeps plain text format.
    EXPECT_EQ(screen->textLabel()->text(), "<b>Back soon</b>");
    EXPECT_EQ(screen->textLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(screen->backButton()->config().tintColor, QColor(Qt::red));
    EXPECT_EQ(screen->backButton()->config().title, "BACK");
    // liveColor is carried, not applied: the badge keeps its grey.
    screen->config.liveColor = Qt::green;
    screen->configure();
    EXPECT_EQ(screen->liveView()->config().tintColor, QColor(0xA1, 0xA1, 0xA1));
    EXPECT_EQ(screen->liveView()->imageView()->image().size(), QSizeF(12, 12));

    // Applying the same configuration again gives the same picture.
    screen->config = NoLiveShowController::Configuration();
    // Resetting to a default Configuration and applying it twice must give identical grabs, both
    // equal to the first one, so no trace of the red tint or the markup text remains.
    screen->configure();
    ui.settle();
    const QImage again = ui.window()->grab().toImage();
    screen->configure();
    ui.settle();
    EXPECT_EQ(ui.window()->grab().toImage(), again);
    EXPECT_EQ(again, once);
}

TEST_F(NoLiveShowControllerTest, EachButtonCallsItsOwnCallbackAndNoneLeavesItWithoutAction) {
    pushScreen();
    int closes = 0;
    int backs = 0;
    screen->setOnCloseTapped([&] { ++closes; });
    screen->setOnBackTapped([&] { ++backs; });
    ASSERT_TRUE(static_cast<bool>(screen->onCloseTapped()));
    // The setter hands the callback to the close button's own onTapped.
    EXPECT_TRUE(static_cast<bool>(screen->closeButton()->onTapped));

    tap(screen->closeButton());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(backs, 0);
    tap(screen->backButton());
    EXPECT_EQ(backs, 1);
    // The forwarding reads the button's own callback.
    screen->onCloseTapped()();
    EXPECT_EQ(closes, 2);

    // A null callback clears the button's handler as well, so the later tap does nothing and the
    // count stays at 2.
    screen->setOnCloseTapped(nullptr);
    EXPECT_FALSE(static_cast<bool>(screen->closeButton()->onTapped));
    tap(screen->closeButton());
    EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace tarsio
