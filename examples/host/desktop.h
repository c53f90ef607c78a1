#pragma once

// The demo on a desktop display: the phone window fitted to the screen it opens on, the keys a
// desktop user expects (Escape, Ctrl+Q), and, for scripts that drive the demo through the window
// system, a line for each screen the user comes to with where its controls are.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <memory>

class QGraphicsView;
class QWidget;

namespace tarsio::demo {

class HostApp;

// The ratio at which a window of `phone` points fits the screen's free area `available` (with
// room for a title bar and borders); 1 when it fits as it is.
double fittingScale(const QSizeF& phone, const QRect& available);

class DesktopWindow : public QObject {
    Q_OBJECT
public:
    // Shows the host's phone window, `scale` times the desktop's size. Below 1 it is drawn scaled
    // down as a whole, inside a view of the scaled size: Qt's own scale factor leaves widgets
    // unscaled and cut off below 1.
    DesktopWindow(HostApp& app, double scale);
    ~DesktopWindow() override;

    // The window on the desktop: the phone window itself, or the view it is drawn in.
    QWidget* topLevel() const;
    // The display's pixel under a point of the phone window.
    QPoint displayPoint(const QPointF& windowPoint) const;

    // From now on prints "Screen: NAME KEY=X,Y ..." each time what the window shows has changed
    // and stood still for a moment: the screen on top and the middles of the controls a user
    // taps there, in the display's pixels.
    void printScreens();

private:
    QString describe() const;

    HostApp& app_;
    std::unique_ptr<QGraphicsView> view_;
    QTimer poll_;
    QString seen_;
    QString printed_;
};

}  // namespace tarsio::demo
