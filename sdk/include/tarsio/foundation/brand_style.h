#pragma once

#include <tarsio/foundation/color.h>

#include <QFont>
#include <QString>

namespace tarsio::platform {
class TextLabel;
}

namespace tarsio {

// A text style: the font name, point size and text colour the library sets on text in code.
struct BrandStyle {
    QString fontName;
    double fontSize = 0;
    Color textColor;

    BrandStyle(QString name, double size, Color color)
        : fontName(std::move(name)), fontSize(size), textColor(color) {}

    // The font of that name and size; the system font of that size when the name is unknown.
    QFont customFont() const;
    // The same font scaled to the screen: size x min(screen width, 414) / 320 points.
    QFont dynamicCustomFontSize() const;
    // The point size `dynamicCustomFontSize` uses for the current screen width.
    double dynamicFontSize() const;

    bool operator==(const BrandStyle&) const = default;
};

// Sets the label's font to the style's `customFont` and its text colour to the style's colour;
// text, alignment and lines stay as they are.
void setBrandStyle(platform::TextLabel* label, const BrandStyle& style);

// Whether a font of that name is available (used by `customFont`'s fallback).
bool isFontAvailable(const QString& name);

// The typography: each style is built once, on first use, and lives for the process, so every
// reader gets the same colour.
namespace typography {
#define TARSIO_STYLE(name, font, size, color) const BrandStyle& name();
#include <tarsio/foundation/typography_table.h>
#undef TARSIO_STYLE

// Every style of the table, for tools and tests that walk them.
int styleCount();
}  // namespace typography

}  // namespace tarsio
