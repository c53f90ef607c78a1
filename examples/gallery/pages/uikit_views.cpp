// UI kit gallery page: table rows on the base cell with rounded and circular views, padding
// labels as tags, and cached image views showing their placeholders.
#include "gallery.h"

#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/uikit/base_table_view_cell.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/rounded_views.h>

#include <QLabel>

namespace {

using namespace tarsio;
using gallery::add;
using gallery::text;

// A tag is a PaddingLabel with 3-point vertical and 8-point horizontal insets, coloured through
// its palette and sized to its hint at at; callers can move it afterwards using that size.
PaddingLabel* tag(QWidget* parent, const QString& value, const QColor& fill, const QColor& ink,
                  QPointF at) {
    auto* label = new PaddingLabel(parent);
    label->setText(value);
    label->topInset = label->bottomInset = 3;
    label->leftInset = label->rightInset = 8;
    label->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), 11));
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    label->move(at.toPoint());
    label->resize(label->sizeHint());
    label->show();
    return label;
}

}  // namespace

TARSIO_GALLERY_PAGE(
    uikitRowsAndLabels, "uikit-rows-and-labels",
    "Rows on the base cell: circular avatars with placeholders, tags, rounded cards") {
    auto& window = page.window();
    window.setBackgroundColor(color(AppColor::grayBackground));
    const double width = gallery::screenBounds().width() - 32;
    text(&window, QStringLiteral("Tonight's hosts"), QStringLiteral("Circular-Bold"), 22,
         color(AppColor::blueZodiac), QRectF(24, 64, width - 16, 32));

    // Three rows of 76 points each fill the list.
    auto* list = new RoundRectsView();
    list->setFrame(QRectF(16, 112, width, 3 * 76));
    list->setBackgroundColor(Qt::white);
    window.addSubview(list);
    // Called once frame, colour and parent are set.
    list->awakeFromNib();

    // No host bundle image here: the placeholder is drawn in code.
    CachableImageView::setDefaultDisplayImage(
        platform::Image::circle(44, color(AppColor::moonRaker)));
    struct Host {
        QString name, role, badge;
        QColor badgeFill, badgeInk;
    };
    const std::vector<Host> hosts{
        {QStringLiteral("Mali Srisuk"), QStringLiteral("Fashion · 12.4K followers"),
         QStringLiteral("LIVE"), color(AppColor::torchRed), Qt::white},
        {QStringLiteral("Ken Arakawa"), QStringLiteral("Gadgets · 8.1K followers"),
         QStringLiteral("NEXT"), color(AppColor::moonRaker), color(AppColor::royalBlue6C51EF)},
        {QStringLiteral("Ana Lopes"), QStringLiteral("Home · 5K followers"), QStringLiteral("FRI"),
         color(AppColor::catskillWhite), color(AppColor::blueBayoux44607B)},
    };
    for (int i = 0; i < static_cast<int>(hosts.size()); ++i) {
        auto* row = new BaseTableViewCell(TableViewCellStyle::defaultStyle, QStringLiteral("host"));
        // Rows are stacked 76 points apart inside the list.
        row->setFrame(QRectF(0, i * 76, width, 76));
        list->addSubview(row);
        auto* avatar = new CircularView(QRectF(16, 16, 44, 44));
        row->addSubview(avatar);
        avatar->awakeFromNib();
        auto* picture = new CachableImageView(avatar);
        picture->setFrame(QRectF(0, 0, 44, 44));
        picture->setImage(std::nullopt, true);  // the placeholder until an address is known
        text(row, hosts[i].name, QStringLiteral("Circular-Medium"), 15, color(AppColor::blueZodiac),
             QRectF(74, 16, 200, 22));
        text(row, hosts[i].role, QStringLiteral("Circular-Regular"), 12,
             color(AppColor::grayPlaceholderFont), QRectF(74, 40, 220, 18));
        // Made at the origin so its size is known, then moved: right edge 16 points from the
        // row's, vertically centred on 38, the middle of the row.
        auto* badge = tag(row, hosts[i].badge, hosts[i].badgeFill, hosts[i].badgeInk, QPointF());
        badge->move(int(width) - 16 - badge->width(), 38 - badge->height() / 2);
        // Every row but the last gets a 1-point separator on its bottom line, starting under the
        // text at 74.
        if (i + 1 < static_cast<int>(hosts.size())) {
            auto* line = new platform::View(row);
            line->setFrame(QRectF(74, 75, width - 74, 1));
            line->setBackgroundColor(color(AppColor::graySeparateLine));
        }
    }

    auto* promo = new RoundedView();
    // The list ends at 112 + 228 = 340, so the promo card sits 32 points below it.
    promo->setFrame(QRectF(16, 372, width, 120));
    promo->setBackgroundColor(color(AppColor::royalBlue6C51EF));
    promo->setCornerRadius(18);
    window.addSubview(promo);
    text(promo, QStringLiteral("Promo code"), QStringLiteral("Circular-Regular"), 13,
         QColor(255, 255, 255, 200), QRectF(20, 18, 200, 20));
    text(promo, QStringLiteral("AUTUMN15"), QStringLiteral("Circular-Bold"), 28, Qt::white,
         QRectF(20, 40, 240, 40));
    tag(promo, QStringLiteral("15% OFF"), Qt::white, color(AppColor::royalBlue6C51EF),
        QPointF(20, 84));

    page.show();
    page.capture();
    // Restores the default image so later pages do not inherit this page's placeholder.
    CachableImageView::resetDefaultDisplayImage();
}
