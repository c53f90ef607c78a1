#pragma once

#include <tarsio/platform/label.h>

// The look the catalog, the won-voucher card and the promo-code list share.

#include <QColor>
#include <QString>

class QWidget;

namespace tarsio::platform {
class TextLabel;
class View;
}  // namespace tarsio::platform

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

// Keeps a price's number whole within `width` points of text: the figure wraps only at a space
// (USD 88,888,888,888 breaks before its number), and a word too wide for a line even at
// kFigureMinimumScale (₫9,999,999,999,999 at 320 points, its sign written against its number) is
// set smaller still, as far as it takes to fit a line, rather than broken between its digits.
// Called before the label is measured or laid out at that width.
void keepWordsWhole(platform::TextLabel* label, double width);

// The voucher icon on its pale disc, `diameter` points across.
platform::View* makeVoucherIcon(QWidget* parent, double diameter);

}  // namespace tarsio::catalog_detail
