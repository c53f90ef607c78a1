/*
 * Builds fonts and text colours from a brand style and defines the named typography styles.
 * customFont asks the platform font lookup for the style's family and size, and
 * dynamicCustomFontSize does the same with a size scaled to the screen width. setBrandStyle
 * applies the font and colour to a label. The typography accessors and styleCount both expand the
 * same table header, so they always agree.
 */
#include <tarsio/foundation/brand_style.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>

#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace tarsio {

namespace {
// Fonts::font falls back to the system font of the same size when the family is missing.
QFont fontOrSystem(const QString& name, double size) { return platform::Fonts::font(name, size); }
}  // namespace

QFont BrandStyle::customFont() const { return fontOrSystem(fontName, fontSize); }

// Scales the size by the main screen width over 320, with the width capped at 414. A 16-point
// style on a 375-wide screen gives 16 * 375 / 320 = 18.75, and any screen 414 or wider gives 20.7.
double BrandStyle::dynamicFontSize() const {
    const double width = std::min(platform::Screen::main().width(), 414.0);
    return fontSize * width / 320.0;
}

QFont BrandStyle::dynamicCustomFontSize() const { return fontOrSystem(fontName, dynamicFontSize()); }

// Only the family part of the parsed PostScript-style name is checked, so a weight or style suffix
// in the name does not affect the answer.
bool isFontAvailable(const QString& name) {
    return platform::Fonts::isFamilyAvailable(platform::Fonts::parsePostScriptName(name).family);
}

// A null label is ignored. Both the WindowText and Text roles get the style's colour, and the
// other palette roles keep the label's current values.
void setBrandStyle(platform::TextLabel* label, const BrandStyle& style) {
    if (label == nullptr) return;
    label->setFont(style.customFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.textColor.toQColor());
    palette.setColor(QPalette::Text, style.textColor.toQColor());
    label->setPalette(palette);
}

namespace typography {

// Each table entry becomes an accessor holding a function-local static, which is built on the
// first call and shared by every later call.
#define TARSIO_STYLE(name, font, size, color)                                   \
    const BrandStyle& name() {                                                  \
        static const BrandStyle style(QStringLiteral(font), size, color);       \
        return style;                                                           \
    }
#include <tarsio/foundation/typography_table.h>
#undef TARSIO_STYLE

// Expands the same table with one increment per entry, so the count follows the table without a
// separate list.
int styleCount() {
    int count = 0;
#define TARSIO_STYLE(name, font, size, color) ++count;
#include <tarsio/foundation/typography_table.h>
#undef TARSIO_STYLE
    return count;
}

}  // namespace typography

}  // namespace tarsio
