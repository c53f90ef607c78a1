#pragma once

// An observable list. Every change (setItems, append) runs the observers' handlers right after it,
// on the main thread, in the order the observers were added. An observer is bound to a QObject
// owner and ends with it; removeObserver(owner) ends it earlier. Handlers may change the list or
// add and remove observers: a removed observer is not called again, even later in the same
// round; one added during a round first hears the next change. The list is used on the main
// thread only.

#include <tarsio/platform/lifetime.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarsio::core {

template <class T>
class DataSource {
public:
    explicit DataSource(std::vector<T> items = {}, std::optional<QString> title = std::nullopt)
        : items_(std::move(items)), title_(std::move(title)) {}
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const std::vector<T>& items() const { return items_; }
    const std::optional<QString>& title() const { return title_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }

    // The item at `index`, or nothing when the index is outside the list.
    std::optional<T> item(int index) const {
        if (index < 0 || index >= count()) return std::nullopt;
        return items_[static_cast<std::size_t>(index)];
    }

    void setItems(std::vector<T> items) {
        items_ = std::move(items);
        notifyOf(std::nullopt, std::nullopt);
    }

    void append(T item) {
        const int from = count();
        items_.push_back(std::move(item));
        notifyOf(from, std::nullopt);
    }

    // Adds the items at the end, in order, with one notification for all of them.
    void append(std::vector<T> items) {
        if (items.empty()) return;
        const int from = count();
        items_.insert(items_.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
        notifyOf(from, std::nullopt);
    }

    // Takes the first `n` items off (all of them when there are fewer), with one notification.
    void removeFirst(int n) {
        n = std::min(n, count());
        if (n <= 0) return;
        items_.erase(items_.begin(), items_.begin() + n);
        notifyOf(std::nullopt, n);
    }

    // While the observers hear of an append, the index of the first appended item: the items
    // before it are as they were. None while they hear of another change.
    std::optional<int> appendedFrom() const { return appendedFrom_; }
    // While the observers hear of removeFirst(), how many items left the front: the others are as
    // they were. None while they hear of another change.
    std::optional<int> removedFromFront() const { return removedFromFront_; }

    // Runs `handler` after every change until `owner` is destroyed or removeObserver(owner).
    // `owner` must not be null.
    void addObserver(const QObject* owner, std::function<void()> handler) {
        if (owner == nullptr || !handler) return;
        observers_.push_back(std::make_shared<Observer>(
            Observer{owner, QPointer<const QObject>(owner), std::move(handler)}));
    }

    // Ends every observer bound to `owner`.
    void removeObserver(const QObject* owner) {
        for (auto& observer : observers_) {
            if (observer->key == owner) observer->removed = true;
        }
        prune();
    }

    // Observers whose owner still lives.
    int observerCount() const {
        int n = 0;
        for (const auto& observer : observers_) n += observer->isLive() ? 1 : 0;
        return n;
    }

private:
    struct Observer {
        const QObject* key;
        QPointer<const QObject> owner;
        std::function<void()> handler;
        bool removed = false;
        bool isLive() const { return !removed && !owner.isNull(); }
    };

    void prune() {
        std::erase_if(observers_, [](const auto& observer) { return !observer->isLive(); });
    }

    // Notifies with what the change was, kept only while the observers hear of it (a handler's own
    // change tells of itself).
    void notifyOf(std::optional<int> appendedFrom, std::optional<int> removedFromFront) {
        const std::optional<int> outerAppend = std::exchange(appendedFrom_, appendedFrom);
        const std::optional<int> outerRemove = std::exchange(removedFromFront_, removedFromFront);
        if (!notify()) return;
        appendedFrom_ = outerAppend;
        removedFromFront_ = outerRemove;
    }

    // False when a handler destroyed the list: the caller must not touch it any more.
    bool notify() {
        prune();
        const auto round = observers_;  // observers added by a handler wait for the next change
        const platform::Lifetime::Watch life = lifetime_.watch();
        for (const auto& observer : round) {
            if (life.ended()) return false;  // a handler destroyed the list
            if (!observer->isLive()) continue;
            const auto handler = observer->handler;  // the observer may be removed while it runs
            handler();
        }
        return !life.ended();
    }

    std::vector<T> items_;
    std::optional<QString> title_;
    std::optional<int> appendedFrom_;
    std::optional<int> removedFromFront_;
    std::vector<std::shared_ptr<Observer>> observers_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio::core
