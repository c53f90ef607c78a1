/*
 * Launches floaties that rise, sway and rock over a transparent view. Each launch builds a Floatie
 * whose center, transform and alpha are animatable properties, runs three animations on them and
 * repaints whenever any presented value moves. Floaties on view are kept oldest first in onView_,
 * capped at kMaximumFloaties, and leave through takeOff, which stops their animations. They are
 * drawn by the view itself or, once setOverlayHost gets a host, by an Overlay fitted to that host
 * and offset by originInHost, so hearts may drift past the view's own bounds. Each property setter
 * keeps a stored copy plus the derived value the launch path reads.
 */
#include "tarsio/liveshow/flying_animation_view.h"

#include <tarsio/core/base_view.h>
#include <tarsio/platform/scheduler.h>

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarsio {

using platform::AnimationOption;

// ---- Floatie

Floatie::Floatie(platform::Image image, QColor tint, QSizeF imageSize, QPointF center, double alpha)
    : center(center),
      imageAlpha(alpha),
      image_(std::move(image)),
      tint_(std::move(tint)),
      imageSize_(imageSize) {}

// paint centres the image on the container's top-left corner and turns that corner about the
// container's centre, so the same mapping gives the image's centre. With no rotation and centre
// (cx, cy) it is (cx − side/2, cy − side/2), which is the launch's startX and start height.
QPointF Floatie::presentedImageCenter() const {
    const QPointF corner(-kContainerSide / 2.0, -kContainerSide / 2.0);
    return center.presented() + transform.presented().map(corner);
}

// Reads presented (in-flight) values, so each repaint shows the current animation frame. A fully
// faded floatie, or one without an image, draws nothing.
void Floatie::paint(QPainter& painter) const {
    const double alpha = std::clamp(imageAlpha.presented(), 0.0, 1.0);
    if (alpha <= 0 || image_.isNull()) return;
    painter.save();
    // A rocking heart is drawn turned: sampled smoothly, its edges stay clean.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(center.presented());
    // Applied after the translation, so the rotation turns about the container's centre.
    painter.setTransform(transform.presented().toQTransform(), true);
    painter.setOpacity(painter.opacity() * alpha);
    const QRectF target(-kContainerSide / 2.0 - imageSize_.width() / 2.0,
                        -kContainerSide / 2.0 - imageSize_.height() / 2.0, imageSize_.width(),
                        imageSize_.height());
    // A template image takes the floatie's tint; any other image keeps its own colours.
    const platform::Image shown = image_.isTemplate() ? image_.withTint(tint_) : image_;
    shown.paint(&painter, target);
    painter.restore();
}

// ---- The full-size overlay that draws a view's floaties

class FlyingAnimationView::Overlay : public platform::View {
public:
    // Only draws: taps pass through to whatever lies under it in the host.
    explicit Overlay(FlyingAnimationView* source) : source_(source) {
        setObjectName(QStringLiteral("floatieOverlay"));
        setUserInteractionEnabled(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void draw(QPainter& painter) override {
        // The source is held weakly, so the overlay draws nothing once its view is gone, and
        // nothing while it is hidden. The source's alpha dims every heart alike.
        if (!source_ || source_->isHidden()) return;
        painter.save();
        painter.translate(source_->originInHost());
        painter.setOpacity(source_->alpha());
        for (const auto& floatie : source_->floaties()) floatie->paint(painter);
        painter.restore();
    }

private:
    QPointer<FlyingAnimationView> source_;
};

// ---- FlyingAnimationView

FlyingAnimationView::FlyingAnimationView(QWidget* parent) : platform::View(parent) {
    setBackgroundColor(Qt::transparent);
    setBorderColor(Qt::transparent);
    setUserInteractionEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Floaties are shared with their running animations and may outlive the view, so each is marked as
// off view. The overlay lives in the host, not under this view, so it is deleted here.
FlyingAnimationView::~FlyingAnimationView() {
    for (const auto& floatie : onView_) floatie->onView_ = false;
    delete overlay_.data();
}

// Each setter keeps its stored value plus the copy the launch path reads: `remove`, `upwards`,
// `startingAlpha` and `endingAlpha` here.
void FlyingAnimationView::setRemoveAtEnd(bool value) {
    removeAtEnd_ = value;
    remove = value;
}

void FlyingAnimationView::setFloatingUp(bool value) {
    floatingUp_ = value;
    upwards = value;
}

void FlyingAnimationView::setAlphaAtStart(double value) {
    alphaAtStart_ = value;
    startingAlpha = value;
}

void FlyingAnimationView::setAlphaAtEnd(double value) {
    alphaAtEnd_ = value;
    endingAlpha = value;
}

namespace {
// A speed or density the animation may divide by.
bool isUsableRate(double value) {
    return std::isfinite(value) && value > 0;
}
}  // namespace

// A speed of 10 gives a 2-second rock each way. A non-finite, zero or negative speed is ignored
// and the old duration stays.
void FlyingAnimationView::setRotationSpeed(double value) {
    if (!isUsableRate(value)) return;
    rotationSpeed_ = value;
    duration2 = 20.0 / value;
}

// Density 4 gives a floatie delay of 0.25 seconds.
void FlyingAnimationView::setDensity(double value) {
    if (!isUsableRate(value)) return;
    density_ = value;
    floatieDelay = 1.0 / value;
}

void FlyingAnimationView::setDelayedStart(double value) {
    delayedStart_ = value;
    delay = value;
}

// Speed 5 gives a 2-second rise (`duration`); setSpeedX derives the sway's `duration1` the same
// way.
void FlyingAnimationView::setSpeedY(double value) {
    if (!isUsableRate(value)) return;
    speedY_ = value;
    duration = 10.0 / value;
}

void FlyingAnimationView::setSpeedX(double value) {
    if (!isUsableRate(value)) return;
    speedX_ = value;
    duration1 = 10.0 / value;
}

void FlyingAnimationView::setFloatieWidth(double value) {
    floatieWidth_ = value;
    floatieSize.setWidth(value);
}

void FlyingAnimationView::setFloatieHeight(double value) {
    floatieHeight_ = value;
    floatieSize.setHeight(value);
}

// A null image clears `image`, and startAnimation then launches nothing.
void FlyingAnimationView::setFloaterImage(const platform::Image& value) {
    floaterImage_ = value;
    image = value.isNull() ? std::nullopt : std::optional<platform::Image>(value);
}

// Dividing by the largest value generate() returns gives r in [0, 1] with both ends included, so
// the result may equal either bound. The arguments may come in either order: (8, 2) gives a value
// from 2 to 8.
double FlyingAnimationView::randomFloatBetweenNumbers(double firstNum, double secondNum) {
    const double r = QRandomGenerator::global()->generate() / 4294967295.0;
    return r * std::abs(firstNum - secondNum) + std::min(firstNum, secondNum);
}

// The span is computed in 64 bits so the full int range cannot overflow it. bounded() returns 0 up
// to span − 1, so both ends are included: (1, 2) gives 1 or 2.
int FlyingAnimationView::randomIntBetweenNumbers(int firstNum, int secondNum) {
    const auto [low, high] = std::minmax(firstNum, secondNum);
    const auto span = static_cast<quint64>(static_cast<qint64>(high) - low) + 1;
    return static_cast<int>(low + static_cast<qint64>(QRandomGenerator::global()->bounded(span)));
}

// Launches one floatie on the next pass; a second later it clears the `views` list and the flag.
// Floaties already flying keep on until their own animations end.
void FlyingAnimationView::animate() {
    startAnimation();
    QPointer<FlyingAnimationView> self(this);
    platform::Scheduler::main().after(
        1.0,
        [self] {
            if (self) self->stopAnimation();
        },
        this);
}

// The heights come from the current frame. Upwards starts at the bottom edge and ends two floatie
// heights below the top: height 300 and floatieHeight 34 run from 300 to 68, and downwards from 0
// to 232. Without an image nothing launches, though the flag stays set.
void FlyingAnimationView::startAnimation() {
    isAnimating = true;
    views = FloatieList();
    const double width = frame().width();
    const double height = frame().height();
    const double startHeight = upwards ? height : 0.0;
    const double endHeight = upwards ? 2.0 * floatieHeight_ : height - 2.0 * floatieHeight_;
    if (!image) return;
    QPointer<FlyingAnimationView> self(this);
    // The image and width are captured by value, so the deferred launch uses them even if they
    // change before the next pass.
    const platform::Image kept = *image;
    platform::Scheduler::main().nextPass(
        [self, startHeight, endHeight, kept, width] {
            if (self) self->launch(startHeight, endHeight, kept, width);
        },
        this);
}

void FlyingAnimationView::stopAnimation() {
    views = FloatieList();
    isAnimating = false;
}

void FlyingAnimationView::launch(double startHeight, double endHeight, const platform::Image& kept,
                                 double width) {
    // A coin toss picks the direction of the rocking turn.
    const double sign = randomIntBetweenNumbers(1, 2) == 1 ? -1.0 : 1.0;
    const double currentWidth = frame().width();
    // The start keeps the whole image inside the current width: with width 80 and floatie width
    // 34, startX lies between 17 and 63.
    const double startX = randomFloatBetweenNumbers(floatieSize.width() / 2.0,
                                                    currentWidth - floatieSize.width() / 2.0);
    const QPointF containerCenter(startX + Floatie::kContainerSide / 2.0,
                                  startHeight + Floatie::kContainerSide / 2.0);
    auto floatie =
        std::make_shared<Floatie>(kept, tintColor(), floatieSize, containerCenter, startingAlpha);
    double target;
    // A floatie starting in the left half sways right by a random amount. One in the right half
    // sways back left, to no nearer the left edge than two floatie widths.
    if (currentWidth / 2.0 > startX) {
        target = startX + randomFloatBetweenNumbers(startX, width - startX);
    } else {
        target = randomFloatBetweenNumbers(2.0 * floatieSize.width(), startX);
    }
    // Takes off the oldest floaties before adding, so at most kMaximumFloaties are on view.
    while (onView_.size() >= kMaximumFloaties) {
        const std::shared_ptr<Floatie> oldest = onView_.front();
        takeOff(oldest);
    }
    onView_.push_back(floatie);
    if (views) views->push_back(floatie);
    // The completion holds only a weak reference, so it keeps no floatie alive; takeOff ignores
    // one the cap has already removed.
    const std::weak_ptr<Floatie> weak(floatie);
    const auto changed = [self = QPointer<FlyingAnimationView>(this)] {
        if (self) self->floatieChanged();
    };
    // Every presented change of any of the three properties repaints through floatieChanged,
    // whichever surface draws.
    for (platform::detail::AnimatablePropertyBase* property :
         std::initializer_list<platform::detail::AnimatablePropertyBase*>{
             &floatie->center, &floatie->transform, &floatie->imageAlpha}) {
        property->setOnPresentedChanged(changed);
    }
    // Draws the first frame, before any animation has moved it.
    floatieChanged();

    QPointer<FlyingAnimationView> self(this);
    // The rise and fade; at its end, finished or not, the floatie leaves when `remove` says so.
    platform::animate(
        duration, 0, AnimationOption::curveEaseInOut,
        [floatie, endHeight, alpha = endingAlpha] {
            // Only y changes here; the sway animates x separately.
            floatie->center.set(QPointF(floatie->center.value().x(), endHeight));
            floatie->imageAlpha.set(alpha);
        },
        [self, weak](bool) {
            const auto flown = weak.lock();
            if (self && flown && self->remove) self->takeOff(flown);
        });
    // The sway, to and fro for as long as the floatie lives.
    platform::animate(
        duration1, 0, AnimationOption::repeat | AnimationOption::autoreverse,
        [floatie, target] { floatie->center.set(QPointF(target, floatie->center.value().y())); });
    // The rocking, a quarter turn each way.
    platform::animate(
        duration2, 0, AnimationOption::repeat | AnimationOption::autoreverse, [floatie, sign] {
            floatie->transform.set(platform::Transform::rotate(sign * std::numbers::pi / 2.0));
        });
}

// A floatie not on view is ignored. The callbacks are cleared before the animations are removed,
// so the properties stop reporting to this view. One repaint at the end drops the floatie from the
// picture.
void FlyingAnimationView::takeOff(const std::shared_ptr<Floatie>& floatie) {
    const auto it = std::find(onView_.begin(), onView_.end(), floatie);
    if (it == onView_.end()) return;
    floatie->onView_ = false;
    // Its repeating sway and rocking end with it.
    for (platform::detail::AnimatablePropertyBase* property :
         std::initializer_list<platform::detail::AnimatablePropertyBase*>{
             &floatie->center, &floatie->transform, &floatie->imageAlpha}) {
        property->setOnPresentedChanged({});
        property->removeAnimation();
    }
    onView_.erase(it);
    floatieChanged();
}

// A new host deletes the old overlay; a null host makes the view draw its floaties itself. A new
// overlay is fitted to the whole host.
void FlyingAnimationView::setOverlayHost(platform::View* host) {
    if (host == overlayHost_) return;
    delete overlay_.data();
    overlayHost_ = host;
    if (host == nullptr) {
        update();
        return;
    }
    auto* overlay = new Overlay(this);
    core::addSubviewAndFit(host, overlay, 0);
    overlay_ = overlay;
    update();
}

// Stops the floaties' animations too but leaves them in onView_, so they stay drawn where they
// stand.
void FlyingAnimationView::removeAllAnimations() {
    platform::View::removeAllAnimations();
    const FloatieList flying = onView_;
    for (const auto& floatie : flying) {
        for (platform::detail::AnimatablePropertyBase* property :
             std::initializer_list<platform::detail::AnimatablePropertyBase*>{
                 &floatie->center, &floatie->transform, &floatie->imageAlpha}) {
            property->removeAnimation();
        }
    }
}

// Gives the view's top-left in the host's coordinates, or the origin with no host. When the host
// is not an ancestor, the offset goes through global coordinates.
QPointF FlyingAnimationView::originInHost() const {
    if (!overlayHost_) return {};
    if (overlayHost_->isAncestorOf(this)) return QPointF(mapTo(overlayHost_.data(), QPoint(0, 0)));
    return QPointF(mapToGlobal(QPoint(0, 0)) - overlayHost_->mapToGlobal(QPoint(0, 0)));
}

// Repaints whichever surface draws the floaties.
void FlyingAnimationView::floatieChanged() {
    if (overlay_) {
        overlay_->update();
    } else {
        update();
    }
}

// With an overlay, the view draws only its own background, so no floatie is painted twice.
void FlyingAnimationView::draw(QPainter& painter) {
    platform::View::draw(painter);
    if (overlay_) return;  // the overlay draws them
    for (const auto& floatie : onView_) floatie->paint(painter);
}

}  // namespace tarsio
