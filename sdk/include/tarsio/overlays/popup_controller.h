#pragma once

#include <tarsio/foundation/queue.h>
#include <tarsio/platform/held.h>
#include <tarsio/platform/view_controller.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace tarsio {

// Anything the popup queue can show (the quiz question popup, the won-voucher card).
class PopupView {
public:
    virtual ~PopupView() = default;
    // Shows the popup now and keeps `completion`; calls it once the popup has gone from the
    // screen. The queue always passes a completion.
    virtual void display(std::function<void()> completion) = 0;
};

// A popup that is a screen (the quiz question, the won-voucher card), as the queue takes it: the
// returned pointer holds the controller (platform::Held) for as long as any copy of it lives, so
// the queue keeps a waiting or shown popup alive, and once the queue lets go the controller is
// freed unless something else holds or shows it.
template <class Controller>
std::shared_ptr<PopupView> heldPopup(Controller* popup) {
    static_assert(std::is_base_of_v<PopupView, Controller> &&
                      std::is_base_of_v<platform::ViewController, Controller>,
                  "a screen popup is a view controller and a PopupView");
    if (popup == nullptr) return nullptr;
    return std::shared_ptr<PopupView>(
        static_cast<PopupView*>(popup),
        [held = platform::Held<Controller>(popup)](PopupView*) mutable { held = nullptr; });
}

class PopupControlling {
public:
    virtual ~PopupControlling() = default;
    virtual void pushPopup(std::shared_ptr<PopupView> popup) = 0;
};

// Shows popups one at a time, in the order they were pushed. A popup's turn ends when it calls
// the completion it was given; that call shows the next waiting popup, or leaves the queue idle.
//
// Each turn's completion is a one-time token: only the first call of the completion of the popup
// now shown ends a turn. A completion that runs again (a popup that disappears twice) or that
// belongs to an earlier turn does nothing, so it can neither end the turn of the popup shown after
// it nor empty the slot under a popup still on screen. A completion that runs after the queue is
// destroyed does nothing either.
//
// The queue holds the waiting popups and the shown one strongly; destroying it releases them.
// Main thread only.
class PopupController : public PopupControlling {
public:
    PopupController();
    ~PopupController() override;
    PopupController(const PopupController&) = delete;
    PopupController& operator=(const PopupController&) = delete;

    // Appends the popup; when nothing is shown it is displayed before this call returns. A null
    // popup is ignored.
    void pushPopup(std::shared_ptr<PopupView> popup) override;
    // The same for a screen popup, held through heldPopup().
    template <class Controller>
    requires std::is_base_of_v<platform::ViewController, Controller>
    void pushPopup(Controller* popup) { pushPopup(heldPopup(popup)); }

    // The popup shown now, if any, and how many wait behind it.
    [[nodiscard]] std::shared_ptr<PopupView> displayingPopupView() const;
    [[nodiscard]] std::size_t waitingCount() const;

private:
    struct State;
    static void displayFirstQueuedPopupView(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

}  // namespace tarsio
