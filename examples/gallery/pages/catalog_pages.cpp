// The product catalog: products on sale and not, for a "THB" user and for a user of another
// currency (no prices).
#include "gallery.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/uikit/cachable_image_view.h>

#include <QPainter>
#include <QPainterPath>

namespace tarsio::gallery {

namespace {

struct ShoeLook {
    QColor background;
    QColor upper;
    QColor sole;
    QColor stripe;
};

// A product photo stand-in: a sneaker drawn in code on a soft backdrop, 3 pixels a point.
platform::Image shoePicture(const ShoeLook& look, QSizeF points) {
    constexpr qreal scale = 3;
    QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(look.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The shoe is drawn in a 100 x 60 box, centred a little below the middle.
    const qreal width = points.width() * 0.86;
    p.translate((points.width() - width) / 2, points.height() * 0.5 - width * 0.3);
    p.scale(width / 100, width / 100);

    p.setPen(Qt::NoPen);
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

    p.setBrush(look.stripe);
    QPainterPath stripe;
    stripe.moveTo(22, 45);
    stripe.cubicTo(40, 40, 58, 32, 74, 33);
    stripe.lineTo(78, 37);
    stripe.cubicTo(60, 38, 44, 44, 26, 48);
    stripe.closeSubpath();
    p.drawPath(stripe);

    p.setPen(QPen(look.background.darker(115), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(45 + i * 5.5, 16 + i * 3.2), QPointF(51 + i * 5.5, 14 + i * 3.2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(look.sole);
    p.drawRoundedRect(QRectF(4, 47, 94, 8), 4, 4);
    p.end();
    return platform::Image::fromImage(image, scale);
}

std::shared_ptr<Product> product(const QString& id, const QString& title, double price,
                                 double discount) {
    auto p = std::make_shared<Product>();
    p->id = id;
    p->title = title;
    p->currencySymbol = QStringLiteral("฿");
    p->price = price;
    p->discount = discount;
    return p;
}

// The demo show's sneakers in the catalog, for a user of `currency`.
void renderCatalog(Page& page, const QString& currency) {
    auto* catalog = new CatalogController();
    catalog->setUser(std::make_shared<core::UserSettings>(QStringLiteral("u-1"),
                                                          QStringLiteral("Ploy"), currency));
    catalog->setDataSource(std::make_shared<ProductDataSource>(std::vector{
        product(QStringLiteral("p-101"), QStringLiteral("Runner Lite"), 2490, 1990),
        product(QStringLiteral("p-102"), QStringLiteral("Court Classic leather sneaker, white"),
                3290, 3290),
        product(QStringLiteral("p-103"), QStringLiteral("Trail Grip"), 3990, 2990),
    }));
    page.window().setRootViewController(catalog);
    page.show();

    // The pictures as they look once loaded.
    const std::vector<ShoeLook> looks{
        {QColor(0xFC, 0xEE, 0xE8), QColor(0xF2, 0x6B, 0x5B), Qt::white, QColor(0x2B, 0x2D, 0x42)},
        {QColor(0xEE, 0xF1, 0xF5), QColor(0xFA, 0xFA, 0xFA), QColor(0xE3, 0xC5, 0x97),
         QColor(0x1F, 0x5C, 0x4B)},
        {QColor(0xEC, 0xF0, 0xE6), QColor(0x5F, 0x6B, 0x3C), QColor(0x33, 0x33, 0x33),
         QColor(0xF2, 0xA2, 0x3A)},
    };
    for (int row : catalog->tableView()->visibleRows()) {
        auto* cell = qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(row));
        if (cell == nullptr || row >= static_cast<int>(looks.size())) continue;
        cell->picView()->setImage(
            shoePicture(looks[static_cast<std::size_t>(row)], cell->picView()->bounds().size()));
    }
    page.capture();
    // One row at full size, to check the type and the badge up close.
    page.capture(QStringLiteral("row"), catalog->tableView()->cellForRow(0));
}

}  // namespace

TARSIO_GALLERY_PAGE(catalogThb, "catalog-thb",
                    "The catalog for a THB user: two products on sale, one at its list price") {
    renderCatalog(page, QStringLiteral("THB"));
}

TARSIO_GALLERY_PAGE(
    catalogOtherCurrency, "catalog-other-currency",
    "The catalog for a user of another currency: pictures, titles and buttons only") {
    renderCatalog(page, QStringLiteral("USD"));
}

}  // namespace tarsio::gallery
