/*
 * Draws a spinning loader ring. startAnimating sets a flag and starts two repeating, linear
 * keyframe animations built from loaderKeyframes(poses()): one for how far the stroke runs and one
 * for the rotation. Each animated value lives in animations_ under one key. presentedValue reads
 * the running animation's current value, or falls back to modelValue. draw reads those values on
 * every repaint, and each property's change callback requests that repaint. layoutSubviews shows
 * or hides the stroke according to the animating flag and recomputes the drawn rectangle, and a
 * running loader is rebuilt whenever the application becomes active or the view moves to a window.
 */
#include "tarsio/uikit/loader_view.h"

#include <tarsio/platform/application.h>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarsio {

QString LoaderView::didBecomeActiveNotification() {
    return platform::ApplicationNotifications::didBecomeActive();
}

namespace {
// One name per animated value: "transform.rotation.z" is the rotation about the screen's axis.
QString canonicalKeyPath(const QString& keyPath) {
    if (keyPath == u"transform.rotation.z") return QStringLiteral("transform.rotation");
    return keyPath;
}
}  // namespace

LoaderView::LoaderView(QWidget* parent) : core::BaseView(parent) {}

LoaderView::~LoaderView() {
    // becomeActive_ is set only in viewDidLoad, so a view destroyed before loading has no observer
    // to remove.
    if (becomeActive_) platform::NotificationCenter::defaultCenter().removeObserver(*becomeActive_);
}

void LoaderView::viewDidLoad() {
    core::BaseView::viewDidLoad();
    // The QPointer guards the callback: if the notification arrives after this view is gone, self
    // is null and nothing runs.
    QPointer<LoaderView> self(this);
    becomeActive_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, didBecomeActiveNotification(), [self](const platform::Notification&) {
            if (self) self->continueAnimationIfNeeds();
        });
}

void LoaderView::setColor(const QColor& color) {
    // Both the remembered colour and the stroke in use change; layoutSubviews later copies color_
    // into the stroke only while animating and makes the stroke transparent otherwise.
    color_ = color;
    strokeColor_ = color;
    update();
}

void LoaderView::startAnimating() {
    // Repeated calls are no-ops, so a running loader never gets its animations added twice; the
    // layout pass then makes the stroke visible.
    if (isAnimating_) return;
    isAnimating_ = true;
    animate();
    setNeedsLayout();
}

void LoaderView::stopAnimating() {
    if (!isAnimating_) return;
    // Removing the animations makes every value fall back to its model value; the following layout
    // makes the stroke and fill transparent.
    removeAllLayerAnimations();
    setNeedsLayout();
    isAnimating_ = false;
}

void LoaderView::continueAnimationIfNeeds() {
    // Stop comes first because startAnimating returns early while the flag is set; the pair
    // rebuilds both animations from their first keyframe.
    if (!isAnimating_) return;
    stopAnimating();
    startAnimating();
}

void LoaderView::removeAllLayerAnimations() {
    // The property objects stay in animations_, so a later animateKeyPath reuses them instead of
    // creating new ones.
    for (auto& [_, property] : animations_) property->removeAnimation();
}

bool LoaderView::hasAnimations() const {
    // An empty map, or one whose properties have all stopped, gives false.
    return std::ranges::any_of(animations_,
                               [](const auto& entry) { return entry.second->isAnimating(); });
}

double LoaderView::modelValue(const QString& keyPath) const {
    // These are the rest values: a full stroke, fully opaque and unscaled. For example, with
    // lineWidth_ at 3 and nothing animating, presentedValue("lineWidth") returns 3.
    if (keyPath == u"strokeEnd" || keyPath == u"opacity" || keyPath == u"transform.scale") {
        return 1.0;
    }
    if (keyPath == u"lineWidth") return lineWidth_;
    return 0.0;  // strokeStart, the rotation, and any value the shape does not draw
}

double LoaderView::presentedValue(const QString& keyPath) const {
    // The alias is mapped first, so 'transform.rotation.z' and 'transform.rotation' read the same
    // entry; a stored property that has stopped is treated as absent.
    const QString key = canonicalKeyPath(keyPath);
    const auto it = animations_.find(key);
    if (it != animations_.end() && it->second->isAnimating()) return it->second->presented();
    return modelValue(key);
}

void LoaderView::animateKeyPath(const QString& keyPath, double duration, std::vector<double> times,
                                std::vector<double> values) {
    const QString key = canonicalKeyPath(keyPath);
    // operator[] inserts an empty pointer on a key's first use. The property is created then,
    // starting at the model value, with a callback that repaints the view on every change.
    auto& property = animations_[key];
    if (!property) {
        property = std::make_unique<platform::AnimatableProperty<double>>(modelValue(key));
        property->setOnPresentedChanged([this] { update(); });
    }
    property->animateKeyframes(
        std::move(values), std::move(times), duration,
        platform::AnimationOption::curveLinear | platform::AnimationOption::repeat, 0);
}

void LoaderView::animate() {
    // Both animations share one duration and one set of key times, so stroke length and rotation
    // stay in step.
    const LoaderKeyframes frames = loaderKeyframes(poses());
    animateKeyPath(QStringLiteral("strokeEnd"), frames.duration, frames.times, frames.strokeEnds);
    animateKeyPath(QStringLiteral("transform.rotation"), frames.duration, frames.times,
                   frames.rotations);
}

void LoaderView::layoutSubviews() {
    core::BaseView::layoutSubviews();
    if (isAnimating_) {
        fillColor_.reset();
        strokeColor_ = color_;
        // The width is set before setPath so that the inset uses it.
        lineWidth_ = 3;
    } else {
        fillColor_ = QColor(Qt::transparent);
        // With both colours transparent, draw skips the fill and the stroke.
        strokeColor_ = Qt::transparent;
    }
    setPath();
    update();
}

void LoaderView::setPath() {
    // The inset is half the line width, so the stroke, which is centred on the path, stays inside
    // the bounds. Example: 40×40 bounds with width 3 give a rectangle from 1.5 to 38.5, 37 points
    // wide.
    const double inset = lineWidth_ / 2.0;
    pathRect_ = bounds().adjusted(inset, inset, -inset, -inset);
}

void LoaderView::draw(QPainter& painter) {
    // An empty rectangle, such as a zero-sized view, draws nothing.
    if (pathRect_.isEmpty()) return;
    const double opacity = std::clamp(presentedValue(QStringLiteral("opacity")), 0.0, 1.0);
    if (opacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    // The rotation and scale act on the whole shape about the view's centre (a positive rotation
    // turns clockwise on screen).
    const QPointF centre = bounds().center();
    const double scale = presentedValue(QStringLiteral("transform.scale"));
    // Moving the centre to the origin and back makes rotate and scale act about the view's centre
    // rather than its top-left corner.
    painter.translate(centre);
    // Rotation values are in radians while QPainter takes degrees, so π becomes 180.
    painter.rotate(presentedRotation() * 180.0 / M_PI);
    painter.scale(scale, scale);
    painter.translate(-centre);
    // fillColor_ is empty while animating and transparent when stopped; in both cases nothing is
    // filled.
    if (fillColor_ && fillColor_->alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fillColor_);
        painter.drawEllipse(pathRect_);
    }
    // The ellipse's path starts at 3 o'clock; the stroke runs from its start share to its end.
    const double start = std::clamp(presentedValue(QStringLiteral("strokeStart")), 0.0, 1.0);
    const double end = std::clamp(presentedStrokeEnd(), 0.0, 1.0);
    const double width = presentedValue(QStringLiteral("lineWidth"));
    // Nothing is stroked when the colour is transparent, the segment is empty or reversed, or the
    // width is zero.
    if (strokeColor_.alpha() > 0 && end > start && width > 0) {
        QPen pen(strokeColor_, width);
        // A flat cap ends the arc exactly at its start and end shares, with no extension past
        // them.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        // Qt's arc angles run counter-clockwise, so negative angles draw the share clockwise.
        // Example: start 0 and end 0.25 give arcTo(rect, 0, -90), a quarter ring from 3 to 6
        // o'clock.
        path.arcMoveTo(pathRect_, -360.0 * start);
        path.arcTo(pathRect_, -360.0 * start, -360.0 * (end - start));
        painter.drawPath(path);
    }
    painter.restore();
}

void LoaderView::didMoveToWindow() {
    core::BaseView::didMoveToWindow();
    // Entering a window rebuilds a loader that was running.
    continueAnimationIfNeeds();
}

}  // namespace tarsio
