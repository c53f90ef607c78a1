/*
 * Tests how ObjectContainerView holds shared objects through a widget. add keeps an object alive
 * after every outside shared_ptr is gone, adding it twice holds it once, and deleting the widget
 * releases it. remove releases only that object, and only from the widget it was added to.
 * Session's counter shows each release at the moment it happens.
 */
#include <tarsio/core/object_container_view.h>

#include <gtest/gtest.h>

#include <QWidget>

using tarsio::core::ObjectContainerView;

namespace {
// Counts its instances, so a test sees exactly when it is released.
struct Session {
    // alive refers to the test's counter, so the counter must outlive the Session.
    explicit Session(int& alive) : alive(alive) { ++alive; }
    ~Session() { --alive; }
    int& alive;
};
}  // namespace

TEST(ObjectContainerViewTest, KeepsTheObjectAliveExactlyAsLongAsTheWidget) {
    int alive = 0;
    auto host = std::make_unique<QWidget>();
    std::weak_ptr<Session> weak;
    {
        auto session = std::make_shared<Session>(alive);
        weak = session;
        ObjectContainerView::add(session, host.get());
        ObjectContainerView::add(session, host.get());  // held once
    }
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(ObjectContainerView::contains(weak.lock().get(), host.get()));
    EXPECT_EQ(ObjectContainerView::container(host.get())->count(), 1);
    host.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(weak.expired());
}

TEST(ObjectContainerViewTest, RemoveLetsGoEarlyAndOnlyOfThatObject) {
    int alive = 0;
    QWidget host;
    QWidget other;
    auto first = std::make_shared<Session>(alive);
    auto second = std::make_shared<Session>(alive);
    ObjectContainerView::add(first, &host);
    ObjectContainerView::add(second, &host);
    const Session* firstAddress = first.get();
    // With both outside owners dropped, only the host's container keeps the two alive from here
    // on.
    first.reset();
    second.reset();
    EXPECT_EQ(alive, 2);

    ObjectContainerView::remove(firstAddress, &other);  // not held there: nothing happens
    EXPECT_EQ(alive, 2);
    ObjectContainerView::remove(firstAddress, &host);
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(ObjectContainerView::contains(firstAddress, &host));
    // The container takes no space and is not a widget child.
    EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());
}
