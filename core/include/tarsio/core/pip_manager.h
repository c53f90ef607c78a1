#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace tarsio::platform {
class Window;
}

namespace tarsio::core {

class PIPContainerController;

// The picture-in-picture window: a small card floating above the library's screens inside the
// app's window (system picture-in-picture over other apps does not exist on this platform). It
// can be dragged anywhere and settles against the nearer side edge inside the safe area; its
// close button runs onClosePipTapped; taps on the card go to whatever recognizer its owner adds to
// the container's view. One window at a time; everything is class-level and on the main thread.
//
// Order of events:
//  - show: the container gets viewWillAppear, the card fades and scales in (0.25 s), the
//    container gets viewDidAppear, then the completion runs.
//  - dismiss: isPIP and isActive turn false at once, so the caller may take the video view back
//    right away (it is not touched again); the card fades out showing its last picture, the
//    container gets viewWillDisappear and viewDidDisappear, the card leaves the window and is
//    deleted unless its controller has a QObject parent of its own, then the completion runs.
//    Without animation the card goes at once and the completion runs on the next pass.
class PIPManager {
public:
    PIPManager() = delete;

    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kMargin = 12;

    // A window is on screen showing its content.
    static bool isPIP();
    // A window exists: shown, or hidden by toggle(false) and waiting to come back.
    static bool isActive();

    // Shows the container in the bottom right corner of the key window (or the given one), inside
    // its safe area and above everything in it; a window already shown is closed first, without animation. The manager takes a
    // container that has no QObject parent. Without a key window nothing is shown and the
    // completion does not run.
    static void show(PIPContainerController* controller, std::function<void()> completion = {});
    static void show(PIPContainerController* controller, platform::Window* window,
                     std::function<void()> completion = {});

    // Closes the window. With no window the completion still runs, on the next pass.
    static void dismiss(bool animated, std::function<void()> completion = {});

    // Shows (true) or hides (false) an active window, or flips it (none). Nothing without one.
    static void toggle(std::optional<bool> visible = std::nullopt);
    // Brings an active window back on top: shown again when hidden, and raised above whatever
    // was put over it.
    static void showIfNeeds();

    // Run by the close button instead of closing the window, when set.
    static std::function<void()>& onClosePipTapped();

    static PIPContainerController* container();
    // The card's frame in its window's coordinates (empty without a window).
    static QRectF frame();

    // Closes any window at once and clears onClosePipTapped. For tests.
    static void reset();
};

}  // namespace tarsio::core
