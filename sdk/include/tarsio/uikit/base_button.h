#pragma once

#include <tarsio/core/base_view.h>

#include <QColor>
#include <QPointer>

#include <functional>

namespace tarsio::platform {
class Control;
}

namespace tarsio {

// The base of every tappable control the library draws itself. When it loads it lays one
// invisible control over its whole area, which receives every touch: a touch down shrinks the view
// to 90 % and runs `onTappedDown`; a release inside springs it back and runs `onTapped`; a release
// outside or a cancelled touch springs it back and runs nothing. Subclasses add their look after
// the base's load step in views that take no touches, so the invisible control gets them all.
class BaseButton : public core::BaseXibView {
    Q_OBJECT

public:
    explicit BaseButton(QWidget* parent = nullptr);
    ~BaseButton() override;

    // Run once per touch down / release inside, after the press or release animation started.
    std::function<void()> onTappedDown;
    std::function<void()> onTapped;
    // Seconds; read each time an animation starts.
    double pressAnimationDuration = 0.15;

    // The default colours of the button configurations. Each is made on first read and may be
    // replaced; a configuration made afterwards takes the new value.
    struct DefaultConfiguration {
        static QColor backgroungColor();
        static void setBackgroungColor(const QColor& color);
        static QColor tintColor();
        static void setTintColor(const QColor& color);
        // Back to white and black (tests).
        static void reset();
    };

protected:
    void viewDidLoad() override;

private:
    // The invisible touch receiver, made on first use and laid over the whole view when it loads.
    // Private: subclasses draw beneath it and never touch it. Tests reach it through the touch
    // that lands on it (TouchSimulator::target()).
    platform::Control* button();
    void animateTouchDown();
    void animateTouchUp();
    void onTouchDown();
    void onTouchUp();
    void onTouchCancel();

    QPointer<platform::Control> button_;
};

}  // namespace tarsio
