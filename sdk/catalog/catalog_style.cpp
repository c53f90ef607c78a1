#include "catalog/catalog_style.h"

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/color.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>

namespace tarsio::catalog_detail {

namespace style {
QColor accent() {
    return palette::primary();
}
QColor accentTint() {
    return QColor(0xEF, 0xEE, 0xFF);
}
QColor heading() {
    return QColor(0x1C, 0x1E, 0x2B);
}
QColor body() {
    return palette::darkGray();
}
QColor hairline() {
    return QColor(0xEC, 0xEE, 0xF3);
}
}  // namespace style

platform::TextLabel* makeTextLabel(QWidget* parent, const QString& font, double size,
                                   const QColor& colour) {
    auto* label = new platform::TextLabel(parent);
    styleTextLabel(label, font, size, colour);
    return label;
}

void styleTextLabel(platform::TextLabel* label, const QString& font, double size,
                    const QColor& colour) {
    label->setTextFormat(Qt::PlainText);
    label->setFont(platform::Fonts::font(font, size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setUpFigure(platform::TextLabel* label) {
    label->setMinimumScaleFactor(kFigureMinimumScale);
    label->setWordWrap(true);
    label->setMaximumLines(2);
}

platform::View* makeVoucherIcon(QWidget* parent, double diameter) {
    auto* disc = new platform::View(parent);
    disc->setFrame({0, 0, diameter, diameter});
    disc->setBackgroundColor(style::accentTint());
    disc->setCornerRadius(diameter / 2);
    // A template: drawn in the image view's tint.
    auto* image = new core::ImageView(
        platform::Bundle::library().image(QStringLiteral("promo")).asTemplate(), disc);
    image->setTintColor(style::accent());
    const double side = diameter * 0.5;
    image->setFrame({(diameter - side) / 2, (diameter - side) / 2, side, side});
    image->setUserInteractionEnabled(false);
    return disc;
}

}  // namespace tarsio::catalog_detail
