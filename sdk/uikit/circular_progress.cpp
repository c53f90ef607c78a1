/*
 * ZelCircularProgress keeps the ring's model values and copies each into a
 * ZelCircularProgressViewLayer, which does the drawing. The angle also goes into an animatable
 * property. animate() sets the model to the end angle and lets the platform move the property from
 * the start angle, while draw() paints a copy of the layer at the angle on screen. A generation
 * counter ties each completion report to its run. A new run, an effective pause, a stop or
 * destruction bumps the counter, and reports from earlier runs are then dropped. The radius is 0.8
 * of half the frame width and is recomputed on each layout.
 */
#include "tarsio/uikit/circular_progress.h"

#include <tarsio/platform/screen.h>

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace tarsio {

using progress_ring::Utility;

ZelCircularProgress::ZelCircularProgress(QWidget* parent) : platform::View(parent) {
    // The interface-file path: its colours come later, through awakeFromNib().
    setInitialValues();
    refreshValues();
    // Each change of the presented angle repaints the view and may mark it as displayed.
    angleProperty_.setOnPresentedChanged([this] { presentedChanged(); });
}

ZelCircularProgress::ZelCircularProgress(const QRectF& frame, QWidget* parent)
    : platform::View(frame, parent) {
    setInitialValues();
    refreshValues();
    // A ring built from a frame applies its interface colours at once instead of waiting for
    // awakeFromNib().
    checkAndSetIBColors();
    angleProperty_.setOnPresentedChanged([this] { presentedChanged(); });
}

ZelCircularProgress::ZelCircularProgress(const QRectF& frame, const QList<QColor>& colors,
                                         QWidget* parent)
    : ZelCircularProgress(frame, parent) {
    // The given colours replace the defaults and any interface colours set by the delegated
    // constructor.
    setProgressColors(colors);
}

ZelCircularProgress::~ZelCircularProgress() {
    // Nothing may report into a destroyed view.
    ++generation_;
    animationCompletionBlock_ = nullptr;
}

void ZelCircularProgress::setInitialValues() {
    // Example: a frame 100 points wide gives a radius of 100 / 2 * 0.8 = 40.
    radius_ = frame().width() / 2.0 * 0.8;
    layer_.setRadius(radius_);
    setBackgroundColor(Qt::transparent);
    setProgressColors({Qt::white, Qt::cyan});
}

void ZelCircularProgress::refreshValues() {
    pushAngle(angle_);
    layer_.startAngle = startAngle_;
    layer_.setClockwise(clockwise_);
    layer_.roundedCorners = roundedCorners_;
    layer_.lerpColorMode = lerpColorMode_;
    layer_.setGradientRotateSpeed(gradientRotateSpeed_);
    layer_.glowAmount = glowAmount_;
    layer_.glowMode = glowMode_;
    layer_.progressThickness = progressThickness_ / 2.0;
    layer_.trackColor = trackColor_;
    layer_.trackThickness = trackThickness_ / 2.0;
}

void ZelCircularProgress::checkAndSetIBColors() {
    QList<QColor> colors;
    // Interface colours that are unset are skipped; if none is set, the current colours stay.
    for (const auto& color : ibColors_) {
        if (color) colors.push_back(*color);
    }
    if (!colors.isEmpty()) setProgressColors(colors);
}

void ZelCircularProgress::awakeFromNib() {
    checkAndSetIBColors();
}

void ZelCircularProgress::prepareForInterfaceBuilder() {
    setInitialValues();
    refreshValues();
    checkAndSetIBColors();
    update();
}

void ZelCircularProgress::pushAngle(double angle) {
    layer_.angle = angle;
    // The layer and the property get the same value, so drawing at rest and a later presented()
    // agree.
    angleProperty_.set(angle);
    update();
}

void ZelCircularProgress::presentedChanged() {
    // An animated frame of a ring on screen counts as displayed even before it is painted.
    if (angleProperty_.isAnimating() && isVisible()) displayed_ = true;
    update();
}

void ZelCircularProgress::setProgress(double progress) {
    progress_ = progress;
    // progress_ keeps the raw value. Examples: 0.25 gives 90 degrees, 1.7 is clamped to 360, and
    // NaN or infinity gives 0.
    const double clamped = std::isfinite(progress) ? Utility::clamp(progress, 0.0, 1.0) : 0.0;
    setAngle(clamped * 360.0);
}

void ZelCircularProgress::setAngle(double angle) {
    // The assigned value wins over the one on screen: setting the angle shows it.
    if (isAnimating()) pauseAnimation();
    // Apart from non-finite values, which become 0, the angle is stored as given: 450 is kept here
    // and drawn as 90.
    angle_ = std::isfinite(angle) ? angle : 0.0;
    // Without animation, so the ring jumps to the new angle instead of easing towards it.
    platform::performWithoutAnimation([this] { pushAngle(angle_); });
}

void ZelCircularProgress::setStartAngle(double startAngle) {
    // Brought into 0...360 with both ends included: -90 becomes 270, and 720 becomes 360, not 0.
    startAngle_ = Utility::mod(startAngle, 360.0, 0.0, 360.0);
    layer_.startAngle = startAngle_;
    update();
}

void ZelCircularProgress::setClockwise(bool clockwise) {
    clockwise_ = clockwise;
    layer_.setClockwise(clockwise);
    update();
}

void ZelCircularProgress::setRoundedCorners(bool rounded) {
    roundedCorners_ = rounded;
    // There is no repaint here, so the change shows at the next repaint.
    layer_.roundedCorners = rounded;
}

void ZelCircularProgress::setLerpColorMode(bool lerp) {
    lerpColorMode_ = lerp;
    layer_.lerpColorMode = lerp;
}

void ZelCircularProgress::setGradientRotateSpeed(double speed) {
    gradientRotateSpeed_ = speed;
    layer_.setGradientRotateSpeed(speed);
}

void ZelCircularProgress::setGlowAmount(double amount) {
    glowAmount_ = Utility::clamp(amount, 0.0, 1.0);
    layer_.glowAmount = glowAmount_;
}

void ZelCircularProgress::setGlowMode(ZelCircularProgressGlowMode mode) {
    glowMode_ = mode;
    layer_.glowMode = mode;
}

void ZelCircularProgress::setProgressThickness(double thickness) {
    // Stored clamped to 0...1 and halved for the layer, as refreshValues does.
    progressThickness_ = Utility::clamp(thickness, 0.0, 1.0);
    layer_.progressThickness = progressThickness_ / 2.0;
}

void ZelCircularProgress::setTrackThickness(double thickness) {
    trackThickness_ = Utility::clamp(thickness, 0.0, 1.0);
    layer_.trackThickness = trackThickness_ / 2.0;
}

void ZelCircularProgress::setTrackColor(const QColor& color) {
    trackColor_ = color;
    layer_.trackColor = color;
    update();
}

void ZelCircularProgress::setProgressInsideFillColor(const std::optional<QColor>& color) {
    progressInsideFillColor_ = color;
    // With no fill colour, the inside disc is painted transparent.
    layer_.progressInsideFillColor = color.value_or(QColor(Qt::transparent));
}

void ZelCircularProgress::setProgressColors(const QList<QColor>& colors) {
    layer_.setColorsArray(colors);
    update();
}

void ZelCircularProgress::animate(double fromAngle, double toAngle, double duration,
                                  bool relativeDuration, std::function<void(bool)> completion) {
    if (isAnimating()) pauseAnimation();
    // Example: an absolute duration of 2 for a move from 0 to 90 degrees gives 90 * 2 / 360 = 0.5.
    // With relativeDuration set, 2 is used as it is.
    const double length =
        progress_ring::angleAnimationDuration(fromAngle, toAngle, duration, relativeDuration);

    // The model angle is the end value; the animation supplies the values on the way.
    angle_ = toAngle;
    layer_.angle = toAngle;
    // The property jumps to the start angle without animation; the platform animation below then
    // carries it to toAngle.
    platform::performWithoutAnimation([this, fromAngle] { angleProperty_.set(fromAngle); });
    animationCompletionBlock_ = std::move(completion);

    // The number of this run: its completion fires only while no later run, effective pause, stop
    // or destruction has changed the counter.
    const std::uint64_t generation = ++generation_;
    attached_ = true;
    running_ = true;
    attachedDuration_ = length;
    QPointer<ZelCircularProgress> self(this);
    platform::animate(
        length, 0, platform::AnimationOption::curveLinear,
        [this, toAngle] { angleProperty_.set(toAngle); },
        [self, generation](bool finished) {
            // The guarded pointer drops a report that arrives after the view is gone.
            if (self) self->animationDidStop(finished, generation);
        });
}

void ZelCircularProgress::animate(double toAngle, double duration, bool relativeDuration,
                                  std::function<void(bool)> completion) {
    if (isAnimating()) pauseAnimation();
    // On a displayed ring the pause above has set angle_ to the angle on screen, so the new run
    // starts where the ring stands.
    animate(angle_, toAngle, duration, relativeDuration, std::move(completion));
}

void ZelCircularProgress::pauseAnimation() {
    // A ring that has never been displayed has nothing presented to freeze, even when it is
    // about to be (visible, not yet drawn).
    if (!displayed_) return;
    // The angle the animation shows right now becomes the model angle.
    const double onScreen = angleProperty_.presented();
    const bool wasRunning = running_;
    attached_ = false;
    running_ = false;
    ++generation_;  // the platform's later report of this animation is ignored
    platform::performWithoutAnimation([this, onScreen] {
        angleProperty_.removeAnimation();
        angle_ = onScreen;
        pushAngle(onScreen);
    });
    // Removing a running animation reports its stop, unfinished, at once.
    if (wasRunning) animationDidStop(false, generation_);
}

void ZelCircularProgress::stopAnimation() {
    // Unlike a pause, a stop also acts on a ring that was never displayed, and it always ends at 0
    // degrees.
    const bool wasRunning = running_;
    attached_ = false;
    running_ = false;
    ++generation_;
    angleProperty_.removeAnimation();
    // A running animation's completion gets false before setAngle(0) resets the ring.
    if (wasRunning) animationDidStop(false, generation_);
    setAngle(0);
}

void ZelCircularProgress::animationDidStop(bool finished, std::uint64_t generation) {
    // pauseAnimation and stopAnimation call this with the current generation, so their report
    // passes. The platform's later report for the same run carries the old number and is dropped.
    if (generation != generation_) return;
    running_ = false;
    if (animationCompletionBlock_) {
        // The block is moved out and cleared before it is called, so a completion that starts a
        // new animation keeps the new block.
        auto completion = std::move(animationCompletionBlock_);
        animationCompletionBlock_ = nullptr;
        completion(finished);
    }
}

void ZelCircularProgress::layoutSubviews() {
    platform::View::layoutSubviews();
    // Same ratio as at construction, taken from the current frame width.
    radius_ = frame().width() / 2.0 * 0.8;
    layer_.setRadius(radius_);
}

void ZelCircularProgress::draw(QPainter& painter) {
    displayed_ = true;
    // The target's device pixel ratio becomes the rendering scale, for example 2 on a high-density
    // screen; a painter without a device draws at 1.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (!angleProperty_.isAnimating()) {
        // At rest the layer draws itself and keeps its gradient caches between drawings.
        layer_.bounds = bounds().size();
        layer_.contentsScale = scale;
        layer_.draw(painter);
        return;
    }
    // Mid-animation a copy with the angle on screen is drawn; it starts with empty caches.
    ZelCircularProgressViewLayer presentation = layer_;
    presentation.angle = angleProperty_.presented();
    presentation.bounds = bounds().size();
    presentation.contentsScale = scale;
    presentation.draw(painter);
}

void ZelCircularProgress::didMoveToWindow() {
    platform::View::didMoveToWindow();
    // The main screen's scale is used while the view is in a window; draw() replaces it with the
    // painter's ratio.
    if (containingWindow() != nullptr) layer_.contentsScale = platform::Screen::main().scale();
}

void ZelCircularProgress::didMoveToSuperview() {
    platform::View::didMoveToSuperview();
    // Leaving the superview freezes the ring where it shows now.
    if (parentWidget() == nullptr && isAnimating()) pauseAnimation();
}

}  // namespace tarsio
