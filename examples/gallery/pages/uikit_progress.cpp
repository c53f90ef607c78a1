// UI kit gallery pages: the progress ring as the quiz countdown and in its other fills, the loader
// spinner through its cycle, and confetti raining over a result card.
#include "gallery.h"

#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/uikit/circular_progress.h>
#include <tarsio/uikit/confetti_view.h>
#include <tarsio/uikit/loader_view.h>
#include <tarsio/uikit/rounded_views.h>

#include <QLabel>

namespace {

using namespace tarsio;
using gallery::add;
using gallery::shadowedCard;

// Every caption on these cards is centred.
QLabel* text(QWidget* parent, const QString& value, const QString& font, double size,
             const QColor& colour, const QRectF& frame) {
    // The same as gallery::text but always centred.
    return gallery::text(parent, value, font, size, colour, frame, Qt::AlignCenter);
}

}  // namespace

TARSIO_GALLERY_PAGE(uikitProgressRing, "uikit-progress-ring",
                    "The quiz countdown ring ticking, and gradient, glowing and blended fills") {
    auto& window = page.window();
    window.setBackgroundColor(color(AppColor::grayBackground));

    // The quiz popup's countdown: thin grey track, pink arc from 12 o'clock, one step a second.
    auto* quiz = shadowedCard(window, gallery::cardFrame(80, 250));
    const double width = quiz->bounds().width();
    text(quiz, QStringLiteral("Which city hosts the show tonight?"),
         QStringLiteral("Circular-Bold"), 16, color(AppColor::blueZodiac),
         QRectF(32, 150, width - 64, 52))
        ->setWordWrap(true);
    // The ring gets its frame at construction and is then added to the card.
    auto* ring = new ZelCircularProgress(QRectF((width - 100) / 2, 28, 100, 100));
    quiz->addSubview(ring);
    ring->setStartAngle(-90);
    ring->setProgressThickness(0.2);
    ring->setTrackThickness(0.1);
    ring->setTrackColor(color(AppColor::grayBorder));
    ring->setProgressColors({palette::zenaroPink()});
    // The countdown starts with an empty arc.
    ring->setAngle(0);
    // The number shares the ring's frame, so it is centred inside it.
    auto* seconds = text(quiz, QStringLiteral("10"), QStringLiteral("Circular-Bold"), 26,
                         color(AppColor::blueZodiac), QRectF((width - 100) / 2, 28, 100, 100));

    // Three other fills of the same ring.
    auto* fills = shadowedCard(window, gallery::cardFrame(360, 180));
    // Three rings of 86 points, spread over the card.
    const double step = (width - 3 * 86) / 4 + 86;
    const double first = (width - 3 * 86) / 4;
    struct Fill {
        QString caption;
        std::function<void(ZelCircularProgress*)> style;
    };
    // Each style runs after the shared setup in the loop, so it only adds colours, glow and
    // progress.
    const std::vector<Fill> styles{
        {QStringLiteral("Gradient"),
         [](ZelCircularProgress* r) {
             r->setProgressColors({color(AppColor::heliotrope), color(AppColor::wildWatermelon)});
             r->setGlowMode(ZelCircularProgressGlowMode::noGlow);
             r->setProgress(0.72);
         }},
        {QStringLiteral("Glow"),
         [](ZelCircularProgress* r) {
             r->setProgressColors({color(AppColor::malibu)});
             r->setGlowMode(ZelCircularProgressGlowMode::constant);
             r->setProgress(0.6);
         }},
        {QStringLiteral("Blend"),
         [](ZelCircularProgress* r) {
             r->setLerpColorMode(true);
             r->setProgressColors({color(AppColor::shamrock), color(AppColor::seaBuckthorn),
                                   color(AppColor::torchRed)});
             r->setGlowMode(ZelCircularProgressGlowMode::noGlow);
             r->setProgress(0.55);
         }},
    };
    for (int i = 0; i < static_cast<int>(styles.size()); ++i) {
        auto* r = new ZelCircularProgress(QRectF(first + i * step, 24, 86, 86));
        fills->addSubview(r);
        r->setStartAngle(-90);
        r->setProgressThickness(0.3);
        r->setTrackThickness(0.3);
        r->setTrackColor(color(AppColor::graySeparateLine));
        // The shared setup above is done first, so the style's colours and progress land on a
        // fully configured ring.
        styles[i].style(r);
        text(fills, styles[i].caption, QStringLiteral("Circular-Medium"), 13,
             color(AppColor::blueBayoux44607B), QRectF(first + i * step, 124, 86, 24));
    }

    // The loading screen's spinner.
    auto* loading = shadowedCard(window, gallery::cardFrame(570, 180));
    // The spinner is framed, added, coloured and only then started.
    auto* spinner = new LoaderView();
    spinner->setFrame(QRectF((width - 48) / 2, 40, 48, 48));
    loading->addSubview(spinner);
    spinner->setColor(color(AppColor::royalBlue6C51EF));
    spinner->startAnimating();
    text(loading, QStringLiteral("Getting the show ready"), QStringLiteral("Circular-Regular"), 14,
         color(AppColor::blueBayoux44607B), QRectF(0, 108, width, 24));

    page.show();
    // Each second the number drops by one and is captured before the arc is animated 36 degrees
    // further over 1 s; 36 × 10 reaches the 360 cap at the tenth step, so here the arc grows to at
    // most 144 degrees.
    for (int second = 0; second <= 3; ++second) {
        seconds->setText(QString::number(10 - second));
        page.capture(QStringLiteral("t%1").arg(second));
        ring->animate(std::min(360.0, (second + 1) * 36.0), 1.0);
        // The last step advances only half its second, so "t3.5" catches the arc midway from 108
        // to 144 degrees with the label still at 7.
        page.advance(second == 3 ? 0.5 : 1.0);
    }
    page.capture(QStringLiteral("t3.5"));
}

TARSIO_GALLERY_PAGE(uikitConfetti, "uikit-confetti",
                    "Confetti raining over the quiz's right-answer card") {
    auto& window = page.window();
    window.setBackgroundColor(QColor(0x0B, 0x12, 0x2B));
    auto* result = shadowedCard(window, gallery::cardFrame(160, 480));
    const double width = result->bounds().width();
    // The green circle sits above the centre, with the checkmark label filling its 80-point frame.
    auto* tick = add(*result, new CircularView(), QRectF((width - 80) / 2, 150, 80, 80));
    tick->setBackgroundColor(color(AppColor::shamrock));
    tick->awakeFromNib();
    text(tick, QStringLiteral("✓"), QStringLiteral("Circular-Bold"), 40, Qt::white,
         QRectF(0, 0, 80, 80));
    text(result, QStringLiteral("Correct!"), QStringLiteral("Circular-Bold"), 24,
         color(AppColor::blueZodiac), QRectF(0, 248, width, 34));
    text(result, QStringLiteral("You are through to the next question"),
         QStringLiteral("Circular-Regular"), 14, color(AppColor::blueBayoux44607B),
         QRectF(0, 284, width, 24));

    // The confetti covers the whole card and is added last, so it falls over all of the card's
    // content.
    auto* confetti = new FlurrConfettiView(result->bounds());
    result->addSubview(confetti);
    confetti->intensity = 0.5f;
    confetti->startConfetti();
    page.show();
    page.advance(0.8);
    page.capture(QStringLiteral("t0.8"));
    page.advance(1.2);
    page.capture(QStringLiteral("t2.0"));
    // Stopping is captured a second later, in "stopped".
    confetti->stopConfetti();
    page.advance(1.0);
    page.capture(QStringLiteral("stopped"));
}
