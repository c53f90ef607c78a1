#pragma once

// The device pixel ratio an example draws at. Qt reads it once, when the application object is
// made, and from then on every window, grab and image of the process draws at it, as a phone of
// that scale does; so "--scale N" is read from the arguments before the application exists.

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>

#include <QSizeF>

#include <cstring>
#include <optional>

namespace tarsio::examples {

inline constexpr double kPhoneScale = 3.0;  // the phones the library is drawn for
inline constexpr double kMaximumScale = 8.0;

// A usable scale written in `text`, or nothing.
inline std::optional<double> parseScale(const QString& text) {
    bool ok = false;
    const double scale = text.toDouble(&ok);
    if (!ok || !(scale > 0) || scale > kMaximumScale) return std::nullopt;
    return scale;
}

// The value of "--scale N" or "--scale=N" among the arguments, when one is given.
inline std::optional<QString> scaleArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            return QString::fromLocal8Bit(argv[i + 1]);
        }
        if (std::strncmp(argv[i], "--scale=", 8) == 0) return QString::fromLocal8Bit(argv[i] + 8);
    }
    return std::nullopt;
}

// Sets the scale from the arguments, else `fallback` (nothing: Qt's own). An unusable value is
// left for the command-line parser to refuse.
inline void applyStartupScale(int argc, char** argv, std::optional<double> fallback) {
    const auto given = scaleArgument(argc, argv);
    const std::optional<double> scale = given ? parseScale(*given) : fallback;
    if (scale) qputenv("QT_SCALE_FACTOR", QByteArray::number(*scale));
}

// The phone screen of a width in points, from 240 to 1024 (nothing for another text): 320, 390
// and 430 are the narrowest, the usual and the widest phones the library is made for, each with its
// own height; another width keeps the height of 844.
inline std::optional<QSizeF> parsePhoneWidth(const QString& text) {
    bool ok = false;
    const double points = text.toDouble(&ok);
    if (!ok || points < 240 || points > 1024) return std::nullopt;
    return QSizeF(points, points == 320 ? 568 : points == 430 ? 932 : 844);
}

// "--width POINTS", read by parsePhoneWidth.
inline QCommandLineOption phoneWidthOption() {
    return QCommandLineOption(
        QStringLiteral("width"),
        QStringLiteral("The phone's width in points: 320, 390 (default) or 430, each with its "
                       "phone's height; another width keeps the height of 844."),
        QStringLiteral("points"), QStringLiteral("390"));
}

}  // namespace tarsio::examples
