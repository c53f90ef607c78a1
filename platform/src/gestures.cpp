/*
 * Turns mouse events into touches for trees of views. One application-wide event filter finds the
 * view a press really lands on, forwards that press and the rest of the touch to it, and feeds the
 * same window-coordinate positions to the gesture recognizers of that view and its ancestors.
 * Recognizers move between possible, began, changed, ended, failed and cancelled through setState,
 * which settles conflicts among those tracking the same touch: required failures, shared
 * recognition and cancelling a view's control touches. Control tracks press, drag and release with
 * a slop margin. Tap and pan build on the recognizer base, and TouchSimulator sends synthetic
 * mouse events through the same filter.
 */
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>

#include "touch_routing.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace tarsio::platform {

// Routes the touch (mouse) events of the whole application. Where the window system picked a
// widget inside a tree of views, the press goes instead to the view hit testing finds (transforms
// and pointInside included, see view.h), and the moves and the release that Qt sends to its pick
// follow it there. The recognizers of the touched view and its ancestors see every event first.
class GestureDispatcher : public QObject {
public:
    // Created on first use by a recognizer or by ensureTouchRouting and never deleted. Installing
    // the filter on qApp lets it see events for every widget, so the application object must
    // already exist.
    static GestureDispatcher& instance() {
        static auto* dispatcher = [] {
            auto* d = new GestureDispatcher;
            qApp->installEventFilter(d);
            return d;
        }();
        return *dispatcher;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // A double click is handled as a fresh press.
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
        // Our own forwarded event, on its way up the parents.
        if (forwarding_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button makes a touch; moves pass through this test whatever buttons are
        // held.
        if (type != QEvent::MouseMove && mouse->button() != Qt::LeftButton) return false;
        // A press that nobody takes travels up to the parents as new events with the same
        // time stamp and global position: handle each only once.
        const Key key{type, mouse->globalPosition(), mouse->timestamp()};
        // The key compares type, global position and time stamp; a match means the same press
        // propagating to a parent.
        if (key == last_) return false;
        last_ = key;
        // Positions are kept in window coordinates, the frame recognizers store and map from.
        const QPointF position = widget->mapTo(widget->window(), mouse->position());
        if (press) {
            const auto [routed, target] = route(widget, position);
            routed_ = routed;
            origin_ = widget;
            // An unrouted press stays with Qt's own pick; a routed one goes to the hit view, or to
            // nothing.
            target_ = routed ? target : widget;
            if (target_ == nullptr) {  // the touch lands on nothing that takes it
                touching_ = false;
                return consume(mouse);
            }
            began(target_, position);
            // Outside any view tree Qt delivers the press itself; the recognizers have already
            // seen it above.
            if (!routed) return false;
            forward(target_, mouse, position);
            return consume(mouse);
        }
        if (touching_) {
            if (type == QEvent::MouseMove) {
                moved(position);
            } else {
                ended(position);
            }
        }
        // What Qt sends on to its own pick goes where the press went, or nowhere.
        if (!routed_ || widget != origin_) return false;
        // target_ is a QPointer, so if the target is deleted mid-touch the remaining events are
        // still consumed but go nowhere.
        if (target_) forward(target_, mouse, position);
        // The release ends routing; later moves go to Qt's pick until the next press.
        if (type == QEvent::MouseButtonRelease) routed_ = false;
        return consume(mouse);
    }

    QList<GestureRecognizer*> activeRecognizers() const {
        QList<GestureRecognizer*> result;
        for (const auto& r : active_) {
            // Only recognizers still tracking the current touch are returned; finished or deleted
            // ones are left out.
            if (r && r->tracking_) result.push_back(r);
        }
        return result;
    }

private:
    struct Key {
        QEvent::Type type = QEvent::None;
        QPointF global;
        quint64 timestamp = 0;
        bool operator==(const Key&) const = default;
    };

    // Whether the press is routed (the window system's pick lies in a tree of views), and where.
    static std::pair<bool, QWidget*> route(QWidget* picked, QPointF position) {
        View* root = nullptr;
        // Walks up to the window and keeps the outermost View, so hit testing starts from the root
        // of the view tree.
        for (QWidget* w = picked; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (auto* view = qobject_cast<View*>(w)) root = view;
        }
        if (root == nullptr) return {false, nullptr};
        QWidget* hit = root->hitTest(mapPoint(position, picked->window(), root));
        // When hit testing finds nothing, the root's parent widget takes the touch; if the root is
        // itself a window, the touch goes nowhere.
        if (hit == nullptr && !root->isWindow()) hit = root->parentWidget();
        return {true, hit};
    }

    // Sends the event to `target` in its coordinates.
    void forward(QWidget* target, QMouseEvent* original, QPointF position) {
        const QPointF local = mapPoint(position, target->window(), target);
        QMouseEvent copy(original->type(), local, position, original->globalPosition(),
                         original->button(), original->buttons(), original->modifiers(),
                         original->pointingDevice());
        // The copy keeps the original time stamp.
        copy.setTimestamp(original->timestamp());
        // Set around the send so the filter lets the copy, and its propagation to parents during
        // the send, pass through unrouted.
        forwarding_ = true;
        QApplication::sendEvent(target, &copy);
        forwarding_ = false;
    }

    // Stops the event: accepted, or Qt would hand it on to the parents of its own pick.
    static bool consume(QMouseEvent* event) {
        event->accept();
        return true;
    }

    void began(QWidget* hit, QPointF position) {
        for (const auto& r : active_) {
            if (r && r->tracking_) {
                // A press while an older touch is still tracked first cancels and resets that
                // touch's recognizers.
                r->touchCancelled();
                finish(r);
            }
        }
        active_.clear();
        touching_ = true;
        bool controlBetween = false;
        // Walks from the hit widget up to its window, collecting the enabled recognizers of
        // visible views, innermost first.
        for (QWidget* w = hit; w != nullptr; w = w->parentWidget()) {
            auto* view = qobject_cast<View*>(w);
            if (view != nullptr) {
                for (GestureRecognizer* r : view->gestureRecognizers()) {
                    if (!r->isEnabled() || !view->isVisible()) continue;
                    // Once an enabled, interactive Control lies between the touch and a view, that
                    // view's tap recognizers are skipped, so an ancestor's tap does not compete
                    // with the control. The control's own taps are still collected, because the
                    // flag is set only after its recognizers.
                    if (controlBetween && qobject_cast<TapGestureRecognizer*>(r) != nullptr) {
                        continue;
                    }
                    active_.push_back(r);
                }
                auto* control = qobject_cast<Control*>(view);
                if (control != nullptr && control->isEnabled() &&
                    control->isUserInteractionEnabled()) {
                    controlBetween = true;
                }
            }
            if (w->isWindow()) break;
        }
        // Iterates a copy, with null checks, because touchBegan and the actions it triggers may
        // delete recognizers.
        const auto recognizers = active_;
        for (const auto& r : recognizers) {
            if (!r) continue;
            r->tracking_ = true;
            r->touched_ = hit;
            r->position_ = position;
            r->touchBegan(position);
        }
    }

    void moved(QPointF position) {
        const auto recognizers = active_;
        for (const auto& r : recognizers) {
            if (!r || !r->tracking_) continue;
            // A recognizer whose view was deleted or hidden mid-touch is cancelled and leaves the
            // touch.
            if (!r->view_ || !r->view_->isVisible()) {
                r->touchCancelled();
                finish(r);
                continue;
            }
            r->position_ = position;
            r->touchMoved(position);
        }
        retryWaiting();
    }

    void ended(QPointF position) {
        const auto recognizers = active_;
        for (const auto& r : recognizers) {
            if (!r || !r->tracking_) continue;
            r->position_ = position;
            if (!r->view_ || !r->view_->isVisible()) {
                r->touchCancelled();
            } else {
                r->touchEnded(position);
            }
        }
        // Runs once more before finishing, so a recognizer waiting on another that just failed at
        // the release can still fire.
        retryWaiting();
        for (const auto& r : recognizers) {
            if (r && r->tracking_) finish(r);
        }
        active_.clear();
        touching_ = false;
    }

    // Recognizers that waited for others to fail try again, as long as one of them gets on.
    void retryWaiting() {
        // Repeats while any waiting recognizer leaves possible, since its success or failure can
        // release others. It stops after a pass with no change, which includes a pass where
        // everyone is still waiting.
        for (bool changed = true; changed;) {
            changed = false;
            const auto recognizers = active_;
            for (const auto& r : recognizers) {
                if (!r || !r->tracking_ || !r->waitingFor_ || r->state_ != GestureState::possible) {
                    continue;
                }
                // setState reruns all the checks and sets waitingFor_ again if this recognizer
                // must keep waiting.
                r->setState(*r->waitingFor_);
                changed = changed || (r && r->state_ != GestureState::possible);
            }
        }
    }

    static void finish(GestureRecognizer* r) {
        if (r == nullptr) return;
        r->tracking_ = false;
        // reset returns the state to possible and drops any pending wait, ready for the next
        // touch.
        r->reset();
    }

    // Held as QPointers because a recognizer may be deleted during its own action callback.
    QList<QPointer<GestureRecognizer>> active_;
    // True from a press that found a target until its release.
    bool touching_ = false;
    bool forwarding_ = false;
    Key last_;
    bool routed_ = false;       // the touch went by hit testing, not by the window system's pick
    QPointer<QWidget> origin_;  // the window system's pick for the press, which Qt keeps sending to
    QPointer<QWidget> target_;  // where the touch went instead (null: nowhere)
};

void internal::ensureTouchRouting() {
    // Creating the dispatcher is what installs the filter.
    GestureDispatcher::instance();
}

// --- Control ---------------------------------------------------------------------------------

Control::Control(QWidget* parent) : View(parent) {}

Control::~Control() = default;

// Cancelling an idle control does nothing and does not call onTouchCancel.
void Control::cancelTracking() {
    if (!tracking_) return;
    tracking_ = false;
    inside_ = false;
    if (onTouchCancel) {
        // The callback is copied before the call, so it may reassign onTouchCancel without
        // destroying the function being run.
        auto callback = onTouchCancel;
        callback();
    }
}

// Covers root itself if it is a Control, plus every Control below it. They are held as QPointers
// because a cancel callback may delete controls.
void Control::cancelTouches(QWidget* root) {
    if (root == nullptr) return;
    QList<QPointer<Control>> controls;
    if (auto* self = qobject_cast<Control*>(root)) controls.push_back(self);
    for (auto* c : root->findChildren<Control*>()) controls.push_back(c);
    for (const auto& c : controls) {
        if (c) c->cancelTracking();
    }
}

void Control::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent widget.
    if (event->button() != Qt::LeftButton || !isEnabled() || !isUserInteractionEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    tracking_ = true;
    inside_ = true;
    if (onTouchDown) {
        // The callback is copied for the same reason as in cancelTracking.
        auto callback = onTouchDown;
        callback();
    }
}

void Control::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        event->ignore();
        return;
    }
    event->accept();
    // Leaving the bounds does not end tracking; inside_ only records whether the finger is within
    // the slop margin.
    inside_ = withinReach(event->position());
}

bool Control::withinReach(const QPointF& point) const {
    const double slop = kTrackingSlop;
    // With a slop of s, a point up to s outside the bounds on any side still counts as inside.
    return bounds().adjusted(-slop, -slop, slop, slop).contains(point);
}

void Control::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // A release without a tracked press is still accepted, so it does not reach the parents.
    if (!tracking_) return;
    tracking_ = false;
    inside_ = false;
    auto callback = withinReach(event->position()) ? onTouchUpInside : onTouchUpOutside;
    if (callback) callback();
}

void Control::changeEvent(QEvent* event) {
    View::changeEvent(event);
    // Disabling mid-touch cancels tracking; enabling changes nothing.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) cancelTracking();
}

void Control::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    // Hiding the control cancels any touch it was tracking.
    cancelTracking();
}

// --- GestureRecognizer -----------------------------------------------------------------------

GestureRecognizer::GestureRecognizer(Action action, QObject* parent) : QObject(parent) {
    if (action) actions_.push_back(std::move(action));
    // Constructing any recognizer installs the dispatcher, so touches reach it without further
    // setup.
    GestureDispatcher::instance();
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::attach(View* view) {
    // The view becomes the QObject parent, so the recognizer is deleted with it.
    view_ = view;
    setParent(view);
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling mid-touch cancels and resets the recognizer, which drops it from the current touch
    // because the dispatcher skips those not tracking.
    if (!enabled && tracking_) {
        touchCancelled();
        tracking_ = false;
        reset();
    }
}

QWidget* GestureRecognizer::topLevel() const {
    if (touched_) return touched_->window();
    if (view_) return view_->window();
    return nullptr;
}

QPointF GestureRecognizer::location(const QWidget* view) const {
    const QWidget* target = view != nullptr ? view : view_.data();
    QWidget* top = topLevel();
    // With no view or window to map to, the raw window-coordinate position is returned.
    if (target == nullptr || top == nullptr) return position_;
    return mapPoint(position_, top, target);
}

void GestureRecognizer::touchCancelled() {
    if (state_ == GestureState::began || state_ == GestureState::changed) {
        setState(GestureState::cancelled);
    } else if (state_ == GestureState::possible) {
        // A recognizer that never began fails directly, with no actions run; one that had begun
        // goes to cancelled through setState, so its actions see that.
        state_ = GestureState::failed;
    }
}

void GestureRecognizer::reset() {
    state_ = GestureState::possible;
    waitingFor_.reset();
}

namespace {

bool together(GestureRecognizer& a, GestureRecognizer& b) {
    return (a.shouldRecognizeSimultaneously && a.shouldRecognizeSimultaneously(a, b)) ||
           (b.shouldRecognizeSimultaneously && b.shouldRecognizeSimultaneously(b, a));
}

// Whether `waiting` may only begin once `first` has failed.
bool mustFailFirst(GestureRecognizer& first, GestureRecognizer& waiting) {
    return first.shouldBeRequiredToFailBy && first.shouldBeRequiredToFailBy(first, waiting);
}

bool isRecognizing(GestureState state) {
    return state == GestureState::began || state == GestureState::changed;
}

}  // namespace

bool GestureRecognizer::setState(GestureState state) {
    // The other recognizers tracking the current touch; this one may be among them and is skipped
    // below.
    const auto others = GestureDispatcher::instance().activeRecognizers();
    waitingFor_.reset();
    // Conflict rules apply when a gesture begins, or when a discrete one ends straight from
    // possible, as a tap does.
    if (state == GestureState::began ||
        (state == GestureState::ended && state_ == GestureState::possible)) {
        if (shouldBegin && !shouldBegin(*this)) {
            state_ = GestureState::failed;
            return false;
        }
        for (GestureRecognizer* other : others) {
            if (other == this) continue;
            if (mustFailFirst(*other, *this)) {
                // Wait while it may still begin; once it has recognized, this one has lost.
                if (other->state_ == GestureState::possible) {
                    // The requested state is kept; retryWaiting requests it again after each move
                    // and at the end of the touch.
                    waitingFor_ = state;
                    return false;
                }
                if (other->state_ != GestureState::failed) {
                    state_ = GestureState::failed;
                    return false;
                }
                continue;
            }
            // Unless the two may share the touch, one that is already recognizing blocks this one.
            if (!together(*this, *other) && isRecognizing(other->state_)) {
                state_ = GestureState::failed;
                return false;
            }
        }
        // The touch is taken: the other recognizers that may not share it fail.
        for (GestureRecognizer* other : others) {
            if (other == this || other->state_ != GestureState::possible) continue;
            // Also fails those that were waiting for this one to fail, since it has now succeeded.
            if (!together(*this, *other) || mustFailFirst(*this, *other)) {
                other->state_ = GestureState::failed;
            }
        }
        // Only a real began cancels the view's control touches; a tap ending directly does not.
        if (cancelsTouchesInView_ && view_ && state == GestureState::began) {
            Control::cancelTouches(view_);
        }
    }
    state_ = state;
    // Failed and possible states run no actions.
    if (state == GestureState::failed || state == GestureState::possible) return true;
    QPointer<GestureRecognizer> self(this);
    // Actions are copied, and the loop stops if an action deletes this recognizer.
    const auto actions = actions_;
    for (const auto& action : actions) {
        if (!self) break;
        action(*this);
    }
    return true;
}

// --- Tap -------------------------------------------------------------------------------------

TapGestureRecognizer::TapGestureRecognizer(Action action, QObject* parent)
    : GestureRecognizer(std::move(action), parent) {}

void TapGestureRecognizer::touchBegan(QPointF position) { start_ = position; }

void TapGestureRecognizer::touchMoved(QPointF position) {
    if (state() != GestureState::possible) return;
    const QPointF d = position - start_;
    // Moving further than allowableMovement from the press fails the tap at once.
    if (std::hypot(d.x(), d.y()) > allowableMovement) setState(GestureState::failed);
}

void TapGestureRecognizer::touchEnded(QPointF position) {
    if (state() != GestureState::possible) return;
    const QPointF d = position - start_;
    if (std::hypot(d.x(), d.y()) > allowableMovement) {
        setState(GestureState::failed);
        return;
    }
    // A tap goes from possible straight to ended, which runs the conflict checks in setState.
    setState(GestureState::ended);
}

// --- Pan -------------------------------------------------------------------------------------

PanGestureRecognizer::PanGestureRecognizer(Action action, QObject* parent)
    : GestureRecognizer(std::move(action), parent) {}

QPointF PanGestureRecognizer::translation(const QWidget* /*view*/) const {
    // Measured in window coordinates, whatever view is passed.
    return topLevelPosition() - origin_;
}

void PanGestureRecognizer::setTranslation(QPointF translation, const QWidget* /*view*/) {
    // Shifting origin_ makes later reads relative: setting zero now means the next translation is
    // the movement since this call.
    origin_ = topLevelPosition() - translation;
}

QPointF PanGestureRecognizer::velocity(const QWidget* /*view*/) const {
    // For example, with samples at 0.35, 0.42 and 0.50 s, the first within 0.1 s of the newest is
    // 0.42. The velocity is then the displacement since that sample divided by 0.08.
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    // Over the last tenth of a second, so that a pause before the release reads as slow.
    const Sample* first = &samples_.front();
    for (const auto& s : samples_) {
        if (last.time - s.time <= 0.1) {
            first = &s;
            break;
        }
    }
    const double dt = last.time - first->time;
    // A single sample, or samples taken at one instant, give zero instead of a division by zero.
    if (dt <= 0) return {};
    return (last.position - first->position) / dt;
}

void PanGestureRecognizer::sample(QPointF position) {
    samples_.push_back({Scheduler::main().now(), position});
    // At most 32 samples are kept, and the oldest is dropped first.
    if (samples_.size() > 32) samples_.erase(samples_.begin());
}

void PanGestureRecognizer::touchBegan(QPointF position) {
    start_ = position;
    // origin_ starts at the press, so translation counts from touch down rather than from where
    // the threshold was crossed.
    origin_ = position;
    samples_.clear();
    sample(position);
}

void PanGestureRecognizer::touchMoved(QPointF position) {
    sample(position);
    if (state() == GestureState::possible) {
        const QPointF d = position - start_;
        // Begins once the finger is minimumDistance from the press; shorter drags stay possible.
        if (std::hypot(d.x(), d.y()) >= minimumDistance) setState(GestureState::began);
    } else if (state() == GestureState::began || state() == GestureState::changed) {
        setState(GestureState::changed);
    }
}

void PanGestureRecognizer::touchEnded(QPointF position) {
    sample(position);
    if (state() == GestureState::began || state() == GestureState::changed) {
        setState(GestureState::ended);
    } else if (state() == GestureState::possible) {
        // A drag released before reaching minimumDistance fails.
        setState(GestureState::failed);
    }
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    samples_.clear();
}

// --- TouchSimulator --------------------------------------------------------------------------

namespace {
quint64 nextTimestamp() {
    // Strictly increasing stamps make each simulated event differ from the last, so the
    // dispatcher's duplicate check never drops one.
    static quint64 stamp = 1000;
    return ++stamp;
}
}  // namespace

void TouchSimulator::send(int type, QPointF position) {
    // The widget the touch landed on may go mid-touch (a toast timing out under the finger): the
    // window system sends the rest of the touch to the widget under the finger then.
    if (root_ && !target_ && touching_) pick(position);
    if (!root_ || !target_) return;
    // Through global coordinates: the target may have left the root mid-touch.
    const QPointF global = root_->mapToGlobal(position);
    const QPointF local = target_->mapFromGlobal(global);
    const auto eventType = static_cast<QEvent::Type>(type);
    // Moves carry no button but report it held; a release reports none held.
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, local, position, global, button, buttons,
                      Qt::NoModifier);
    event.setTimestamp(nextTimestamp());
    QApplication::sendEvent(target_, &event);
}

void TouchSimulator::press(QPointF position) {
    if (!root_) return;
    pick(position);
    touching_ = true;
    last_ = position;
    send(QEvent::MouseButtonPress, position);
}

// The window system's pick, by geometry; the dispatcher routes it on as hit testing says.
void TouchSimulator::pick(QPointF position) {
    // The deepest child under the point, or the root itself when the point lands on no child.
    QWidget* hit = root_->childAt(position.toPoint());
    target_ = hit != nullptr ? hit : root_.data();
}

void TouchSimulator::move(QPointF position) {
    last_ = position;
    send(QEvent::MouseMove, position);
}

void TouchSimulator::release(QPointF position) {
    last_ = position;
    send(QEvent::MouseButtonRelease, position);
    // Cleared after the release, so a later move without a press has no target and is not sent.
    target_ = nullptr;
    touching_ = false;
}

}  // namespace tarsio::platform
