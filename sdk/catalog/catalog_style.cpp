/*
 * Styling helpers shared by catalog views: colours, plain-text label creation, figure set-up for
 * prices and codes, and a voucher icon. keepWordsWhole lowers a label's minimum scale factor until
 * its widest space-separated word fits a width, and is meant to run after setUpFigure, whose
 * default scale it may lower, and before layout.
 */
#include "catalog/catalog_style.h"

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/color.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/text_lines.h>

#include <QFont>
#include <QLabel>

#include <algorithm>
#include <cmath>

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
    // Plain text, so text from the backend is never read as rich-text markup.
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

void keepWordsWhole(platform::TextLabel* label, double width) {
    const QFont nominal = label->font();
    // Each word is laid out alone on one line with no size limit, giving its natural width in the
    // given font.
    const auto widestWord = [&](const QFont& font) {
        double widest = 0;
        for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts)) {
            widest = std::max(
                widest,
                platform::layOutText(word, font, QSizeF(), 1, Qt::AlignLeft).size().width());
        }
        return widest;
    };
    // The font's size in points, or in whole pixels for a font sized so, as the label scales it.
    const bool inPixels = nominal.pointSizeF() <= 0;
    const double size = inPixels ? nominal.pixelSize() : nominal.pointSizeF();
    // Point sizes step by a quarter point, pixel sizes by one pixel.
    const double step = inPixels ? 1.0 : 0.25;
    const auto sized = [&](double next) {
        QFont font = nominal;
        if (inPixels) {
            font.setPixelSize(static_cast<int>(next));
        } else {
            font.setPointSizeF(next);
        }
        return font;
    };
    double scale = kFigureMinimumScale;
    // A zero width or font size gives a natural width of 0, which keeps the default scale.
    const double natural = width > 0 && size > 0 ? widestWord(nominal) : 0;
    // Only a word wider than the width even at the default minimum scale triggers the search.
    // Example: widest word 600 at size 20, width 320: 600 × 0.6 = 360 > 320, so next starts at
    // floor(20 × 320 / 600 / 0.25) × 0.25 = 10.5, steps down while still too wide, and if 10.5
    // fits, scale = 10.5 / 20 = 0.525.
    if (natural * kFigureMinimumScale > width) {
        // Widths follow the size nearly in proportion: start there, then step down until the
        // widest word fits, or the least size a label takes is reached.
        double next = std::max(step, std::floor(size * width / natural / step) * step);
        while (next > step && widestWord(sized(next)) > width) next -= step;
        scale = next / size;
    }
    label->setMinimumScaleFactor(scale);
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
    // The glyph is half the disc's diameter and centred in it.
    const double side = diameter * 0.5;
    image->setFrame({(diameter - side) / 2, (diameter - side) / 2, side, side});
    image->setUserInteractionEnabled(false);
    return disc;
}

}  // namespace tarsio::catalog_detail
