#pragma once

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarsio::core {

// Keeps objects alive for exactly as long as a widget lives: add() hands a shared_ptr to an
// invisible container that is a child of the widget, so the object is released when the widget is
// destroyed (or earlier, by remove()). An object is held once per widget however often it is
// added. Used on the main thread.
class ObjectContainerView : public QObject {
    Q_OBJECT

public:
    static void add(std::shared_ptr<void> object, QWidget* view);
    // Lets go of the object (compared by address); nothing happens when the widget does not hold
    // it.
    static void remove(const void* object, QWidget* view);
    static void remove(const std::shared_ptr<void>& object, QWidget* view) {
        remove(object.get(), view);
    }
    // Whether the widget holds the object.
    static bool contains(const void* object, const QWidget* view);

    // The widget's container, or null when nothing was ever added to it.
    static ObjectContainerView* container(const QWidget* view);

    int count() const { return static_cast<int>(objects_.size()); }

private:
    explicit ObjectContainerView(QWidget* view);
    std::vector<std::shared_ptr<void>> objects_;
};

}  // namespace tarsio::core
