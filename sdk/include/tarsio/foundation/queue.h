#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarsio {

// First in, first out. A plain value: copies are independent.
template <typename T>
class Queue {
public:
    Queue() = default;

    void enqueue(T element) { items_.push_back(std::move(element)); }

    // The oldest element, removed; nothing when the queue is empty.
    std::optional<T> dequeue() {
        if (isEmpty()) return std::nullopt;
        std::optional<T> front(std::move(items_.front()));
        items_.pop_front();
        return front;
    }

    bool isEmpty() const { return items_.empty(); }
    std::size_t count() const { return items_.size(); }

private:
    std::deque<T> items_;
};

// Elements (usually callbacks) grouped by the object that registered them, so that one owner's
// entries can be found or dropped together and all of them reached at once. A plain value:
// copies are independent.
//
// Owners are found by identity, but an entry is bound to its owner's lifetime: once the owner is
// destroyed its entries are gone, so a new object that happens to get the same address starts
// with none. Owners are QObjects (tracked with QPointer) or objects held by shared_ptr (tracked
// with weak_ptr); the registry never keeps an owner alive.
template <typename T>
class SubscriberStore {
public:
    SubscriberStore() = default;

    void add(T element, const QObject* owner) {
        QPointer<const QObject> tracked(owner);
        slotFor(owner, [tracked] { return !tracked.isNull(); }).push_back(std::move(element));
    }
    template <typename U>
    void add(T element, const std::shared_ptr<U>& owner) {
        std::weak_ptr<U> tracked(owner);
        slotFor(owner.get(), [tracked] { return !tracked.expired(); }).push_back(std::move(element));
    }

    // Drops every element the owner registered; nothing happens when it has none.
    void remove(const void* owner) { entries_.erase(key(owner)); }
    template <typename U>
    void remove(const std::shared_ptr<U>& owner) {
        remove(static_cast<const void*>(owner.get()));
    }

    // The owner's elements in the order they were added; empty when it has none.
    std::vector<T> getCompletion(const void* owner) const {
        const auto it = entries_.find(key(owner));
        if (it == entries_.end() || !it->second.alive()) return {};
        return it->second.elements;
    }
    template <typename U>
    std::vector<T> getCompletion(const std::shared_ptr<U>& owner) const {
        return getCompletion(static_cast<const void*>(owner.get()));
    }

    // Every living owner's elements, each owner's in the order they were added. The order of
    // the owners among themselves is not defined.
    std::vector<T> all() const {
        std::vector<T> result;
        for (const auto& [_, entry] : entries_) {
            if (!entry.alive()) continue;
            result.insert(result.end(), entry.elements.begin(), entry.elements.end());
        }
        return result;
    }

    // Forgets the entries of owners that are gone (they are already invisible to every reader).
    void purge() {
        std::erase_if(entries_, [](const auto& item) { return !item.second.alive(); });
    }

    bool isEmpty() const { return all().empty(); }

private:
    struct Entry {
        std::function<bool()> alive;
        std::vector<T> elements;
    };

    static std::intptr_t key(const void* owner) { return reinterpret_cast<std::intptr_t>(owner); }

    std::vector<T>& slotFor(const void* owner, std::function<bool()> alive) {
        auto it = entries_.find(key(owner));
        if (it != entries_.end() && !it->second.alive()) {
            entries_.erase(it);  // a former owner at this address: its entries are not ours
            it = entries_.end();
        }
        if (it == entries_.end()) {
            it = entries_.emplace(key(owner), Entry{std::move(alive), {}}).first;
        }
        return it->second.elements;
    }

    std::unordered_map<std::intptr_t, Entry> entries_;
};

}  // namespace tarsio
