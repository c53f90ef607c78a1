#pragma once

// Public API: a host application reaches this header through view.h and view_controller.h.

#include <QPointer>

#include <type_traits>
#include <utility>

namespace tarsio::platform {

class View;
class ViewController;

namespace detail {
void hold(View* view);
void letGo(View* view);
void hold(ViewController* controller);
void letGo(ViewController* controller);
}  // namespace detail

// A strong reference to a heap-made View or ViewController, for owners that are not its QObject
// parent: a screen that keeps a panel to close it later, a queue that keeps the popup it shows.
// While a Held refers to it, nothing frees it: a controller that leaves its container, presenter
// or stack stays, and can be shown again; a view removed from its superview stays too. When the
// last holder of any kind lets go (see the ownership rules in view.h and view_controller.h), it is
// deleted on the next pass. Copies hold too; a moved-from Held holds nothing.
//
//     Held<PanelController> panel_{new PanelController};
//     panel_->present(...);   // later: panel_ = nullptr lets it go
template <class T>
class Held {
    static_assert(std::is_base_of_v<View, T> || std::is_base_of_v<ViewController, T>,
                  "Held keeps views and view controllers");

public:
    Held() = default;
    Held(T* object) : object_(object) {  // NOLINT(google-explicit-constructor): reads as a pointer
        if (object != nullptr) detail::hold(object);
    }
    Held(const Held& other) : Held(other.get()) {}
    Held(Held&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Held& operator=(Held other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Held() {
        if (object_) detail::letGo(object_.data());
    }

    // Null once the object was deleted by somebody else.
    T* get() const { return object_.data(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !object_.isNull(); }

private:
    QPointer<T> object_;
};

}  // namespace tarsio::platform
