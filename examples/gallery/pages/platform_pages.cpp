// Pages that show the platform layer at work: block animations, navigation, presentation and the
// share sheet.
#include "content.h"
#include "gallery.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/ui_builder.h>
#include <tarsio/platform/view_controller.h>

#include <QFont>
#include <QLabel>

using namespace tarsio::platform;

namespace {

// Builds a label through the gallery's helper with a pixel-sized font, bold or regular.
QLabel* makeLabel(View* parent, const QString& text, int pixelSize, bool bold, QColor colour) {
    return tarsio::gallery::makeLabel(parent, text, tarsio::gallery::pixelFont(pixelSize, bold), colour);
}

// A plain screen: a title bar and a few product rows, in the given accent colour.
class SampleScreen : public ViewController {
public:
    SampleScreen(QString title, QColor accent) : title_(std::move(title)), accent_(accent) {}

    // The header is 110 points high in the accent colour, with the title set low in it at y 58.
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        View* root = view();
        root->setBackgroundColor(QColor(246, 246, 248));
        const double width = tarsio::gallery::screenBounds().width();
        auto* header = new View(QRectF(0, 0, width, 110), root);
        header->setBackgroundColor(accent_);
        auto* title = makeLabel(header, title_, 24, true, Qt::white);
        title->setGeometry(QRectF(20, 58, width - 40, 36).toRect());
        for (int i = 0; i < 5; ++i) {
            // Rows step 96 points from 130 (130, 226, 322, 418, 514) and are 84 high, leaving 12
            // points between them.
            auto* row = new View(QRectF(16, 130 + i * 96, width - 32, 84), root);
            row->setBackgroundColor(Qt::white);
            row->setCornerRadius(12);
            row->setShadowOpacity(0.12);
            row->setShadowRadius(6);
            row->setShadowOffset(QPointF(0, 2));
            auto* thumb = new View(QRectF(12, 12, 60, 60), row);
            // Thumbnails use a lighter shade of the same accent colour.
            thumb->setBackgroundColor(accent_.lighter(160));
            thumb->setCornerRadius(8);
            auto* name = makeLabel(row, QStringLiteral("Product %1").arg(i + 1), 16, true,
                                   QColor(30, 30, 30));
            const double textWidth = width - 32 - 86 - 12;  // beside the thumbnail
            name->setGeometry(QRectF(86, 16, textWidth, 22).toRect());
            // Prices run 9.90, 14.90, 19.90, 24.90 and 29.90.
            auto* price = makeLabel(row, QStringLiteral("%1.90").arg(9 + i * 5), 14, false,
                                    QColor(110, 110, 110));
            price->setGeometry(QRectF(86, 44, textWidth, 20).toRect());
        }
    }

private:
    QString title_;
    QColor accent_;
};

// A popup presented over the current context: a dimming overlay and a message card.
class MessagePopup : public ViewController {
public:
    // The overlay dims the screen beneath at 0.6 alpha; the message card comes from the
    // MessageCard form set up on the same root, over the overlay.
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        View* root = view();
        root->setBackgroundColor(Qt::transparent);
        overlay_ = new View(root->bounds(), root);
        overlay_->setBackgroundColor(Qt::black);
        overlay_->setAlpha(0.6);
        ui_.setupUi(root);
        ui_.titleLabel->setText(QStringLiteral("You won a voucher"));
        ui_.messageLabel->setText(QStringLiteral("Use it at checkout before the show ends."));
    }
    // Refits the overlay to the root's current bounds after each layout, since the bounds at
    // viewDidLoad may not be the final ones; viewDidLoad must have set overlay_ before this runs.
    void viewDidLayoutSubviews() override {
        ViewController::viewDidLayoutSubviews();
        overlay_->setFrame(view()->bounds());
    }

private:
    // Null until viewDidLoad creates it.
    View* overlay_ = nullptr;
    Ui::MessageCard ui_;
};

}  // namespace

TARSIO_GALLERY_PAGE(cardAppear, "card-appear",
                    "A card fading in and settling from 1.125 times its size over 0.3 s") {
    page.showsAListRunningOn();  // the sample screen's product list
    auto* screen = new SampleScreen(QStringLiteral("Live now"), QColor(226, 57, 88));
    page.window().setRootViewController(screen);
    page.show();
    // The card form is set straight onto the screen's view, with no presentation.
    Ui::MessageCard card;
    card.setupUi(screen->view());
    card.titleLabel->setText(QStringLiteral("Starting soon"));
    card.messageLabel->setText(QStringLiteral("The show begins in five minutes."));
    // The card starts invisible and 1.125 times its size, and the block animates it to full
    // opacity and its own size over 0.3 s.
    card.card->setAlpha(0);
    card.card->setTransform(Transform::scale(1.125));
    animate(0.3, [&] {
        card.card->setAlpha(1);
        card.card->setTransform(Transform::identity());
    });
    page.advance(0);
    // Captures at 0, 0.15 and 0.3 s, the start, middle and end of the animation.
    page.capture(QStringLiteral("t0.00"));
    page.advance(0.15);
    page.capture(QStringLiteral("t0.15"));
    page.advance(0.15);
    page.capture(QStringLiteral("t0.30"));
}

TARSIO_GALLERY_PAGE(navigationPush, "navigation-push",
                    "A screen pushed onto a navigation stack, half way and at the end") {
    page.showsAListRunningOn();  // the sample screen's product list
    // The navigation bar is hidden so the screens' own headers show.
    auto* nav = new NavigationController(
        new SampleScreen(QStringLiteral("Shows"), QColor(52, 120, 246)));
    nav->setNavigationBarHidden(true);
    page.window().setRootViewController(nav);
    page.show();
    auto* next = new SampleScreen(QStringLiteral("Products"), QColor(34, 160, 110));
    next->view()->setShadowOpacity(0.3);  // painted by the container, over the screen beneath
    next->view()->setShadowRadius(10);
    next->view()->setShadowOffset(QPointF(-3, 0));
    // The captures come at half of kNavigationTransitionDuration and at its end.
    nav->push(next, true);
    page.advance(kNavigationTransitionDuration / 2);
    page.capture(QStringLiteral("mid"));
    page.advance(kNavigationTransitionDuration / 2);
    page.capture(QStringLiteral("end"));
}

TARSIO_GALLERY_PAGE(popupOverContext, "popup-over-context",
                    "A popup presented over the current context, fading in over its screen") {
    page.showsAListRunningOn();  // the sample screen's product list
    auto* screen = new SampleScreen(QStringLiteral("Live now"), QColor(226, 57, 88));
    page.window().setRootViewController(screen);
    page.show();
    auto* popup = new MessagePopup;
    // Over the current context with a cross-dissolve, so the popup fades in over the screen that
    // stays beneath it.
    popup->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
    popup->setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
    screen->present(popup, true);
    // Captures at half of kModalTransitionDuration and at its end.
    page.advance(kModalTransitionDuration / 2);
    page.capture(QStringLiteral("mid"));
    page.advance(kModalTransitionDuration / 2);
    page.capture(QStringLiteral("end"));
}

TARSIO_GALLERY_PAGE(shareSheet, "share-sheet",
                    "The share sheet rising over its screen, then Copy held down") {
    page.showsAListRunningOn();  // the sample screen's product list
    auto* screen = new SampleScreen(QStringLiteral("Live now"), QColor(226, 57, 88));
    page.window().setRootViewController(screen);
    page.show();
    // Shares a text and a link, with the screen's view given as the sheet's anchor; the sheet is
    // captured 0.15 s and 0.3 s in.
    ShareService::shared().share(
        {tarsio::gallery::shown(QStringLiteral("Join me at tonight's live show: the autumn collection, "
                                       "with a quiz and vouchers to win!")),
         QStringLiteral("https://shop.example/live?show=autumn")},
        screen->view());
    page.advance(0.15);
    page.capture(QStringLiteral("mid"));
    page.advance(0.15);
    page.capture(QStringLiteral("end"));
    // The sheet is looked up among the window's children; if there is none, the page ends after
    // the two captures.
    auto* sheet = page.window().findChild<ShareSheet*>();
    if (sheet == nullptr) return;
    auto* copy = sheet->copyButton();
    TouchSimulator touch(&page.window());
    // Press and release use the copy button's centre mapped into window coordinates, and the
    // capture between them shows the button held down.
    touch.press(copy->mapTo(&page.window(), copy->rect().center()));
    page.capture(QStringLiteral("pressed"));
    touch.release(copy->mapTo(&page.window(), copy->rect().center()));
    page.advance(0.3);
}
