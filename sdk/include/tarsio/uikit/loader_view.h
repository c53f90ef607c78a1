#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/uikit/loader_keyframes.h>

#include <QColor>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

// The loading screen's ring spinner: a circle outline whose visible length and rotation loop
// through eight poses, one cycle every 2.6 seconds, for as long as it runs. Stopped, the outline
// is invisible. The motion is two looping keyframe animations on the platform's transactions.
class LoaderView : public core::BaseView {
    Q_OBJECT

public:
    using Pose = LoaderPose;

    explicit LoaderView(QWidget* parent = nullptr);
    ~LoaderView() override;

    // The stroke colour, applied at once whatever the state.
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool isAnimating() const { return isAnimating_; }

    void startAnimating();
    void stopAnimating();
    // Restarts the cycle from the first pose when running.
    void continueAnimationIfNeeds();
    // A looping keyframe animation of the shape's value at `keyPath` through `values` at the key
    // times `times` (fractions of `duration`), linear between keys, stored under the key path so
    // that a second animation on the same key path replaces the first. Any key path is taken;
    // the drawing follows "strokeStart", "strokeEnd", "lineWidth", "opacity",
    // "transform.rotation" (also written "transform.rotation.z", radians) and "transform.scale".
    void animateKeyPath(const QString& keyPath, double duration, std::vector<double> times,
                        std::vector<double> values);
    static QList<Pose> poses() { return loaderPoses(); }

    // The shape as drawn: stroke and fill colours, line width, and the value shown now at a key
    // path (the running animation's, else the shape's own).
    QColor strokeColor() const { return strokeColor_; }
    std::optional<QColor> fillColor() const { return fillColor_; }
    double lineWidth() const { return lineWidth_; }
    double presentedValue(const QString& keyPath) const;
    double presentedStrokeEnd() const { return presentedValue(QStringLiteral("strokeEnd")); }
    double presentedRotation() const {
        return presentedValue(QStringLiteral("transform.rotation"));
    }
    bool hasAnimations() const;
    // The ellipse the stroke follows, in the view's coordinates.
    QRectF pathRect() const { return pathRect_; }

    // The application's did-become-active notification, which restarts a running spinner.
    static QString didBecomeActiveNotification();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    void draw(QPainter& painter) override;
    void didMoveToWindow() override;

private:
    void animate();
    void setPath();
    void removeAllLayerAnimations();
    // The shape's own value at a key path, when no animation runs on it.
    double modelValue(const QString& keyPath) const;

    QColor color_ = Qt::black;
    bool isAnimating_ = false;
    QColor strokeColor_ = Qt::transparent;
    std::optional<QColor> fillColor_ = QColor(Qt::black);
    double lineWidth_ = 1.0;  // the shape's default until the first start
    QRectF pathRect_;
    // The animated key paths, each made on its first animation.
    std::map<QString, std::unique_ptr<platform::AnimatableProperty<double>>> animations_;
    std::optional<platform::NotificationCenter::ObserverId> becomeActive_;
};

}  // namespace tarsio
