// The catalog and the vouchers over the live show: the catalog in the bottom panel for a "THB"
// user and for a user of another currency (no prices), the won-voucher card and the promo-code
// list.
#include "content.h"
#include "gallery.h"
#include "overlays_scenery.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/uikit/cachable_image_view.h>

#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

namespace tarsio::gallery {

namespace {

// The four colours of one drawn shoe. The background also fills the whole picture and, darkened,
// colours the lace strokes.
struct ShoeLook {
    QColor background;
    QColor upper;
    QColor sole;
    QColor stripe;
};

// A product photo stand-in: a sneaker drawn in code on a soft backdrop, 3 pixels a point.
platform::Image shoePicture(const ShoeLook& look, QSizeF points) {
    // The image is made at three pixels a point and returned with that scale, so a 100 x 60 point
    // view gets a 300 x 180 pixel image that still displays at 100 x 60.
    constexpr qreal scale = 3;
    QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(look.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The shoe is drawn in a 100 x 60 box, centred a little below the middle.
    const qreal width = points.width() * 0.86;
    // The shoe takes 86% of the width. It is centred across and moved up from the middle by 0.3 of
    // that width, which is half the 60-unit box once scaled by width / 100; a 100 x 100 picture
    // puts the box's top at 50 - 25.8 = 24.2.
    p.translate((points.width() - width) / 2, points.height() * 0.5 - width * 0.3);
    p.scale(width / 100, width / 100);

    p.setPen(Qt::NoPen);
    // The translucent ground shadow is painted first, so the upper and the sole cover its top.
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(QRectF(6, 54, 90, 8));

    QPainterPath upper;
    upper.moveTo(7, 49);
    upper.lineTo(7, 30);
    upper.cubicTo(7, 22, 12, 17, 19, 17);
    upper.cubicTo(24, 17, 27, 22, 33, 22);
    upper.cubicTo(38, 22, 41, 11, 48, 10);
    upper.lineTo(55, 11);
    upper.cubicTo(60, 22, 70, 28, 84, 33);
    upper.cubicTo(92, 36, 96, 41, 96, 49);
    upper.closeSubpath();
    p.setBrush(look.upper);
    p.drawPath(upper);

    // The stripe is painted after the upper, so it lies on top of it.
    p.setBrush(look.stripe);
    QPainterPath stripe;
    stripe.moveTo(22, 45);
    stripe.cubicTo(40, 40, 58, 32, 74, 33);
    stripe.lineTo(78, 37);
    stripe.cubicTo(60, 38, 44, 44, 26, 48);
    stripe.closeSubpath();
    p.drawPath(stripe);

    p.setPen(QPen(look.background.darker(115), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Four lace strokes, each shifted 5.5 units right and 3.2 down from the one before.
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(45 + i * 5.5, 16 + i * 3.2), QPointF(51 + i * 5.5, 14 + i * 3.2));
    }
    p.setPen(Qt::NoPen);
    // The sole is painted last, covering the lower edges of the upper and the stripe.
    p.setBrush(look.sole);
    p.drawRoundedRect(QRectF(4, 47, 94, 8), 4, 4);
    p.end();
    return platform::Image::fromImage(image, scale);
}

// The symbol, price and discount come from gallery::shownPrices, given the id and a baht triple,
// not straight from the arguments.
std::shared_ptr<Product> product(const QString& id, const QString& title, double price,
                                 double discount) {
    const gallery::Prices shown = gallery::shownPrices(id, {QStringLiteral("฿"), price, discount});
    auto p = std::make_shared<Product>();
    p->id = id;
    p->title = title;
    p->currencySymbol = shown.symbol;
    p->price = shown.price;
    p->discount = shown.discount;
    return p;
}

// The demo show's sneakers in the catalog, for a user of `currency`, in the panel at the height
// the entry object opens it at (two thirds of the screen).
void renderCatalog(Page& page, const QString& currency) {
    auto* screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    auto* catalog = new CatalogController();
    // The currency is the third argument of the user settings, and it is the only thing the two
    // catalog pages change.
    catalog->setUser(std::make_shared<core::UserSettings>(QStringLiteral("u-1"),
                                                          QStringLiteral("Ploy"), currency));
    // Three products in row order: the first and third are discounted, and the second's discount
    // equals its price.
    catalog->setDataSource(std::make_shared<ProductDataSource>(std::vector{
        product(QStringLiteral("p-101"), gallery::shown(QStringLiteral("Runner Lite")), 2490, 1990),
        product(QStringLiteral("p-102"),
                gallery::shown(QStringLiteral("Court Classic leather sneaker, white")),
                3290, 3290),
        product(QStringLiteral("p-103"), gallery::shown(QStringLiteral("Trail Grip")), 3990, 2990),
    }));
    auto* panel = new PopupPanelController(screen);
    panel->dismissOnTapOutside = true;
    // Two thirds of the screen height; an 852-point-high screen gives 568 points.
    panel->panelMinimumHeight = gallery::screenBounds().height() * 2 / 3;
    panel->present(screen, catalog, catalog->tableView(), true);
    // One second of page time passes before the visible rows are read, so the pictures go into
    // cells the table has already laid out.
    page.advance(1);

    // The pictures as they look once loaded.
    const std::vector<ShoeLook> looks{
        {QColor(0xFC, 0xEE, 0xE8), QColor(0xF2, 0x6B, 0x5B), Qt::white, QColor(0x2B, 0x2D, 0x42)},
        {QColor(0xEE, 0xF1, 0xF5), QColor(0xFA, 0xFA, 0xFA), QColor(0xE3, 0xC5, 0x97),
         QColor(0x1F, 0x5C, 0x4B)},
        {QColor(0xEC, 0xF0, 0xE6), QColor(0x5F, 0x6B, 0x3C), QColor(0x33, 0x33, 0x33),
         QColor(0xF2, 0xA2, 0x3A)},
    };
    // Only rows on screen get a picture, and only the first three, since there are three looks; a
    // cell of another type is skipped.
    for (int row : catalog->tableView()->visibleRows()) {
        auto* cell = qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(row));
        if (cell == nullptr || row >= static_cast<int>(looks.size())) continue;
        // Each picture is drawn at the size of the cell's picture view.
        cell->picView()->setImage(
            shoePicture(looks[static_cast<std::size_t>(row)], cell->picView()->bounds().size()));
    }
    // The whole screen is captured first under the page's own name, then row 0 alone.
    page.capture();
    // One row at full size, to check the type and the badge up close.
    page.capture(QStringLiteral("row"), catalog->tableView()->cellForRow(0));
}

// A voucher list that is there at once, as the feature backend's would be once it has answered.
class ShowVouchers : public ShowVouchersFetching, public FetchAllShowVouchersGatewayFactory {
public:
    // Calls the completion before returning, whatever show id it is given, with three vouchers in
    // a fixed order.
    void fetchAllShowVouchers(const QString&, ShowVouchersCompletion completion) override {
        completion(VoucherList{
            std::make_shared<const VoucherValue>(QStringLiteral("v-1"), QStringLiteral("SPRING10"),
                                                 QStringLiteral("10% off"),
                                                 gallery::shown(QStringLiteral("10% off any sneaker in the show"))),
            std::make_shared<const VoucherValue>(
                QStringLiteral("v-2"), QStringLiteral("FREESHIP"), QStringLiteral("Free delivery"),
                gallery::shown(QStringLiteral("Free delivery on orders from ฿1,000"))),
            std::make_shared<const VoucherValue>(
                QStringLiteral("v-3"), QStringLiteral("SOCKS"), QStringLiteral("Gift"),
                gallery::shown(QStringLiteral("A pair of trail socks with any Trail Grip"))),
        });
    }
    // The factory hands out a fresh instance of the same class.
    std::shared_ptr<ShowVouchersFetching> make() override {
        return std::make_shared<ShowVouchers>();
    }
};

// Puts a won voucher in front of the show: the controller subscribes through a socket stand-in
// that delivers one event.
class WonVoucherSocket : public core::SocketService, public core::SocketServiceFactory {
public:
    // Keeps only the latest callback; the show id is ignored.
    void listen(const QString&, core::SocketEventCallback callback) override {
        callback_ = std::move(callback);
    }
    // Returns the very object the page holds, so the subscriber listens on the socket the page
    // sends through; self must be set before make is called, or an empty pointer comes back.
    std::shared_ptr<core::SocketService> make() override { return self; }
    void send(const QJsonObject& voucher) const {
        // Does nothing until listen has stored a callback; otherwise it delivers one
        // "user_won_voucher" event carrying the voucher object.
        if (callback_) callback_(core::SocketEvent{QStringLiteral("user_won_voucher"), {voucher}});
    }
    // A shared pointer to the object itself, which keeps the object alive until the page resets
    // it.
    std::shared_ptr<WonVoucherSocket> self;

private:
    core::SocketEventCallback callback_;
};

}  // namespace

TARSIO_GALLERY_PAGE(wonVoucherCard, "won-voucher-card",
                    "A won voucher's card over the live show, faded and scaled in") {
    auto socket = std::make_shared<WonVoucherSocket>();
    // The self-reference lets make hand out this same shared object.
    socket->self = socket;
    // Every static factory is assigned before the popup controller is built, and each stays set
    // after the page ends.
    UserWinningVoucherSubscriberKorviAPI::socketServiceFactory = socket;
    UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory =
        std::make_shared<UserWinningVoucherSubscriberKorviAPIFactory>();
    VoucherPopupController::userWinningVoucherSubscriberFactory =
        std::make_shared<DefaultUserWinningVoucherSubscriberFactory>();
    VoucherPopupController::voucherPopupRouterFactory =
        std::make_shared<DefaultVoucherPopupRouterFactory>();

    auto* screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    auto* popups = new VoucherPopupController(std::make_shared<PopupController>(), screen);
    // Runs before send, since send drops the event unless listen has already stored a callback.
    popups->parentViewDidLoad(screen);
    socket->send(QJsonObject{{"id", "v-won-1"},
                             {"code", "QUIZWIN15"},
                             {"title", "Quiz winner"},
                             {"description", "15% off your next order, for answering right."}});
    // The first capture comes half a second in, during the card's appearance, and the second a
    // second later.
    page.advance(0.5);
    page.capture(QStringLiteral("appearing"));
    page.advance(1);
    page.capture();
    // The card at full size, to check its type and corners up close.
    if (auto* card = qobject_cast<VoucherPopupViewController*>(screen->presentedViewController())) {
        page.capture(QStringLiteral("card"), card->voucherPopupView());
    }
    // Drops the self-reference; the static socket factory still holds the object.
    socket->self.reset();
}

TARSIO_GALLERY_PAGE(promoCodeList, "promo-code-list",
                    "The show's promo codes in the bottom panel, one just copied") {
    // The voucher gateway, cache and clipboard statics are set before the promo-code controller is
    // made.
    FetchAllShowVouchers::showVoucherGatewayFactory = std::make_shared<ShowVouchers>();
    FetchAllShowVouchers::cacheVoucherGatewayFactory =
        std::make_shared<NSCacheVoucherGatewayFactory>();
    ShowVoucherListTableViewController::clipboardFactory =
        std::make_shared<DefaultClipboardFactory>();

    auto* screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    auto* promo = PromoCodeViewController::instantiate();
    promo->showId = QStringLiteral("demo-show");
    auto* panel = new PopupPanelController(screen);
    panel->dismissOnTapOutside = true;
    // 120 + 72.5 * 3 = 337.5 points.
    panel->panelMinimumHeight = 120 + 72.5 * 3;  // as the live show screen sizes it
    promo->popupPanelController = panel;
    // Unlike the catalog, no table view is passed to the panel here.
    panel->present(screen, promo, nullptr, true);
    page.advance(1);
    page.capture();

    // The second code copied a moment ago.
    platform::TableView* table = promo->showVoucherListTableViewController()->tableView();
    // Row 1 is the second code. If that cell is not a ShowVoucherTableViewCell, nothing is copied
    // and "copied" shows the list unchanged.
    if (auto* row = qobject_cast<ShowVoucherTableViewCell*>(table->cellForRow(1))) {
        row->copyButtonDidTouchUpInside();
    }
    // Half a second after the tap, the copied state is captured.
    page.advance(0.5);
    page.capture(QStringLiteral("copied"));
}

TARSIO_GALLERY_PAGE(catalogThb, "catalog-thb",
                    "The catalog for a THB user: two products on sale, one at its list price") {
    renderCatalog(page, QStringLiteral("THB"));
}

TARSIO_GALLERY_PAGE(
    catalogOtherCurrency, "catalog-other-currency",
    "The catalog for a user of another currency: pictures, titles and buttons only") {
    // The same catalog with only the user's currency changed, to USD.
    renderCatalog(page, QStringLiteral("USD"));
}

}  // namespace tarsio::gallery
