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

// An owner as the subscriber registry knows it: its address, and whether it still lives. Owners
// are QObjects (tracked with QPointer) or objects held by shared_ptr (tracked with weak_ptr); a
// key never keeps its owner alive. Keys are equal when their addresses are.
class SubscriberKey {
public:
    SubscriberKey(const QObject* owner)  // NOLINT(google-explicit-constructor)
        : address_(addressOf(owner)) {
        QPointer<const QObject> tracked(owner);
        alive_ = [tracked] { return !tracked.isNull(); };
    }
    template <typename U>
    SubscriberKey(const std::shared_ptr<U>& owner)  // NOLINT(google-explicit-constructor)
        : address_(addressOf(owner.get())) {
        std::weak_ptr<U> tracked(owner);
        alive_ = [tracked] { return !tracked.expired(); };
    }

    // Only the address, for looking an owner up (it counts as gone).
    static SubscriberKey probe(const void* owner) { return SubscriberKey(addressOf(owner)); }

    std::intptr_t address() const { return address_; }
    bool isAlive() const { return alive_ && alive_(); }
    bool operator==(const SubscriberKey& other) const { return address_ == other.address_; }

private:
    explicit SubscriberKey(std::intptr_t address) : address_(address) {}
    static std::intptr_t addressOf(const void* owner) {
        return reinterpret_cast<std::intptr_t>(owner);
    }
    std::intptr_t address_;
    std::function<bool()> alive_;
};

}  // namespace tarsio

template <>
struct std::hash<tarsio::SubscriberKey> {
    std::size_t operator()(const tarsio::SubscriberKey& key) const noexcept {
        return std::hash<std::intptr_t>()(key.address());
    }
};

namespace tarsio {

// Elements (usually callbacks) grouped by the object that registered them, so that one owner's
// entries can be found or dropped together and all of them reached at once. A plain value:
// copies are independent.
//
// Owners are found by identity, but an entry is bound to its owner's lifetime: once the owner is
// destroyed its entries are gone, so a new object that happens to get the same address starts
// with none. The registry never keeps an owner alive.
template <typename T>
class SubscriberStore {
public:
    using Subscribers = std::unordered_map<SubscriberKey, std::vector<T>>;

    SubscriberStore() = default;
    // A registry holding a ready map; owners given an empty list hold nothing.
    explicit SubscriberStore(Subscribers subscribers) : subscribers_(std::move(subscribers)) {
        std::erase_if(subscribers_, [](const auto& item) { return item.second.empty(); });
    }

    void add(T element, const QObject* owner) {
        slotFor(SubscriberKey(owner)).push_back(std::move(element));
    }
    template <typename U>
    void add(T element, const std::shared_ptr<U>& owner) {
        slotFor(SubscriberKey(owner)).push_back(std::move(element));
    }

    // Drops every element the owner registered; nothing happens when it has none.
    void remove(const void* owner) { subscribers_.erase(SubscriberKey::probe(owner)); }
    template <typename U>
    void remove(const std::shared_ptr<U>& owner) {
        remove(static_cast<const void*>(owner.get()));
    }

    // The owner's elements in the order they were added; empty when it has none.
    std::vector<T> getCompletion(const void* owner) const {
        const auto it = subscribers_.find(SubscriberKey::probe(owner));
        if (it == subscribers_.end() || !it->first.isAlive()) return {};
        return it->second;
    }
    template <typename U>
    std::vector<T> getCompletion(const std::shared_ptr<U>& owner) const {
        return getCompletion(static_cast<const void*>(owner.get()));
    }

    // Every living owner's elements, each owner's in the order they were added. The order of
    // the owners among themselves is not defined.
    std::vector<T> all() const {
        std::vector<T> result;
        for (const auto& [owner, elements] : subscribers_) {
            if (!owner.isAlive()) continue;
            result.insert(result.end(), elements.begin(), elements.end());
        }
        return result;
    }

    // Forgets the entries of owners that are gone (they are already invisible to every reader).
    void purge() {
        std::erase_if(subscribers_, [](const auto& item) { return !item.first.isAlive(); });
    }

    bool isEmpty() const { return all().empty(); }

private:
    std::vector<T>& slotFor(const SubscriberKey& owner) {
        auto it = subscribers_.find(owner);
        if (it != subscribers_.end() && !it->first.isAlive()) {
            subscribers_.erase(it);  // a former owner at this address: its entries are not ours
            it = subscribers_.end();
        }
        if (it == subscribers_.end()) it = subscribers_.emplace(owner, std::vector<T>{}).first;
        return it->second;
    }

    Subscribers subscribers_;
};

}  // namespace tarsio
