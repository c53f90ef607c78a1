#pragma once

// Public API: a host application reaches this header through view.h.

#include <QPointF>
#include <QTransform>

namespace tarsio::platform {

// A view's 2-D transform, applied about the view's centre: scale first, then rotation, then
// translation. Kept as components rather than a matrix so that animations interpolate each
// component (a full turn, 0 to 2*pi, really turns) and comparisons are exact.
struct Transform {
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;  // radians, clockwise on screen
    double translationX = 0;
    double translationY = 0;

    static Transform identity() { return {}; }
    static Transform scale(double sx, double sy);
    static Transform scale(double s) { return scale(s, s); }
    static Transform translate(double tx, double ty);
    static Transform rotate(double radians);

    // This transform followed by `other`. Combinations that shear (a rotation after an uneven
    // scale) cannot be kept as components; they keep the nearest scale, rotation and translation.
    Transform concat(const Transform& other) const;
    // `scale`/`translate`/`rotate` applied before this transform.
    Transform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    Transform translated(double tx, double ty) const { return translate(tx, ty).concat(*this); }
    Transform rotated(double radians) const { return rotate(radians).concat(*this); }
    Transform inverted() const;

    bool isIdentity() const { return *this == Transform{}; }
    // The matrix about the origin (callers shift it to the view's centre).
    QTransform toQTransform() const;
    QPointF map(QPointF point) const { return toQTransform().map(point); }

    bool operator==(const Transform&) const = default;
};

}  // namespace tarsio::platform
