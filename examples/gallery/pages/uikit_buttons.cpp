// UI kit gallery pages: the live show's round buttons over the video, and the text buttons of the
// placeholder screens and the catalog.
#include "gallery.h"

#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/round_button.h>
#include <tarsio/uikit/rounded_views.h>
#include <tarsio/uikit/view_item_button.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

using namespace tarsio;
using gallery::add;
using gallery::text;

// Stands in for the show's video: a deep gradient with a soft light.
class VideoBackdrop : public platform::View {
public:
    using platform::View::View;

protected:
    // A vertical three-stop gradient fills the view, then a pink radial light, centred at 30 %
    // across and 35 % down with a radius of 0.8 of the width, fades from alpha 70 to clear over
    // it.
    void draw(QPainter& painter) override {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0x2B, 0x1B, 0x4D));
        gradient.setColorAt(0.55, QColor(0x11, 0x23, 0x51));
        gradient.setColorAt(1.0, QColor(0x06, 0x0B, 0x1F));
        painter.fillRect(rect(), gradient);
        QRadialGradient light(width() * 0.3, height() * 0.35, width() * 0.8);
        light.setColorAt(0, QColor(0xFC, 0x2D, 0x7C, 70));
        light.setColorAt(1, QColor(0xFC, 0x2D, 0x7C, 0));
        painter.fillRect(rect(), light);
    }
};

}  // namespace

TARSIO_GALLERY_PAGE(uikitLiveButtons, "uikit-live-buttons",
                    "Close and round feature buttons over the show's video, at rest and pressed") {
    auto& window = page.window();
    // The backdrop covers the whole screen; right is its width, used to place controls against the
    // right edge.
    auto* video = add(window, new VideoBackdrop(), gallery::screenBounds());
    const double right = video->bounds().width();

    // Insets, font and colours are all set before resizing, so sizeHint measures the finished
    // badge; autoFillBackground makes the palette's Window colour paint behind the text.
    auto* badge = new PaddingLabel(video);
    badge->setText(QStringLiteral("LIVE"));
    badge->topInset = badge->bottomInset = 3;
    badge->leftInset = badge->rightInset = 9;
    badge->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), 12));
    badge->setAutoFillBackground(true);
    QPalette palette = badge->palette();
    palette.setColor(QPalette::Window, color(AppColor::torchRed));
    palette.setColor(QPalette::WindowText, Qt::white);
    badge->setPalette(palette);
    badge->move(20, 62);
    badge->resize(badge->sizeHint());
    badge->show();
    text(video, QStringLiteral("Autumn Sale Live"), QStringLiteral("Circular-Bold"), 16, Qt::white,
         QRectF(20, 92, 260, 24));

    // 44 points square, its right edge 16 points from the screen's.
    auto* close = add(*video, new CloseButton(), QRectF(right - 60, 58, 44, 44));
    // Only the tint is changed; the rest of the button's configuration is kept.
    close->updateConfig([](CloseButton::Configuration& c) { c.tintColor = Qt::white; });

    // The column of buttons ends 40 points above the bottom on a short phone, at 508 on a tall one.
    constexpr double kButton = 56;
    constexpr double kStep = 70;
    // The column is 3 × 70 + 56 = 266 points tall; an 844-point screen gives min(508, 538) = 508,
    // a 667-point one gives 361.
    double y = std::min(508.0, video->bounds().height() - 40 - (3 * kStep + kButton));
    RoundButton* share = nullptr;
    // After the loop, share holds the last button added, the ShareButton.
    for (RoundButton* button : std::initializer_list<RoundButton*>{
             new ChatButton(), new CartButton(), new PromoCodeButton(), new ShareButton()}) {
        // Each button sits 16 points from the right edge, 70 points below the one before.
        share = add(*video, button, QRectF(right - 72, y, kButton, kButton));
        y += kStep;
    }
    page.show();
    // Captured right after showing, with no time advanced.
    page.capture(QStringLiteral("rest"));

    // A finger on the share button, wherever the phone's width and height put it: the whole
    // button shrinks to 90 %.
    const QPointF finger = share->mapTo(&window, QPointF(kButton / 2, kButton / 2));
    platform::TouchSimulator touch(&window);
    touch.press(finger);
    page.advance(0.2);
    page.capture(QStringLiteral("pressed"));
    // The press is released and time advanced so the button is let go before the page ends.
    touch.release(finger);
    page.advance(0.2);
}

TARSIO_GALLERY_PAGE(uikitTextButtons, "uikit-text-buttons",
                    "Alert buttons of the placeholder screens and the catalog's view-item button") {
    auto& window = page.window();
    // A placeholder card with a circular mark, two lines of text, and a pair of alert buttons.
    window.setBackgroundColor(color(AppColor::grayBackground));

    // A placeholder card, as the no-live-show and network error screens show it.
    auto* card = gallery::shadowedCard(window, gallery::cardFrame(96, 300));
    const double width = card->bounds().width();
    // The 64-point mark is centred; awakeFromNib runs after its colour is set.
    auto* mark = add(*card, new CircularView(), QRectF((width - 64) / 2, 28, 64, 64));
    mark->setBackgroundColor(color(AppColor::whiteLilac));
    mark->awakeFromNib();
    // The close button's glyph serves as the mark's icon, centred in the 64-point circle with
    // 10-point margins.
    auto* icon = add(*mark, new CloseButton(), QRectF(10, 10, 44, 44));
    icon->updateConfig([](CloseButton::Configuration& c) {
        c.tintColor = color(AppColor::wildStrawberry);
        c.imageSize = 28;
    });
    text(card, QStringLiteral("No live show right now"), QStringLiteral("Circular-Bold"), 18,
         color(AppColor::blueZodiac), QRectF(0, 108, width, 28), Qt::AlignHCenter);
    text(card, QStringLiteral("Come back soon for the next one."),
         QStringLiteral("Circular-Regular"), 14, color(AppColor::blueBayoux44607B),
         QRectF(0, 138, width, 22), Qt::AlignHCenter);
    // Two buttons of up to 130 points, 18 apart, centred.
    const double button = std::min(130.0, (width - 18 - 32) / 2);
    // The buttons sit 9 points either side of the centre; on a 343-point card, min(130, 146.5)
    // gives 130.
    add(*card, new BackAlertButton(), QRectF(width / 2 - 9 - button, 206, button, 44));
    auto* retry = add(*card, new RetryAlertButton(), QRectF(width / 2 + 9, 206, button, 44));
    // Only the retry button is restyled, white on wild strawberry; the back button keeps its own
    // look.
    retry->updateConfig([](AlertButton::Configuration& c) {
        c.tintColor = Qt::white;
        c.backgroundColor = color(AppColor::wildStrawberry);
    });

    // A product row with its view-item button.
    auto* row = add(window, new RoundRectsView(), gallery::cardFrame(432, 132));
    row->setBackgroundColor(Qt::white);
    row->awakeFromNib();
    auto* photo = add(*row, new RoundedView(), QRectF(16, 16, 100, 100));
    photo->setBackgroundColor(color(AppColor::moonRaker));
    photo->setCornerRadius(8);
    text(row, QStringLiteral("Knit cardigan"), QStringLiteral("Circular-Medium"), 15,
         color(AppColor::blueZodiac), QRectF(132, 18, width - 152, 22));
    text(row, QStringLiteral("THB 1,290"), QStringLiteral("Circular-Bold"), 15,
         color(AppColor::wildStrawberry), QRectF(132, 42, width - 152, 22));
    // The button fills the text column, 38 points tall, under the price.
    add(*row, new ViewItemButton(), QRectF(132, 78, width - 152, 38));

    page.show();
    page.capture();
}
