#pragma once

#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QSizeF>

#include <QImage>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

class QPainter;

namespace tarsio {

// How the progress arc glows.
enum class ZelCircularProgressGlowMode { forward, reverse, constant, noGlow };

namespace progress_ring {

struct Conversion {
    static double degreesToRadians(double value);
};

struct Utility {
    template <typename T>
    static T clamp(T value, T minimum, T maximum) {
        if (value < minimum) return minimum;
        if (value > maximum) return maximum;
        return value;
    }
    static double inverseLerp(double value, double minimum, double maximum);
    static double lerp(double value, double minimum, double maximum);
    // The colour at `value` (clamped into 0...1) between two colours, channel by channel in RGB;
    // an invalid colour counts as transparent black.
    static QColor colorLerp(double value, const QColor& from, const QColor& to);
    // Brings `value` into the closed interval [minimum, maximum] by whole steps of `range`. A value
    // already inside is kept (both ends included). `range` must not exceed the interval. A
    // non-finite value has no place in the interval and gives `minimum`.
    static double mod(double value, double range, double minimum, double maximum);
};

struct GlowConstants {
    static constexpr double sizeToGlowRatio = 0.00015;
    // The blur of the arc's glow for an angle in degrees, a glow amount and the ring's width.
    static double glowAmount(double angle, double glowAmount, ZelCircularProgressGlowMode glowMode,
                             double size);
};

// The geometry of the track and the progress band for a radius and the layer's thicknesses.
struct RingGeometry {
    double trackWidth = 0;
    double progressWidth = 0;
    double arcRadius = 0;
    bool operator==(const RingGeometry&) const = default;
};
RingGeometry ringGeometry(double radius, double trackThickness, double progressThickness);

// The one colour of the arc when it is painted with a single colour: white without colours, the
// only colour, or (interpolation mode) the colour reached at `reducedAngle` along the stops.
QColor singleArcColor(const QList<QColor>& colors, double reducedAngle);

// The duration of an angle animation: unchanged when relative, else the share of a full turn that
// the move travels, going the long way round for a backward move.
double angleAnimationDuration(double fromAngle, double toAngle, double duration,
                              bool relativeDuration);

}  // namespace progress_ring

// Draws the progress ring: a full track, and the progress arc with its glow used as a mask for the
// progress colours (one colour, a colour interpolated along the angle, or a turning gradient).
// Copies are what is drawn mid-animation; a copy starts with empty gradient caches.
class ZelCircularProgressViewLayer {
public:
    ZelCircularProgressViewLayer() = default;
    ZelCircularProgressViewLayer(const ZelCircularProgressViewLayer& other);
    ZelCircularProgressViewLayer& operator=(const ZelCircularProgressViewLayer& other);

    // Only the angle redraws the ring by itself.
    static bool needsDisplay(const QString& key) { return key == QStringLiteral("angle"); }

    double angle = 0;  // degrees
    double startAngle = 0;
    bool roundedCorners = true;
    bool lerpColorMode = false;
    double glowAmount = 0;
    ZelCircularProgressGlowMode glowMode = ZelCircularProgressGlowMode::forward;
    double progressThickness = 0.5;  // fraction of radius
    double trackThickness = 0.5;
    QColor trackColor = Qt::black;
    QColor progressInsideFillColor = Qt::transparent;
    QSizeF bounds;
    double contentsScale = 1.0;

    double radius() const { return radius_; }
    void setRadius(double radius);
    bool clockwise() const { return clockwise_; }
    void setClockwise(bool clockwise);
    double gradientRotateSpeed() const { return gradientRotateSpeed_; }
    void setGradientRotateSpeed(double speed);
    const QList<QColor>& colorsArray() const { return colorsArray_; }
    void setColorsArray(const QList<QColor>& colors);

    const std::optional<QGradientStops>& gradientCache() const { return gradientCache_; }
    const std::optional<QList<double>>& locationsCache() const { return locationsCache_; }
    void invalidateGradientCache();

    // Stop locations spread evenly across the progress band along the gradient axis; cached.
    QList<double> gradientLocationsFor(int colorCount, double gradientWidth);

    // Draws the whole ring into the painter, over `bounds` at the painter's origin.
    void draw(QPainter& painter);
    // The progress arc and its glow as an alpha mask of bounds × contentsScale pixels.
    QImage progressMask() const;

    // The glow is blurred once per ring size and glow strength (to a device pixel), not on every
    // drawing: a blurred full ring, of which each drawing takes the arc's sector, and a blurred
    // dot for each round end. Copies share the glows they have blurred (the mask does not depend
    // on the colours). How many glows have been blurred so far:
    [[nodiscard]] int glowsBlurred() const { return glows_->blurred; }

private:
    struct Glow {
        QImage ring;  // the whole ring's stroke, blurred
        QImage dot;   // one round end's disc, blurred, centred in its image
    };
    // pixels (w, h), scale, arc radius, stroke width, glow in device pixels
    using GlowKey = std::tuple<int, int, double, double, double, int>;
    struct GlowCache {
        std::map<GlowKey, Glow> glows;
        int blurred = 0;
    };
    const Glow& glowFor(const QSize& pixels, double arcRadius, double strokeWidth,
                        double glowPoints) const;

    void fillRectWith(QPainter& painter, const QColor& color) const;
    void drawGradientWith(QPainter& painter, const QList<QColor>& stops);

    double radius_ = 0;
    bool clockwise_ = true;
    double gradientRotateSpeed_ = 0;
    QList<QColor> colorsArray_;
    std::optional<QGradientStops> gradientCache_;
    std::optional<QList<double>> locationsCache_;
    std::shared_ptr<GlowCache> glows_ = std::make_shared<GlowCache>();
};

}  // namespace tarsio
