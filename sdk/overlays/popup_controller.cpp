#include <tarsio/overlays/popup_controller.h>

#include <QObject>
#include <QPointer>

#include <utility>

namespace tarsio {

namespace {

// A queued popup, through a guard when it is a QObject: its Qt owner may delete it while it waits
// or while it is shown, and the queue must not call a dead object.
struct Entry {
    std::shared_ptr<PopupView> popup;
    QPointer<QObject> guard;
    bool guarded = false;

    bool gone() const { return !popup || (guarded && guard.isNull()); }
};

}  // namespace

struct PopupController::State {
    Queue<Entry> popupViewQueue;
    std::shared_ptr<PopupView> displayingPopupView;
    // Numbers the turns; a completion ends the turn it was made for, and only that one.
    std::uint64_t turn = 0;
};

PopupController::PopupController() : state_(std::make_shared<State>()) {}

PopupController::~PopupController() = default;

void PopupController::pushPopup(std::shared_ptr<PopupView> popup) {
    if (!popup) return;
    QObject* object = dynamic_cast<QObject*>(popup.get());
    state_->popupViewQueue.enqueue(Entry{std::move(popup), object, object != nullptr});
    if (!state_->displayingPopupView) displayFirstQueuedPopupView(state_);
}

std::shared_ptr<PopupView> PopupController::displayingPopupView() const {
    return state_->displayingPopupView;
}

std::size_t PopupController::waitingCount() const {
    return state_->popupViewQueue.count();
}

void PopupController::displayFirstQueuedPopupView(const std::shared_ptr<State>& state) {
    // Popups deleted while they waited are passed over.
    Entry next;
    while (std::optional<Entry> first = state->popupViewQueue.dequeue()) {
        if (!first->gone()) {
            next = std::move(*first);
            break;
        }
    }
    state->displayingPopupView = next.popup;
    const std::uint64_t turn = ++state->turn;
    // Held here too: the popup may end its turn, and so be released by the queue, from inside
    // its own display().
    const std::shared_ptr<PopupView> popup = state->displayingPopupView;
    if (!popup) return;
    std::weak_ptr<State> weak = state;
    const auto endTurn = [weak, turn] {
        const auto alive = weak.lock();
        if (!alive || alive->turn != turn) return;
        displayFirstQueuedPopupView(alive);
    };
    // One deleted while it is shown never calls its completion: its deletion ends its turn.
    if (next.guarded) QObject::connect(next.guard.data(), &QObject::destroyed, endTurn);
    popup->display(endTurn);
}

}  // namespace tarsio
