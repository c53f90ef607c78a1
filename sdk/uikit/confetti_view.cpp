/*
 * An overlay view that rains confetti; touches pass through it. Each start builds a new emitter
 * along the top edge, with one cell per colour, and its shape comes from the bundle or falls back
 * to a plain strip. A single frame callback advances every emitter and repaints, and it cancels
 * itself once nothing emits and no particle is left. Stopping sets the birth rate of the most
 * recently started emitter to zero, and particles already in flight live out their lifetimes.
 * Drawing tints each cell's white shape with the cell's colour and caches the tinted pixmaps.
 */
#include "tarsio/uikit/confetti_view.h"

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/screen.h>

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace tarsio {

namespace {

// Without its shape image a particle is a plain strip, so the effect still shows.
platform::Image plainStrip() {
    // The strip is white so that the SourceIn fill in tintedParticle gives it the cell's colour,
    // as it does for the bundle shapes.
    QImage strip(QSize(4, 8), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    return platform::Image::fromImage(strip);
}

// On the phone a particle shows its image one pixel a point, and a named image loads at the
// screen's scale: a particle is its image's size in points times the screen's scale. It is
// rendered at the screen's scale again, so the enlarged shape stays sharp.
QImage particleContents(const platform::Image& shape) {
    const qreal scale = platform::Screen::main().scale();
    // For example, on a scale-2 screen a 10 by 10 shape is requested at 20 by 20 with scale 2.
    return shape.render(shape.size() * scale, scale);
}

}  // namespace

QList<QColor> FlurrConfettiView::defaultColors() {
    return {QColor::fromRgbF(0.95f, 0.40f, 0.27f), QColor::fromRgbF(1.00f, 0.78f, 0.36f),
            QColor::fromRgbF(0.48f, 0.78f, 0.64f), QColor::fromRgbF(0.30f, 0.76f, 0.85f),
            QColor::fromRgbF(0.58f, 0.39f, 0.55f)};
}

FlurrConfettiView::FlurrConfettiView(QWidget* parent) : platform::View(parent) { setup(); }

FlurrConfettiView::FlurrConfettiView(const QRectF& frame, QWidget* parent)
    : platform::View(frame, parent) {
    setup();
}

// The frame callback is cancelled here. Its lambda also holds a QPointer, so a frame that arrives
// after destruction does nothing.
FlurrConfettiView::~FlurrConfettiView() { frames_.cancel(); }

void FlurrConfettiView::setup() {
    colors = defaultColors();
    intensity = 0.5f;
    type = ConfettiType::confetti();
    active_ = false;
    // An overlay: touches pass through to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUserInteractionEnabled(false);
}

std::optional<platform::Image> FlurrConfettiView::imageForType(const ConfettiType& type) const {
    QString name;
    switch (type.shape) {
    case ConfettiShape::confetti: name = QStringLiteral("confetti"); break;
    case ConfettiShape::triangle: name = QStringLiteral("triangle"); break;
    case ConfettiShape::star: name = QStringLiteral("star"); break;
    case ConfettiShape::diamond: name = QStringLiteral("diamond"); break;
    case ConfettiShape::image:
        // A custom image shape uses the type's own image. A null one gives nullopt, the same as a
        // missing bundle image, and the caller then uses the strip.
        if (type.image.isNull()) return std::nullopt;
        return type.image;
    }
    const platform::Image image = platform::Bundle::library().image(name);
    if (image.isNull()) return std::nullopt;
    return image;
}

ConfettiCell FlurrConfettiView::confettiWithColor(const QColor& color) const {
    // Cells are built from the current type and intensity, so changing either affects only
    // emitters started afterwards.
    const platform::Image shape = imageForType(type).value_or(plainStrip());
    return confettiCell(color, intensity, particleContents(shape));
}

void FlurrConfettiView::startConfetti() {
    auto emitter = std::make_unique<ConfettiEmitter>();
    // The emitter is a one-point-high line across the full width at the top edge; spawn spreads
    // particles along that width.
    emitter->position = QPointF(frame().width() / 2.0, 0);
    emitter->size = QSizeF(frame().width(), 1);
    for (const QColor& color : colors) emitter->cells.push_back(confettiWithColor(color));
    emitter_ = emitter.get();
    // emitters_ owns every emitter ever started. emitter_ points only at the newest one, for
    // stopConfetti.
    emitters_.push_back(std::move(emitter));
    active_ = true;
    // One frame callback serves all emitters, so a start while it runs just adds an emitter.
    // lastTick_ is reset only when the callback begins, so the first elapsed time is measured from
    // this start.
    if (!frames_.isActive()) {
        lastTick_ = platform::Scheduler::main().now();
        QPointer<FlurrConfettiView> self(this);
        frames_ = platform::Scheduler::main().onFrame(
            [self](double now) {
                if (self) self->tick(now);
            },
            this);
    }
}

void FlurrConfettiView::stopConfetti() {
    if (emitter_ != nullptr) emitter_->birthRate = 0;
    active_ = false;
}

void FlurrConfettiView::tick(double now) {
    const double elapsed = now - lastTick_;
    lastTick_ = now;
    bool busy = false;
    for (const auto& emitter : emitters_) {
        emitter->advance(elapsed);
        busy = busy || !emitter->isIdle();
    }
    // The repaint also runs on the final tick, so particles that have just expired are wiped from
    // the screen.
    update();
    if (!busy) frames_.cancel();  // nothing emits and nothing flies
}

QPixmap FlurrConfettiView::tintedParticle(const ConfettiCell& cell) {
    // The key pairs the colour with the image's cache key. The list gains one entry for each
    // distinct colour and shape pair, and matches are found by a linear scan.
    const TintKey key{cell.color.rgba(), cell.contents.cacheKey()};
    for (const auto& [cached, pixmap] : tintCache_) {
        if (cached == key) return pixmap;
    }
    QImage tinted = cell.contents.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The shapes are white: painting the colour inside their coverage tints them.
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), cell.color);
    }
    QPixmap pixmap = QPixmap::fromImage(tinted);
    // Copying the contents' device pixel ratio makes the pixmap's device-independent size, used in
    // draw, equal the shape's point size rather than its pixel count.
    pixmap.setDevicePixelRatio(cell.contents.devicePixelRatio());
    tintCache_.push_back({key, pixmap});
    return pixmap;
}

void FlurrConfettiView::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& emitter : emitters_) {
        for (const ConfettiParticle& p : emitter->particles()) {
            const ConfettiCell& cell = emitter->cells[p.cell];
            // Particles whose scale has shrunk to the clamp at zero are skipped, and so are cells
            // with no contents.
            if (cell.contents.isNull() || p.scale <= 0) continue;
            const QPixmap pixmap = tintedParticle(cell);
            const QSizeF size = pixmap.deviceIndependentSize();
            painter.save();
            painter.translate(p.position);
            // Rotation is stored in radians, but QPainter takes degrees. Because translate, rotate
            // and scale run in that order, the pixmap spins and scales about its centre, which
            // sits on the particle's position.
            painter.rotate(p.rotation * 180.0 / M_PI);
            painter.scale(p.scale, p.scale);
            painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size),
                               pixmap, QRectF(pixmap.rect()));
            painter.restore();
        }
    }
}

}  // namespace tarsio
