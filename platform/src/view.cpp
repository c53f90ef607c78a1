/*
 * Implements View, a QWidget whose frame, colours, alpha, transform, corners, border and shadow
 * are animatable properties. Each frame step moves the widget, and each other step refreshes its
 * look. Qt cannot paint translucency, a transform, a shadow, rounded clipping or a content
 * override by itself. A ViewEffect draws these and is installed only while one of them is needed.
 * The area this covers, the footprint, is tracked so the parent repaints both the old and the new
 * area. Layout, the showing of new children and the freeing of detached views wait for the next
 * scheduler pass. Hit testing walks subviews front to back through each one's frame and transform.
 */
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include "layer_rendering.h"
#include "touch_routing.h"

#include <QChildEvent>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>

#include <cmath>
#include <utility>

namespace tarsio::platform {

namespace {

// Each edge is rounded separately, so frames that meet at fractional positions still share an
// edge, and a negative extent clamps to 0. Example: left 10.4 and right 20.6 give x 10 and width
// 11.
QRect roundedGeometry(const QRectF& frame) {
    const int left = static_cast<int>(std::lround(frame.left()));
    const int top = static_cast<int>(std::lround(frame.top()));
    const int right = static_cast<int>(std::lround(frame.right()));
    const int bottom = static_cast<int>(std::lround(frame.bottom()));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The matrix that applies `transform` about the centre of a view of `size`.
QTransform aboutCentre(const Transform& transform, const QSizeF& size) {
    // Moves the centre to the origin, applies the transform, then moves back. Example: a 100-wide
    // view scaled by 2 keeps its centre at x 50 and spans −50 to 150.
    const QPointF c(size.width() / 2, size.height() / 2);
    return QTransform::fromTranslate(-c.x(), -c.y()) * transform.toQTransform() *
           QTransform::fromTranslate(c.x(), c.y());
}

}  // namespace

// Draws a view (with its subviews) from a snapshot, translucent and transformed about its centre.
class ViewEffect : public QGraphicsEffect {
public:
    // The effect is a QObject child of the view and reads the view's private animated properties
    // directly.
    explicit ViewEffect(View* view) : QGraphicsEffect(view), view_(view) {}

    // `rect` is in device coordinates: the transform applies about its centre. The shadow
    // reaches three deviations beyond its shape, moved by its offset.
    QRectF boundingRectFor(const QRectF& rect) const override {
        // Uses the presented transform, so the reported bounds follow an animation frame by frame.
        const QPointF c = rect.center();
        const QTransform m = QTransform::fromTranslate(-c.x(), -c.y()) *
                             view_->presentedTransform().toQTransform() *
                             QTransform::fromTranslate(c.x(), c.y());
        QRectF area = rect;
        if (view_->castsShadow()) {
            // Example: radius 12 with offset (0, 4) gives a reach of 36. The area then extends 32
            // above the view, 40 below it and 36 to each side.
            const double reach = std::ceil(3 * view_->shadowRadius_.presented());
            // A shadow path is in view coordinates, so it is moved to the rect's position.
            const QRectF shape = view_->shadowPath_
                                     ? view_->shadowPath_->boundingRect().translated(rect.topLeft())
                                     : rect;
            area = area.united(shape.translated(view_->shadowOffset_.presented())
                                   .adjusted(-reach, -reach, reach, reach));
        }
        return m.mapRect(area);
    }

protected:
    void draw(QPainter* painter) override {
        // With a content override, such as a running transition, the override paints in place of
        // the source pixmap, under the same opacity and transform.
        if (view_->contentOverride_) {
            painter->save();
            painter->setOpacity(painter->opacity() * std::clamp(view_->presentedAlpha(), 0.0, 1.0));
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setTransform(aboutCentre(view_->presentedTransform(), view_->size()), true);
            if (view_->clipsToRoundedCorners()) {
                // Composed first and then cut by the anti-aliased rounded shape, as the view's own
                // content is: a transition keeps the view's corners.
                const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
                // The image is sized in device pixels with a minimum of 1 by 1, so a zero-sized
                // view still gets a valid image.
                QImage content((QSizeF(view_->size()) * dpr).toSize().expandedTo(QSize(1, 1)),
                               QImage::Format_ARGB32_Premultiplied);
                content.setDevicePixelRatio(dpr);
                content.fill(Qt::transparent);
                {
                    // This painter ends at the closing brace, before content is clipped and drawn.
                    QPainter composed(&content);
                    composed.setRenderHint(QPainter::SmoothPixmapTransform);
                    composed.setRenderHint(QPainter::Antialiasing);
                    view_->contentOverride_(composed);
                }
                clipToRoundedRect(content, QRectF(view_->rect()), view_->cornerRadius_.presented());
                painter->drawImage(QPointF(0, 0), content);
            } else {
                // Without rounded corners the override is only clipped to the view's rect, which
                // hides sliding snapshots beyond it.
                painter->setClipRect(view_->rect());
                view_->contentOverride_(*painter);
            }
            painter->restore();
            return;
        }
        QPoint offset;
        // offset is where the pixmap's top-left sits relative to the view's origin; a null pixmap
        // draws nothing.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (pixmap.isNull()) return;
        QImage content = pixmap.toImage();
        // The rounded rect is shifted by −offset into the pixmap's own coordinates.
        if (view_->clipsToRoundedCorners()) {
            clipToRoundedRect(content,
                              QRectF(QPointF(0, 0), QSizeF(view_->size())).translated(-offset),
                              view_->cornerRadius_.presented());
        }
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(view_->presentedAlpha(), 0.0, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setTransform(aboutCentre(view_->presentedTransform(), view_->size()), true);
        // The shadow is painted under the same transform and before the content, so it moves with
        // the view and lies beneath it.
        if (view_->castsShadow()) {
            if (view_->shadowPath_) {
                paintPathShadow(*painter);
            } else {
                // Without a path, the shadow takes the shape of the content's own pixels and is
                // rebuilt on every paint.
                view_->paintShadow(*painter, shadowOfContent(content, offset,
                                                             view_->shadowRadius_.presented(),
                                                             view_->shadowColor_.presented()));
            }
        }
        painter->drawImage(QPointF(offset), content);
        painter->restore();
    }

private:
    // The shadow of the view's path, blurred again only when the path, the blur, the colour or
    // the device's pixel ratio change: the view is repainted far more often than they do (a
    // panel receiving chat lines).
    void paintPathShadow(QPainter& painter) {
        const double radius = view_->shadowRadius_.presented();
        const QColor color = view_->shadowColor_.presented();
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (!pathShadow_ || pathShadowRadius_ != radius || pathShadowColor_ != color ||
            pathShadowRatio_ != ratio || pathShadowPath_ != *view_->shadowPath_) {
            pathShadowPath_ = *view_->shadowPath_;
            pathShadowRadius_ = radius;
            pathShadowColor_ = color;
            pathShadowRatio_ = ratio;
            pathShadow_ = shadowOfPath(pathShadowPath_, radius, color, ratio);
        }
        view_->paintShadow(painter, *pathShadow_);
    }

    View* view_;
    // Empty until the first path shadow is painted; the fields below record the inputs it was
    // built from.
    std::optional<ShadowImage> pathShadow_;
    QPainterPath pathShadowPath_;
    double pathShadowRadius_ = 0;
    QColor pathShadowColor_;
    double pathShadowRatio_ = 0;
};

// The widget geometry starts empty. Every look property shares one callback that refreshes the
// effect and repaints; only the frame moves the widget.
View::View(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, 0, 0);
    frame_.setOnPresentedChanged([this] { presentedGeometryChanged(); });
    const auto look = [this] { presentedLookChanged(); };
    background_.setOnPresentedChanged(look);
    alpha_.setOnPresentedChanged(look);
    transform_.setOnPresentedChanged(look);
    cornerRadius_.setOnPresentedChanged(look);
    borderWidth_.setOnPresentedChanged(look);
    borderColor_.setOnPresentedChanged(look);
    shadowColor_.setOnPresentedChanged(look);
    shadowOpacity_.setOnPresentedChanged(look);
    shadowOffset_.setOnPresentedChanged(look);
    shadowRadius_.setOnPresentedChanged(look);
    // These seed the change checks in event and notifyWindowChanged, so construction alone fires
    // neither didMoveToSuperview nor didMoveToWindow.
    lastParent_ = parent;
    window_ = containingWindow();
    // Installed before any view can receive a touch.
    internal::ensureTouchRouting();
}

View::View(const QRectF& frame, QWidget* parent) : View(parent) {
    // Without animation, so a view built with a frame is placed at once.
    performWithoutAnimation([&] { setFrame(frame); });
}

View::~View() {
    // The controller lets go while this is still a View.
    if (controller_ != nullptr) std::exchange(controller_, nullptr)->rootViewDestroying();
    // What it covered is repainted, shadow and transform included: Qt repaints only its geometry.
    if (auto* parent = parentWidget(); parent != nullptr && isVisible()) {
        parent->update(QRegion(lastFootprint_) + footprint());
    }
    // The snapshot effect reads this view's properties: it goes before they do, not when
    // ~QWidget hides a dying window.
    setGraphicsEffect(nullptr);
    // Animations end here; the property members tell their blocks they did not finish.
    for (auto& recognizer : recognizers_) {
        // Recognizers are only detached here, not deleted, so none keeps a pointer to this view.
        if (recognizer) recognizer->view_ = nullptr;
    }
}

void View::addSubview(QWidget* view) {
    if (view == nullptr || view == this) return;
    // A widget hidden by an explicit hide() stays hidden when added; any other widget is shown.
    const bool explicitlyHidden = view->testAttribute(Qt::WA_WState_Hidden) &&
                                  view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (view->parentWidget() != this) view->setParent(this);
    if (!explicitlyHidden) view->show();
    // Raised, so an added or re-added subview ends up on top of its siblings.
    view->raise();
}

void View::insertSubview(QWidget* view, int index) {
    addSubview(view);
    // The index counts the other siblings back to front. A negative index means the back, and one
    // at or past the end leaves the view on top. Example: with siblings [a, b, c], index 1 gives
    // [a, view, b, c].
    QList<QWidget*> others = subviews();
    others.removeAll(view);
    if (index < 0) index = 0;
    if (index < others.size()) view->stackUnder(others.at(index));
}

void View::insertSubviewBelow(QWidget* view, QWidget* sibling) {
    addSubview(view);
    // A null sibling, or one with another parent, is ignored, which leaves the view on top.
    if (sibling != nullptr && sibling->parentWidget() == this) view->stackUnder(sibling);
}

void View::insertSubviewAbove(QWidget* view, QWidget* sibling) {
    addSubview(view);
    if (sibling == nullptr || sibling->parentWidget() != this) return;
    // order is taken after addSubview, so it includes the view itself, which the loop skips.
    const QList<QWidget*> order = subviews();
    const auto at = order.indexOf(sibling);
    // Place right above the sibling: under whatever came next.
    view->raise();
    // If the sibling is frontmost, the loop finds nothing and raise alone leaves the view directly
    // above it.
    for (auto i = at + 1; i < order.size(); ++i) {
        if (order.at(i) != view) {
            view->stackUnder(order.at(i));
            break;
        }
    }
}

void View::bringSubviewToFront(QWidget* view) {
    if (view != nullptr && view->parentWidget() == this) view->raise();
}

void View::sendSubviewToBack(QWidget* view) {
    if (view != nullptr && view->parentWidget() == this) view->lower();
}

void View::removeFromSuperview() {
    if (parentWidget() == nullptr) return;
    auto* parent = parentWidget();
    // Animations on this view and all its descendant Views are removed before it is detached.
    removeAllAnimations();
    for (View* view : findChildren<View*>()) view->removeAllAnimations();
    // Computed before setParent, while pos and the effect still describe where the view was drawn.
    const QRegion covered = QRegion(lastFootprint_) + footprint();
    setParent(nullptr);
    parent->update();
    // covered reaches beyond the widget's rect when a shadow or transform extends it.
    parent->update(covered);
    // The detached view is deleted on the next pass unless by then it has a parent or controller,
    // or is held.
    freeUnlessHeld();
}

// Asked again on the next pass, so a view moved elsewhere within this one lives on.
void View::freeUnlessHeld() {
    QPointer<View> self(this);
    Scheduler::main().nextPass(
        [self] {
            // All four conditions are checked at run time, so re-parenting within the same pass
            // saves the view.
            if (self && self->parentWidget() == nullptr && self->controller_ == nullptr &&
                self->holds_ == 0) {
                delete self.data();
            }
        },
        this);
}

void detail::hold(View* view) {
    // Holds keep a detached view alive; they count up and down in pairs.
    ++view->holds_;
}

void detail::letGo(View* view) {
    // Letting go of the last hold schedules the same check as removeFromSuperview, which still
    // spares a view that has gained a parent or controller.
    if (--view->holds_ == 0) view->freeUnlessHeld();
}

View* View::superview() const {
    // Null when the parent is a plain QWidget rather than a View.
    return qobject_cast<View*>(parentWidget());
}

QList<QWidget*> View::subviews() const {
    QList<QWidget*> result;
    // Children that are windows are skipped. The rest stay in Qt's stacking order, back to front,
    // which hitTest walks in reverse.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) result.push_back(widget);
    }
    return result;
}

Window* View::containingWindow() const {
    return platform::containingWindow(this);
}

Window* containingWindow(const QWidget* widget) {
    // Starts at the widget itself, so a Window passed in is its own containing window.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* window = qobject_cast<Window*>(const_cast<QWidget*>(w))) return window;
    }
    return nullptr;
}

bool View::isDescendant(const QWidget* ancestor) const {
    // A view counts as its own descendant.
    for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

void View::setFrame(const QRectF& frame) {
    // Only a change of size asks for layout; moving a view leaves its layout valid.
    const QSizeF oldSize = frame_.value().size();
    frame_.set(frame);
    if (oldSize != frame.size()) setNeedsLayout();
}

void View::setCenter(const QPointF& center) {
    // Based on the model frame, so setting a centre during an animation moves the animation's
    // target.
    QRectF f = frame_.value();
    f.moveCenter(center);
    setFrame(f);
}

void View::setBackgroundColor(const QColor& color) {
    background_.set(color);
}

void View::setAlpha(double alpha) {
    // Clamped to [0, 1]. interactionChanged then makes the view transparent to touches while its
    // alpha is all but zero.
    alpha_.set(std::clamp(alpha, 0.0, 1.0));
    interactionChanged();
}

void View::setTransform(const Transform& transform) {
    transform_.set(transform);
}

void View::setCornerRadius(double radius) {
    cornerRadius_.set(std::max(0.0, radius));
}

void View::setBorderWidth(double width) {
    borderWidth_.set(std::max(0.0, width));
}

void View::setBorderColor(const QColor& color) {
    borderColor_.set(color);
}

void View::setShadowColor(const QColor& color) {
    shadowColor_.set(color);
}

void View::setShadowOpacity(double opacity) {
    shadowOpacity_.set(std::clamp(opacity, 0.0, 1.0));
}

void View::setShadowOffset(const QPointF& offset) {
    shadowOffset_.set(offset);
}

void View::setShadowRadius(double radius) {
    shadowRadius_.set(std::max(0.0, radius));
}

void View::setShadowPath(std::optional<QPainterPath> path) {
    // The path is not animatable: it changes at once and the look refreshes directly.
    shadowPath_ = std::move(path);
    presentedLookChanged();
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    presentedLookChanged();
}

void View::setUserInteractionEnabled(bool enabled) {
    if (userInteractionEnabled_ == enabled) return;
    userInteractionEnabled_ = enabled;
    // Transparency stays on while transparentByAlpha_ holds, so enabling interaction leaves an
    // all-but-invisible view untouchable.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled || transparentByAlpha_);
    if (enabled) interactionChanged();
    if (!enabled) Control::cancelTouches(this);
}

QColor View::tintColor() const {
    // An invalid own tint inherits the nearest superview's; a view with no View above it falls
    // back to the fixed colour.
    if (tint_.isValid()) return tint_;
    if (auto* parent = superview()) return parent->tintColor();
    return QColor(0, 122, 255);
}

void View::setTintColor(const QColor& color) {
    tint_ = color;
    notifyTintChanged();
}

// Recurses only into subviews without their own tint, since those with one see no change.
void View::notifyTintChanged() {
    tintColorDidChange();
    for (QWidget* child : subviews()) {
        auto* view = qobject_cast<View*>(child);
        if (view != nullptr && !view->tint_.isValid()) view->notifyTintChanged();
    }
}

void View::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // The parent repaints too, since the view's effect may have drawn beyond its own geometry.
    if (auto* parent = parentWidget()) parent->update();
}

bool View::isAnimating() const {
    return frame_.isAnimating() || background_.isAnimating() || alpha_.isAnimating() ||
           transform_.isAnimating() || cornerRadius_.isAnimating() || borderWidth_.isAnimating() ||
           borderColor_.isAnimating() || shadowColor_.isAnimating() ||
           shadowOpacity_.isAnimating() || shadowOffset_.isAnimating() ||
           shadowRadius_.isAnimating();
}

void View::removeAllAnimations() {
    frame_.removeAnimation();
    background_.removeAnimation();
    alpha_.removeAnimation();
    transform_.removeAnimation();
    cornerRadius_.removeAnimation();
    borderWidth_.removeAnimation();
    borderColor_.removeAnimation();
    shadowColor_.removeAnimation();
    shadowOpacity_.removeAnimation();
    shadowOffset_.removeAnimation();
    shadowRadius_.removeAnimation();
}

bool View::isInteractionBlockedByAnimation() const {
    // Walks the whole chain, skipping plain widgets. A blocking animation of frame, alpha,
    // transform or background on any ancestor View blocks this view too.
    for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
        const auto* view = qobject_cast<const View*>(w);
        if (view == nullptr) continue;
        if (view->frame_.blocksInteraction() || view->alpha_.blocksInteraction() ||
            view->transform_.blocksInteraction() || view->background_.blocksInteraction()) {
            return true;
        }
    }
    return false;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Asked of the scheduler rather than remembered: a pass dropped with a replaced clock is
    // scheduled again.
    if (layoutPass_.isActive()) return;
    // A guarded pointer lets the pass skip a view deleted in the meantime. layoutPass_ is cleared
    // first, so layout can schedule another pass.
    QPointer<View> self(this);
    layoutPass_ = Scheduler::main().nextPass(
        [self] {
            if (!self) return;
            self->layoutPass_ = {};
            self->layoutIfNeeded();
        },
        this);
}

void View::layoutIfNeeded() {
    // Pending subviews are shown first, so layout sees them visible.
    if (!pendingShow_.isEmpty()) showPendingSubviews();
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a change made during layout asks for another pass
        // rather than being lost.
        needsLayout_ = false;
        if (controller_) controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_) controller_->viewDidLayoutSubviews();
    }
    // Layout runs top down: this view lays out, between its controller's will and did calls,
    // before each subview View.
    for (QWidget* child : subviews()) {
        if (auto* view = qobject_cast<View*>(child)) view->layoutIfNeeded();
    }
}

QSizeF View::sizeThatFits(const QSizeF& /*size*/) const {
    // By default a view fits at its current size and ignores the size offered.
    return bounds().size();
}

void View::addGestureRecognizer(GestureRecognizer* recognizer) {
    if (recognizer == nullptr) return;
    if (recognizer->view_ && recognizer->view_ != this) {
        recognizer->view_->removeGestureRecognizer(recognizer);
    }
    recognizer->attach(this);
    // Null entries left by deleted recognizers are pruned, and a recognizer already present is not
    // added twice.
    recognizers_.removeAll(nullptr);
    if (!recognizers_.contains(recognizer)) recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    if (recognizer == nullptr || !recognizers_.contains(recognizer)) return;
    recognizers_.removeAll(recognizer);
    recognizer->setEnabled(false);
    recognizer->setEnabled(true);
    recognizer->view_ = nullptr;
    recognizer->setParent(nullptr);
    recognizer->deleteLater();
}

QList<GestureRecognizer*> View::gestureRecognizers() const {
    QList<GestureRecognizer*> result;
    for (const auto& recognizer : recognizers_) {
        if (recognizer) result.push_back(recognizer);
    }
    return result;
}

QPixmap View::snapshot(double devicePixelRatio, bool cutToCorners) {
    // Renders the view and its subviews with the effect disabled, so translucency, transform and
    // shadow are left out. Corners are cut only when asked and when the view clips to rounded
    // corners.
    layoutIfNeeded();
    // Example: a 120 by 40 view at ratio 3 gives 360 by 120 pixels; the pixmap is never smaller
    // than 1 by 1.
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    QPixmap pixmap(pixels.expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QGraphicsEffect* effect = graphicsEffect();
    if (effect != nullptr) effect->setEnabled(false);
    render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    if (effect != nullptr) effect->setEnabled(true);
    if (!cutToCorners || !clipsToRoundedCorners()) return pixmap;
    QImage image = pixmap.toImage();
    clipToRoundedRect(image, QRectF(rect()), cornerRadius_.presented());
    return QPixmap::fromImage(std::move(image));
}

bool View::pointInside(const QPointF& point) const {
    const QSizeF size = bounds().size();
    // The test is half-open: a 100-wide view takes x from 0 to just under 100, and a point on the
    // right or bottom edge is outside.
    return point.x() >= 0 && point.y() >= 0 && point.x() < size.width() &&
           point.y() < size.height();
}

bool View::takesTouches() const {
    // Checks only this view; hitTest reaches subviews through their ancestors, so a refusing
    // ancestor cuts off the whole subtree.
    return !isHidden() && userInteractionEnabled_ &&
           !testAttribute(Qt::WA_TransparentForMouseEvents) && !frame_.blocksInteraction() &&
           !alpha_.blocksInteraction() && !transform_.blocksInteraction() &&
           !background_.blocksInteraction();
}

namespace {

// The matrix from a child's coordinates to its parent's: the model frame and transform of a
// view, the geometry of a plain widget.
QTransform toParent(const QWidget* child) {
    if (const auto* view = qobject_cast<const View*>(child)) {
        const QRectF frame = view->frame();
        return aboutCentre(view->transform(), frame.size()) *
               QTransform::fromTranslate(frame.x(), frame.y());
    }
    return QTransform::fromTranslate(child->x(), child->y());
}

// The point in the child's coordinates; nothing when a transform squeezes the child to nothing.
std::optional<QPointF> intoChild(const QWidget* child, const QPointF& point) {
    bool invertible = false;
    const QTransform m = toParent(child).inverted(&invertible);
    if (!invertible) return std::nullopt;
    return m.map(point);
}

// A plain widget's answer: by its geometry, front to back.
QWidget* hitTestWidget(QWidget* widget, const QPointF& point) {
    if (auto* view = qobject_cast<View*>(widget)) return view->hitTest(point);
    if (widget->isHidden() || widget->isWindow() ||
        widget->testAttribute(Qt::WA_TransparentForMouseEvents) ||
        !QRectF(widget->rect()).contains(point)) {
        return nullptr;
    }
    // Children are visited in reverse stacking order, so the frontmost hit wins; non-widget
    // children are skipped.
    const QObjectList& children = widget->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        const auto inChild = child != nullptr ? intoChild(child, point) : std::nullopt;
        if (!inChild) continue;
        if (QWidget* hit = hitTestWidget(child, *inChild)) return hit;
    }
    // No child took the point, so the widget itself is the hit.
    return widget;
}

// From `widget`'s coordinates to its top-level widget's.
QTransform toTopLevel(const QWidget* widget) {
    QTransform m;
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        // With row vectors, m·toParent(w) applies the inner widget's step before its parent's.
        m = m * toParent(w);
    }
    return m;
}

}  // namespace

QWidget* View::hitTest(const QPointF& point) {
    // A point outside the bounds misses even where a subview sticks out past them.
    if (!takesTouches() || !pointInside(point)) return nullptr;
    const QList<QWidget*> children = subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // A subview squeezed to nothing by its transform is skipped.
        const auto inChild = intoChild(*it, point);
        if (!inChild) continue;
        if (QWidget* hit = hitTestWidget(*it, *inChild)) return hit;
    }
    return this;
}

QPointF mapPoint(const QPointF& point, const QWidget* from, const QWidget* to) {
    // Identical or null endpoints return the point unchanged.
    if (from == to || from == nullptr || to == nullptr) return point;
    QPointF p = toTopLevel(from).map(point);
    if (from->window() != to->window()) {
        // Between different top-level windows, the point passes through global screen coordinates.
        p = to->window()->mapFromGlobal(from->window()->mapToGlobal(p));
    }
    // The point goes back down into to's coordinates by the inverse of to's path to its top level.
    return toTopLevel(to).inverted().map(p);
}

void View::layoutSubviews() {}

void View::draw(QPainter& /*painter*/) {}

void View::tintColorDidChange() {
    // By default a tint change only repaints.
    update();
}

void View::didMoveToSuperview() {}

void View::didMoveToWindow() {}

void View::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(0, 0), QSizeF(size()));
    const double radius = cornerRadius_.presented();
    const QColor background = background_.presented();
    const double border = borderWidth_.presented();
    if (background.isValid() && background.alpha() > 0) {
        // Under an opaque border the fill stops half way into it: filled to the very edge, its
        // anti-aliased rim would show as a faint halo around the border's own.
        const bool covered = border > 0 && borderColor_.presented().alpha() == 255;
        // Example: an opaque border of 2 with radius 10 gives a fill inset by 1 with radius 9.
        const double inset = covered ? border / 2 : 0;
        painter.fillPath(
            roundedPath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)),
            background);
    }
    // save and restore keep a subclass's pen, brush or clip in draw from reaching the border.
    painter.save();
    draw(painter);
    painter.restore();
    if (border > 0) {
        // The pen is centred on the path, so the path is inset by half the width to keep the
        // stroke wholly inside the rect.
        const double half = border / 2;
        QPen pen(borderColor_.presented(), border);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            roundedPath(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    }
}

bool View::clipsToRoundedCorners() const {
    // Rounded clipping needs both clipsToBounds and a positive presented radius.
    return clipsToBounds_ && cornerRadius_.presented() > 0;
}

bool View::castsShadow() const {
    // A view that clips to its bounds casts no shadow.
    return shadowOpacity_.presented() > 0 && !clipsToBounds_;
}

void View::paintShadow(QPainter& painter, const ShadowImage& shadow) const {
    // shadow.rect places the image in view coordinates; the offset and the opacity are applied
    // here, at paint time.
    if (shadow.image.isNull()) return;
    painter.save();
    painter.setOpacity(painter.opacity() * shadowOpacity_.presented());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shadow.rect.translated(shadowOffset_.presented()), shadow.image);
    painter.restore();
}

void View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // syncingGeometry_ marks a resize caused by presentedGeometryChanged. Only other resizes are
    // written back into the frame, without animation.
    if (syncingGeometry_) return;
    const QRectF geometry(this->geometry());
    if (geometry != frame_.presented()) {
        const QSizeF oldSize = frame_.value().size();
        performWithoutAnimation([&] { frame_.set(geometry); });
        // Layout is asked for only when the model size actually changes.
        if (oldSize != geometry.size()) setNeedsLayout();
    }
    repaintFootprint();
}

void View::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (syncingGeometry_) return;
    const QRectF geometry(this->geometry());
    if (geometry != frame_.presented()) {
        // Moves made by Qt code are copied into the frame without animation.
        performWithoutAnimation([&] { frame_.set(geometry); });
    }
    repaintFootprint();
}

bool View::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded: {
            // Qt leaves a widget created inside an already visible parent hidden until shown;
            // a subview here is visible unless hidden on purpose, as on the phone.
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child != nullptr && child->isWidgetType()) {
                // Children are collected and shown on the next pass, so a child hidden explicitly
                // right after creation stays hidden.
                pendingShow_.push_back(static_cast<QWidget*>(child));
                if (!showPass_.isActive()) {
                    QPointer<View> self(this);
                    showPass_ = Scheduler::main().nextPass(
                        [self] {
                            if (self) self->showPendingSubviews();
                        },
                        this);
                }
            }
            break;
        }
        case QEvent::ParentChange: {
            // lastFootprint_ is refreshed on every parent change. Only a real change calls
            // didMoveToSuperview, rechecks windows down the tree and re-notifies an inherited
            // tint.
            const bool changed = lastParent_ != parentWidget();
            lastParent_ = parentWidget();
            lastFootprint_ = footprint();
            if (changed) {
                didMoveToSuperview();
                notifyWindowChanged();
                if (!tint_.isValid()) notifyTintChanged();
            }
            break;
        }
        default:
            break;
    }
    return QWidget::event(event);
}

void View::showPendingSubviews() {
    // Emptied before the loop, so a later layoutIfNeeded does not show the same children again.
    const auto pending = std::exchange(pendingShow_, {});
    for (const auto& child : pending) {
        // A child deleted, moved to another parent or turned into a window since being queued is
        // skipped.
        if (!child || child->parentWidget() != this || child->isWindow()) continue;
        const bool explicitlyHidden = child->testAttribute(Qt::WA_WState_Hidden) &&
                                      child->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (!explicitlyHidden) child->show();
    }
}

void View::presentedGeometryChanged() {
    // A fractional presented frame rounds per edge. syncingGeometry_ keeps the resulting resize
    // and move events from writing the rounded rect back into the frame.
    const QRect target = roundedGeometry(frame_.presented());
    if (target == geometry()) return;
    syncingGeometry_ = true;
    setGeometry(target);
    syncingGeometry_ = false;
    // The parent repaints as a whole; repaintFootprint then adds the old and new effect areas.
    if (auto* parent = parentWidget()) parent->update();
    repaintFootprint();
}

void View::presentedLookChanged() {
    updateEffect();
    update();
    repaintFootprint();
}

QRect View::footprint() const {
    // The area covered in the parent's coordinates: the rect, widened by an enabled effect's
    // bounds to take in shadow and transform.
    QRect area = rect();
    if (const QGraphicsEffect* effect = graphicsEffect(); effect != nullptr && effect->isEnabled()) {
        area = effect->boundingRectFor(QRectF(area)).toAlignedRect();
    }
    return area.translated(pos());
}

void View::repaintFootprint() {
    const QRect now = footprint();
    QWidget* parent = parentWidget();
    // Hidden views and unchanged footprints trigger no repaint, but lastFootprint_ is updated
    // either way.
    if (parent != nullptr && !isHidden() && now != lastFootprint_) {
        parent->update(QRegion(lastFootprint_) + now);
    }
    lastFootprint_ = now;
}

void View::updateEffect() {
    // Any one of these needs the effect; with none, the effect is removed and Qt paints the widget
    // directly.
    const bool needed = alpha_.presented() < 1.0 || !transform_.presented().isIdentity() ||
                        castsShadow() || clipsToRoundedCorners() ||
                        static_cast<bool>(contentOverride_);
    // An effect of another type counts as absent: it is replaced when a ViewEffect is needed and
    // left in place otherwise.
    auto* effect = dynamic_cast<ViewEffect*>(graphicsEffect());
    if (needed && effect == nullptr) {
        setGraphicsEffect(new ViewEffect(this));
    } else if (!needed && effect != nullptr) {
        setGraphicsEffect(nullptr);
    } else if (effect != nullptr) {
        // An existing effect is told to repaint so it draws the new presented values.
        effect->update();
    }
}

void View::setContentOverride(std::function<void(QPainter&)> painter) {
    // Installing or clearing an override also adds or drops the effect, since the effect is what
    // paints the override.
    contentOverride_ = std::move(painter);
    updateEffect();
    update();
}

void View::notifyWindowChanged() {
    // didMoveToWindow fires only where the window actually changed, but the walk still covers
    // every subview View.
    Window* now = containingWindow();
    if (now != window_) {
        window_ = now;
        didMoveToWindow();
    }
    for (QWidget* child : subviews()) {
        if (auto* view = qobject_cast<View*>(child)) view->notifyWindowChanged();
    }
}

// As on the phone, a view whose alpha is all but zero is passed over by hit testing together
// with its subviews: the touch reaches what lies beneath it. Only the transparency this rule set
// is taken back when the view shows again (a subclass may make itself transparent for good).
void View::interactionChanged() {
    // Example: alpha 0.005 makes the view transparent to touches. Raising it to 0.5 undoes this
    // only if this rule set it, and only while interaction is enabled. The model alpha is used, so
    // a fade to zero stops touches when it starts.
    constexpr double kMinimumTouchableAlpha = 0.01;
    const bool invisible = alpha_.value() < kMinimumTouchableAlpha;
    if (invisible && !testAttribute(Qt::WA_TransparentForMouseEvents)) {
        transparentByAlpha_ = true;
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else if (!invisible && transparentByAlpha_) {
        transparentByAlpha_ = false;
        if (userInteractionEnabled_) setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

}  // namespace tarsio::platform
