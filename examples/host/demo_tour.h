#pragma once

// The demo without a display: the shop's user goes through the whole show, on the manual clock,
// and each stage is saved as a PNG of the phone's window.

#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarsio::platform {
class TextField;
}

namespace tarsio::showserver {
class ShowServer;
}

namespace tarsio::demo {

class HostApp;

class DemoTour {
public:
    DemoTour(HostApp& app, QString outputDir);

    // Runs every stage; answers the PNG files written, in order. A stage that cannot be reached
    // is reported on stderr and the tour goes on with the next that can.
    QStringList run();

private:
    // Moves the show's clock on, letting the loopback traffic and the video's frames through.
    void advance(double seconds);
    // Moves on a second at a time until the condition holds; false after `maxSeconds`.
    bool waitFor(const std::function<bool()>& condition, double maxSeconds = 30);
    // Lets real time pass, the show's clock standing still, until the condition holds (at most
    // `maxMilliseconds`): for what the network and the decoder take.
    bool settle(const std::function<bool()>& condition, int maxMilliseconds = 3000);
    void tap(QWidget* widget);
    // Types the text into the field, key by key, and sends it with the return key.
    void type(platform::TextField* field, const QString& text);
    // A finger moving from one point of the window to another.
    void drag(QPointF from, QPointF to);
    // Closes the bottom panel on view as a user does, with a swipe down from its top.
    void swipeDownPanel();
    // The top-most widget of that kind that a finger on its middle would touch; none when there is
    // none.
    template <class T>
    T* visible() const;
    // The first answer of the quiz question on view.
    QWidget* firstChoice() const;
    // Whether a widget of that kind is on view, touchable or not.
    template <class T>
    bool shown() const;
    void capture(const QString& stage);
    void miss(const QString& stage, const QString& why);

    HostApp& app_;
    QString outputDir_;
    QStringList written_;
};

}  // namespace tarsio::demo
