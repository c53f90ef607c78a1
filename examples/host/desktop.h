#pragma once

// The demo on a desktop display: the phone window (which the platform fits to the screen it opens
// on), the keys a desktop user expects (Escape, Ctrl+Q), and, for scripts that drive the demo
// through the window system, a line for each screen the user comes to with where its controls are.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace tarsio::demo {

class HostApp;

class DesktopWindow : public QObject {
    Q_OBJECT
public:
    // Shows the host's phone window, at most `scale` times the desktop's size (below 1 the
    // platform draws it scaled down as a whole: Qt's own scale factor leaves widgets unscaled and
    // cut off below 1).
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
    QTimer poll_;
    QString seen_;
    QString printed_;
};

}  // namespace tarsio::demo
