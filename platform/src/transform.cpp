/*
 * Holds a transform as separate scale, rotation and translation components, builds one-component
 * transforms, and converts to and from a Qt matrix. toQTransform applies scale, then rotation,
 * then translation. When neither side rotates, concat combines the components directly. Otherwise
 * it multiplies the two matrices and decompose splits the product back into components. inverted
 * inverts the matrix and decomposes the result the same way. The rotation hint passed to decompose
 * restores the whole turns that a matrix cannot record.
 */
#include <tarsio/platform/transform.h>

#include <cmath>
#include <numbers>

namespace tarsio::platform {

// Only the named components are set; the rest keep the values of a default-constructed Transform.
Transform Transform::scale(double sx, double sy) {
    Transform t;
    t.scaleX = sx;
    t.scaleY = sy;
    return t;
}

Transform Transform::translate(double tx, double ty) {
    Transform t;
    t.translationX = tx;
    t.translationY = ty;
    return t;
}

Transform Transform::rotate(double radians) {
    Transform t;
    t.rotation = radians;
    return t;
}

QTransform Transform::toQTransform() const {
    // Row-vector convention: a * b applies a, then b.
    QTransform rotationMatrix;
    rotationMatrix.rotateRadians(rotation);
    return QTransform::fromScale(scaleX, scaleY) * rotationMatrix *
           QTransform::fromTranslate(translationX, translationY);
}

namespace {
// Translation comes from dx and dy, and the x scale is the length of the first row. The rotation
// is that row's angle, and the y scale is the determinant over the x scale, so a mirror shows as a
// negative scaleY. Example: scale 2 then a quarter turn gives a=0, b=2, c=-2, d=0, so sx=2,
// rotation=π/2, det=4 and sy=2.
Transform decompose(const QTransform& m, double rotationHint) {
    Transform t;
    t.translationX = m.dx();
    t.translationY = m.dy();
    const double a = m.m11();
    const double b = m.m12();
    const double c = m.m21();
    const double d = m.m22();
    double sx = std::hypot(a, b);
    const double det = a * d - b * c;
    // A zero first row has no angle, so rotation is taken as 0 and the y scale as the second row's
    // length.
    double rotation = sx == 0 ? 0 : std::atan2(b, a);
    double sy = sx == 0 ? std::hypot(c, d) : det / sx;
    // Keep the number of whole turns of the components, so that concatenated rotations add up.
    const double turn = 2 * std::numbers::pi;
    // Example: with a hint of 3π and atan2 giving π, round((3π−π)/2π)=1, so the rotation becomes
    // 3π.
    rotation += std::round((rotationHint - rotation) / turn) * turn;
    t.scaleX = sx;
    t.scaleY = sy;
    t.rotation = rotation;
    return t;
}
}  // namespace

Transform Transform::concat(const Transform& other) const {
    // Exact for the combinations that stay within the component model.
    if (rotation == 0 && other.rotation == 0) {
        // Scaling and then translating twice folds into one scale and one translation. Example:
        // scale 2 with translation 10, followed by scale 3, maps x to 6x+30.
        Transform t;
        t.scaleX = scaleX * other.scaleX;
        t.scaleY = scaleY * other.scaleY;
        t.translationX = translationX * other.scaleX + other.translationX;
        t.translationY = translationY * other.scaleY + other.translationY;
        return t;
    }
    // The summed rotations are the hint, so two half turns come out as 2π rather than 0.
    return decompose(toQTransform() * other.toQTransform(), rotation + other.rotation);
}

Transform Transform::inverted() const {
    bool invertible = false;
    const QTransform inverse = toQTransform().inverted(&invertible);
    // A singular matrix, such as one with a zero scale, yields a default Transform.
    if (!invertible) return {};
    // The negated rotation is the hint, so the inverse keeps whole turns opposite to this
    // transform's.
    return decompose(inverse, -rotation);
}

}  // namespace tarsio::platform
