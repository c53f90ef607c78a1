/*
 * Tests a DataSource list that holds items and a title, read through count and item, where item
 * gives nothing for an index outside the list. Observers are registered under a QObject owner and
 * run after each append or setItems. During a notification, appendedFrom gives the index where an
 * append began. An observer ends when its owner is removed or destroyed, and a handler may add or
 * remove observers, or even destroy the list, in the middle of a round.
 */
#include <tarsio/core/data_source.h>

#include <gtest/gtest.h>

#include <QObject>

using tarsio::core::DataSource;

TEST(DataSourceTest, ReadsAndNotifiesAfterEveryChange) {
    DataSource<QString> list({"a"}, QStringLiteral("Chat"));
    EXPECT_EQ(list.title(), "Chat");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0), "a");
    // An index equal to count and a negative index both give no item.
    EXPECT_FALSE(list.item(1));
    EXPECT_FALSE(list.item(-1));

    QObject screen;
    std::vector<int> countsSeen;
    std::vector<std::optional<int>> appendsSeen;
    // The handler reads the list when it is called, so each entry shows the state right after one
    // change.
    list.addObserver(&screen, [&] {
        countsSeen.push_back(list.count());
        appendsSeen.push_back(list.appendedFrom());
    });
    // Appending "b" to {"a"} gives a count of 2 and makes appendedFrom 1, the index of the first
    // new item.
    list.append("b");
    list.setItems({"x", "y", "z"});
    list.setItems({});
    EXPECT_EQ(countsSeen, (std::vector<int>{2, 3, 0}));
    // Only an append says where it added; a replaced list may differ anywhere.
    EXPECT_EQ(appendsSeen, (std::vector<std::optional<int>>{1, std::nullopt, std::nullopt}));
    EXPECT_FALSE(list.appendedFrom());  // outside a notification
}

TEST(DataSourceTest, ObserversEndWhenRemovedOrWhenTheirOwnerGoes) {
    DataSource<int> list;
    auto first = std::make_unique<QObject>();
    QObject second;
    int firstCalls = 0;
    int secondCalls = 0;
    list.addObserver(first.get(), [&] { ++firstCalls; });
    // Both observers under the same owner run, so one append adds 2 to firstCalls.
    list.addObserver(first.get(), [&] { ++firstCalls; });
    list.addObserver(&second, [&] { ++secondCalls; });
    list.append(1);
    EXPECT_EQ(firstCalls, 2);

    // Removing by owner ends both of that owner's observers at once.
    list.removeObserver(first.get());
    list.append(2);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 2);

    list.addObserver(first.get(), [&] { ++firstCalls; });
    // Destroying the owner ends its observer without removeObserver; observerCount of 1 shows it
    // was taken out, not just skipped.
    first.reset();
    list.append(3);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 3);
    EXPECT_EQ(list.observerCount(), 1);
}

TEST(DataSourceTest, HandlersMayChangeObserversAndTheListWhileNotified) {
    DataSource<int> list;
    QObject a;
    QObject b;
    QObject late;
    std::vector<QString> calls;
    list.addObserver(&a, [&] {
        calls.push_back("a");
        list.removeObserver(&b);  // b is not called in this round
        list.addObserver(&late, [&] { calls.push_back("late"); });
    });
    list.addObserver(&b, [&] { calls.push_back("b"); });
    list.append(1);
    // "late" is registered during the round but is first called on a later change.
    EXPECT_EQ(calls, (std::vector<QString>{"a"}));

    // A handler that destroys the list ends the round safely.
    auto owned = std::make_unique<DataSource<int>>();
    QObject killer;
    QObject after;
    int afterCalls = 0;
    // The killer runs first and destroys the list, so the round stops before "after" is called.
    owned->addObserver(&killer, [&] { owned.reset(); });
    owned->addObserver(&after, [&] { ++afterCalls; });
    owned->append(1);
    EXPECT_FALSE(owned);
    EXPECT_EQ(afterCalls, 0);
}
