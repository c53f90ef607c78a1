#pragma once

// Public API: a host application includes this header.

#include <QFont>
#include <QString>

#include <optional>

namespace tarsio::platform {

class Bundle;

// What a PostScript font name stands for: "Circular-Bold" is the family "Circular" at weight Bold;
// "Circular-MediumItalic" is Medium and italic; a name without a style ("Circular Std") is the
// regular face of that family.
struct FontFace {
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
    bool operator==(const FontFace&) const = default;
};

// Fonts by PostScript name, sized in points of the phone (one point is one logical pixel).
class Fonts {
public:
    static FontFace parsePostScriptName(const QString& name);

    // The font `name` at `size` points. A family that is not installed may have an open stand-in
    // of a similar look ("Circular" is drawn in Inter); without one, the system font of the same
    // size and weight stands in, and the missing family is logged once per process.
    static QFont font(const QString& name, qreal size);
    // The system font at `size` points and `weight`. Its family is the one the library's own text
    // styles are drawn in (Circular, or Inter standing in for it), so that text the screens set
    // in the system font and text set in a named style read as one typeface; without either, the
    // desktop's general font. A host changes it with setSystemFontFamily.
    static QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
    // The family systemFont draws in.
    static QString systemFontFamily();
    // Makes `family` (installed, or registered with registerFonts) the system font's family; an
    // empty or missing family brings the default back. Answers whether `family` is now used.
    static bool setSystemFontFamily(const QString& family);
    // Whether the family, or its stand-in, is installed, matched case aside and, as PostScript
    // names write it, with or without its spaces ("DejaVuSerif" is "DejaVu Serif").
    static bool isFamilyAvailable(const QString& family);

    // Makes the .ttf and .otf files at the bundle's root and under `fonts/` available; answers how
    // many were added.
    static int registerFonts(const Bundle& bundle);
};

}  // namespace tarsio::platform
