#pragma once

#include <tarsio/platform/label.h>

// The look the catalog, the won-voucher card and the promo-code list share.

#include <QColor>
#include <QString>

class QWidget;

namespace tarsio::platform {
class TextLabel;
class View;
}

namespace tarsio::catalog_detail {

namespace style {
QColor accent();      // the palette's primary violet: buttons, the icon, the caption
QColor accentTint();  // a pale wash of it: the icon's disc, a copied button
QColor heading();     // titles: product titles, voucher titles
QColor body();        // descriptions
QColor hairline();    // separators
}  // namespace style

// A plain-text label (voucher texts come from the backend) in the named font and colour.
platform::TextLabel* makeTextLabel(QWidget* parent, const QString& font, double size,
                                   const QColor& colour);
// Gives an existing label that look.
void styleTextLabel(platform::TextLabel* label, const QString& font, double size,
                    const QColor& colour);

// Makes a label a figure the viewer acts on (a price, a code): never cut while it can shrink to a
// readable size (kFigureMinimumScale of its font), then on a second line before it ends in "…".
inline constexpr double kFigureMinimumScale = 0.6;
void setUpFigure(platform::TextLabel* label);

// The voucher icon on its pale disc, `diameter` points across.
platform::View* makeVoucherIcon(QWidget* parent, double diameter);

}  // namespace tarsio::catalog_detail
