#include "tarsio/uikit/circular_progress_layer.h"

#include "tarsio/uikit/blur.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tarsio {

namespace progress_ring {

double Conversion::degreesToRadians(double value) { return value * M_PI / 180.0; }

double Utility::inverseLerp(double value, double minimum, double maximum) {
    return (value - minimum) / (maximum - minimum);
}

double Utility::lerp(double value, double minimum, double maximum) {
    return (maximum - minimum) * value + minimum;
}

QColor Utility::colorLerp(double value, const QColor& from, const QColor& to) {
    const double v = clamp(value, 0.0, 1.0);
    float r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    if (from.isValid()) from.toRgb().getRgbF(&r1, &g1, &b1, &a1);
    if (to.isValid()) to.toRgb().getRgbF(&r2, &g2, &b2, &a2);
    return QColor::fromRgbF(static_cast<float>(lerp(v, r1, r2)), static_cast<float>(lerp(v, g1, g2)),
                            static_cast<float>(lerp(v, b1, b2)), static_cast<float>(lerp(v, a1, a2)));
}

double Utility::mod(double value, double range, double minimum, double maximum) {
    Q_ASSERT_X(std::abs(range) <= std::abs(maximum - minimum), "Utility::mod",
               "range should be <= than the interval");
    if (!std::isfinite(value)) return minimum;
    const double step = std::abs(range);
    if (step == 0) return clamp(value, minimum, maximum);
    if (value < minimum) return value + std::ceil((minimum - value) / step) * step;
    if (value > maximum) return value - std::ceil((value - maximum) / step) * step;
    return value;
}

double GlowConstants::glowAmount(double angle, double glowAmount,
                                 ZelCircularProgressGlowMode glowMode, double size) {
    switch (glowMode) {
    case ZelCircularProgressGlowMode::forward:
        return angle * size * sizeToGlowRatio * glowAmount;
    case ZelCircularProgressGlowMode::reverse:
        return (360.0 - angle) * size * sizeToGlowRatio * glowAmount;
    case ZelCircularProgressGlowMode::constant:
        return 360.0 * size * sizeToGlowRatio * glowAmount;
    case ZelCircularProgressGlowMode::noGlow:
        return 0;
    }
    return 0;
}

RingGeometry ringGeometry(double radius, double trackThickness, double progressThickness) {
    RingGeometry g;
    g.trackWidth = radius * trackThickness;
    g.progressWidth = radius * progressThickness;
    g.arcRadius = std::max(radius - g.trackWidth / 2.0, radius - g.progressWidth / 2.0);
    return g;
}

QColor singleArcColor(const QList<QColor>& colors, double reducedAngle) {
    const auto n = colors.size();
    if (n == 0) return Qt::white;
    if (n == 1) return colors.front();
    const double t = reducedAngle / 360.0;
    const auto segments = n - 1;
    const double q = 1.0 / static_cast<double>(segments);
    qsizetype i = segments;
    for (qsizetype k = 1; k <= segments; ++k) {
        if (static_cast<double>(k) * q >= t) {
            i = k;
            break;
        }
    }
    const double from = static_cast<double>(i - 1) * q;
    const double to = static_cast<double>(i) * q;
    return Utility::colorLerp(Utility::inverseLerp(t, from, to), colors[i - 1], colors[i]);
}

double angleAnimationDuration(double fromAngle, double toAngle, double duration,
                              bool relativeDuration) {
    if (relativeDuration) return duration;
    const double travelled = Utility::mod(toAngle - fromAngle, 360.0, 0.0, 360.0);
    return travelled * duration / 360.0;
}

}  // namespace progress_ring

using progress_ring::Conversion;
using progress_ring::GlowConstants;
using progress_ring::Utility;

ZelCircularProgressViewLayer::ZelCircularProgressViewLayer(
    const ZelCircularProgressViewLayer& other) {
    *this = other;
}

ZelCircularProgressViewLayer& ZelCircularProgressViewLayer::operator=(
    const ZelCircularProgressViewLayer& other) {
    if (this == &other) return *this;
    angle = other.angle;
    startAngle = other.startAngle;
    roundedCorners = other.roundedCorners;
    lerpColorMode = other.lerpColorMode;
    glowAmount = other.glowAmount;
    glowMode = other.glowMode;
    progressThickness = other.progressThickness;
    trackThickness = other.trackThickness;
    trackColor = other.trackColor;
    progressInsideFillColor = other.progressInsideFillColor;
    bounds = other.bounds;
    contentsScale = other.contentsScale;
    radius_ = other.radius_;
    clockwise_ = other.clockwise_;
    gradientRotateSpeed_ = other.gradientRotateSpeed_;
    colorsArray_ = other.colorsArray_;
    // A copy draws with fresh caches.
    gradientCache_.reset();
    locationsCache_.reset();
    return *this;
}

void ZelCircularProgressViewLayer::setRadius(double radius) {
    radius_ = radius;
    invalidateGradientCache();
}

void ZelCircularProgressViewLayer::setClockwise(bool clockwise) {
    if (clockwise == clockwise_) return;
    clockwise_ = clockwise;
    invalidateGradientCache();
}

void ZelCircularProgressViewLayer::setGradientRotateSpeed(double speed) {
    gradientRotateSpeed_ = speed;
    invalidateGradientCache();
}

void ZelCircularProgressViewLayer::setColorsArray(const QList<QColor>& colors) {
    colorsArray_ = colors;
    invalidateGradientCache();
}

void ZelCircularProgressViewLayer::invalidateGradientCache() {
    gradientCache_.reset();
    locationsCache_.reset();
}

QList<double> ZelCircularProgressViewLayer::gradientLocationsFor(int colorCount,
                                                                 double gradientWidth) {
    if (colorCount <= 0 || gradientWidth == 0) return {};
    const double pw = radius_ * progressThickness;
    const double first = gradientWidth / 2.0 - (radius_ - pw / 2.0);
    const double step = colorCount > 1 ? (gradientWidth - 2.0 * first) / (colorCount - 1) : 0.0;
    QList<double> locations;
    locations.reserve(colorCount);
    for (int k = 0; k < colorCount; ++k) locations.push_back((first + k * step) / gradientWidth);
    locationsCache_ = locations;
    return locations;
}

QImage ZelCircularProgressViewLayer::progressMask() const {
    const double w = bounds.width();
    const double h = bounds.height();
    const QSize pixels(static_cast<int>(std::ceil(w * contentsScale)),
                       static_cast<int>(std::ceil(h * contentsScale)));
    if (pixels.isEmpty()) return {};
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(contentsScale);
    mask.fill(Qt::transparent);

    const auto geometry = progress_ring::ringGeometry(radius_, trackThickness, progressThickness);
    const double a = Utility::mod(angle, 360.0, 0.0, 360.0);
    const double r = geometry.arcRadius;
    const QRectF circle(w / 2.0 - r, h / 2.0 - r, 2.0 * r, 2.0 * r);
    // On screen the arc starts at startAngle (clockwise from 3 o'clock) and turns by `a` in the
    // ring's direction; Qt counts arc angles the other way round.
    QPainterPath arc;
    arc.arcMoveTo(circle, -startAngle);
    arc.arcTo(circle, -startAngle, clockwise_ ? -a : a);

    if (geometry.progressWidth > 0) {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, geometry.progressWidth);
        pen.setCapStyle(roundedCorners ? Qt::RoundCap : Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arc);
    }

    const double glow = GlowConstants::glowAmount(a, glowAmount, glowMode, w);
    if (glow > 0) {
        // The glow is the stroke's soft shadow under the stroke itself.
        QImage composed = blur::shadowOf(mask, glow, Qt::black);
        QPainter painter(&composed);
        painter.drawImage(QPointF(0, 0), mask);
        painter.end();
        return composed;
    }
    return mask;
}

void ZelCircularProgressViewLayer::fillRectWith(QPainter& painter, const QColor& color) const {
    painter.fillRect(QRectF(QPointF(0, 0), bounds), color);
}

void ZelCircularProgressViewLayer::drawGradientWith(QPainter& painter, const QList<QColor>& stops) {
    if (stops.isEmpty()) return;  // no gradient can be made: nothing is painted
    const double w = bounds.width();
    const QList<double> locations =
        locationsCache_ ? *locationsCache_ : gradientLocationsFor(static_cast<int>(stops.size()), w);
    if (!gradientCache_) {
        if (locations.size() != stops.size()) return;
        QGradientStops gradient;
        double last = 0;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            // Qt wants ascending stops within 0...1.
            const double at = std::max(last, std::clamp(locations[i], 0.0, 1.0));
            gradient.push_back({at, stops[i]});
            last = at;
        }
        gradientCache_ = gradient;
    }
    const double half = w / 2.0;
    const double v = clockwise_ ? gradientRotateSpeed_ : -gradientRotateSpeed_;
    const double theta = Conversion::degreesToRadians(v * angle - 90.0);
    const double opposite = theta > M_PI ? theta - M_PI : theta + M_PI;
    const QPointF start(half + half * std::cos(theta), half + half * std::sin(theta));
    const QPointF end(half + half * std::cos(opposite), half + half * std::sin(opposite));

    QLinearGradient gradient(start, end);
    gradient.setStops(*gradientCache_);
    gradient.setSpread(QGradient::PadSpread);

    painter.save();
    const QPointF axis = end - start;
    const double length = std::hypot(axis.x(), axis.y());
    if (length > 0) {
        // The first colour extends before the start point; nothing is painted past the end point.
        const QPointF d = axis / length;
        const QPointF n(-d.y(), d.x());
        const double big = 4.0 * (bounds.width() + bounds.height()) + 1.0;
        QPolygonF side;
        side << end + n * big << end - n * big << end - n * big - d * big << end + n * big - d * big;
        painter.setClipRegion(QRegion(side.toPolygon()), Qt::IntersectClip);
    }
    painter.fillRect(QRectF(QPointF(0, 0), bounds), gradient);
    painter.restore();
}

void ZelCircularProgressViewLayer::draw(QPainter& painter) {
    const double w = bounds.width();
    const double h = bounds.height();
    const auto geometry = progress_ring::ringGeometry(radius_, trackThickness, progressThickness);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Track: the inside disc takes the inside fill, the band the track colour.
    if (geometry.trackWidth > 0) {
        QPen pen(trackColor, geometry.trackWidth);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(progressInsideFillColor);
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), geometry.arcRadius, geometry.arcRadius);

    const QImage mask = progressMask();
    if (!mask.isNull()) {
        QImage paint(mask.size(), QImage::Format_ARGB32_Premultiplied);
        paint.setDevicePixelRatio(contentsScale);
        paint.fill(Qt::transparent);
        {
            QPainter colours(&paint);
            colours.setRenderHint(QPainter::Antialiasing);
            const auto n = colorsArray_.size();
            if (!lerpColorMode && n >= 2) {
                QList<QColor> stops;
                for (const QColor& c : colorsArray_) {
                    if (!c.isValid()) continue;  // unreadable colours give no stop
                    QColor opaque = c.toRgb();
                    opaque.setAlphaF(1.0f);
                    stops.push_back(opaque);
                }
                drawGradientWith(colours, stops);
            } else {
                const double a = Utility::mod(angle, 360.0, 0.0, 360.0);
                fillRectWith(colours, progress_ring::singleArcColor(colorsArray_, a));
            }
            colours.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            colours.drawImage(QPointF(0, 0), mask);
        }
        painter.drawImage(QPointF(0, 0), paint);
    }
    painter.restore();
}

}  // namespace tarsio
