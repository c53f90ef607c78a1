/*
 * Places uikit components in the fixture's window at phone-sized frames, sets them up, moves the
 * manual clock, grabs the root as an image and samples pixels, saving each frame for viewing. The
 * icon test needs no window: it paints each named bundle image, tinted, into its own cell of one
 * sheet and checks that every cell got dark pixels. Pixel checks use loose thresholds, such as
 * gray above or below 200, so exact shades and antialiasing don't matter.
 */
#include "support/test_support.h"
#include "uikit_test_support.h"

#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/circular_progress.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/confetti_view.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/loader_view.h>
#include <tarsio/uikit/round_button.h>
#include <tarsio/uikit/rounded_views.h>
#include <tarsio/uikit/view_item_button.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace tarsio {
namespace {

// Renders the components as a screen would place them and checks what reached the pixels; with
// --screenshots the frames are kept for a person to look at.
class ShowcaseTest : public ::testing::Test {
protected:
    test::UiKitFixture ui;
    QImage render() { return ui.root()->grab().toImage(); }
};

TEST_F(ShowcaseTest, LiveControlsOverVideo) {
    // Covers the whole window with the dark colour that the white-pixel check needs for contrast.
    auto* video = ui.place(new platform::View(), QRectF(0, 0, 390, 844));
    video->setBackgroundColor(color(AppColor::blueZodiac));
    // The 40 by 40 button at (334, 52) has its centre at (354, 72); the check scans row 72 from x
    // 344 to 363, the middle 20 pixels across it.
    auto* close = ui.place(new CloseButton(), QRectF(334, 52, 40, 40));
    close->updateConfig([](CloseButton::Configuration& c) { c.tintColor = Qt::white; });
    double y = 520;
    // Each button is 52 high and the next starts 66 lower, so they sit at y 520, 586, 652 and 718,
    // the last ending at 770.
    for (RoundButton* button : std::initializer_list<RoundButton*>{
             new ChatButton(), new CartButton(), new PromoCodeButton(), new ShareButton()}) {
        ui.place(button, QRectF(322, y, 52, 52));
        y += 66;
    }
    const QImage image = render();
    test::saveScreenshot(ui.root(), QStringLiteral("uikit-live-controls"));
    // The close icon is drawn white over the dark video.
    bool white = false;
    // Stops at the first pixel whose gray exceeds 200; one is enough, since the icon's strokes
    // need not cross the whole row.
    for (int x = 344; x < 364 && !white; ++x) white = qGray(image.pixel(x, 72)) > 200;
    EXPECT_TRUE(white);
}

TEST_F(ShowcaseTest, CardsRingsAndConfetti) {
    auto* page = ui.place(new platform::View(), QRectF(0, 0, 390, 844));
    page->setBackgroundColor(color(AppColor::grayBackground));

    auto* card = ui.place(new RoundRectsView(), QRectF(24, 64, 342, 300));
    card->setBackgroundColor(Qt::white);
    // awakeFromNib gives a RoundRectsView its corner radius and clipping; one made in code stays
    // square until then.
    card->awakeFromNib();
    auto* confetti = new FlurrConfettiView(QRectF(0, 0, 342, 300));
    confetti->intensity = 0.8f;
    card->addSubview(confetti);
    // Started after the frame is set, because the emitter line takes the view's width at its
    // start, 342 here.
    confetti->startConfetti();

    // The ring's own rect is 96 by 96 and it is placed at (48, 400), so its centre is (96, 448);
    // the later sample at (96, 412) lies 36 straight above it.
    auto* quiz = ui.place(new ZelCircularProgress(QRectF(0, 0, 96, 96)), QRectF(48, 400, 96, 96));
    quiz->setProgressThickness(0.2);
    quiz->setTrackThickness(0.1);
    quiz->setStartAngle(-90);
    quiz->setTrackColor(QColor(0xE5, 0xE6, 0xE7));
    quiz->setProgressColors({palette::zenaroPink()});
    quiz->setAngle(0);
    // Runs from angle 0 towards 270 over 1.0 on the manual clock; the check at 0.8 only needs the
    // arc near its start.
    quiz->animate(270, 1.0);

    auto* glow = ui.place(new ZelCircularProgress(QRectF(0, 0, 96, 96)), QRectF(147, 400, 96, 96));
    glow->setStartAngle(-90);
    glow->setTrackColor(QColor(0xF1, 0xF2, 0xF2));
    glow->setProgressThickness(0.3);
    glow->setTrackThickness(0.3);
    glow->setGlowMode(ZelCircularProgressGlowMode::constant);
    glow->setProgressColors({color(AppColor::heliotrope), color(AppColor::wildWatermelon)});
    glow->setProgress(0.7);

    auto* lerp = ui.place(new ZelCircularProgress(QRectF(0, 0, 96, 96)), QRectF(246, 400, 96, 96));
    lerp->setStartAngle(-90);
    lerp->setLerpColorMode(true);
    lerp->setGlowMode(ZelCircularProgressGlowMode::noGlow);
    lerp->setTrackColor(QColor(0xF1, 0xF2, 0xF2));
    lerp->setProgressColors({color(AppColor::shamrock), color(AppColor::seaBuckthorn),
                             color(AppColor::torchRed)});
    lerp->setProgress(0.55);

    auto* spinner = ui.place(new LoaderView(), QRectF(175, 540, 40, 40));
    spinner->setColor(color(AppColor::royalBlue6C51EF));
    spinner->startAnimating();

    ui.place(new BackAlertButton(), QRectF(48, 620, 136, 44));
    auto* retry = ui.place(new RetryAlertButton(), QRectF(206, 620, 136, 44));
    retry->updateConfig([](AlertButton::Configuration& c) {
        c.tintColor = color(AppColor::wildStrawberry);
    });
    ui.place(new ViewItemButton(), QRectF(48, 690, 294, 44));

    auto* tag = ui.place(new PaddingLabel(), QRectF(48, 760, 120, 28));
    tag->setText(QStringLiteral("LIVE"));
    tag->topInset = tag->bottomInset = 4;
    tag->leftInset = tag->rightInset = 10;
    tag->setAutoFillBackground(true);
    QPalette palette = tag->palette();
    palette.setColor(QPalette::Window, color(AppColor::torchRed));
    palette.setColor(QPalette::WindowText, Qt::white);
    tag->setPalette(palette);
    tag->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), 13));
    // Resized last, because sizeHint depends on the text, insets and font, and it replaces the 120
    // by 28 frame given at placement.
    tag->resize(tag->sizeHint());

    // Moves the clock so confetti has been emitted and the quiz ring has run part of its animation
    // before the grab.
    ui.clock().advance(0.8);
    const QImage image = render();
    test::saveScreenshot(ui.root(), QStringLiteral("uikit-cards-rings-confetti"));
    EXPECT_GT(confetti->emitter()->particles().size(), 5);
    // The quiz ring's arc starts at 12 o'clock: its top is pink, its bottom-left track grey.
    const QColor top = image.pixel(96, 412);
    // Red above 150 with green below 150 tells the pink arc from the grey track and white card
    // without fixing the shade.
    EXPECT_GT(top.red(), 150);
    EXPECT_LT(top.green(), 150);
}

}  // namespace
}  // namespace tarsio

#include <tarsio/platform/bundle.h>

#include <QDir>
#include <QPainter>

namespace tarsio {
namespace {

TEST(ShowcaseIcons, EveryBundleImageOfTheKitLoadsAndDrawsSharp) {
    const QStringList names{"close_button", "cart_button", "chat_button", "promo", "share_button",
                            "confetti",     "triangle",    "star",        "diamond"};
    // Nine cells of 72 by 72 side by side, 648 wide, filled white so any untouched pixel reads
    // gray 255.
    QImage sheet(names.size() * 72, 72, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        const platform::Image image = platform::Bundle::library().image(names[i]);
        ASSERT_FALSE(image.isNull()) << names[i].toStdString();
        // The shapes are white (tinted per particle); the icons are templates.
        const QColor ink = i >= 5 ? QColor(0xFC, 0x2D, 0x7C) : QColor(0x11, 0x23, 0x51);
        // Each image fills a 56 by 56 square inset 8 from its cell's left and top; for i = 2 that
        // is x 152 to 207.
        image.asTemplate().withTint(ink).paint(&painter, QRectF(i * 72 + 8, 8, 56, 56));
    }
    painter.end();
    if (!test::screenshotDir().isEmpty()) {
        QDir().mkpath(test::screenshotDir());
        sheet.save(QDir(test::screenshotDir()).filePath(QStringLiteral("uikit-icons.png")));
    }
    // Each cell received ink.
    for (int i = 0; i < names.size(); ++i) {
        bool inked = false;
        // Scans exactly the painted square and stops at the first pixel darker than gray 200,
        // which the white fill never is.
        for (int x = i * 72 + 8; x < i * 72 + 64 && !inked; ++x)
            for (int y = 8; y < 64 && !inked; ++y) inked = qGray(sheet.pixel(x, y)) < 200;
        EXPECT_TRUE(inked) << names[i].toStdString();
    }
}

}  // namespace
}  // namespace tarsio
