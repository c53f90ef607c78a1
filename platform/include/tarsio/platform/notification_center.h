#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarsio::platform {

struct Notification {
    QString name;
    QVariantMap userInfo;
    // Who posted it, when the poster said so; null once it is gone.
    QPointer<QObject> sender;
};

// Named notifications with a `QVariantMap` of user information, delivered synchronously, in the
// order observers were added, on the main thread: `post` returns after every observer ran (a post
// from another thread is handed to the main thread and delivered there).
//
// Every observer is bound to an owner and ends with it, so a handler never runs for a destroyed
// object. Observers may add or remove observers (themselves included) while a post runs: a removed
// observer is not called again, even later in the same post; one added during a post first hears
// the next post.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Calls `handler` for every post of `name` (every post at all when `name` is empty) until the
    // observer is removed or `owner` is destroyed. `owner` must not be null.
    ObserverId addObserver(const QObject* owner, const QString& name, Handler handler);
    void removeObserver(ObserverId id);
    // Every observer of `owner`, or only those for `name`.
    void removeObserver(const QObject* owner);
    void removeObserver(const QObject* owner, const QString& name);

    void post(const QString& name, const QVariantMap& userInfo = {}, QObject* sender = nullptr);

    int observerCount() const;
    int observerCount(const QObject* owner) const;

private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

}  // namespace tarsio::platform
