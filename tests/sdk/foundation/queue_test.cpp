/*
 * Tests two containers. The first is a first-in-first-out queue that copies by value. The second
 * is a store that groups subscriber values by owner, where the owner is a QObject or the object of
 * a shared pointer. Entries in the store end when their owner is destroyed, even if nothing calls
 * remove.
 */
#include <tarsio/foundation/queue.h>

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

using tarsio::Queue;
using tarsio::SubscriberStore;

namespace {

TEST(Queue, FirstInFirstOut) {
    Queue<std::string> queue;
    // Dequeuing an empty queue gives no value rather than failing.
    EXPECT_EQ(queue.dequeue(), std::nullopt);
    EXPECT_TRUE(queue.isEmpty());
    for (const char* item : {"a", "b", "c"}) queue.enqueue(item);
    // The copy is taken while three items are queued; the later dequeues and enqueues on the
    // original leave it untouched.
    Queue<std::string> copy = queue;
    EXPECT_EQ(queue.dequeue(), "a");
    // An item queued after a dequeue goes behind the items still waiting.
    queue.enqueue("d");
    EXPECT_EQ(queue.dequeue(), "b");
    EXPECT_EQ(queue.dequeue(), "c");
    EXPECT_EQ(queue.dequeue(), "d");
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(copy.count(), 3u);  // copies are independent
    EXPECT_EQ(copy.dequeue(), "a");
}

TEST(SubscriberStore, GroupsByOwnerInOrder) {
    QObject first;
    QObject second;
    SubscriberStore<int> store;
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(store.getCompletion(&first).empty());
    store.add(1, &first);
    store.add(2, &first);
    // Duplicates are kept, in the order they were added.
    store.add(2, &first);
    store.add(9, &second);
    EXPECT_EQ(store.getCompletion(&first), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(store.all().size(), 4u);

    // The copy keeps its own entries, so removing from the original leaves the copy's three values
    // in place.
    SubscriberStore<int> copy = store;
    store.remove(&first);
    store.remove(&first);  // nothing left: no change
    EXPECT_TRUE(store.getCompletion(&first).empty());
    EXPECT_EQ(store.all(), (std::vector<int>{9}));
    EXPECT_EQ(copy.getCompletion(&first), (std::vector<int>{1, 2, 2}));
}

TEST(SubscriberStore, EntriesEndWithTheirOwner) {
    SubscriberStore<int> store;
    // A new object built in the very storage of a destroyed one has its address.
    alignas(QObject) unsigned char storage[sizeof(QObject)];
    auto* owner = new (storage) QObject;
    store.add(1, owner);
    // Destroying the owner drops its entries without any remove call.
    owner->~QObject();
    EXPECT_TRUE(store.all().empty());

    auto* successor = new (storage) QObject;
    ASSERT_EQ(static_cast<void*>(successor), static_cast<void*>(owner));
    EXPECT_TRUE(store.getCompletion(successor).empty());  // never the old owner's entries
    store.add(2, successor);
    EXPECT_EQ(store.getCompletion(successor), (std::vector<int>{2}));
    successor->~QObject();

    auto shared = std::make_shared<int>(0);
    store.add(3, shared);
    EXPECT_EQ(store.getCompletion(shared), (std::vector<int>{3}));
    const void* address = shared.get();
    // Releasing the last reference drops the entries, and a lookup by the old raw address then
    // finds nothing.
    shared.reset();
    EXPECT_TRUE(store.getCompletion(address).empty());
    EXPECT_TRUE(store.all().empty());
}

TEST(SubscriberStore, StartsFromAReadyMap) {
    QObject first;
    auto second = std::make_shared<int>(0);
    auto gone = std::make_unique<QObject>();
    QObject empty;
    SubscriberStore<int> store(SubscriberStore<int>::Subscribers{
        {&first, {1, 2}}, {second, {3}}, {gone.get(), {4}}, {&empty, {}}});
    gone.reset();  // ready entries end with their owner too

    EXPECT_EQ(store.getCompletion(&first), (std::vector<int>{1, 2}));
    EXPECT_EQ(store.getCompletion(second), (std::vector<int>{3}));
    store.add(5, &empty);  // an owner given an empty list starts with nothing
    EXPECT_EQ(store.getCompletion(&empty), (std::vector<int>{5}));
    std::vector<int> all = store.all();
    // Sorted so that the comparison does not depend on the order of values across owners.
    std::ranges::sort(all);
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 5}));
}

}  // namespace
