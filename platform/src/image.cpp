/*
 * Builds shareable drawing sources for images from files, in-memory bitmaps or a solid circle, and
 * turns them into pixels on demand. An Image holds a shared immutable Source plus its own template
 * flag and optional tint, so asTemplate and withTint return cheap copies that still share one
 * Source. render rasterises the source at a point size and device pixel ratio and, for template
 * images, repaints every drawn pixel in one colour while keeping its alpha. pixmap and paint go
 * through render, except that paint draws non-template SVG and circle sources straight into the
 * painter.
 */
#include <tarsio/platform/image.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

namespace tarsio::platform {

// The immutable drawing source shared by copies of an image.
struct Image::Source {
    enum class Kind { svg, bitmap, circle };
    Kind kind = Kind::bitmap;
    QString identity;  // what makes two sources the same (path or description)
    QSizeF size;       // points
    std::shared_ptr<QSvgRenderer> svg;
    struct Variant {
        qreal scale = 1;
        QImage pixels;
    };
    // fromFile pushes the 1x image first and then 2x and 3x, which keeps this order for
    // bestVariant's first-match scan.
    std::vector<Variant> variants;  // ascending scale
    QColor colour;                  // circle

    // With variants 1, 2 and 3, a dpr of 1.5 picks 2x and a dpr of 4 falls back to 3x; the 1e-6
    // lets a dpr of 2.0000001 still pick 2x. Every bitmap source built here has at least one
    // variant, so back() has an element.
    const Variant& bestVariant(qreal dpr) const {
        // The smallest variant that is at least as sharp as wanted, else the sharpest.
        for (const auto& v : variants) {
            if (v.scale + 1e-6 >= dpr) return v;
        }
        return variants.back();
    }

    // For SVG and circles dpr is ignored, because they are drawn at whatever size the target has.
    void draw(QPainter& p, const QRectF& target, qreal dpr) const {
        switch (kind) {
            case Kind::svg:
                svg->render(&p, target);
                break;
            case Kind::bitmap: {
                const auto& v = bestVariant(dpr);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(target, v.pixels);
                break;
            }
            case Kind::circle:
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(target);
                break;
        }
    }
};

namespace {

// Only the last suffix is stripped, so "star-template.png" and "star_template.svg" count as
// templates.
bool isTemplateName(const QString& path) {
    const QString base = QFileInfo(path).completeBaseName();
    return base.endsWith(QLatin1String("-template")) || base.endsWith(QLatin1String("_template"));
}

QImage readImage(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the image metadata, so rotated photos come out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace

Image Image::fromFile(const QString& path) {
    // A missing path or a directory gives a null Image, as does an unreadable file further down.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    auto source = std::make_shared<Source>();
    source->identity = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg")) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid()) return {};
        source->kind = Source::Kind::svg;
        source->size = renderer->defaultSize();
        // An SVG without width and height falls back to its viewBox size.
        if (source->size.isEmpty()) source->size = renderer->viewBoxF().size();
        source->svg = std::move(renderer);
    } else {
        source->kind = Source::Kind::bitmap;
        const QImage base = readImage(path);
        if (base.isNull()) return {};
        source->variants.push_back({1.0, base});
        // name.png has optional sharper siblings name@2x.png and name@3x.png.
        const QFileInfo info(path);
        for (int scale : {2, 3}) {
            const QString sibling = info.path() + QLatin1Char('/') + info.completeBaseName() +
                                    QStringLiteral("@%1x.").arg(scale) + info.suffix();
            if (!QFileInfo(sibling).isFile()) continue;
            const QImage pixels = readImage(sibling);
            if (!pixels.isNull()) source->variants.push_back({qreal(scale), pixels});
        }
        // The point size comes from the 1x image, so sharper siblings only add resolution.
        source->size = QSizeF(base.size());
    }
    Image image;
    image.d_ = std::move(source);
    image.isTemplate_ = isTemplateName(path);
    return image;
}

Image Image::fromImage(const QImage& pixels, qreal scale) {
    if (pixels.isNull() || scale <= 0) return {};
    auto source = std::make_shared<Source>();
    source->kind = Source::Kind::bitmap;
    // Images made from the same QImage data share a cache key, and therefore an identity that
    // operator== can match.
    source->identity = QStringLiteral("image:%1").arg(pixels.cacheKey());
    source->variants.push_back({scale, pixels});
    // A 200x100 pixel image at scale 2 measures 100x50 points.
    source->size = QSizeF(pixels.size()) / scale;
    Image image;
    image.d_ = std::move(source);
    return image;
}

Image Image::circle(qreal diameter, const QColor& colour) {
    if (diameter <= 0) return {};
    auto source = std::make_shared<Source>();
    source->kind = Source::Kind::circle;
    // Separate circles with the same diameter and ARGB colour get the same identity and compare
    // equal.
    source->identity = QStringLiteral("circle:%1:%2").arg(diameter).arg(colour.name(QColor::HexArgb));
    source->size = QSizeF(diameter, diameter);
    source->colour = colour;
    Image image;
    image.d_ = std::move(source);
    return image;
}

QSizeF Image::size() const { return d_ ? d_->size : QSizeF(); }

Image Image::asTemplate() const {
    Image copy = *this;
    if (copy.d_) copy.isTemplate_ = true;
    return copy;
}

Image Image::withTint(const QColor& colour) const {
    // A tint only shows in render's template branch, so tinting also makes the copy a template.
    Image copy = asTemplate();
    if (copy.d_) copy.tint_ = colour;
    return copy;
}

QImage Image::render(QSizeF size, qreal dpr) const {
    if (!d_) return {};
    if (size.isEmpty()) size = d_->size;
    if (dpr <= 0) dpr = 1;
    // 10.5x20 points at dpr 2 gives 21x40 pixels. The 1e-6 stops rounding noise such as 21.0000001
    // from growing to 22, and each side is at least 1 pixel.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * dpr - 1e-6))),
                       std::max(1, int(std::ceil(size.height() * dpr - 1e-6))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        // Draws into the whole pixel rectangle; dpr only picks the bitmap variant.
        d_->draw(p, QRectF(QPointF(0, 0), QSizeF(pixels)), dpr);
        if (isTemplate_) {
            // Keep the alpha, replace the colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // An untinted template comes out black.
            p.fillRect(out.rect(), tint_.value_or(QColor(Qt::black)));
        }
    }
    // The image then reports its size in points to whoever paints it.
    out.setDevicePixelRatio(dpr);
    return out;
}

QPixmap Image::pixmap(QSizeF size, qreal dpr) const {
    if (!d_) return {};
    QPixmap pm = QPixmap::fromImage(render(size, dpr));
    // Clamps dpr the same way render does.
    pm.setDevicePixelRatio(dpr <= 0 ? 1 : dpr);
    return pm;
}

void Image::paint(QPainter* painter, const QRectF& target) const {
    if (!d_ || painter == nullptr || target.isEmpty()) return;
    // A painter without a device is treated as 1x.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!isTemplate_ && d_->kind != Source::Kind::bitmap) {
        // Vectors draw straight into the target at whatever resolution it has.
        d_->draw(*painter, target, dpr);
        return;
    }
    // Bitmaps and templates are rasterised at the target's size and resolution, then drawn into
    // place.
    painter->drawImage(target, render(target.size(), dpr));
}

bool Image::operator==(const Image& other) const {
    // Two null images are equal; a null image never equals a non-null one.
    if (isNull() || other.isNull()) return isNull() == other.isNull();
    return (d_ == other.d_ || d_->identity == other.d_->identity) &&
           isTemplate_ == other.isTemplate_ && tint_ == other.tint_;
}

}  // namespace tarsio::platform
