#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/animation.h>
#include <tarsio/platform/held.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/transform.h>

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tarsio::platform {

class GestureRecognizer;
class ViewController;
class Window;
struct ShadowImage;

// A view with the layer model of the phone toolkit, on a QWidget.
//
// Model and presented values. Every setter below stores its model value at once (the getter
// returns it); inside an `animate` block the *presented* value (presentedAlpha(), ...) follows
// over time. The widget's geometry follows the presented frame; layoutSubviews() sees the model
// bounds, so subviews are laid out for the final size while the view animates to it. Geometry
// set through QWidget (move, resize, a Qt layout) becomes the model frame too.
//
// Drawing. paintEvent paints, in order: the background colour in the (rounded) bounds, `draw()`
// for the subclass's own content, and the border. Subviews paint above. While the presented alpha
// is below 1, the presented transform is not the identity, the view casts a shadow or clips to
// rounded corners, the view and its subviews are drawn from a snapshot of themselves (a
// QGraphicsEffect): cut to the rounded corners, then the shadow, then the snapshot, translucent and
// transformed about the view's centre, in the view's place among its siblings. The view manages
// its own QGraphicsEffect for this; do not install another on a View.
//
// Shadows. As a layer's on the phone: the shape of what the view and its subviews draw (their
// alpha), or the shadow path when one is set, offset and blurred (the shadow radius is the blur's
// standard deviation, in points). A view that clips to its bounds casts none, since its clip cuts
// the shadow away: give a clipped card a shadow through a container view that does not clip.
//
// Overflow. A view's snapshot, and so its shadow and a scaled-up look, may spill over the view's
// own rectangle, but a QWidget never paints outside its superview. Whatever must overflow the
// superview (floating hearts, confetti) lives in a full-size overlay view added on top of the
// screen.
//
// Clipping. Subviews are always clipped to the view's rectangle (Qt's rule); clipsToBounds adds
// the clip to the rounded corners, anti-aliased. The clip is only drawn: touches still reach the
// whole rectangle, as on the phone.
//
// Ownership. A view belongs to its superview (its QWidget parent), a controller's root view to its
// controller, and a view a Held<View> refers to (held.h) to that holder as well. addSubview moves
// a view from wherever it was. removeFromSuperview() ends the animations of the view and its
// subviews at once (their blocks are told `false`) and gives the view up: when nothing holds it
// any more by the next pass (no new superview, controller or Held), it is deleted then. So a view
// taken out for good needs no further care, and one moved elsewhere within the pass lives on. A
// view that never had a superview (a window, a view on the stack) is its creator's, as in Qt. A
// view its creator must keep (one on the stack or held by value) is therefore never left without
// a superview by removeFromSuperview; QWidget::setParent(nullptr) hands a view back to the caller
// without this rule.
//
// Touches. The touch goes to the view hitTest() finds, as the phone's hit testing does: from the
// outermost view, in the subviews front to back, through their frames and transforms (a view
// moved or scaled by its transform takes touches where it is drawn at rest), into a view only
// where pointInside() says the point lies in it (its bounds, unless a subclass answers otherwise).
// A hidden view, a view with user interaction off or an alpha below 0.01, and a view that is
// animating (unless its animation allows user interaction) take no touches, nor do their
// subviews: the touch goes to the view below, a sibling beneath or the superview. Moves and the
// release go to the same view, in its coordinates. Hiding a view or turning its interaction off
// mid-touch cancels the touch (see gestures.h). Frames and transforms are the model values: a
// view animating with allowUserInteraction takes touches where it is going.
//
// Interface files. A view or screen that would be loaded from an interface file is built by one
// C++ builder named after that file, shaped like Qt's generated UI classes:
//
//     namespace Ui {
//     struct ProductCard {
//         View* imageView = nullptr;        // the outlets, as plain members
//         QLabel* titleLabel = nullptr;
//         void setupUi(View* root);         // builds the subviews and sets the outlets
//     };
//     }
//
// The owner keeps one `Ui::ProductCard ui;` member and calls `ui.setupUi(this)` before its
// `viewDidLoad()` (for a controller, from loadView or viewDidLoad). Nothing is looked up by
// string. See ui_builder.h for a small example.
class View : public QWidget {
    Q_OBJECT

public:
    explicit View(QWidget* parent = nullptr);
    explicit View(const QRectF& frame, QWidget* parent = nullptr);
    ~View() override;

    // Hierarchy. Adding makes the view a child widget (owned by this view) and shows it unless
    // it was hidden with setHidden(true). A widget created with a View as its parent is shown
    // the same way on the next pass (or at layoutIfNeeded), also inside a visible view, where Qt
    // alone would leave it hidden. removeFromSuperview() follows the ownership rule above.
    void addSubview(QWidget* view);
    void insertSubview(QWidget* view, int index);
    void insertSubviewBelow(QWidget* view, QWidget* sibling);
    void insertSubviewAbove(QWidget* view, QWidget* sibling);
    void bringSubviewToFront(QWidget* view);
    void sendSubviewToBack(QWidget* view);
    void removeFromSuperview();
    View* superview() const;
    // Child widgets in back-to-front order.
    QList<QWidget*> subviews() const;
    // The controller whose root view this is, if any.
    ViewController* viewController() const { return controller_; }
    // The Window this view is in, if any (QWidget::window() is the top-level widget, kept as is).
    Window* containingWindow() const;
    bool isDescendant(const QWidget* ancestor) const;

    // Geometry in points, in the superview's coordinates.
    QRectF frame() const { return frame_.value(); }
    void setFrame(const QRectF& frame);
    QRectF presentedFrame() const { return frame_.presented(); }
    QRectF bounds() const { return {QPointF(0, 0), frame_.value().size()}; }
    QPointF center() const { return frame_.value().center(); }
    void setCenter(const QPointF& center);

    QColor backgroundColor() const { return background_.value(); }
    void setBackgroundColor(const QColor& color);
    QColor presentedBackgroundColor() const { return background_.presented(); }

    double alpha() const { return alpha_.value(); }
    void setAlpha(double alpha);
    double presentedAlpha() const { return alpha_.presented(); }

    Transform transform() const { return transform_.value(); }
    void setTransform(const Transform& transform);
    Transform presentedTransform() const { return transform_.presented(); }

    double cornerRadius() const { return cornerRadius_.value(); }
    // Virtual so that views with a rule of their own (masking that follows the radius) keep it
    // when set through a View*.
    virtual void setCornerRadius(double radius);
    double presentedCornerRadius() const { return cornerRadius_.presented(); }

    double borderWidth() const { return borderWidth_.value(); }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_.value(); }
    void setBorderColor(const QColor& color);

    // Shadow: see above. Defaults: black, opacity 0, offset (0, -3), radius 3, no path.
    QColor shadowColor() const { return shadowColor_.value(); }
    void setShadowColor(const QColor& color);
    double shadowOpacity() const { return shadowOpacity_.value(); }
    void setShadowOpacity(double opacity);
    double presentedShadowOpacity() const { return shadowOpacity_.presented(); }
    QPointF shadowOffset() const { return shadowOffset_.value(); }
    void setShadowOffset(const QPointF& offset);
    double shadowRadius() const { return shadowRadius_.value(); }
    void setShadowRadius(double radius);
    // The shadow's shape in the view's coordinates; without one the shadow follows what the view
    // draws. A path is also cheaper: the content need not be measured on every frame.
    const std::optional<QPainterPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<QPainterPath> path);

    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);

    // Off, or with an alpha below 0.01, the view and its subviews take no touches: a touch on
    // them reaches the views beneath.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);

    // The tint: this view's own, else the nearest ancestor's, else the system blue.
    QColor tintColor() const;
    // An invalid colour clears this view's own tint.
    void setTintColor(const QColor& color);

    // Hidden (QWidget::setHidden / isHidden) is the model's hidden flag; it does not animate.
    void setVisible(bool visible) override;

    // Animations of this view's own properties. A subclass with animatable properties of its own
    // ends them in its override too (removeFromSuperview calls it for the view and its subviews).
    bool isAnimating() const;
    virtual void removeAllAnimations();
    // True while an animation of this view or of an ancestor refuses touches.
    bool isInteractionBlockedByAnimation() const;

    AnimatableProperty<double>& alphaProperty() { return alpha_; }
    AnimatableProperty<Transform>& transformProperty() { return transform_; }
    AnimatableProperty<QRectF>& frameProperty() { return frame_; }
    AnimatableProperty<QColor>& backgroundColorProperty() { return background_; }

    // Layout. setNeedsLayout() asks for layoutSubviews() on the next pass; layoutIfNeeded() runs
    // it now when asked for (inside an animation block, frames set by it animate). A change of the
    // model size asks for a layout.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    // The size the view's content asks for by itself (a label's text, a stack's arranged views),
    // or an invalid size, the default, when it asks for none: stacks then keep its frame size.
    [[nodiscard]] virtual QSizeF intrinsicContentSize() const { return {-1, -1}; }

    // Hit testing (see above). pointInside is asked in this view's coordinates; overriding it
    // widens, narrows or shapes where the view takes touches (a backdrop that lets touches
    // through except on its content answers false outside its subviews). hitTest answers the
    // deepest view at the point that takes touches, or null.
    [[nodiscard]] virtual bool pointInside(const QPointF& point) const;
    [[nodiscard]] virtual QWidget* hitTest(const QPointF& point);

    // Gesture recognizers see the touches that hit this view or its descendants. The view owns
    // them.
    void addGestureRecognizer(GestureRecognizer* recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    QList<GestureRecognizer*> gestureRecognizers() const;

    // Paints the view tree into a pixmap of its size (device pixel ratio 2 by default), cut to its
    // rounded corners when it clips (unless `cutToCorners` is false: a transition slides such
    // snapshots inside the view, which cuts the corners itself), ignoring this view's own alpha,
    // transform and shadow.
    QPixmap snapshot(double devicePixelRatio = 2.0, bool cutToCorners = true);

    // While set, the view and its subviews are replaced on screen by what `painter` paints in the
    // view's bounds (under the view's alpha and transform). Snapshot transitions use it.
    void setContentOverride(std::function<void(QPainter&)> painter);
    bool hasContentOverride() const { return static_cast<bool>(contentOverride_); }

    // Used by ViewController.
    void setViewController(ViewController* controller) { controller_ = controller; }

protected:
    virtual void layoutSubviews();
    // The subclass's own content, painted over the background and under the border.
    virtual void draw(QPainter& painter);
    virtual void tintColorDidChange();
    virtual void didMoveToSuperview();
    virtual void didMoveToWindow();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend void detail::hold(View* view);
    friend void detail::letGo(View* view);
    bool takesTouches() const;
    void freeUnlessHeld();
    void presentedGeometryChanged();
    void presentedLookChanged();
    void updateEffect();
    // The area the view covers in its parent as drawn now: its geometry, or what its snapshot
    // effect reaches (transform, shadow) beyond it.
    [[nodiscard]] QRect footprint() const;
    // Has the parent repaint where the view was last drawn and where it is drawn now. Qt repaints
    // only the new reach of a view drawn by an effect, so a view that shrinks, moves by its
    // transform or loses its shadow would leave its old pixels on the display.
    void repaintFootprint();
    bool clipsToRoundedCorners() const;
    bool castsShadow() const;
    // Draws `shadow` with the view's shadow opacity and offset.
    void paintShadow(QPainter& painter, const ShadowImage& shadow) const;
    void notifyTintChanged();
    void notifyWindowChanged();
    void interactionChanged();
    void showPendingSubviews();

    AnimatableProperty<QRectF> frame_;
    AnimatableProperty<QColor> background_{QColor(Qt::transparent)};
    AnimatableProperty<double> alpha_{1.0};
    AnimatableProperty<Transform> transform_;
    AnimatableProperty<double> cornerRadius_{0.0};
    AnimatableProperty<double> borderWidth_{0.0};
    AnimatableProperty<QColor> borderColor_{QColor(Qt::black)};
    AnimatableProperty<QColor> shadowColor_{QColor(Qt::black)};
    AnimatableProperty<double> shadowOpacity_{0.0};
    AnimatableProperty<QPointF> shadowOffset_{QPointF(0, -3)};
    AnimatableProperty<double> shadowRadius_{3.0};
    std::optional<QPainterPath> shadowPath_;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    bool transparentByAlpha_ = false;  // WA_TransparentForMouseEvents set for an alpha near 0
    QColor tint_;
    bool needsLayout_ = false;
    bool syncingGeometry_ = false;
    TimerHandle layoutPass_;                // the pending layout pass, if any
    ViewController* controller_ = nullptr;  // cleared by the controller when it goes
    Window* window_ = nullptr;              // compared only, never dereferenced
    QPointer<QWidget> lastParent_;
    QRect lastFootprint_;  // in the parent's coordinates, as last repainted
    QList<QPointer<GestureRecognizer>> recognizers_;
    std::function<void(QPainter&)> contentOverride_;
    QList<QPointer<QWidget>> pendingShow_;
    TimerHandle showPass_;  // the pending pass that shows new subviews, if any
    int holds_ = 0;         // Held<View> references
    friend class ViewEffect;
};

// Maps a point from `from`'s coordinates into `to`'s through the model frames and transforms of
// the views between them (plain widgets by their geometry), as hit testing sees them.
[[nodiscard]] QPointF mapPoint(const QPointF& point, const QWidget* from, const QWidget* to);

// The Window that `widget` is (or lies in), wherever that window sits: top level or inside a
// host's own widgets (QWidget::window() would give the host's top-level widget there). None for
// a widget outside any Window.
[[nodiscard]] Window* containingWindow(const QWidget* widget);

}  // namespace tarsio::platform
