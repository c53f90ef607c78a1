#pragma once

// Public API: a host application reaches this header through bundle.h and view.h.

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QRectF;

namespace tarsio::platform {

// An image measured in points, drawn sharp at any device pixel ratio. It comes from an SVG file
// (drawn as vectors at the size asked for), from PNG files with optional @2x/@3x variants (the
// variant closest to the wanted ratio is scaled), or is drawn in code (`circle`).
//
// A template image uses only its alpha: it is painted in its tint colour (black until tinted), the
// way toolbar icons follow the colour of the control that shows them. Files whose base name ends in
// "-template" or "_template" load as templates.
//
// A value type: copies share the loaded data, which is immutable.
class Image {
public:
    Image() = default;

    // Loads an SVG or PNG file (also from Qt resources). For "name.png" the siblings
    // "name@2x.png" and "name@3x.png" are variants at scale 2 and 3. A null image when the file
    // is missing or unreadable.
    static Image fromFile(const QString& path);
    // A bitmap whose pixels are `scale` times its size in points.
    static Image fromImage(const QImage& image, qreal scale = 1.0);
    // A filled circle of the given diameter in points.
    static Image circle(qreal diameter, const QColor& colour);

    bool isNull() const { return d_ == nullptr; }
    // The natural size in points (SVG: its default size; PNG: pixels divided by the variant scale).
    QSizeF size() const;

    bool isTemplate() const { return isTemplate_; }
    // The same image drawn from its alpha only.
    Image asTemplate() const;
    // A template image painted in `colour`.
    Image withTint(const QColor& colour) const;
    std::optional<QColor> tint() const { return tint_; }

    // Renders at `size` points (the natural size when empty) for a device pixel ratio `dpr`:
    // the pixmap has size * dpr pixels and carries `dpr` as its own ratio. Null for a null image.
    QPixmap pixmap(QSizeF size = {}, qreal dpr = 1.0) const;
    // The same as an image of premultiplied ARGB pixels.
    QImage render(QSizeF size = {}, qreal dpr = 1.0) const;
    // Draws into `target` (in the painter's logical coordinates) at the painter's device ratio.
    void paint(QPainter* painter, const QRectF& target) const;

    // Same source, same template flag and tint.
    bool operator==(const Image& other) const;

    struct Source;

private:
    std::shared_ptr<const Source> d_;
    bool isTemplate_ = false;
    std::optional<QColor> tint_;
};

}  // namespace tarsio::platform
