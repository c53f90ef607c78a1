/*
 * Checks the button kit: how BaseButton shrinks, springs back and fires its callbacks under
 * simulated touches and real window events, and the looks that AlertButton, ViewItemButton,
 * RoundButton, CloseButton and the feature buttons build from their configurations. Each test
 * places views in a test::UiKitFixture root and moves time only through its clock. Because of
 * that, animations are checked by comparing the model transform, which is set at once, with the
 * presented one after a set amount of clock time. Class-wide defaults such as the default tint and
 * the AlertButton and RoundButton default configurations are process-wide state. The fixtures
 * reset them in TearDown so that one test's changes do not reach buttons built by later tests.
 */
#include "uikit_test_support.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/base_button.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/view_item_button.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTextLayout>
#include <QWindow>

#include <string>
#include <vector>

namespace tarsio {
namespace {

using platform::TouchSimulator;
using platform::Transform;

// The invisible touch receiver is the base button's own: no subclass or screen reaches it.
template <class B>
concept ExposesItsTouchReceiver = requires(B& b) {
    // The concept holds only if an expression b.button() compiles, so the static_assert below
    // fails the build if BaseButton ever exposes such a member.
    b.button();
};
static_assert(!ExposesItsTouchReceiver<BaseButton>);

class ButtonTest : public ::testing::Test {
protected:
    // Both resets are needed because tests such as DefaultTintIsReadWhenAConfigurationIsMade
    // change the shared default tint, and any configuration made later would otherwise copy it.
    void TearDown() override {
        BaseButton::DefaultConfiguration::reset();
        AlertButton::resetDefaultConfig();
    }
    test::UiKitFixture ui;
};

// Records the callbacks in order.
struct Calls {
    std::vector<std::string> log;
    // The lambdas capture this, so a Calls object must outlive every touch delivered to the wired
    // button; here each one is a local in the same scope as its button.
    void wire(BaseButton* button) {
        button->onTappedDown = [this] { log.push_back("down"); };
        button->onTapped = [this] { log.push_back("tapped"); };
    }
};

// The same press at (30, 110) falls inside the frame spanning x 20 to 100 and y 100 to 140. A
// release at (50, 120) is inside and gives down then tapped. A release at (300, 600) is outside
// and gives only down, and so does a cancel. In every case the model scale is 0.9 while pressed
// and identity afterwards, and the presented scale reaches each value within 0.2 s.
TEST_F(ButtonTest, TouchOutcomesRunTheirCallbacksAndSpringBack) {
    struct Case {
        const char* name;
        QPointF releaseAt;  // in the root's coordinates
        bool cancel;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"up inside", {50, 120}, false, {"down", "tapped"}},
        {"up outside", {300, 600}, false, {"down"}},
        {"cancelled", {}, true, {"down"}},
    };
    for (const Case& c : cases) {
        auto* button = ui.place(new BaseButton(), QRectF(20, 100, 80, 40));
        Calls calls;
        calls.wire(button);
        TouchSimulator touch(ui.root());
        touch.press({30, 110});  // anywhere in the button
        EXPECT_EQ(calls.log, std::vector<std::string>{"down"}) << c.name;
        // transform() is the target that the press sets at once, while presentedTransform() only
        // reaches 0.9 once the clock runs.
        EXPECT_EQ(button->transform(), Transform::scale(0.9)) << c.name;
        ui.clock().advance(0.2);
        EXPECT_EQ(button->presentedTransform(), Transform::scale(0.9)) << c.name;
        if (c.cancel) {
            // The cancel goes through the platform::Control that took the press, found as the
            // touch target, because BaseButton offers no accessor for it.
            auto* control = qobject_cast<platform::Control*>(touch.target());
            ASSERT_NE(control, nullptr) << c.name;
            control->cancelTracking();
        } else {
            // Moving first lets the control track the finger to the release point, as a real drag
            // would, before it is lifted there.
            touch.move(c.releaseAt);
            touch.release(c.releaseAt);
        }
        EXPECT_EQ(calls.log, c.expected) << c.name;
        EXPECT_TRUE(button->transform().isIdentity()) << c.name;
        ui.clock().advance(0.2);
        EXPECT_TRUE(button->presentedTransform().isIdentity()) << c.name;
        // Each case builds and deletes its own button, so no pressed state or running animation
        // carries into the next case.
        delete button;
    }
}

// After 0.05 s of the shrink the scale lies strictly between 0.9 and 1. The spring back on release
// must start from that value, so 0.01 s later scaleX must not be below partway. The 1e-9 allows
// for floating-point rounding.
TEST_F(ButtonTest, ReleaseDuringThePressSpringsBackFromThePartScale) {
    auto* button = ui.place(new BaseButton(), QRectF(20, 100, 80, 40));
    int taps = 0;
    button->onTapped = [&] { ++taps; };
    TouchSimulator touch(ui.root());
    touch.press({60, 120});
    ui.clock().advance(0.05);
    const double partway = button->presentedTransform().scaleX;
    EXPECT_LT(partway, 1.0);
    EXPECT_GT(partway, 0.9);
    touch.release({60, 120});
    EXPECT_EQ(taps, 1);
    ui.clock().advance(0.01);
    // Springs back from where it was, never jumping to 0.9 first.
    EXPECT_GE(button->presentedTransform().scaleX, partway - 1e-9);
    ui.clock().advance(0.2);
    EXPECT_TRUE(button->presentedTransform().isIdentity());
}

// A like tapped quickly twice: the second tap lands while the button still shrinks or springs
// back from the first, and must be the button's, not the view's beneath it (the video, whose tap
// hides the show's controls). Through the window system, as a user taps.
TEST_F(ButtonTest, TapsWhileThePressAnimationRunsAreTheButtonsOwn) {
    // The full-screen view is placed before the button and therefore lies beneath it. Its tap
    // recognizer counts any tap that reaches it rather than the button.
    auto* video = ui.place(new platform::View(), QRectF(0, 0, 390, 844));
    int videoTaps = 0;
    video->addGestureRecognizer(
        new platform::TapGestureRecognizer([&](platform::GestureRecognizer&) { ++videoTaps; }));
    auto* button = ui.place(new BaseButton(), QRectF(20, 100, 80, 40));
    Calls calls;
    calls.wire(button);
    QWindow* window = ui.root()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint centre(60, 120);
    // The click at (60, 120) is inside the button. The next press comes after 0.05 s, while the
    // button is still springing back from the first tap.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    ui.clock().advance(0.05);  // springing back
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    ui.clock().advance(0.05);  // shrinking again
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"down", "tapped", "down", "tapped"}));
    EXPECT_EQ(videoTaps, 0);
    // 0.3 s is more than the 0.2 s that a single press needs to settle, so the second release has
    // time to finish springing back.
    ui.clock().advance(0.3);
    EXPECT_TRUE(button->presentedTransform().isIdentity());
}

// With no callbacks assigned, the press still sets scale 0.9 and the release still returns the
// button to identity.
TEST_F(ButtonTest, ATapWithoutCallbacksOnlyShrinksAndReturns) {
    auto* button = ui.place(new BaseButton(), QRectF(20, 100, 80, 40));
    TouchSimulator touch(ui.root());
    touch.press({60, 120});
    EXPECT_EQ(button->transform(), Transform::scale(0.9));
    touch.release({60, 120});
    ui.clock().advance(0.3);
    EXPECT_TRUE(button->presentedTransform().isIdentity());
}

// A 120 by 40 back button insets its label by 4 on each side, giving QRect(4, 4, 112, 32), and its
// corner radius is half the height, 20. After the height becomes 50 the radius stays 20 through
// layout. It becomes 25 only when updateConfig re-applies the look.
TEST_F(ButtonTest, AlertButtonLooksAndRadiusFollowTheHeightAtEachConfigure) {
    auto* back = ui.place(new BackAlertButton(), QRectF(20, 100, 120, 40));
    EXPECT_EQ(back->label()->text(), QStringLiteral("BACK"));
    EXPECT_EQ(back->label()->font(), platform::Fonts::systemFont(14, QFont::Bold));
    EXPECT_EQ(back->borderWidth(), 2);
    EXPECT_EQ(back->borderColor(), QColor(Qt::black));
    EXPECT_EQ(back->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(back->label()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(back->label()->geometry(), QRect(4, 4, 112, 32));
    EXPECT_EQ(back->cornerRadius(), 20);

    // The radius is taken when the look is applied, not on layout.
    back->setFrame(QRectF(20, 100, 120, 50));
    ui.settle();
    EXPECT_EQ(back->cornerRadius(), 20);
    // One tint change recolours both the border and the label text.
    back->updateConfig([](AlertButton::Configuration& c) { c.tintColor = Qt::white; });
    EXPECT_EQ(back->cornerRadius(), 25);
    EXPECT_EQ(back->borderColor(), QColor(Qt::white));
    EXPECT_EQ(back->label()->palette().color(QPalette::WindowText), QColor(Qt::white));

    auto* retry = ui.place(new RetryAlertButton(), QRectF(20, 200, 120, 40));
    EXPECT_EQ(retry->label()->text(), QStringLiteral("RETRY"));
    auto* plain = ui.place(new AlertButton(), QRectF(20, 300, 120, 40));
    EXPECT_EQ(plain->label()->text(), QString());
}

// A Configuration copies the default tint when it is constructed. made therefore keeps red after
// the default becomes blue, while a newly built one reads blue.
TEST_F(ButtonTest, DefaultTintIsReadWhenAConfigurationIsMade) {
    BaseButton::DefaultConfiguration::setTintColor(Qt::red);
    AlertButton::Configuration made;
    EXPECT_EQ(made.tintColor, QColor(Qt::red));
    BaseButton::DefaultConfiguration::setTintColor(Qt::blue);
    EXPECT_EQ(made.tintColor, QColor(Qt::red));
    EXPECT_EQ(AlertButton::Configuration().tintColor, QColor(Qt::blue));
}

// The glyphs a label draws: the lines it shows where it lays its text out itself, else those
// Qt's own text drawing sets its text in, in its font.
QList<QGlyphRun> drawnGlyphs(const QLabel& label) {
    QList<QGlyphRun> runs;
    // A label that lays out its own lines (platform::ShowsTextLines) reports the glyphs of the
    // lines it shows. Any other label is set the way Qt draws it: one line, created without a
    // width, in the label's font.
    if (const auto* shows = dynamic_cast<const platform::ShowsTextLines*>(&label)) {
        for (const platform::TextLine& line : shows->shownLines().lines) runs += line.glyphs;
        return runs;
    }
    QTextLayout layout(label.text(), label.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Buttons and labels set in Medium (the no-live-show screen's buttons, a promo tag) draw Thai and
// Burmese in their fallback's bold face, the nearest heavier one, not in the lighter regular.
TEST_F(ButtonTest, MediumThaiAndBurmeseTitlesAreSetInTheBoldFace) {
    // The two titles are checked with the same Medium font, once in an AlertButton label and once
    // in a PaddingLabel.
    const QFont medium = platform::Fonts::font(QStringLiteral("Circular-Medium"), 20);
    for (const QString& title : {QString::fromUtf8("ดูไลฟ์สด"), QString::fromUtf8("တိုက်ရိုက် ကြည့်ရန်")}) {
        SCOPED_TRACE(title.toStdString());
        auto* button = ui.place(new AlertButton(), QRectF(20, 100, 300, 50));
        button->updateConfig([&](AlertButton::Configuration& c) {
            c.title = title;
            c.font = medium;
        });
        auto* tag = ui.place(new PaddingLabel(), QRectF(20, 200, 300, 40));
        tag->setFont(medium);
        tag->setText(title);
        for (const QLabel* label :
             {static_cast<QLabel*>(button->label()), static_cast<QLabel*>(tag)}) {
            QStringList styles;
            // Runs whose family differs from the Medium font's are glyphs taken from a fallback
            // font; only their style names are collected.
            for (const QGlyphRun& run : drawnGlyphs(*label)) {
                if (run.rawFont().familyName() != medium.family())
                    styles << run.rawFont().styleName();
            }
            // Without this assertion, a title drawn entirely in the Medium family would leave
            // styles empty and the Bold check below would pass without checking anything.
            ASSERT_FALSE(styles.isEmpty());
            for (const QString& style : styles)
                EXPECT_TRUE(style.contains("Bold")) << style.toStdString();
        }
    }
}

// The default title is "ADD TO BAG", on black, with radius 8 and white Circular-Bold 14 text.
// setTitle replaces the text only until the next updateConfig, which restores the configured
// title.
TEST_F(ButtonTest, ViewItemButtonTitleLastsUntilTheNextConfigurationChange) {
    auto* button = ui.place(new ViewItemButton(), QRectF(20, 100, 140, 36));
    EXPECT_EQ(button->title(), QStringLiteral("ADD TO BAG"));
    EXPECT_EQ(button->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(button->cornerRadius(), 8);
    EXPECT_EQ(button->label()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(button->label()->font(), platform::Fonts::font(QStringLiteral("Circular-Bold"), 14));

    button->setTitle(QStringLiteral("VIEW ITEM"));
    EXPECT_EQ(button->label()->text(), QStringLiteral("VIEW ITEM"));
    EXPECT_EQ(button->title(), QStringLiteral("VIEW ITEM"));
    button->updateConfig([](ViewItemButton::Configuration& c) { c.tintColor = Qt::yellow; });
    EXPECT_EQ(button->title(), QStringLiteral("ADD TO BAG"));
    EXPECT_EQ(button->label()->palette().color(QPalette::WindowText), QColor(Qt::yellow));

    // A touch on the caption reaches the invisible control.
    int taps = 0;
    button->onTapped = [&] { ++taps; };
    // The point (90, 118) is near the middle of the frame spanning x 20 to 160 and y 100 to 136,
    // where the caption sits, yet the tap is still counted.
    TouchSimulator(ui.root()).tap({90, 118});
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace tarsio

#include <tarsio/core/base_view.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/round_button.h>

namespace tarsio {
namespace {

// Counts the re-applications of the look.
class CountingRoundButton : public RoundButton {
public:
    using RoundButton::RoundButton;
    // Counts every configure() call, including the one made during construction.
    int configured = 0;

protected:
    // Calling the base class keeps the real look applied while counting.
    void configure() override {
        ++configured;
        RoundButton::configure();
    }
};

class RoundButtonTest : public ButtonTest {
protected:
    // The RoundButton default is reset first, before the base class resets the tint that a rebuilt
    // default would copy.
    void TearDown() override {
        RoundButton::resetDefaultConfig();
        ButtonTest::TearDown();
    }
};

// At 48 by 48 the button has been configured once: white background, no image, a 20 by 20 image
// view, the stack centred at (24, 24) and the label hidden because there is no text. The radius is
// half the height, 24. Unlike AlertButton, it follows layout, becoming 30 at height 60.
TEST_F(RoundButtonTest, DefaultLookAndCornerRadiusFollowingTheHeight) {
    auto* button = ui.place(new CountingRoundButton(), QRectF(20, 100, 48, 48));
    EXPECT_EQ(button->configured, 1);
    EXPECT_EQ(button->backgroundColor(), QColor(Qt::white));
    EXPECT_TRUE(button->imageView()->image().isNull());
    EXPECT_EQ(button->imageView()->frame().size(), QSizeF(20, 20));
    EXPECT_EQ(button->stack()->frame().center(), QPointF(24, 24));
    EXPECT_TRUE(button->label()->isHidden());
    EXPECT_EQ(button->cornerRadius(), 24);
    button->setFrame(QRectF(20, 100, 48, 60));
    ui.settle();
    EXPECT_EQ(button->cornerRadius(), 30);
}

// The count runs 1 at construction and rises by exactly one per updateConfig: imageSize 2, "Share"
// 3, "Shop" 4, reset 5, tint 6.
TEST_F(RoundButtonTest, EachConfigurationChangeReappliesOnce) {
    auto* button = ui.place(new CountingRoundButton(), QRectF(20, 100, 60, 60));
    button->updateConfig([](RoundButton::Configuration& c) { c.imageSize = 24; });
    EXPECT_EQ(button->configured, 2);
    EXPECT_EQ(button->imageView()->frame().size(), QSizeF(24, 24));

    button->updateConfig([](RoundButton::Configuration& c) { c.text = QStringLiteral("Share"); });
    EXPECT_EQ(button->label()->text(), QStringLiteral("Share"));
    // The first caption adds the label as the stack's second arranged subview. Later captions
    // reuse that label instead of adding another.
    EXPECT_EQ(button->stack()->arrangedSubviews().size(), 2);
    button->updateConfig([](RoundButton::Configuration& c) { c.text = QStringLiteral("Shop"); });
    EXPECT_EQ(button->stack()->arrangedSubviews().size(), 2);  // no second caption
    // Clearing text to nullopt neither hides nor empties the caption that is already shown.
    button->updateConfig([](RoundButton::Configuration& c) { c.text.reset(); });
    EXPECT_EQ(button->label()->text(), QStringLiteral("Shop"));  // a shown caption stays
    ui.settle();
    // The caption sits under the icon.
    EXPECT_GE(button->label()->geometry().top(), qRound(button->imageView()->frame().bottom()) - 1);

    button->updateConfig([](RoundButton::Configuration& c) { c.tintColor = Qt::red; });
    EXPECT_EQ(button->imageView()->tintColor(), QColor(Qt::red));
    EXPECT_EQ(button->configured, 6);
}

// Changing the class default affects only buttons made afterwards; before keeps white.
TEST_F(RoundButtonTest, ClassDefaultsApplyToButtonsMadeAfterwards) {
    auto* before = ui.place(new RoundButton(), QRectF(0, 0, 40, 40));
    RoundButton::Configuration look;
    look.backgroundColor = Qt::darkBlue;
    RoundButton::setDefaultConfig(look);
    auto* after = ui.place(new RoundButton(), QRectF(50, 0, 40, 40));
    EXPECT_EQ(before->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(after->backgroundColor(), QColor(Qt::darkBlue));

    // The class default keeps the default tint it was made with.
    RoundButton::resetDefaultConfig();
    BaseButton::DefaultConfiguration::setTintColor(Qt::red);
    EXPECT_EQ(RoundButton::defaultConfig().tintColor, QColor(Qt::red));
    BaseButton::DefaultConfiguration::setTintColor(Qt::blue);
    EXPECT_EQ(RoundButton::defaultConfig().tintColor, QColor(Qt::red));
    EXPECT_EQ(RoundButton::Configuration().tintColor, QColor(Qt::blue));
    // The custom look is restored so that the ShareButton below builds on darkBlue.
    RoundButton::setDefaultConfig(look);

    // Feature buttons take the class default at 60 % opacity.
    auto* share = ui.place(new ShareButton(), QRectF(100, 0, 56, 56));
    // 0.6 alpha applied to darkBlue is what the feature buttons use as background.
    QColor expected(Qt::darkBlue);
    expected.setAlphaF(0.6f);
    EXPECT_EQ(share->backgroundColor(), expected);
}

TEST_F(RoundButtonTest, FeatureButtonsIconsSizesAndCaptions) {
    struct Case {
        RoundButton* button;
        const char* icon;
        double size;
        std::optional<QString> caption;
    };
    // Each feature button uses a 0.6-alpha white background and a bundled image named by icon. All
    // have size 24 except the chat button, which uses 20 and is the only one without a caption.
    const std::vector<Case> cases{
        {ui.place(new CartButton(), QRectF(0, 0, 56, 56)), "cart_button", 24, "Shop"},
        {ui.place(new ChatButton(), QRectF(60, 0, 56, 56)), "chat_button", 20, std::nullopt},
        {ui.place(new PromoCodeButton(), QRectF(120, 0, 56, 56)), "promo", 24, "Promo"},
        {ui.place(new ShareButton(), QRectF(180, 0, 56, 56)), "share_button", 24, "Share"},
    };
    QColor translucentWhite(Qt::white);
    translucentWhite.setAlphaF(0.6f);
    for (const Case& c : cases) {
        const auto& config = c.button->config();
        EXPECT_EQ(config.backgroundColor, translucentWhite) << c.icon;
        ASSERT_TRUE(config.image.has_value()) << c.icon;
        EXPECT_EQ(*config.image, platform::Bundle::library().image(QString::fromLatin1(c.icon)));
        EXPECT_EQ(config.imageSize, c.size) << c.icon;
        EXPECT_EQ(config.text, c.caption) << c.icon;
        EXPECT_EQ(c.button->imageView()->frame().size(), QSizeF(c.size, c.size)) << c.icon;
    }
}

// In a 44 by 44 button a 20-point icon is centred at (44 - 20) / 2 = 12. Setting imageSize to 30
// moves it to (44 - 30) / 2 = 7.
TEST_F(RoundButtonTest, CloseButtonIconIsCentredTintedAndSized) {
    auto* close = ui.place(new CloseButton(), QRectF(300, 40, 44, 44));
    ASSERT_TRUE(close->config().image.has_value());
    EXPECT_FALSE(close->config().image->isNull());
    EXPECT_EQ(close->imageView()->tintColor(), QColor(Qt::black));
    EXPECT_EQ(close->imageView()->frame(), QRectF(12, 12, 20, 20));
    close->updateConfig([](CloseButton::Configuration& c) { c.tintColor = Qt::white; });
    EXPECT_EQ(close->imageView()->tintColor(), QColor(Qt::white));
    EXPECT_EQ(close->imageView()->frame().size(), QSizeF(20, 20));
    close->updateConfig([](CloseButton::Configuration& c) { c.imageSize = 30; });
    EXPECT_EQ(close->imageView()->frame(), QRectF(7, 7, 30, 30));

    // A touch off the icon still taps.
    int taps = 0;
    close->onTapped = [&] { ++taps; };
    // The point (302, 42) is 2 points inside the frame's top-left corner, well away from the icon
    // at 312 to 332, and the tap still counts.
    platform::TouchSimulator(ui.root()).tap({302, 42});
    EXPECT_EQ(taps, 1);
}

// Whether the image view's rendering shows its red tint at a point (in points).
bool inkedAt(core::ImageView* view, QPointF at) {
    // Point coordinates are multiplied by the grab's device pixel ratio to address physical
    // pixels. Strong red with weak green marks the red tint.
    const QImage image = view->grab().toImage();
    const double dpr = image.devicePixelRatio();
    const QColor pixel = image.pixelColor(qRound(at.x() * dpr), qRound(at.y() * dpr));
    return pixel.red() > 200 && pixel.green() < 60;
}

// With the dot drawn at its own size it reaches about 5 points from the centre, so mid - 4 is
// inked and mid - 7 is not. A dot stretched to the 20 or 30 point view would reach both.
TEST_F(RoundButtonTest, IconsAreDrawnAtTheirOwnSizeCentredNotScaledToTheImageView) {
    // A 10-point dot in views of 20 and 30 points: it stays 10 points across, in the middle.
    const platform::Image dot = platform::Image::circle(10, Qt::white);
    auto* round = ui.place(new RoundButton(), QRectF(20, 100, 56, 56));
    round->updateConfig([&](RoundButton::Configuration& c) {
        c.image = dot;
        c.tintColor = Qt::red;
    });
    auto* close = ui.place(new CloseButton(), QRectF(120, 100, 44, 44));
    close->updateConfig([&](CloseButton::Configuration& c) {
        c.image = dot;
        c.imageSize = 30;
        c.tintColor = Qt::red;
    });
    struct Case {
        core::ImageView* view;
        double side;
    };
    for (const Case c : {Case{round->imageView(), 20}, Case{close->imageView(), 30}}) {
        ASSERT_EQ(c.view->frame().size(), QSizeF(c.side, c.side));
        const double mid = c.side / 2.0;
        EXPECT_TRUE(inkedAt(c.view, {mid, mid})) << c.side;
        EXPECT_TRUE(inkedAt(c.view, {mid - 4, mid})) << c.side;
        // A dot scaled to the view would reach these points.
        EXPECT_FALSE(inkedAt(c.view, {mid - 7, mid})) << c.side;
        EXPECT_FALSE(inkedAt(c.view, {mid, mid + 7})) << c.side;
    }
}

}  // namespace
}  // namespace tarsio

namespace tarsio {
namespace {

// The callback deletes the button that calls it. The QPointer turns null once the button is
// destroyed, and the clock then runs past the release animation that was still pending for it.
TEST_F(ButtonTest, ACallbackMayDestroyItsButton) {
    auto* button = ui.place(new BaseButton(), QRectF(20, 100, 80, 40));
    QPointer<BaseButton> watch(button);
    button->onTapped = [button] { delete button; };
    platform::TouchSimulator(ui.root()).tap({60, 120});
    EXPECT_TRUE(watch.isNull());
    ui.clock().advance(0.3);  // the release animation of a gone view does nothing
}

}  // namespace
}  // namespace tarsio
