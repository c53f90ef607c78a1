#pragma once

// The demo without a display: the shop's user goes through the whole show and each stage is saved
// as a PNG of the phone's window. Against the embedded show server the walk runs on the manual
// clock, so every stage is caught when it should be; against an outside backend, whose show runs
// on its own time, it runs on the real clock and goes by what the screen shows, each wait bounded.

#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarsio::platform {
class TextField;
}

namespace tarsio::demo {

class HostApp;

class DemoTour {
public:
    enum class Clock {
        manual,  // the show's clock moves as the walk moves it (the embedded server)
        real,    // the show runs on its own time (an outside backend)
    };

    struct Result {
        QStringList written;  // the PNG files, in order
        QStringList missed;   // the stages not reached, each with why
        // Why the show did not start, as the user sees it on the screen saved last; empty when
        // it started.
        QString failure;
    };

    DemoTour(HostApp& app, QString outputDir, Clock clock);

    // Runs every stage. A stage that cannot be reached is reported on stderr and the walk goes on
    // with the next that can; a start-up that fails ends the walk on the screen it leaves.
    Result run();

private:
    enum class Outcome { pending, live, noLiveShow, closed };

    // Moves the show on by `seconds`: the manual clock, letting the loopback traffic and the
    // video's frames through; on the real clock, that much time.
    void advance(double seconds);
    // Moves on until the condition holds; false after `maxSeconds` of the show's time.
    bool waitFor(const std::function<bool()>& condition, double maxSeconds = 30);
    // Waits for what the backend brings when it pleases: on the manual clock `showSeconds` of the
    // embedded show's time, on the real clock up to `realSeconds`.
    bool waitForBackend(const std::function<bool()>& condition, double showSeconds,
                        double realSeconds);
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
    // A screen of that kind of the library's whose view is on the window; none when there is none.
    template <class C>
    C* screenShown() const;
    Outcome startupOutcome() const;
    // The loading stage, once the shop's logo has faded in (or the loading screen has gone).
    void captureLoading();
    void capture(const QString& stage);
    void miss(const QString& stage, const QString& why);

    HostApp& app_;
    QString outputDir_;
    Clock clock_;
    Result result_;
};

}  // namespace tarsio::demo
