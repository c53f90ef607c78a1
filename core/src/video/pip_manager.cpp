#include <tarsio/core/pip_manager.h>

#include <tarsio/core/pip_container_controller.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>

#include "src/video/pip_internal.h"

#include <QChildEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tarsio::core {

namespace {

using platform::View;
using platform::Window;

// Keeps the card above whatever the window gains later (a pushed or presented screen). The card
// is held as a QWidget: read while it is being destroyed, a pointer of View would cast the widget
// half torn down back to a View.
class KeepOnTop : public QObject {
public:
    KeepOnTop(Window* window, View* card) : QObject(window), card_(card) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && card_ &&
            static_cast<QChildEvent*>(event)->child() != card_.data()) {
            const QPointer<QWidget> card = card_;
            platform::Scheduler::main().nextPass([card] {
                if (card) card->raise();
            }, this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> card_;
};

struct PIPState {
    QPointer<PIPContainerController> controller;
    // Read through hostWindow(): while the window is torn down it is still here but no longer a
    // Window, and a QPointer<Window> would cast it to one.
    QPointer<QWidget> window;
    QPointer<KeepOnTop> keeper;
    QPointer<platform::PanGestureRecognizer> pan;
    bool owned = false;
    bool hidden = false;
    QPointF dragStart;
    std::function<void()> onClose;
};

PIPState& state() {
    static PIPState instance;
    return instance;
}

// The window the card floats in; none once it is gone or being torn down.
Window* hostWindow() { return qobject_cast<Window*>(state().window.data()); }

View* card() {
    auto& s = state();
    return s.controller ? s.controller->viewIfLoaded() : nullptr;
}

// The part of the window the card may sit in: its bounds inside the safe area, less the margin.
QRectF allowedArea(const Window* window) {
    const platform::EdgeInsets safe = platform::Screen::main().safeAreaInsets();
    const QRectF bounds = window->bounds();
    return bounds.adjusted(safe.left + PIPManager::kMargin, safe.top + PIPManager::kMargin,
                           -(safe.right + PIPManager::kMargin), -(safe.bottom + PIPManager::kMargin));
}

// Where a card with this centre comes to rest: against the nearer side, inside the allowed area.
QPointF restingCenter(const Window* window, QPointF center, QSizeF size) {
    const QRectF area = allowedArea(window);
    const double left = area.left() + size.width() / 2;
    const double right = area.right() - size.width() / 2;
    const double top = area.top() + size.height() / 2;
    const double bottom = std::max(top, area.bottom() - size.height() / 2);
    const double x = (center.x() < window->bounds().center().x()) ? left : right;
    return {x, std::clamp(center.y(), top, bottom)};
}

void handlePan(platform::GestureRecognizer& recognizer) {
    auto& s = state();
    auto& pan = static_cast<platform::PanGestureRecognizer&>(recognizer);
    View* view = recognizer.view();
    Window* window = hostWindow();
    if (view == nullptr || view != card() || window == nullptr) return;
    switch (recognizer.state()) {
    case platform::GestureState::began:
        s.dragStart = view->center();
        [[fallthrough]];
    case platform::GestureState::changed:
        view->setCenter(s.dragStart + pan.translation(window));
        break;
    case platform::GestureState::ended:
    case platform::GestureState::cancelled: {
        const QPointF target = restingCenter(window, view->center(), view->frame().size());
        const QPointer<View> guard(view);
        platform::animate(PIPManager::kAnimationDuration, 0, platform::AnimationOption::curveEaseOut,
                          [guard, target] {
                              if (guard) guard->setCenter(target);
                          });
        break;
    }
    default:
        break;
    }
}

// Takes the card out of its window and hands everything back: the embedded view leaves the card
// when it is still inside, the controller is told it disappeared and is deleted when the manager
// owns it. The card leaves hidden and stays so until it is shown in a window again: a widget
// without a parent that is shown becomes a window of its own on the display, and deleting the
// last visible one quits the application. The window repaints all the card covered, the border
// and the edges of its rounded corners included.
void tearDown(const QPointer<PIPContainerController>& controller, bool owned,
              const QPointer<platform::PanGestureRecognizer>& pan) {
    if (!controller) return;
    View* view = controller->viewIfLoaded();
    if (view != nullptr) {
        if (pan) view->removeGestureRecognizer(pan);
        view->setContentOverride({});
        view->removeAllAnimations();
        view->removeFromSuperview();
    }
    controller->endAppearanceTransition();
    if (!controller) return;
    controller->releaseEmbeddedView();
    if (view != nullptr) {
        platform::performWithoutAnimation([view] {
            view->setAlpha(1);
            view->setTransform(platform::Transform::identity());
        });
    }
    if (owned) controller->deleteLater();
}

}  // namespace

namespace detail {

void pipCloseTapped() {
    // A copy: the hook may replace itself or close the window while it runs.
    const auto hook = state().onClose;
    if (hook) {
        hook();
        return;
    }
    PIPManager::dismiss(true);
}

}  // namespace detail

bool PIPManager::isActive() {
    const auto& s = state();
    return s.controller && hostWindow() != nullptr && card() != nullptr;
}

bool PIPManager::isPIP() { return isActive() && !state().hidden; }

PIPContainerController* PIPManager::container() { return isActive() ? state().controller.data() : nullptr; }

QRectF PIPManager::frame() {
    View* view = isActive() ? card() : nullptr;
    return view != nullptr ? view->frame() : QRectF();
}

std::function<void()>& PIPManager::onClosePipTapped() { return state().onClose; }

void PIPManager::show(PIPContainerController* controller, std::function<void()> completion) {
    show(controller, Window::keyWindow(), std::move(completion));
}

void PIPManager::show(PIPContainerController* controller, Window* window,
                      std::function<void()> completion) {
    if (controller == nullptr || window == nullptr) return;
    if (isActive()) {
        if (state().controller == controller) {
            showIfNeeds();
            if (completion) platform::Scheduler::main().nextPass(std::move(completion));
            return;
        }
        dismiss(false);
    }

    auto& s = state();
    s.controller = controller;
    s.window = window;
    s.hidden = false;
    s.owned = controller->QObject::parent() == nullptr;
    if (s.owned) controller->setParent(window);

    View* view = controller->view();
    const QSizeF size(PIPContainerController::kWidth, PIPContainerController::kHeight);
    const QRectF area = allowedArea(window);
    platform::performWithoutAnimation([&] {
        view->setFrame(QRectF(QPointF(area.right() - size.width(), area.bottom() - size.height()), size));
        view->setAlpha(0);
        view->setTransform(platform::Transform::scale(0.8));
    });
    // Added first: the card sits in the window itself, outside any screen, so the appearance is
    // driven here and not by the platform's follow-the-parent rule.
    window->addSubview(view);
    // Shown inside the window even when it was hidden (toggle(false)) as it last left one.
    view->setHidden(false);
    view->raise();
    controller->beginAppearanceTransition(true, true);
    s.keeper = new KeepOnTop(window, view);
    s.pan = new platform::PanGestureRecognizer(handlePan);
    view->addGestureRecognizer(s.pan);

    const QPointer<PIPContainerController> guard(controller);
    platform::animate(
        kAnimationDuration, 0, platform::AnimationOption::curveEaseOut,
        [view] {
            view->setAlpha(1);
            view->setTransform(platform::Transform::identity());
        },
        [guard, completion = std::move(completion)](bool) {
            // Still the shown window and still appearing (not dismissed meanwhile).
            if (guard && state().controller == guard &&
                guard->appearanceState() == platform::AppearanceState::appearing)
                guard->endAppearanceTransition();
            if (completion) completion();
        });
}

void PIPManager::dismiss(bool animated, std::function<void()> completion) {
    auto& s = state();
    if (!isActive()) {
        s.controller = nullptr;
        if (completion) platform::Scheduler::main().nextPass(std::move(completion));
        return;
    }
    const QPointer<PIPContainerController> controller = s.controller;
    const QPointer<platform::PanGestureRecognizer> pan = s.pan;
    const bool owned = s.owned;
    const bool visible = !s.hidden;
    View* view = controller->viewIfLoaded();
    delete s.keeper.data();
    s.controller = nullptr;
    s.window = nullptr;
    s.pan = nullptr;
    s.hidden = false;
    s.owned = false;

    controller->beginAppearanceTransition(false, animated && visible);
    if (!controller) {
        if (completion) platform::Scheduler::main().nextPass(std::move(completion));
        return;
    }

    if (!animated || !visible || !platform::areAnimationsEnabled()) {
        tearDown(controller, owned, pan);
        if (completion) platform::Scheduler::main().nextPass(std::move(completion));
        return;
    }

    // The caller usually takes the video view back at once; the card fades out with its last
    // picture instead of turning black.
    const QPixmap last = view->snapshot();
    const QSizeF size = view->bounds().size();
    view->setContentOverride([last, size](QPainter& painter) {
        painter.drawPixmap(QRectF(QPointF(0, 0), size), last, QRectF(last.rect()));
    });
    platform::animate(
        kAnimationDuration, 0, platform::AnimationOption::curveEaseIn,
        [view] {
            view->setAlpha(0);
            view->setTransform(platform::Transform::scale(0.8));
        },
        [controller, owned, pan, completion = std::move(completion)](bool) {
            tearDown(controller, owned, pan);
            if (completion) completion();
        });
}

void PIPManager::toggle(std::optional<bool> visible) {
    if (!isActive()) return;
    auto& s = state();
    const bool show = visible.value_or(s.hidden);
    if (show) {
        showIfNeeds();
        return;
    }
    s.hidden = true;
    card()->setHidden(true);
}

void PIPManager::showIfNeeds() {
    if (!isActive()) return;
    state().hidden = false;
    View* view = card();
    view->setHidden(false);
    view->raise();
}

void PIPManager::reset() {
    dismiss(false);
    state().onClose = nullptr;
}

}  // namespace tarsio::core
