#pragma once

// What the phone window shows, as a user would find it: the widget of a kind that a finger would
// touch, and the library's screens on view. The walk without a display taps what these find; on a
// display they say where things are.

#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include <QList>
#include <QObject>
#include <QPoint>

namespace tarsio::demo {

// Whether a finger on the middle of `widget` would touch it (or one of its subviews).
inline bool isTouchable(platform::Window& window, QWidget* widget) {
    if (widget == nullptr || !widget->isVisibleTo(&window)) return false;
    const QPoint centre = widget->mapTo(&window, widget->rect().center());
    if (!window.rect().contains(centre)) return false;
    QWidget* hit = window.hitTest(centre);
    return hit == widget || widget->isAncestorOf(hit);
}

// The top-most widget of that kind that a finger on its middle would touch (it, not something
// over it or off the screen); none when there is none.
template <class T>
T* touchable(platform::Window& window) {
    T* top = nullptr;
    int topY = 0;
    for (T* widget : window.findChildren<T*>()) {
        if (!isTouchable(window, widget)) continue;
        const int centreY = widget->mapTo(&window, widget->rect().center()).y();
        if (top == nullptr || centreY < topY) {
            top = widget;
            topY = centreY;
        }
    }
    return top;
}

// A screen of that kind whose view is on the window; none when there is none.
template <class C>
C* screenOnView(platform::Window& window) {
    for (platform::View* view : window.findChildren<platform::View*>()) {
        auto* screen = qobject_cast<C*>(view->viewController());
        if (screen && view->isVisibleTo(&window)) return screen;
    }
    return nullptr;
}

}  // namespace tarsio::demo
