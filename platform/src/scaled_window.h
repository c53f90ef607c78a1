#pragma once

// A phone window drawn scaled down, as a whole, on a display too small for it
// (Window::makeKeyAndVisible). Qt's own scale factor cannot do this: below 1 it leaves widgets
// unscaled and cut off.

#include <QGraphicsView>
#include <QPointer>

class QGraphicsProxyWidget;

namespace tarsio::platform {

class Window;

namespace internal {

// The widget the window is drawn in: a top-level widget, or one in the window's place among a
// host's widgets. A top-level view never deletes the window: it gives it back when it goes
// (release()). One in the host's widgets took the window's place there, so it goes with them and
// deletes the window with it, as they would have.
//
// The mouse. The window's views take touches by their own hit testing, from mouse events that
// reach widgets of the window; the graphics view would hand its mouse events to whatever widget Qt
// picks under the point, through the scene. So the view's own mouse events are taken first (an
// application-wide filter, installed after the window's touch routing, sees them before it) and
// sent to the window instead, at the point of the window under the mouse.
//
// Visibility. Hidden or closed (the window manager's close button), the view hides the window
// with it, so that what watches the window sees it go; Window hides or closes the view likewise.
// Minimised, it is hidden to the window system but still visible to Qt, and so is the window.
class ScaledWindowView : public QGraphicsView {
public:
    // Draws the window at `scale`: a window inside a host's widget is taken out of it and the view
    // put in its place (the same page of a QStackedWidget, the same place in a layout, or the same
    // geometry), then drawn; the view is owned by those widgets. Otherwise a top-level view.
    static ScaledWindowView* drawScaled(Window& window, double scale);
    ~ScaledWindowView() override;

    double scale() const { return scale_; }
    // In a host's widgets, rather than a window of its own.
    bool isEmbedded() const { return parentWidget() != nullptr; }
    // Being deleted (and deleting the window with it, when embedded).
    bool isGoing() const { return going_; }
    // Takes the window out of the scene, unshown; the view no longer follows it.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ScaledWindowView(Window& window, double scale);

    double scale_;
    QPointer<Window> window_;
    QPointer<QGraphicsProxyWidget> proxy_;
    QPointer<QWidget> pressed_;
    bool going_ = false;
};

// The ratio at which a window of `size` points fits the screen's free area `available`, with room
// for the window manager's title bar and borders: 1 when it fits as it is, never below 0.1.
double fittingScale(const QSizeF& size, const QRect& available);

// Whether the platform shows windows on a display (not offscreen or minimal).
bool hasDisplay();

}  // namespace internal
}  // namespace tarsio::platform
