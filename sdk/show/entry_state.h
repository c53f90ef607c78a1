#pragma once

// The entry object's private state that its source files share: the screens it has on view and
// the socket step of the start-up chain under way.

#include "foundation/logging.h"
#include "screens.h"

#include <tarsio/core/pip_container_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/show/live_commerce_session.h>

#include <QPointer>

#include <functional>

namespace tarsio {

class LiveCommerceSession::Screens {
public:
    // Strong: presented on the host screen (which then owns it) or, without one, a QObject child
    // of the entry object.
    QPointer<NavigationController> navigation;
    QPointer<LoadingController> loading;
    QPointer<LiveShowController> liveShow;
    // The panel opened last: a QObject child of the live show screen (it goes with the screen),
    // kept after it closed until the next one opens.
    QPointer<PopupPanelController> popup;
    QPointer<ChatController> chat;  // in the panel, while it is open
    QPointer<NetworkErrorController> networkError;
    // The picture-in-picture window this object opened.
    QPointer<core::PIPContainerController> pip;
    // The library's own share sheet, opened over the host's window by the share button: it
    // shares the show, and goes with it.
    QPointer<platform::ShareSheet> shareSheet;
    // The next look at a host screen whose dismissal of another screen is under way.
    platform::TimerHandle presentWait;
    QMetaObject::Connection hostDestroyed;

    // Pushes the screen. The loading screen leaves the stack when it disappears; one that never
    // appeared (the start-up was done before the library's screens had finished sliding in) is
    // taken out here, so that the screen pushed after it is the root the show returns to.
    void push(platform::ViewController* screen) {
        navigation->push(screen, true);
        navigation->afterTransition([navigation = navigation, loading = loading] {
            if (!navigation || !loading) return;
            QList<platform::ViewController*> stack = navigation->viewControllers();
            if (stack.size() < 2 || !stack.removeOne(loading)) return;
            navigation->setViewControllers(stack, false);
        });
    }
};

// The socket step of the chain: its completion runs once, when the server acknowledges the
// registration, refuses it or the time limit passes.
struct LiveCommerceSession::Handshake {
    SocketStepCompletion completion;
    platform::TimerHandle deadline;
    // Why the step failed, once known (the socket's error, the server's "connection" result).
    std::optional<FailureCause> cause;
    bool registered = false;  // "registration" went out
};

// Whether the screen has left its countdown for the live show.
inline bool isLive(LiveShowController& screen) {
    return screen.liveView() && !screen.liveView()->isHidden();
}

// Runs `work` with the entry object when it still exists.
template <class F>
auto weakly(const std::weak_ptr<LiveCommerceSession>& weak, F work) {
    return [weak, work = std::move(work)](auto&&... args) {
        if (auto self = weak.lock()) work(*self, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace tarsio
