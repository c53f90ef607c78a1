#include <tarsio/platform/fonts.h>

#include "logging.h"

#include <tarsio/platform/bundle.h>

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QSet>

#include <array>
#include <utility>

namespace tarsio::platform {

namespace {

struct StyleWord {
    const char* word;
    QFont::Weight weight;
};

// Longer words first, so "ExtraBold" is not read as "Bold".
constexpr std::array<StyleWord, 18> kStyles{{
    {"ExtraLight", QFont::ExtraLight}, {"UltraLight", QFont::ExtraLight},
    {"ExtraBold", QFont::ExtraBold},   {"UltraBold", QFont::ExtraBold},
    {"SemiBold", QFont::DemiBold},     {"DemiBold", QFont::DemiBold},
    {"Hairline", QFont::Thin},         {"Regular", QFont::Normal},
    {"Medium", QFont::Medium},         {"Normal", QFont::Normal},
    {"Light", QFont::Light},           {"Heavy", QFont::Black},
    {"Black", QFont::Black},           {"Roman", QFont::Normal},
    {"Thin", QFont::Thin},             {"Book", QFont::Normal},
    {"Bold", QFont::Bold},             {"Semi", QFont::DemiBold},
}};

// Sizes are phone points, one logical pixel each; QFont's point size depends on the screen's dpi.
qreal pointSizeFor(qreal size) {
    qreal dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    if (dpi <= 0) dpi = 96.0;
    return size * 72.0 / dpi;
}

QSet<QString>& reportedMissing() {
    static QSet<QString> missing;
    return missing;
}

QMutex& reportMutex() {
    static QMutex mutex;
    return mutex;
}

}  // namespace

FontFace Fonts::parsePostScriptName(const QString& name) {
    FontFace face;
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0) {
        face.family = name.trimmed();
        return face;
    }
    QString style = name.mid(dash + 1);
    if (style.endsWith(QLatin1String("Italic")) || style.endsWith(QLatin1String("Oblique"))) {
        face.italic = true;
        style.chop(style.endsWith(QLatin1String("Italic")) ? 6 : 7);
    }
    if (style.isEmpty()) {
        face.family = name.left(dash);
        return face;
    }
    for (const auto& s : kStyles) {
        if (style.compare(QLatin1String(s.word), Qt::CaseInsensitive) == 0) {
            face.family = name.left(dash);
            face.weight = s.weight;
            return face;
        }
    }
    // Not a style we know: the dash belongs to the family name.
    face.family = name;
    face.italic = false;
    return face;
}

namespace {

struct StandIn {
    const char* family;
    const char* standIn;
};

// Families the library's text styles name that no free package ships, and the open family of a
// similar geometric look that takes their place when they are missing (scripts/setup.sh installs
// it). Only the family named here: "Circular Std" is another family and falls back as usual.
constexpr std::array<StandIn, 1> kStandIns{{
    {"Circular", "Inter"},
}};

// The same family as PostScript names write it: case aside, with or without its spaces.
bool sameFamily(const QString& a, const QString& b) {
    QString compactA = a;
    QString compactB = b;
    compactA.remove(QLatin1Char(' '));
    compactB.remove(QLatin1Char(' '));
    return compactA.compare(compactB, Qt::CaseInsensitive) == 0;
}

// The installed family of that name, the exact spelling first. Empty when none is installed.
QString installedFamilyNamed(const QString& family) {
    if (family.isEmpty()) return {};
    const auto families = QFontDatabase::families();
    for (const QString& f : families) {
        if (f.compare(family, Qt::CaseInsensitive) == 0) return f;
    }
    for (const QString& f : families) {
        if (sameFamily(f, family)) return f;
    }
    return {};
}

// The installed family a name stands for: its own, else its stand-in's.
QString installedFamily(const QString& family) {
    QString installed = installedFamilyNamed(family);
    if (!installed.isEmpty()) return installed;
    for (const auto& s : kStandIns) {
        if (sameFamily(family, QLatin1String(s.family))) {
            return installedFamilyNamed(QLatin1String(s.standIn));
        }
    }
    return {};
}

}  // namespace

bool Fonts::isFamilyAvailable(const QString& family) { return !installedFamily(family).isEmpty(); }

namespace {
// The family a host chose for the system font; empty: the default.
QString& chosenSystemFamily() {
    static QString family;
    return family;
}

// The family the library's text styles are drawn in.
constexpr const char* kLibraryFamily = "Circular";
}  // namespace

QString Fonts::systemFontFamily() {
    if (!chosenSystemFamily().isEmpty()) return chosenSystemFamily();
    const QString library = installedFamily(QLatin1String(kLibraryFamily));
    if (!library.isEmpty()) return library;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool Fonts::setSystemFontFamily(const QString& family) {
    chosenSystemFamily() = installedFamilyNamed(family);
    return !chosenSystemFamily().isEmpty();
}

QFont Fonts::systemFont(qreal size, QFont::Weight weight) {
    QFont font(systemFontFamily());
    font.setPointSizeF(pointSizeFor(size));
    font.setWeight(weight);
    return font;
}

QFont Fonts::font(const QString& name, qreal size) {
    const FontFace face = parsePostScriptName(name);
    const QString family = installedFamily(face.family);
    if (family.isEmpty()) {
        {
            QMutexLocker lock(&reportMutex());
            if (!reportedMissing().contains(face.family)) {
                reportedMissing().insert(face.family);
                qCDebug(lcPlatform).noquote()
                    << "Fonts: family" << face.family << "is not installed; using the system font";
            }
        }
        QFont fallback = systemFont(size, face.weight);
        fallback.setItalic(face.italic);
        return fallback;
    }
    QFont font(family);
    font.setPointSizeF(pointSizeFor(size));
    font.setWeight(face.weight);
    font.setItalic(face.italic);
    return font;
}

int Fonts::registerFonts(const Bundle& bundle) {
    if (!bundle.isValid()) return 0;
    int added = 0;
    for (const QString& sub : {QString(), QStringLiteral("fonts")}) {
        const QDir dir(sub.isEmpty() ? bundle.root() : bundle.root() + QLatin1Char('/') + sub);
        const auto files =
            dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
        for (const auto& file : files) {
            if (QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0) ++added;
        }
    }
    return added;
}

}  // namespace tarsio::platform
