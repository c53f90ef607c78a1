#pragma once

#include <tarsio/platform/animation.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/view.h>

#include <QColor>
#include <QPointer>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

// One floatie of a FlyingAnimationView: a 50 x 50 point container, which moves and rocks, holding
// the image centred on the container's top-left corner, which fades. A model object: the view
// that launched it draws it, and it is gone from the screen once it is taken off.
class Floatie {
public:
    static constexpr double kContainerSide = 50;

    Floatie(platform::Image image, QColor tint, QSizeF imageSize, QPointF center, double alpha);

    // The container's centre, in the launching view's coordinates. The rise and the sway are two
    // animations of it at once, which add up: the floatie rises while it sways.
    platform::AnimatableProperty<QPointF> center;
    // The container's rotation about its centre.
    platform::AnimatableProperty<platform::Transform> transform;
    // The image's alpha.
    platform::AnimatableProperty<double> imageAlpha;

    // Where the image's centre is drawn now: the container's top-left corner, carried round the
    // container's centre by its rotation.
    QPointF presentedImageCenter() const;

    const platform::Image& image() const { return image_; }
    QColor tint() const { return tint_; }
    QSizeF imageSize() const { return imageSize_; }
    // True from the launch until it is taken off its view.
    bool isOnView() const { return onView_; }

    // Draws the floatie as presented now, in the launching view's coordinates.
    void paint(QPainter& painter) const;

private:
    friend class FlyingAnimationView;
    platform::Image image_;
    QColor tint_;
    QSizeF imageSize_;
    bool onView_ = true;
};

// A transparent overlay that launches floaties: small tinted images that rise from the bottom of
// the view (or sink from its top), fade, sway sideways and rock while they travel, and are taken
// off when the rise ends. One animate() launches one floatie; at most kMaximumFloaties fly at once
// (a launch beyond them takes the oldest off first).
//
// The view's frame is the launch area: floaties start along its bottom (or top) edge and travel
// its height. They rock and sway past its sides, so they are drawn by a full-size overlay in the
// overlay host when one is set (the live show screen sets its root view), and by the view itself,
// within its bounds, otherwise. Neither takes touches.
//
// The fifteen tuning properties an interface file sets by name are Qt properties
// (setProperty("speedY", 20)); each writes the plain value the animation reads. Speeds and the
// density that are not positive finite numbers are ignored: they would divide by zero.
class FlyingAnimationView : public platform::View {
    Q_OBJECT
    Q_PROPERTY(bool removeAtEnd READ removeAtEnd WRITE setRemoveAtEnd)
    Q_PROPERTY(bool FloatingUp READ floatingUp WRITE setFloatingUp)
    Q_PROPERTY(double alphaAtStart READ alphaAtStart WRITE setAlphaAtStart)
    Q_PROPERTY(double alphaAtEnd READ alphaAtEnd WRITE setAlphaAtEnd)
    Q_PROPERTY(double rotationSpeed READ rotationSpeed WRITE setRotationSpeed)
    Q_PROPERTY(double density READ density WRITE setDensity)
    Q_PROPERTY(double delayedStart READ delayedStart WRITE setDelayedStart)
    Q_PROPERTY(double speedY READ speedY WRITE setSpeedY)
    Q_PROPERTY(double speedX READ speedX WRITE setSpeedX)
    Q_PROPERTY(double floatieWidth READ floatieWidth WRITE setFloatieWidth)
    Q_PROPERTY(double floatieHeight READ floatieHeight WRITE setFloatieHeight)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(tarsio::platform::Image floaterImage READ floaterImage WRITE setFloaterImage)

public:
    using FloatieList = std::vector<std::shared_ptr<Floatie>>;

    // The most floaties on the view at once: a launch beyond it takes the oldest off first, so
    // a flood of launches (or floaties that stay, `remove` false) never piles up views or work.
    static constexpr std::size_t kMaximumFloaties = 40;

    explicit FlyingAnimationView(QWidget* parent = nullptr);
    ~FlyingAnimationView() override;

    // ---- The plain properties the animation reads.

    // The image of every floatie; while none, nothing is launched.
    std::optional<platform::Image> image;
    // True from startAnimation() until stopAnimation(); nothing reads it.
    bool isAnimating = false;
    // The floaties launched since the last startAnimation(); none until the first.
    std::optional<FloatieList> views;
    double duration = 1.0;       // seconds of the rise and fade
    double duration1 = 2.0;      // seconds of one leg of the sway
    double duration2 = 2.0;      // seconds of one leg of the rocking
    QSizeF floatieSize{50, 50};  // the image; its width also sets the side margins
    double floatieDelay = 10;    // nothing reads it
    double delay = 10;           // nothing reads it
    double startingAlpha = 1;
    double endingAlpha = 0;
    bool upwards = true;  // rise from the bottom; false: sink from the top
    bool remove = true;   // take a floatie off when its rise ends

    // ---- The properties an interface file sets; each writes the plain value named.

    bool removeAtEnd() const { return removeAtEnd_; }
    void setRemoveAtEnd(bool value);  // remove
    bool floatingUp() const { return floatingUp_; }
    void setFloatingUp(bool value);  // upwards
    double alphaAtStart() const { return alphaAtStart_; }
    void setAlphaAtStart(double value);  // startingAlpha
    double alphaAtEnd() const { return alphaAtEnd_; }
    void setAlphaAtEnd(double value);  // endingAlpha
    double rotationSpeed() const { return rotationSpeed_; }
    void setRotationSpeed(double value);  // duration2 = 20 / value
    double density() const { return density_; }
    void setDensity(double value);  // floatieDelay = 1 / value
    double delayedStart() const { return delayedStart_; }
    void setDelayedStart(double value);  // delay
    double speedY() const { return speedY_; }
    void setSpeedY(double value);  // duration = 10 / value
    double speedX() const { return speedX_; }
    void setSpeedX(double value);  // duration1 = 10 / value
    double floatieWidth() const { return floatieWidth_; }
    void setFloatieWidth(double value);  // floatieSize.width
    double floatieHeight() const { return floatieHeight_; }
    void setFloatieHeight(double value);  // floatieSize.height
    platform::Image floaterImage() const { return floaterImage_; }
    void setFloaterImage(const platform::Image& value);  // image
    // borderColor, borderWidth and cornerRadius are the view's own (clear, 0 and 0 at first).

    // ---- Operations.

    // Launches one floatie now and stops the animation 1.0 s later.
    void animate();
    // Clears the list and launches one floatie on the next pass.
    void startAnimation();
    // Clears the list; floaties in flight fly on and leave at the end of their own rise.
    void stopAnimation();

    // A uniform value between the two, both ends included, in either order.
    static double randomFloatBetweenNumbers(double firstNum, double secondNum);
    // A uniform integer between the two, both included, in either order.
    static int randomIntBetweenNumbers(int firstNum, int secondNum);

    // Every floatie on the view (launched and not taken off), oldest first.
    const FloatieList& floaties() const { return onView_; }

    // The view whose full-size overlay draws the floaties; none: this view draws them.
    platform::View* overlayHost() const { return overlayHost_; }
    void setOverlayHost(platform::View* host);

    // Ends the floaties' animations with the view's own (taken out of its superview, the view
    // stills): each leaves as its rise ends, at once.
    void removeAllAnimations() override;

protected:
    void draw(QPainter& painter) override;

private:
    class Overlay;
    void launch(double startHeight, double endHeight, const platform::Image& image, double width);
    void takeOff(const std::shared_ptr<Floatie>& floatie);
    void floatieChanged();
    // The offset of this view's origin in the overlay host.
    QPointF originInHost() const;

    bool removeAtEnd_ = true;
    bool floatingUp_ = true;
    double alphaAtStart_ = 1;
    double alphaAtEnd_ = 0;
    double rotationSpeed_ = 10;
    double density_ = 10;
    double delayedStart_ = 10;
    double speedY_ = 10;
    double speedX_ = 5;
    double floatieWidth_ = 50;
    double floatieHeight_ = 50;
    platform::Image floaterImage_;

    FloatieList onView_;
    QPointer<platform::View> overlayHost_;
    QPointer<Overlay> overlay_;
};

}  // namespace tarsio
