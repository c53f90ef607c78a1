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

LoaderView::LoaderView(QWidget* parent) : core::BaseView(parent) {
    strokeEnd_.setOnPresentedChanged([this] { update(); });
    rotation_.setOnPresentedChanged([this] { update(); });
}

LoaderView::~LoaderView() {
    if (becomeActive_) platform::NotificationCenter::defaultCenter().removeObserver(*becomeActive_);
}

void LoaderView::viewDidLoad() {
    core::BaseView::viewDidLoad();
    QPointer<LoaderView> self(this);
    becomeActive_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, didBecomeActiveNotification(), [self](const platform::Notification&) {
            if (self) self->continueAnimationIfNeeds();
        });
}

void LoaderView::setColor(const QColor& color) {
    color_ = color;
    strokeColor_ = color;
    update();
}

void LoaderView::startAnimating() {
    if (isAnimating_) return;
    isAnimating_ = true;
    animate();
    setNeedsLayout();
}

void LoaderView::stopAnimating() {
    if (!isAnimating_) return;
    removeAllLayerAnimations();
    setNeedsLayout();
    isAnimating_ = false;
}

void LoaderView::continueAnimationIfNeeds() {
    if (!isAnimating_) return;
    stopAnimating();
    startAnimating();
}

void LoaderView::removeAllLayerAnimations() {
    strokeEnd_.removeAnimation();
    rotation_.removeAnimation();
}

void LoaderView::animateKeyPath(const QString& keyPath, double duration,
                                const QList<double>& times, const QList<double>& values) {
    platform::AnimatableProperty<double>* property = nullptr;
    if (keyPath == QStringLiteral("strokeEnd")) property = &strokeEnd_;
    if (keyPath == QStringLiteral("transform.rotation")) property = &rotation_;
    if (property == nullptr) return;
    property->animateKeyframes(std::vector<double>(values.begin(), values.end()),
                               std::vector<double>(times.begin(), times.end()), duration,
                               platform::AnimationOption::curveLinear |
                                   platform::AnimationOption::repeat,
                               0);
}

void LoaderView::animate() {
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
        lineWidth_ = 3;
    } else {
        fillColor_ = QColor(Qt::transparent);
        strokeColor_ = Qt::transparent;
    }
    setPath();
    update();
}

void LoaderView::setPath() {
    const double inset = lineWidth_ / 2.0;
    pathRect_ = bounds().adjusted(inset, inset, -inset, -inset);
}

void LoaderView::draw(QPainter& painter) {
    if (pathRect_.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rotation turns the whole shape about the view's centre, clockwise on screen.
    const QPointF centre = bounds().center();
    painter.translate(centre);
    painter.rotate(rotation_.presented() * 180.0 / M_PI);
    painter.translate(-centre);
    if (fillColor_ && fillColor_->alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fillColor_);
        painter.drawEllipse(pathRect_);
    }
    const double end = std::clamp(strokeEnd_.presented(), 0.0, 1.0);
    if (strokeColor_.alpha() > 0 && end > 0 && lineWidth_ > 0) {
        QPen pen(strokeColor_, lineWidth_);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The ellipse's path starts at 3 o'clock; the stroke end shows that share of it.
        QPainterPath path;
        path.arcMoveTo(pathRect_, 0);
        path.arcTo(pathRect_, 0, -360.0 * end);
        painter.drawPath(path);
    }
    painter.restore();
}

void LoaderView::didMoveToWindow() {
    core::BaseView::didMoveToWindow();
    continueAnimationIfNeeds();
}

}  // namespace tarsio
