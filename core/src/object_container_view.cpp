/*
 * Keeps shared objects alive for as long as a widget lives by storing them in a QObject child of
 * that widget. The child is found again among the widget's direct children, created on the first
 * add, and destroyed with the widget through Qt parent ownership. add ignores duplicates by
 * address, remove releases one entry, and contains tests membership.
 */
#include <tarsio/core/object_container_view.h>

#include <algorithm>

namespace tarsio::core {

ObjectContainerView::ObjectContainerView(QWidget* view) : QObject(view) {
    setObjectName(QStringLiteral("ObjectContainerView"));
}

ObjectContainerView* ObjectContainerView::container(const QWidget* view) {
    if (view == nullptr) return nullptr;
    // Only direct children are searched, so a holder on a nested child widget does not count for
    // its parent.
    return view->findChild<ObjectContainerView*>(QString(), Qt::FindDirectChildrenOnly);
}

void ObjectContainerView::add(std::shared_ptr<void> object, QWidget* view) {
    if (!object || view == nullptr) return;
    ObjectContainerView* holder = container(view);
    // At most one holder is created per widget through this path, and it is owned by the widget.
    if (holder == nullptr) holder = new ObjectContainerView(view);
    // Identity is by address, so adding the same object twice keeps one reference.
    if (std::any_of(holder->objects_.begin(), holder->objects_.end(),
                    [&](const auto& held) { return held.get() == object.get(); }))
        return;
    holder->objects_.push_back(std::move(object));
}

void ObjectContainerView::remove(const void* object, QWidget* view) {
    ObjectContainerView* holder = container(view);
    if (holder == nullptr || object == nullptr) return;
    // Released after it left the list, so that its destructor may touch the container safely.
    std::shared_ptr<void> released;
    auto it = std::find_if(holder->objects_.begin(), holder->objects_.end(),
                           [&](const auto& held) { return held.get() == object; });
    if (it == holder->objects_.end()) return;
    released = std::move(*it);
    holder->objects_.erase(it);
}

bool ObjectContainerView::contains(const void* object, const QWidget* view) {
    const ObjectContainerView* holder = container(view);
    if (holder == nullptr) return false;
    return std::any_of(holder->objects_.begin(), holder->objects_.end(),
                       [&](const auto& held) { return held.get() == object; });
}

}  // namespace tarsio::core
