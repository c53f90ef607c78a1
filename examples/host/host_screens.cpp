/*
 * Draws the demo shop's two screens by custom painting. Small helpers paint text, pills, prices
 * and a vector sneaker; PaintedView runs a stored painting callback over its bounds; PillButton is
 * a tappable rounded control. HomeController builds a header, a gradient live card with the Watch
 * live button, two product tiles and a tab bar in loadView, then positions them in
 * viewDidLayoutSubviews from the main screen's safe area insets. ProductPageController paints the
 * picture and details in one view but keeps the price row as labels. This lets its layout pass
 * measure and scale the labels and store the picture height and description top in layout_, which
 * the painter reads on each paint.
 */
#include "host_screens.h"

#include <tarsio/backend/live_show_models.h>
#include <tarsio/core/extensions.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/image_loader.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/text_lines.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace tarsio::demo {

namespace {

using platform::Fonts;

// Heights are in window points; the header's frame is this less 16, and the live card starts this
// far below the safe area's top.
constexpr double kHeaderHeight = 96;
constexpr double kLiveCardHeight = 248;
constexpr double kTabBarHeight = 58;
constexpr double kButtonHeight = 52;
constexpr double kBackButtonSize = 40;
constexpr double kImageShare = 0.46;  // of the product page's height
// The product page's details under the picture: title, price, description, the sizes' heading
// and their chips.
constexpr double kDetailsHeight = 28 + 42 + 44 + 76 + 32 + 40;

// Fonts come from the platform's Fonts by face name and point size.
QFont shopFont(const char* face, double size) {
    return Fonts::font(QLatin1String(face), size);
}

// Sets the font and pen, then draws one string; the default flags are left-aligned and vertically
// centred, with no wrapping unless the caller adds Qt::TextWordWrap.
void drawText(QPainter& p, const QRectF& rect, const QString& text, const QFont& f, const QColor& c,
              int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(f);
    p.setPen(c);
    p.drawText(rect, flags, text);
}

// A text from the shop's catalogue in `rect`: the whole lines that fit (at most `maxLines`, 0: any
// number), the last ending in an ellipsis where text is left, never a line cut through.
void drawLines(QPainter& p, const QRectF& rect, const QString& text, const QFont& f,
               const QColor& c, int maxLines,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    // layOutText breaks the text into the lines that fit rect's size, and those lines are drawn
    // from rect's top-left.
    p.setPen(c);
    platform::drawTextLines(p, platform::layOutText(text, f, rect.size(), maxLines, alignment),
                            rect.topLeft());
}

// A pill with a text, its width fitted to the text; answers the pill's rectangle.
QRectF drawPill(QPainter& p, QPointF topLeft, const QString& text, const QFont& f,
                const QColor& fill, const QColor& ink, double height = 26) {
    // The width is the text's advance plus one height, leaving half a height on each side for the
    // round ends; e.g. text 80 wide at height 26 gives a pill 106 wide.
    const double width = QFontMetricsF(f).horizontalAdvance(text) + height;
    const QRectF rect(topLeft, QSizeF(width, height));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, height / 2, height / 2);
    drawText(p, rect, text, f, ink, Qt::AlignCenter);
    return rect;
}

// An empty currency symbol falls back to the baht sign.
QString price(double value, const QString& symbol) {
    return core::formattedPrice(value, symbol.isEmpty() ? QStringLiteral("฿") : symbol);
}

// The products the home screen shows: what the shop sells in tonight's show.
struct Tile {
    const char* title;
    // price is the list price, drawn struck through; sale is the price drawn in the brand colour.
    double price;
    double sale;
    // from and to are the ends of the diagonal gradient behind the tile's shoe.
    QColor from;
    QColor to;
};
// The horizontal gap between the two product tiles.
constexpr double kTileGap = 12;

void drawShoe(QPainter& p, const QRectF& area, const QColor& color) {
    // A simple sneaker: sole, upper and a stripe, drawn in the tile's light.
    const double w = area.width();
    const double h = area.height();
    const QPointF o = area.topLeft();
    QPainterPath upper;
    // Every point is a fraction of area, so the shoe scales to any rectangle; the upper rises from
    // the heel to a peak 42% across, runs down to the toe and is closed back along its bottom.
    upper.moveTo(o + QPointF(0.08 * w, 0.70 * h));
    upper.cubicTo(o + QPointF(0.10 * w, 0.45 * h), o + QPointF(0.30 * w, 0.35 * h),
                  o + QPointF(0.42 * w, 0.30 * h));
    upper.cubicTo(o + QPointF(0.52 * w, 0.42 * h), o + QPointF(0.66 * w, 0.50 * h),
                  o + QPointF(0.92 * w, 0.56 * h));
    upper.cubicTo(o + QPointF(0.96 * w, 0.60 * h), o + QPointF(0.96 * w, 0.70 * h),
                  o + QPointF(0.92 * w, 0.72 * h));
    upper.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(upper);
    // The sole is a nearly opaque white bar laid over the upper's bottom edge.
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(o + QPointF(0.06 * w, 0.70 * h), QSizeF(0.90 * w, 0.10 * h)), 0.05 * h,
                      0.05 * h);
    // The stripe's width follows the area's height, so it keeps its proportion at any size.
    QPen stripe(QColor(255, 255, 255, 200), 0.035 * h, Qt::SolidLine, Qt::RoundCap);
    p.setPen(stripe);
    p.drawLine(o + QPointF(0.38 * w, 0.62 * h), o + QPointF(0.58 * w, 0.46 * h));
}

}  // namespace

// One shared style, built on the first call; in C++11 and later, a function-local static is
// initialised once even under concurrent calls.
const ShopStyle& shopStyle() {
    static const ShopStyle style;
    return style;
}

PaintedView::PaintedView(Painter painter, QWidget* parent)
    : platform::View(parent), painter_(std::move(painter)) {}

// Antialiasing is set on each draw; without a painter the view shows only its background.
void PaintedView::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (painter_) painter_(painter, bounds());
}

PillButton::PillButton(QString title, QColor fill, QColor ink, QWidget* parent)
    : platform::Control(parent),
      title_(std::move(title)),
      fill_(std::move(fill)),
      ink_(std::move(ink)) {
    // onTapped is looked up at tap time, so it may be set after construction, as HomeController
    // does.
    onTouchUpInside = [this] {
        if (onTapped) onTapped();
    };
    setCursor(Qt::PointingHandCursor);
}

void PillButton::draw(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = bounds();
    p.setPen(Qt::NoPen);
    // While a touch is inside, the fill is drawn darker (factor 112) as press feedback.
    p.setBrush(isTouchInside() ? fill_.darker(112) : fill_);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawText(p, r, title_, shopFont("Circular-Bold", 17), ink_, Qt::AlignCenter);
}

// ---- Home

HomeController::HomeController(QObject* parent) : platform::ViewController(parent) {}

// Builds the subviews only; their frames are set in viewDidLayoutSubviews. The painters capture s
// by reference, which stays valid because shopStyle returns a static.
void HomeController::loadView() {
    const ShopStyle& s = shopStyle();
    auto* root = new platform::View();
    root->setBackgroundColor(s.background);

    header_ = new PaintedView([&s](QPainter& p, const QRectF& b) {
        drawText(p, QRectF(s.margin, 4, b.width(), 22), QStringLiteral("Good evening, Anong"),
                 shopFont("Circular-Medium", 15), s.secondaryInk);
        drawText(p, QRectF(s.margin, 28, b.width(), 40), QStringLiteral("Tarsio Shop"),
                 shopFont("Circular-Bold", 32), s.ink);
        // The bag, top right.
        const QRectF bag(b.width() - s.margin - 44, 18, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(s.card);
        p.drawEllipse(bag);
        QPen line(s.ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // The bag's body is inset inside the 44-point circle, and the handle is a half-ellipse arc
        // above it; Qt arc angles are in sixteenths of a degree, so 180 * 16 is a half turn.
        const QRectF body = bag.adjusted(13, 17, -13, -11);
        p.drawRoundedRect(body, 3, 3);
        p.drawArc(QRectF(body.center().x() - 5, body.top() - 6, 10, 12), 0, 180 * 16);
    });
    root->addSubview(header_);

    liveCard_ = new PaintedView([&s](QPainter& p, const QRectF& b) {
        QLinearGradient gradient(b.topLeft(), b.bottomRight());
        gradient.setColorAt(0, s.brandDeep);
        gradient.setColorAt(0.55, s.brand);
        gradient.setColorAt(1, QColor(0xFF, 0x8A, 0x65));
        QPainterPath card;
        card.addRoundedRect(b, s.cardRadius, s.cardRadius);
        p.fillPath(card, gradient);
        // Clipping to the rounded card keeps the glow and the shoe inside its corners; clipping is
        // switched off again before the text.
        p.setClipPath(card);
        // Soft lights.
        QRadialGradient glow(QPointF(b.width() * 0.9, b.height() * 0.1), b.width() * 0.55);
        glow.setColorAt(0, QColor(255, 255, 255, 70));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(b, glow);
        drawShoe(p,
                 QRectF(b.width() * 0.56, b.height() * 0.50, b.width() * 0.42, b.height() * 0.46),
                 QColor(255, 255, 255, 60));
        p.setClipping(false);

        // The pill, with the red dot in the room its leading blanks leave.
        const QRectF live =
            drawPill(p, QPointF(20, 20), QStringLiteral("    LIVE TONIGHT"),
                     shopFont("Circular-Bold", 12), QColor(255, 255, 255, 56), Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x3B, 0x5C));
        // The dot sits 17 points in from the pill's left edge, inside the room left by the four
        // leading spaces.
        p.drawEllipse(QPointF(live.left() + 17, live.center().y()), 4, 4);
        drawText(p, QRectF(20, 60, b.width() - 40, 66), QStringLiteral("Spring Sneaker\nDrop"),
                 shopFont("Circular-Bold", 27), Qt::white, Qt::AlignLeft | Qt::AlignTop);
        // Two lines above the button: beside the shoe where they fit, across it on a narrow
        // phone.
        const QString deals =
            QStringLiteral("Deals, a quiz with vouchers to win and the season's new pairs.");
        const QFont dealsFont = shopFont("Circular-Regular", 14);
        const QFontMetricsF dealsMetrics(dealsFont);
        // The text first gets 62% of the card's width; if word-wrapped it needs more than two
        // lines (plus one point of slack), it takes the full width less the 20-point margins
        // instead.
        double dealsWidth = b.width() * 0.62;
        if (dealsMetrics.boundingRect(QRectF(0, 0, dealsWidth, 1000), Qt::TextWordWrap, deals)
                .height() > 2 * dealsMetrics.lineSpacing() + 1) {
            dealsWidth = b.width() - 40;
        }
        drawText(p, QRectF(20, 132, dealsWidth, 40), deals, dealsFont, QColor(255, 255, 255, 215),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    });
    // The shadow takes the brand colour and falls 10 points below the card.
    liveCard_->setShadowColor(s.brand);
    liveCard_->setShadowOpacity(0.28);
    liveCard_->setShadowOffset(QPointF(0, 10));
    liveCard_->setShadowRadius(14);
    root->addSubview(liveCard_);

    watchLive_ = new PillButton(QStringLiteral("Watch live"), Qt::white, s.brand);
    // onWatchLive is read at tap time because HostApp sets it only after constructing the
    // controller.
    watchLive_->onTapped = [this] {
        if (onWatchLive) onWatchLive();
    };
    root->addSubview(watchLive_);

    products_ = new PaintedView([&s](QPainter& p, const QRectF& b) {
        drawText(p, QRectF(s.margin, 0, b.width(), 28), QStringLiteral("In tonight's show"),
                 shopFont("Circular-Bold", 20), s.ink);
        // static, so the tiles are built once and reused by every paint.
        static const Tile tiles[] = {
            {"Runner Lite", 2490, 1990, QColor(0xB3, 0x9D, 0xDB), QColor(0x6A, 0x4C, 0xC2)},
            {"Trail Grip", 3990, 2990, QColor(0xFF, 0xC2, 0xA8), QColor(0xE5, 0x6B, 0x50)},
        };
        // Two tiles across: the width less both margins and the gap, halved; e.g. a width of 390
        // with margins of 16 gives (390 - 32 - 12) / 2 = 173.
        const double tileWidth = (b.width() - 2 * s.margin - kTileGap) / 2;
        const double tileTop = 40;
        // Whole tiles: on a short phone they run on under the tab bar, as in a scrolled list.
        const double tileHeight = tileWidth + 80;
        double x = s.margin;
        for (const Tile& tile : tiles) {
            const QRectF card(x, tileTop, tileWidth, tileHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(s.card);
            p.drawRoundedRect(card, 18, 18);
            // The picture leaves 8 points around it and 90 at the bottom for the title and the
            // prices.
            const QRectF image(card.left() + 8, card.top() + 8, card.width() - 16,
                               card.height() - 90);
            QLinearGradient g(image.topLeft(), image.bottomRight());
            g.setColorAt(0, tile.from);
            g.setColorAt(1, tile.to);
            QPainterPath imagePath;
            imagePath.addRoundedRect(image, 13, 13);
            p.fillPath(imagePath, g);
            drawShoe(p, image.adjusted(10, 6, -10, -6), QColor(255, 255, 255, 170));
            drawText(p, QRectF(card.left() + 14, image.bottom() + 10, card.width() - 28, 22),
                     QString::fromLatin1(tile.title), shopFont("Circular-Bold", 16), s.ink);
            const QString sale = price(tile.sale, QStringLiteral("฿"));
            const QFont saleFont = shopFont("Circular-Bold", 15);
            drawText(p, QRectF(card.left() + 14, image.bottom() + 34, card.width(), 20), sale,
                     saleFont, s.brand);
            // The struck-through list price starts 6 points after the sale price's measured width
            // (offset 20 against 14), one point lower to suit its smaller font.
            const double saleWidth = QFontMetricsF(saleFont).horizontalAdvance(sale);
            QFont was = shopFont("Circular-Regular", 13);
            was.setStrikeOut(true);
            drawText(p, QRectF(card.left() + 20 + saleWidth, image.bottom() + 35, card.width(), 20),
                     price(tile.price, QStringLiteral("฿")), was, s.secondaryInk);
            x += tileWidth + kTileGap;
        }
    });
    root->addSubview(products_);

    // The tab bar.
    auto* tabs = new PaintedView([&s](QPainter& p, const QRectF& b) {
        p.fillRect(b, s.card);
        p.fillRect(QRectF(0, 0, b.width(), 1), QColor(0, 0, 0, 18));
        const QStringList names{QStringLiteral("Home"), QStringLiteral("Search"),
                                QStringLiteral("Live"), QStringLiteral("Bag")};
        // Four equal slots; each icon is centred at y 20, with its name below it from y 33.
        const double slot = b.width() / names.size();
        for (int i = 0; i < names.size(); ++i) {
            // Only the first tab, Home, is drawn as active.
            const QColor ink = i == 0 ? s.brand : s.secondaryInk;
            const QPointF c(slot * (i + 0.5), 20);
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            // The cases follow the order of names, and the default draws the bag.
            switch (i) {
                case 0: {
                    QPainterPath house;
                    house.moveTo(c + QPointF(-9, 0));
                    house.lineTo(c + QPointF(0, -8));
                    house.lineTo(c + QPointF(9, 0));
                    house.moveTo(c + QPointF(-6, -2));
                    house.lineTo(c + QPointF(-6, 9));
                    house.lineTo(c + QPointF(6, 9));
                    house.lineTo(c + QPointF(6, -2));
                    p.drawPath(house);
                    break;
                }
                case 1:
                    p.drawEllipse(c + QPointF(-2, -2), 6.5, 6.5);
                    p.drawLine(c + QPointF(3, 3), c + QPointF(8, 8));
                    break;
                case 2: {
                    p.drawEllipse(c, 9, 9);
                    QPainterPath play;
                    play.moveTo(c + QPointF(-3, -4.5));
                    play.lineTo(c + QPointF(4.5, 0));
                    play.lineTo(c + QPointF(-3, 4.5));
                    play.closeSubpath();
                    p.fillPath(play, ink);
                    break;
                }
                default:
                    p.drawRoundedRect(QRectF(c + QPointF(-7, -4), QSizeF(14, 13)), 2.5, 2.5);
                    p.drawArc(QRectF(c + QPointF(-4, -9), QSizeF(8, 10)), 0, 180 * 16);
                    break;
            }
            drawText(p, QRectF(slot * i, 33, slot, 16), names[i], shopFont("Circular-Medium", 11),
                     ink, Qt::AlignCenter);
        }
    });
    // The tab bar is not kept in a member, so viewDidLayoutSubviews finds it among the subviews by
    // this object name.
    tabs->setObjectName(QStringLiteral("tabs"));
    root->addSubview(tabs);
    setView(root);
}

void HomeController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    const ShopStyle& s = shopStyle();
    const QRectF b = view()->bounds();
    const platform::EdgeInsets safe = platform::Screen::main().safeAreaInsets();
    // The header sits 8 points below the safe top and is 16 shorter than kHeaderHeight, which
    // centres it in its band.
    header_->setFrame(QRectF(0, safe.top + 8, b.width(), kHeaderHeight - 16));
    const QRectF card(s.margin, safe.top + kHeaderHeight, b.width() - 2 * s.margin,
                      kLiveCardHeight);
    liveCard_->setFrame(card);
    // The button sits 20 points in from the card's left, 20 above its bottom, and is 150 wide.
    watchLive_->setFrame(
        QRectF(card.left() + 20, card.bottom() - 20 - kButtonHeight, 150, kButtonHeight));
    // The tab bar's top lies above the bar's height and the bottom inset; its frame then runs
    // through the inset down to the bottom edge.
    const double tabTop = b.height() - kTabBarHeight - safe.bottom;
    // Up to the tab bar, which covers what a short phone has no room for.
    products_->setFrame(
        QRectF(0, card.bottom() + 28, b.width(), std::max(0.0, tabTop - card.bottom() - 28)));
    for (QWidget* child : view()->subviews()) {
        if (child->objectName() == QLatin1String("tabs")) {
            static_cast<platform::View*>(child)->setFrame(
                QRectF(0, tabTop, b.width(), kTabBarHeight + safe.bottom));
        }
    }
}

// ---- Product page

ProductPageController::ProductPageController(std::shared_ptr<Product> product,
                                             std::function<void()> onBack, QObject* parent)
    : platform::ViewController(parent), product_(std::move(product)), onBack_(std::move(onBack)) {}

// Only runs the library's onBack; with no callback, the back button does nothing.
void ProductPageController::back() {
    if (onBack_) onBack_();
}

namespace {

// The product page's price row: what the user pays, then the list price struck through and the
// discount's share in a pill. A row too wide for the page shrinks, down to kPriceMinScale of its
// size; past that the list price and the pill take a second line.
constexpr double kSaleSize = 22;
constexpr double kRegularSize = 16;
constexpr double kBadgeSize = 12;
constexpr double kPriceGap = 10;
constexpr double kSaleHeight = 28;
constexpr double kRegularHeight = 26;
constexpr double kBadgeHeight = 24;
// Below this scale the row moves to two lines instead of shrinking further.
constexpr double kPriceMinScale = 0.75;
constexpr double kPriceRowHeight = 44;  // from the price's top to the description's
// The second line's offset below the first, and the extra height the details take when the price
// row wraps.
constexpr double kSecondPriceLine = 30;

// The width of a text in `font` as a label sets it on one line.
double textWidth(const QString& text, const QFont& font) {
    // Empty text measures 0 without a layout; otherwise the width is taken from a one-line layout.
    if (text.isEmpty()) return 0;
    return platform::layOutText(text, font, QSizeF(0, 0), 1, Qt::AlignLeft).size().width();
}

}  // namespace

void ProductPageController::loadView() {
    const ShopStyle& s = shopStyle();
    auto* root = new platform::View();
    root->setBackgroundColor(s.card);
    // The painter holds its own copy of the product pointer, and it reads this and layout_ afresh
    // on each paint.
    const std::shared_ptr<Product> product = product_;
    page_ = new PaintedView([this, &s, product](QPainter& p, const QRectF& b) {
        const double imageHeight = layout_.imageHeight;
        QLinearGradient g(QPointF(0, 0), QPointF(b.width(), imageHeight));
        g.setColorAt(0, QColor(0xB3, 0x9D, 0xDB));
        g.setColorAt(1, QColor(0x6A, 0x4C, 0xC2));
        // The gradient runs 30 points past the picture, so the sheet's rounded top corners show
        // gradient rather than background.
        p.fillRect(QRectF(0, 0, b.width(), imageHeight + 30), g);
        drawShoe(p,
                 QRectF(b.width() * 0.12, imageHeight * 0.18, b.width() * 0.76, imageHeight * 0.72),
                 QColor(255, 255, 255, 190));

        // The sheet with the details, over the picture's lower edge; the price row is of labels,
        // the list price struck through here, under its letters.
        QPainterPath sheet;
        // The sheet starts at the picture's bottom and runs 30 points past the view's bottom, so
        // only its top corners show rounded.
        sheet.addRoundedRect(QRectF(0, imageHeight, b.width(), b.height() - imageHeight + 30), 28,
                             28);
        p.fillPath(sheet, s.card);
        // The line is drawn at the first shown line of the list-price label: its baseline less the
        // font's strike-out position, across that line's width, offset by the label's frame into
        // page coordinates.
        if (!regularPrice_->isHidden()) {
            const platform::TextLines shown = regularPrice_->shownLines();
            if (!shown.lines.empty()) {
                const platform::TextLine& line = shown.lines.front();
                const QFontMetricsF metrics(regularPrice_->font());
                const QPointF origin = regularPrice_->frame().topLeft();
                const double y = origin.y() + line.baseline - metrics.strikeOutPos();
                p.setPen(QPen(s.secondaryInk, metrics.lineWidth()));
                p.drawLine(QPointF(origin.x() + line.rect.left(), y),
                           QPointF(origin.x() + line.rect.right(), y));
            }
        }
        const double x = s.margin + 4;
        const QString title = product ? product->title : QString();
        // The title gets one line, ending in an ellipsis if too long, 28 points below the picture.
        drawLines(p, QRectF(x, imageHeight + 28, b.width() - 2 * x, 32), title,
                  shopFont("Circular-Bold", 26), s.ink, 1, Qt::AlignLeft | Qt::AlignVCenter);
        // The description starts where viewDidLayoutSubviews put it, below one or two price lines;
        // the sizes' heading and chips follow at fixed steps of 76 and 32.
        double y = layout_.descriptionTop;
        drawLines(p, QRectF(x, y, b.width() - 2 * x, 66),
                  product ? product->description : QString(), shopFont("Circular-Regular", 15),
                  s.secondaryInk, 0);
        y += 76;
        drawText(p, QRectF(x, y, b.width(), 22), QStringLiteral("Size (EU)"),
                 shopFont("Circular-Bold", 15), s.ink);
        y += 32;
        double chipX = x;
        for (const char* size : {"40", "41", "42", "43", "44"}) {
            // Size 42 is always drawn as the chosen one; the chips take no touches.
            const bool chosen = QLatin1String(size) == QLatin1String("42");
            const QRectF chip(chipX, y, 48, 40);
            p.setPen(chosen ? Qt::NoPen : QPen(QColor(0, 0, 0, 30), 1));
            p.setBrush(chosen ? s.ink : s.card);
            p.drawRoundedRect(chip, 12, 12);
            drawText(p, chip, QString::fromLatin1(size), shopFont("Circular-Medium", 15),
                     chosen ? Qt::white : s.ink, Qt::AlignCenter);
            // Chips are 48 wide with 8-point gaps.
            chipX += 56;
        }
    });
    root->addSubview(page_);

    // The price row.
    salePrice_ = new platform::Label();
    salePrice_->setTextColor(s.brand);
    regularPrice_ = new platform::Label();
    regularPrice_->setTextColor(s.secondaryInk);
    discountBadge_ = new platform::Label();
    discountBadge_->setTextColor(s.brand);
    discountBadge_->setTextAlignment(Qt::AlignHCenter);
    discountBadge_->setBackgroundColor(QColor(0xFD, 0xE7, 0xEF));
    discountBadge_->setCornerRadius(kBadgeHeight / 2);
    if (product_) {
        // A positive discount is the price paid; otherwise the full price is.
        salePrice_->setText(price(product_->discount > 0 ? product_->discount : product_->price,
                                  product_->currencySymbol));
        // The list price and the badge show only when the discount is positive and below the
        // price; a discount at or above the price shows alone as the sale price.
        if (product_->discount > 0 && product_->discount < product_->price) {
            regularPrice_->setText(price(product_->price, product_->currencySymbol));
            discountBadge_->setText(QStringLiteral("-%1%").arg(product_->percents()));
        }
    }
    // Labels left without text are hidden, and viewDidLayoutSubviews reads that to decide whether
    // the row is discounted.
    regularPrice_->setHidden(regularPrice_->text().isEmpty());
    discountBadge_->setHidden(discountBadge_->text().isEmpty());
    for (platform::Label* label : {salePrice_, regularPrice_, discountBadge_})
        root->addSubview(label);

    backButton_ = new platform::Control();
    backButton_->setBackgroundColor(QColor(255, 255, 255, 235));
    backButton_->setCornerRadius(kBackButtonSize / 2);
    backButton_->onTouchUpInside = [this] { back(); };
    auto* chevron = new PaintedView([&s](QPainter& p, const QRectF& b) {
        p.setPen(QPen(s.ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = b.center() + QPointF(-1.5, 0);
        p.drawPolyline(QPolygonF{c + QPointF(4, -7), c + QPointF(-3, 0), c + QPointF(4, 7)});
    });
    // The chevron lets touches through, so a tap anywhere on the circle reaches the button.
    chevron->setUserInteractionEnabled(false);
    chevron->setFrame(QRectF(0, 0, kBackButtonSize, kBackButtonSize));
    backButton_->addSubview(chevron);
    root->addSubview(backButton_);

    // No onTapped is set, so the button gives press feedback only.
    addToCart_ = new PillButton(QStringLiteral("Add to bag"), s.brand, Qt::white);
    root->addSubview(addToCart_);
    setView(root);
}

void ProductPageController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    const ShopStyle& s = shopStyle();
    const QRectF b = view()->bounds();
    const platform::EdgeInsets safe = platform::Screen::main().safeAreaInsets();
    const double x = s.margin + 4;
    const double room = b.width() - 2 * x;

    // The price row at a scale that fits the page, on one line or two.
    const bool discounted = !regularPrice_->isHidden();
    // Measures the row's three parts at a given scale; the badge adds its height for its rounded
    // ends, as a pill does, and regular and badge stay 0 without a discount.
    const auto widths = [&](double scale) {
        struct {
            double sale, regular, badge;
        } w{textWidth(salePrice_->text(), shopFont("Circular-Bold", kSaleSize * scale)), 0, 0};
        if (discounted) {
            w.regular = textWidth(regularPrice_->text(),
                                  shopFont("Circular-Regular", kRegularSize * scale));
            w.badge =
                textWidth(discountBadge_->text(), shopFont("Circular-Bold", kBadgeSize * scale)) +
                kBadgeHeight;
        }
        return w;
    };
    const auto natural = widths(1);
    const double oneLine =
        natural.sale + (discounted ? 2 * kPriceGap + natural.regular + natural.badge : 0);
    // The one-line row shrinks to fit the room, never above 1: with room 300, a natural row of 360
    // gives 0.83 and 400 gives exactly 0.75, both staying on one line, while 420 gives 0.71 and
    // moves to two lines.
    double scale = std::min(1.0, room / oneLine);
    const bool twoLines = scale < kPriceMinScale;
    if (twoLines) {
        // On two lines the wider line sets the scale: either the sale price alone, or the list
        // price plus the gap plus the badge.
        scale = std::min(
            1.0, room / std::max(natural.sale, natural.regular + kPriceGap + natural.badge));
    }
    const auto fitted = widths(scale);

    // On a short phone the picture gives up height, so that the sizes stay above the button: the
    // details take kDetailsHeight under it (and a second price line), the button its row at the
    // bottom.
    const double buttonRow = safe.bottom + 12 + kButtonHeight + 16;
    const double details = kDetailsHeight + (twoLines ? kSecondPriceLine : 0);
    // The picture takes 46% of the height, or less where the button row and the details would not
    // otherwise fit below it.
    layout_.imageHeight = std::min(b.height() * kImageShare, b.height() - buttonRow - details);
    // The price row sits 70 points below the picture: the 28 above the title plus the title's 42.
    const double priceTop = layout_.imageHeight + 28 + 42;
    layout_.descriptionTop = priceTop + kPriceRowHeight + (twoLines ? kSecondPriceLine : 0);

    salePrice_->setFont(shopFont("Circular-Bold", kSaleSize * scale));
    salePrice_->setFrame(QRectF(x, priceTop, std::min(fitted.sale, room), kSaleHeight));
    regularPrice_->setFont(shopFont("Circular-Regular", kRegularSize * scale));
    discountBadge_->setFont(shopFont("Circular-Bold", kBadgeSize * scale));
    // On two lines the list price starts the second line at the margin; otherwise it follows the
    // sale price after a gap.
    double after = twoLines ? x : x + fitted.sale + kPriceGap;
    const double secondTop = twoLines ? priceTop + kSecondPriceLine : priceTop;
    regularPrice_->setFrame(QRectF(after, secondTop + 2, fitted.regular, kRegularHeight));
    after += fitted.regular + kPriceGap;
    // The badge is centred vertically against the list price's 26-point box.
    discountBadge_->setFrame(QRectF(after, secondTop + 2 + (kRegularHeight - kBadgeHeight) / 2,
                                    fitted.badge, kBadgeHeight));

    // Repainted because the layout_ values the painter reads may have just changed.
    page_->setFrame(b);
    page_->update();
    backButton_->setFrame(QRectF(s.margin, safe.top + 6, kBackButtonSize, kBackButtonSize));
    // Left of the picture-in-picture window, which floats at the bottom right, with a gap to it
    // on a narrow phone too.
    const double pipLeft =
        b.width() - safe.right - core::PIPManager::kMargin - core::PIPContainerController::kWidth;
    // The button is 52% of the page's width, capped so that it ends 12 points before the
    // picture-in-picture window's left edge.
    addToCart_->setFrame(QRectF(s.margin, b.height() - safe.bottom - 12 - kButtonHeight,
                                std::min(b.width() * 0.52, pipLeft - 12 - s.margin),
                                kButtonHeight));
}

}  // namespace tarsio::demo
