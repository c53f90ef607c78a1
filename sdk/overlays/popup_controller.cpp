#include <tarsio/overlays/popup_controller.h>

#include <utility>

namespace tarsio {

struct PopupController::State {
    Queue<std::shared_ptr<PopupView>> popupViewQueue;
    std::shared_ptr<PopupView> displayingPopupView;
    // Numbers the turns; a completion ends the turn it was made for, and only that one.
    std::uint64_t turn = 0;
};

PopupController::PopupController() : state_(std::make_shared<State>()) {}

PopupController::~PopupController() = default;

void PopupController::pushPopup(std::shared_ptr<PopupView> popup) {
    if (!popup) return;
    state_->popupViewQueue.enqueue(std::move(popup));
    if (!state_->displayingPopupView) displayFirstQueuedPopupView(state_);
}

std::shared_ptr<PopupView> PopupController::displayingPopupView() const {
    return state_->displayingPopupView;
}

std::size_t PopupController::waitingCount() const {
    return state_->popupViewQueue.count();
}

void PopupController::displayFirstQueuedPopupView(const std::shared_ptr<State>& state) {
    state->displayingPopupView = state->popupViewQueue.dequeue().value_or(nullptr);
    const std::uint64_t turn = ++state->turn;
    // Held here too: the popup may end its turn, and so be released by the queue, from inside
    // its own display().
    const std::shared_ptr<PopupView> popup = state->displayingPopupView;
    if (!popup) return;
    std::weak_ptr<State> weak = state;
    popup->display([weak, turn] {
        const auto alive = weak.lock();
        if (!alive || alive->turn != turn) return;
        displayFirstQueuedPopupView(alive);
    });
}

}  // namespace tarsio
