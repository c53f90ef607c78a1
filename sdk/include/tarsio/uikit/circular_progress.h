#pragma once

#include <tarsio/platform/animation.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/circular_progress_layer.h>

#include <QColor>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsio {

// Progress as a ring: a full track and, over it, an arc whose length follows an angle in degrees,
// filled with one colour, a colour interpolated along the angle or a linear gradient that may turn
// with the angle, and optionally glowing. Every drawing property is mirrored into the drawing
// layer (ZelCircularProgressViewLayer), which renders the ring from the mirrored values; the angle
// animates on the platform's animation transactions.
//
// Setting the angle (or progress), start angle, direction, track colour or colour stops redraws
// the ring; the other drawing properties (and the radius, taken on layout) are stored without a
// redraw and show at the ring's next drawing.
class ZelCircularProgress : public platform::View {
    Q_OBJECT

public:
    explicit ZelCircularProgress(QWidget* parent = nullptr);
    explicit ZelCircularProgress(const QRectF& frame, QWidget* parent = nullptr);
    // With the given colour stops in place of the default white and cyan.
    ZelCircularProgress(const QRectF& frame, const QList<QColor>& colors,
                        QWidget* parent = nullptr);
    ~ZelCircularProgress() override;

    // 0...1 maps to 0...360 degrees; the value given is kept.
    double progress() const { return progress_; }
    void setProgress(double progress);

    // Degrees. Setting it ends a running animation and shows the new angle. A non-finite value
    // counts as 0.
    double angle() const { return angle_; }
    void setAngle(double angle);
    // The angle on screen now (mid-animation, the interpolated one).
    double presentedAngle() const { return angleProperty_.presented(); }

    // Degrees clockwise from 3 o'clock, brought into 0...360 by whole turns.
    double startAngle() const { return startAngle_; }
    void setStartAngle(double startAngle);
    bool clockwise() const { return clockwise_; }
    void setClockwise(bool clockwise);
    bool roundedCorners() const { return roundedCorners_; }
    void setRoundedCorners(bool rounded);
    bool lerpColorMode() const { return lerpColorMode_; }
    void setLerpColorMode(bool lerp);
    double gradientRotateSpeed() const { return gradientRotateSpeed_; }
    void setGradientRotateSpeed(double speed);
    // Clamped into 0...1.
    double glowAmount() const { return glowAmount_; }
    void setGlowAmount(double amount);
    ZelCircularProgressGlowMode glowMode() const { return glowMode_; }
    void setGlowMode(ZelCircularProgressGlowMode mode);
    // Fractions of the radius, clamped into 0...1; the layer draws half of them.
    double progressThickness() const { return progressThickness_; }
    void setProgressThickness(double thickness);
    double trackThickness() const { return trackThickness_; }
    void setTrackThickness(double thickness);
    QColor trackColor() const { return trackColor_; }
    void setTrackColor(const QColor& color);
    std::optional<QColor> progressInsideFillColor() const { return progressInsideFillColor_; }
    void setProgressInsideFillColor(const std::optional<QColor>& color);

    // The colour stops of the arc.
    QList<QColor> progressColors() const { return layer_.colorsArray(); }
    void setProgressColors(const QList<QColor>& colors);
    void setColors(const QList<QColor>& colors) { setProgressColors(colors); }

    // Up to three colour stops an interface file may give; applied by awakeFromNib().
    void setIBColor1(const std::optional<QColor>& color) { ibColors_[0] = color; }
    void setIBColor2(const std::optional<QColor>& color) { ibColors_[1] = color; }
    void setIBColor3(const std::optional<QColor>& color) { ibColors_[2] = color; }
    // Run by an interface-file builder after it has set the attributes.
    void awakeFromNib();
    // The design-time preview's set-up.
    void prepareForInterfaceBuilder();

    // Animates from one angle to another, linearly. With `relativeDuration` false, `duration` is
    // the time of a full turn and the animation lasts the share of it that the move travels.
    // `completion(finished)` runs once, with the first stop report after it was stored.
    void animate(double fromAngle, double toAngle, double duration, bool relativeDuration,
                 std::function<void(bool finished)> completion = {});
    // From the angle on screen now.
    void animate(double toAngle, double duration, bool relativeDuration = true,
                 std::function<void(bool finished)> completion = {});
    // Freezes the ring at the angle on screen. A ring that has never been displayed (drawn, or
    // shown animating in a visible window) has nothing on screen: the call changes nothing.
    void pauseAnimation();
    // Removes the animation and sets the angle to 0.
    void stopAnimation();
    // True from an `animate` call until a pause or stop, also after the animation has ended.
    bool isAnimating() const { return attached_; }
    // The duration of the attached animation (0 when none).
    double animationDuration() const { return attached_ ? attachedDuration_ : 0; }

    // The drawing layer, with the model angle.
    const ZelCircularProgressViewLayer& progressLayer() const { return layer_; }

protected:
    void layoutSubviews() override;
    void draw(QPainter& painter) override;
    void didMoveToWindow() override;
    void didMoveToSuperview() override;

private:
    void setInitialValues();
    void refreshValues();
    void checkAndSetIBColors();
    void pushAngle(double angle);
    void presentedChanged();
    void animationDidStop(bool finished, std::uint64_t generation);

    ZelCircularProgressViewLayer layer_;
    platform::AnimatableProperty<double> angleProperty_{0.0};

    double radius_ = 0;
    double progress_ = 0;
    double angle_ = 0;
    double startAngle_ = 0;
    bool clockwise_ = true;
    bool roundedCorners_ = true;
    bool lerpColorMode_ = false;
    double gradientRotateSpeed_ = 0;
    double glowAmount_ = 1.0;
    ZelCircularProgressGlowMode glowMode_ = ZelCircularProgressGlowMode::forward;
    double progressThickness_ = 0.4;
    double trackThickness_ = 0.5;
    QColor trackColor_ = Qt::black;
    std::optional<QColor> progressInsideFillColor_;
    std::optional<QColor> ibColors_[3];
    std::function<void(bool)> animationCompletionBlock_;

    bool attached_ = false;  // an animation is attached to the angle
    bool running_ = false;   // ... and has not reported its stop yet
    double attachedDuration_ = 0;
    std::uint64_t generation_ = 0;
    bool displayed_ = false;  // drawn, or an animated frame presented
};

}  // namespace tarsio
