/*
 * Keeps handlers registered against an owner QObject and an optional name, and calls each live,
 * matching one when a notification is posted. Observers are shared entries in a mutex-guarded
 * vector. Delivery copies that vector under the lock and calls handlers outside it, so a handler
 * may add or remove observers while it runs. An owner's destroyed signal unlinks its observer
 * through a weak pointer to the shared state, so the slot does nothing once the centre is gone. A
 * post from another thread is queued to the application's thread.
 */
#include <tarsio/platform/notification_center.h>

#include <tarsio/platform/application.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <vector>

namespace tarsio::platform {

struct NotificationCenter::Impl {
    struct Observer {
        ObserverId id = 0;
        const QObject* ownerKey = nullptr;  // identity only; never dereferenced
        // Goes null when the owner is destroyed, so delivery and the counts skip that observer
        // even before it is unlinked.
        QPointer<const QObject> owner;
        QString name;
        Handler handler;
        // Set under the mutex when the observer is unlinked; a delivery snapshot still holding it
        // checks this, so a handler that removes a later observer stops that observer's call in
        // the same post.
        bool removed = false;
        // Kept so that an explicit removal can cut the owner's destroyed connection.
        QMetaObject::Connection ownerGone;
    };

    mutable QMutex mutex;
    // Registration order is delivery order, since removal keeps the relative order of the rest.
    std::vector<std::shared_ptr<Observer>> observers;
    // Starts at 1 because addObserver returns 0 for a rejected registration.
    ObserverId nextId = 1;
    // Receives the owners' destroyed signals; lives on the main thread.
    QObject context;

    // Marks and unlinks the observers matching `pred`. Called with the mutex held.
    template <typename Pred>
    std::vector<QMetaObject::Connection> removeIf(Pred pred) {
        std::vector<QMetaObject::Connection> connections;
        auto it = std::remove_if(observers.begin(), observers.end(), [&](const auto& o) {
            if (!pred(*o)) return false;
            o->removed = true;
            // Connections are only collected here; callers disconnect them after the mutex is
            // released.
            connections.push_back(o->ownerGone);
            return true;
        });
        observers.erase(it, observers.end());
        return connections;
    }

    static void disconnectAll(const std::vector<QMetaObject::Connection>& connections) {
        for (const auto& c : connections) QObject::disconnect(c);
    }

    void deliver(const Notification& note) {
        std::vector<std::shared_ptr<Observer>> snapshot;
        {
            QMutexLocker lock(&mutex);
            snapshot = observers;
        }
        for (const auto& o : snapshot) {
            if (o->removed || o->owner.isNull()) continue;
            // An empty observer name receives every notification; otherwise only an exact name
            // match is delivered.
            if (!o->name.isEmpty() && o->name != note.name) continue;
            // Copy: the handler may remove its own observer and so destroy the stored function.
            const Handler handler = o->handler;
            if (handler) handler(note);
        }
    }
};

// The state is shared so that queued posts and destroyed slots can hold weak pointers to it.
NotificationCenter::NotificationCenter() : d_(std::make_shared<Impl>()) {}

NotificationCenter::~NotificationCenter() {
    std::vector<QMetaObject::Connection> connections;
    {
        QMutexLocker lock(&d_->mutex);
        // Every observer is unlinked and marked before its destroyed connection is cut.
        connections = d_->removeIf([](const auto&) { return true; });
    }
    Impl::disconnectAll(connections);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    // The application's state changes reach observers as notices, as the phone's system posts
    // them.
    static const bool watchingState = [] {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app == nullptr) return false;
        QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                         [previous = app->applicationState()](Qt::ApplicationState state) mutable {
                             const bool wasActive = previous == Qt::ApplicationActive;
                             previous = state;
                             if (state == Qt::ApplicationActive && !wasActive) {
                                 center.post(ApplicationNotifications::didBecomeActive());
                             } else if (state != Qt::ApplicationActive && wasActive) {
                                 center.post(ApplicationNotifications::willResignActive());
                             }
                         });
        return true;
    }();
    Q_UNUSED(watchingState);
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QObject* owner,
                                                               const QString& name,
                                                               Handler handler) {
    // A null owner or an empty handler gets 0, which is never a real id.
    if (owner == nullptr || !handler) return 0;
    auto observer = std::make_shared<Impl::Observer>();
    observer->ownerKey = owner;
    observer->owner = owner;
    observer->name = name;
    observer->handler = std::move(handler);
    {
        QMutexLocker lock(&d_->mutex);
        // The id is taken under the lock so concurrent registrations get distinct ids.
        observer->id = d_->nextId++;
        d_->observers.push_back(observer);
    }
    const ObserverId id = observer->id;
    std::weak_ptr<Impl> weak = d_;
    observer->ownerGone = QObject::connect(
        owner, &QObject::destroyed, &d_->context,
        [weak, id] {
            if (auto d = weak.lock()) {
                QMutexLocker lock(&d->mutex);
                // The returned connections are dropped, since the destroyed signal that owns this
                // slot is already firing.
                d->removeIf([id](const auto& o) { return o.id == id; });
            }
        },
        Qt::DirectConnection);
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::vector<QMetaObject::Connection> connections;
    {
        QMutexLocker lock(&d_->mutex);
        connections = d_->removeIf([id](const auto& o) { return o.id == id; });
    }
    Impl::disconnectAll(connections);
}

void NotificationCenter::removeObserver(const QObject* owner) {
    std::vector<QMetaObject::Connection> connections;
    {
        QMutexLocker lock(&d_->mutex);
        // Compares the raw key, so this still matches after the owner has been destroyed.
        connections = d_->removeIf([owner](const auto& o) { return o.ownerKey == owner; });
    }
    Impl::disconnectAll(connections);
}

void NotificationCenter::removeObserver(const QObject* owner, const QString& name) {
    std::vector<QMetaObject::Connection> connections;
    {
        QMutexLocker lock(&d_->mutex);
        connections = d_->removeIf(
            [owner, &name](const auto& o) { return o.ownerKey == owner && o.name == name; });
    }
    Impl::disconnectAll(connections);
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo, QObject* sender) {
    Notification note{name, userInfo, QPointer<QObject>(sender)};
    auto* app = QCoreApplication::instance();
    // With no application instance, delivery happens on the caller's thread.
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        std::weak_ptr<Impl> weak = d_;
        QMetaObject::invokeMethod(
            app,
            [weak, note] {
                if (auto d = weak.lock()) d->deliver(note);
            },
            Qt::QueuedConnection);
        return;
    }
    // Keep the centre's state alive for the whole post, whatever the handlers do.
    auto d = d_;
    d->deliver(note);
}

int NotificationCenter::observerCount() const {
    QMutexLocker lock(&d_->mutex);
    // Only observers whose owner is still alive are counted.
    return static_cast<int>(std::count_if(d_->observers.begin(), d_->observers.end(),
                                          [](const auto& o) { return !o->owner.isNull(); }));
}

int NotificationCenter::observerCount(const QObject* owner) const {
    QMutexLocker lock(&d_->mutex);
    return static_cast<int>(
        std::count_if(d_->observers.begin(), d_->observers.end(), [owner](const auto& o) {
            return o->ownerKey == owner && !o->owner.isNull();
        }));
}

}  // namespace tarsio::platform
