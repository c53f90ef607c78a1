#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/view.h>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

// Touch, standing on the mouse: a press is a touch down, a release a touch up, moves in between
// move the touch. One touch at a time.
//
// Controls report the outcome of a touch that began on them: up inside (released within the
// bounds grown by Control::kTrackingSlop points on every side, as the phone counts a finger that
// drifted off a small or shrinking control as still on it), up outside (released further away),
// or cancel (the touch was taken away: a gesture recognizer of an ancestor began, or the control
// was hidden, disabled, had user interaction turned off or left the window mid-touch). Dragging
// out and back in changes nothing until the release. Positions are the control's own coordinates,
// through its current frame and transform (a button that shrinks as it is pressed shrinks under
// the finger).
//
// Which view a touch begins on is decided by hit testing (view.h): transforms and pointInside
// count, and animating or non-interactive views pass the touch to the view below.
//
// Gesture recognizers attach to a view and see every touch that begins on the view or its
// descendants, before the touched view does. A pan recognizer that begins cancels the touch in
// the touched controls (cancelsTouchesInView); a tap recognizer does not take a touch that began
// on a control inside its view (the control's own action wins). A table's scrolling is such a pan
// recognizer too (TableView::panGestureRecognizer), so it takes part in the rules below.
//
// Arbitration between the recognizers of one touch:
// - Once one has begun, the others fail, unless a shouldRecognizeSimultaneously answer (of either)
//   lets the two run together.
// - When A's shouldBeRequiredToFailBy(A, B) answers true, B may not begin while A may still
//   begin: B waits, and begins (or ends, for a tap) as soon as A fails; if A begins, B fails, even
//   where the two could run together.
// - A recognizer whose shouldBegin answers false fails at once.

namespace tarsio::platform {

class Control : public View {
    Q_OBJECT

public:
    explicit Control(QWidget* parent = nullptr);
    ~Control() override;

    // How far outside its bounds a touch still counts as inside, in points.
    static constexpr double kTrackingSlop = 70;

    std::function<void()> onTouchDown;
    std::function<void()> onTouchUpInside;
    std::function<void()> onTouchUpOutside;
    std::function<void()> onTouchCancel;

    // Between touch down and the touch's end.
    bool isTracking() const { return tracking_; }
    // Whether the tracked touch is now within the bounds and the slop around them.
    bool isTouchInside() const { return tracking_ && inside_; }
    // Ends the tracked touch with a cancel (runs onTouchCancel). Nothing when not tracking.
    void cancelTracking();

    // Cancels the tracked touch of every control at or below `root`.
    static void cancelTouches(QWidget* root);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] bool withinReach(const QPointF& point) const;

    bool tracking_ = false;
    bool inside_ = false;
};

enum class GestureState { possible, began, changed, ended, cancelled, failed };

class GestureRecognizer : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {}, QObject* parent = nullptr);
    ~GestureRecognizer() override;

    void addTarget(Action action);
    View* view() const { return view_; }
    GestureState state() const { return state_; }

    bool isEnabled() const { return enabled_; }
    // Turning a recognizer off mid-gesture cancels the gesture.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // The touch's position in `view` (the recognizer's view when null), in points.
    QPointF location(const QWidget* view = nullptr) const;
    // The view the touch began on (hit testing's pick at the press), while the touch lasts and
    // in the actions it runs; null when it is gone. Where a view was when the touch began, not
    // where it has moved since.
    [[nodiscard]] QWidget* touchedView() const { return touched_; }

    // Delegate answers; unset means the toolkit's defaults (begin: yes; simultaneous: no;
    // required to fail by: no).
    std::function<bool(GestureRecognizer& self)> shouldBegin;
    std::function<bool(GestureRecognizer& self, GestureRecognizer& other)>
        shouldRecognizeSimultaneously;
    // When true for an `other` recognizer of the same touch, `other` waits to begin until this
    // recognizer has failed (or the touch ends).
    std::function<bool(GestureRecognizer& self, GestureRecognizer& other)> shouldBeRequiredToFailBy;

protected:
    // Touch positions are in the coordinates of the top-level widget.
    virtual void touchBegan(QPointF position) = 0;
    virtual void touchMoved(QPointF position) = 0;
    virtual void touchEnded(QPointF position) = 0;
    virtual void touchCancelled();
    // Back to `possible` for the next touch.
    virtual void reset();

    // Moves the state and runs the actions for began, changed, ended and cancelled. Returns
    // false when a `began` was refused (shouldBegin or another recognizer of the touch).
    bool setState(GestureState state);
    QPointF topLevelPosition() const { return position_; }
    void setTopLevelPosition(QPointF position) { position_ = position; }
    QWidget* touchedWidget() const { return touched_; }
    QWidget* topLevel() const;

private:
    friend class View;
    friend class GestureDispatcher;
    void attach(View* view);

    QPointer<View> view_;
    QList<Action> actions_;
    GestureState state_ = GestureState::possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool tracking_ = false;
    // The state a shouldBeRequiredToFailBy answer holds back until the other recognizer fails.
    std::optional<GestureState> waitingFor_;
    QPointF position_;
    QPointer<QWidget> touched_;
};

// Recognizes a press and release with little movement in between (within allowableMovement
// points); the action runs once, with state `ended`.
class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    explicit TapGestureRecognizer(Action action = {}, QObject* parent = nullptr);
    double allowableMovement = 10;

protected:
    void touchBegan(QPointF position) override;
    void touchMoved(QPointF position) override;
    void touchEnded(QPointF position) override;

private:
    QPointF start_;
};

// Recognizes a drag: begins once the touch has moved minimumDistance points, then reports
// changes and the end. translation() is the movement since the touch went down (or since the
// last setTranslation); velocity() is in points per second on the scheduler's clock.
class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    explicit PanGestureRecognizer(Action action = {}, QObject* parent = nullptr);
    double minimumDistance = 10;

    QPointF translation(const QWidget* view = nullptr) const;
    void setTranslation(QPointF translation, const QWidget* view = nullptr);
    QPointF velocity(const QWidget* view = nullptr) const;

protected:
    void touchBegan(QPointF position) override;
    void touchMoved(QPointF position) override;
    void touchEnded(QPointF position) override;
    void reset() override;

private:
    void sample(QPointF position);
    QPointF start_;
    QPointF origin_;
    struct Sample {
        double time;
        QPointF position;
    };
    std::vector<Sample> samples_;
};

// Synthesises mouse events as a touch on a top-level widget, as the window system would deliver
// them: the press goes to the deepest widget whose geometry holds the point, later moves and the
// release to the same widget, and the touch routing then takes them where hit testing says
// (view.h), as it does with real events. Positions are in the root's coordinates. Used by tests
// and the gallery.
class TouchSimulator {
public:
    explicit TouchSimulator(QWidget* root) : root_(root) {}
    void press(QPointF position);
    void move(QPointF position);
    void release(QPointF position);
    void tap(QPointF position) {
        press(position);
        release(position);
    }
    // The widget that received the press.
    QWidget* target() const { return target_; }

private:
    void pick(QPointF position);
    void send(int type, QPointF position);
    QPointer<QWidget> root_;
    QPointer<QWidget> target_;
    bool touching_ = false;  // between a press and its release
    QPointF last_;
};

}  // namespace tarsio::platform
