/*
 * Draws a progress ring in two stages: first the track as a stroked circle with an inside fill,
 * then the progress arc. The arc is built as an alpha mask of the stroked arc plus an optional
 * blurred glow, and that mask cuts out either a rotating linear gradient or a single colour
 * interpolated by angle. progress_ring supplies the maths: clamping, lerps, a modulo into a range,
 * the ring's geometry, the glow size and the animation length. The gradient's stops and locations
 * are cached on the layer and dropped whenever the radius, direction, rotation speed or colours
 * change, and a copy starts with empty caches. Blurred glow images are kept by key, at most 24
 * before the cache starts again.
 */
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

// Where value lies between the bounds, as a fraction: 5 in 0...10 gives 0.5, and values outside
// give fractions outside 0...1.
double Utility::inverseLerp(double value, double minimum, double maximum) {
    return (value - minimum) / (maximum - minimum);
}

// The inverse of inverseLerp, without clamping: 0.5 in 0...10 gives 5.
double Utility::lerp(double value, double minimum, double maximum) {
    return (maximum - minimum) * value + minimum;
}

QColor Utility::colorLerp(double value, const QColor& from, const QColor& to) {
    // Mixes channel by channel in RGB, alpha included, and an invalid colour counts as all zeros.
    // Example: 0.5 between opaque white and an invalid colour gives (0.5, 0.5, 0.5, 0.5).
    const double v = clamp(value, 0.0, 1.0);
    float r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    if (from.isValid()) from.toRgb().getRgbF(&r1, &g1, &b1, &a1);
    if (to.isValid()) to.toRgb().getRgbF(&r2, &g2, &b2, &a2);
    return QColor::fromRgbF(static_cast<float>(lerp(v, r1, r2)), static_cast<float>(lerp(v, g1, g2)),
                            static_cast<float>(lerp(v, b1, b2)), static_cast<float>(lerp(v, a1, a2)));
}

// Moves value by whole steps of range into minimum...maximum, both ends included: mod(-90, 360, 0,
// 360) is 270 and mod(720, 360, 0, 360) is 360. A non-finite value gives minimum, and a zero range
// clamps.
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

// The glow in points grows with the size passed in. forward grows with the angle, reverse shrinks
// with it and constant uses a full turn: at 90 degrees, forward gives a quarter of what constant
// gives.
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
    // Widths are fractions of the radius. Both bands are stroked along the circle that puts the
    // narrower band's outer edge on the radius: radius 40 with thicknesses 0.2 and 0.1 gives
    // widths 8 and 4 and arcRadius max(36, 38) = 38.
    g.trackWidth = radius * trackThickness;
    g.progressWidth = radius * progressThickness;
    g.arcRadius = std::max(radius - g.trackWidth / 2.0, radius - g.progressWidth / 2.0);
    return g;
}

// Spaces the colours evenly around the turn; no colours gives white, and one colour gives that
// colour. Example: three colours at 270 degrees give t = 0.75 and q = 0.5, so segment 2 (0.5...1)
// is used, half-way from the second colour to the third.
QColor singleArcColor(const QList<QColor>& colors, double reducedAngle) {
    const auto n = colors.size();
    if (n == 0) return Qt::white;
    if (n == 1) return colors.front();
    const double t = reducedAngle / 360.0;
    const auto segments = n - 1;
    const double q = 1.0 / static_cast<double>(segments);
    // If rounding leaves every segment end below t, the last segment is used.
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

// Without relativeDuration, duration is the time for a full turn, scaled by the angle travelled.
// From 300 to 30 degrees, mod(-270) is 90, so the move takes a quarter of the duration; a move of
// 0 degrees takes no time.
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

// Copy construction goes through assignment, so both paths drop the gradient caches.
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
    glows_ = other.glows_;
    // A copy draws with fresh gradient caches.
    gradientCache_.reset();
    locationsCache_.reset();
    return *this;
}

void ZelCircularProgressViewLayer::setRadius(double radius) {
    radius_ = radius;
    invalidateGradientCache();
}

void ZelCircularProgressViewLayer::setClockwise(bool clockwise) {
    // An unchanged direction keeps the caches.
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

// Both caches are dropped together, and drawGradientWith rebuilds them at the next draw.
void ZelCircularProgressViewLayer::invalidateGradientCache() {
    gradientCache_.reset();
    locationsCache_.reset();
}

QList<double> ZelCircularProgressViewLayer::gradientLocationsFor(int colorCount,
                                                                 double gradientWidth) {
    // Spreads the colours evenly across the gradient width, with the first and last at the centre
    // line of the progress band. Example: width 100, radius 40, band 4 gives first = 50 - 38 = 12,
    // so three colours sit at 0.12, 0.5 and 0.88. Zero colours or zero width give an empty list,
    // and the result is also cached.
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

namespace {
// Different ring sizes and glow steps kept at once; more, and the cache starts again.
constexpr std::size_t kMaxCachedGlows = 24;
}  // namespace

const ZelCircularProgressViewLayer::Glow& ZelCircularProgressViewLayer::glowFor(
    const QSize& pixels, double arcRadius, double strokeWidth, double glowPoints) const {
    // The blur to a device pixel: the forward and reverse modes grow it with the angle, and a few
    // steps are blurred once each instead of one blur per frame.
    const int step = std::max(1, static_cast<int>(std::lround(glowPoints * contentsScale)));
    // The key holds the rounded pixel step, so nearby glow amounts share one image: 3.1 and 3.2
    // points at scale 2 both give step 6.
    const GlowKey key{pixels.width(), pixels.height(), contentsScale, arcRadius, strokeWidth, step};
    if (const auto it = glows_->glows.find(key); it != glows_->glows.end()) return it->second;
    // When the cache is full it is emptied completely rather than losing a single entry.
    if (glows_->glows.size() >= kMaxCachedGlows) glows_->glows.clear();
    // Back to points: step 6 at scale 2 blurs by 3 points.
    const double blurPoints = step / contentsScale;
    const double w = pixels.width() / contentsScale;
    const double h = pixels.height() / contentsScale;
    const auto canvas = [&](const QSize& size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(contentsScale);
        image.fill(Qt::transparent);
        return image;
    };
    Glow glow;
    // The ring is drawn over the whole mask size at the arc radius, so the blurred ring lines up
    // with the mask without an offset.
    QImage ring = canvas(pixels);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(w / 2.0, h / 2.0), arcRadius, arcRadius);
    }
    glow.ring = blur::shadowOf(ring, blurPoints, Qt::black);
    // The dot's image reaches three deviations of the blur beyond the disc.
    const double reach = strokeWidth / 2.0 + 1.5 * blurPoints + 1.0;
    // Example: stroke 4, blur 3 points, scale 2 give a reach of 2 + 4.5 + 1 = 7.5 and a side of 30
    // pixels.
    const int side = static_cast<int>(std::ceil(2.0 * reach * contentsScale));
    QImage dot = canvas(QSize(side, side));
    {
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The disc is centred in its square, so the image can be centred on each end of the arc.
        const double centre = side / contentsScale / 2.0;
        painter.drawEllipse(QPointF(centre, centre), strokeWidth / 2.0, strokeWidth / 2.0);
    }
    glow.dot = blur::shadowOf(dot, blurPoints, Qt::black);
    // Counts the blurs made, one per new key.
    ++glows_->blurred;
    return glows_->glows.emplace(key, std::move(glow)).first->second;
}

// Builds an alpha mask at device pixels: the stroked arc in black and its glow beneath. Empty
// bounds give a null image, and draw() then paints only the track.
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
    // The angle reduced to 0...360: 450 draws as 90, and 360 draws a full ring.
    const double a = Utility::mod(angle, 360.0, 0.0, 360.0);
    const double r = geometry.arcRadius;
    const QPointF centre(w / 2.0, h / 2.0);
    const QRectF circle(centre.x() - r, centre.y() - r, 2.0 * r, 2.0 * r);
    // On screen the arc starts at startAngle (clockwise from 3 o'clock) and turns by `a` in the
    // ring's direction; Qt counts arc angles the other way round.
    const double sweep = clockwise_ ? -a : a;
    QPainterPath arc;
    // Example: startAngle 270 starts at Qt's -270, which is 12 o'clock on screen, and a clockwise
    // sweep of 90 becomes Qt's -90, ending at 3 o'clock.
    arc.arcMoveTo(circle, -startAngle);
    arc.arcTo(circle, -startAngle, sweep);

    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow size follows the view's width, not the radius.
    const double glowPoints = GlowConstants::glowAmount(a, glowAmount, glowMode, w);
    if (glowPoints > 0 && geometry.progressWidth > 0 && a > 0) {
        // The stroke's soft shadow under the stroke: the blurred ring within the arc's sector,
        // and around each round end the blurred end's disc, outside that sector.
        const Glow& glow = glowFor(pixels, r, geometry.progressWidth, glowPoints);
        // far gives a square well beyond the view, so the sector's edges leave the view on every
        // side.
        const double far = 2.0 * (w + h);
        const QRectF beyond(centre.x() - far, centre.y() - far, 2.0 * far, 2.0 * far);
        QPainterPath sector;
        // A full turn has no sector edges, so the whole glow ring is kept.
        if (a >= 360.0) {
            sector.addRect(beyond);
        } else {
            sector.moveTo(centre);
            sector.arcTo(beyond, -startAngle, sweep);
            sector.closeSubpath();
        }
        painter.save();
        painter.setClipPath(sector);
        painter.drawImage(QPointF(0, 0), glow.ring);
        painter.restore();
        // Flat ends need no dots, because the ring's glow clipped to the sector already ends where
        // the stroke ends; a full ring has no ends at all.
        if (roundedCorners && a < 360.0) {
            QPainterPath outside;
            outside.addRect(beyond);
            outside = outside.subtracted(sector);
            painter.save();
            painter.setClipPath(outside);
            const QSizeF dotSize = QSizeF(glow.dot.size()) / contentsScale;
            for (const double at : {-startAngle, -startAngle + sweep}) {
                const double radians = Conversion::degreesToRadians(at);
                // The sine is subtracted because Qt angles turn counter-clockwise while screen y
                // grows downwards; this puts a dot on each end of the arc.
                const QPointF end(centre.x() + r * std::cos(radians),
                                  centre.y() - r * std::sin(radians));
                painter.drawImage(end - QPointF(dotSize.width(), dotSize.height()) / 2.0,
                                  glow.dot);
            }
            painter.restore();
        }
    }
    if (geometry.progressWidth > 0) {
        QPen pen(Qt::black, geometry.progressWidth);
        // Round caps reach half the band width past each end of the arc.
        pen.setCapStyle(roundedCorners ? Qt::RoundCap : Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arc);
    }
    painter.end();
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
        // Without one location per stop, no gradient is built and nothing is painted.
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
    // The axis turns by the angle times the rotation speed, starting at 12 o'clock (-90 degrees
    // with y pointing down). With speed 0 it runs from top centre to bottom centre.
    const double theta = Conversion::degreesToRadians(v * angle - 90.0);
    // The other end of the same diameter; adding or taking away half a turn reaches the same
    // point.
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
        // Large enough that the clip reaches past the bounds on every side.
        const double big = 4.0 * (bounds.width() + bounds.height()) + 1.0;
        QPolygonF side;
        // The half-plane on the start side of the line through the end point, at right angles to
        // the axis.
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
    // The brush fills the disc up to the circle the track is stroked along; with no fill colour
    // set it is transparent.
    painter.setBrush(progressInsideFillColor);
    // The track follows arcRadius, the same circle as the progress arc, so the two bands share a
    // centre line.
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
            // Two or more colours, without lerp mode, give a gradient of the colours made opaque.
            // Otherwise one colour is chosen by angle and keeps its alpha.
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
            // DestinationIn keeps the colours only where the mask has alpha, weighted by it, so
            // the arc and its glow take the colours.
            colours.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            colours.drawImage(QPointF(0, 0), mask);
        }
        // The coloured arc is laid over the track drawn above.
        painter.drawImage(QPointF(0, 0), paint);
    }
    painter.restore();
}

}  // namespace tarsio
