#include <tarsio/overlays/popup_controller.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tarsio {
namespace {

// A popup that logs when it is shown and keeps every completion it was given.
class FakePopup : public PopupView {
public:
    FakePopup(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void display(std::function<void()> completion) override {
        log_.append(name_);
        completions.push_back(std::move(completion));
        if (onDisplay) onDisplay();
    }
    // Runs the completion of the popup's latest turn.
    void disappear() const { completions.back()(); }

    std::vector<std::function<void()>> completions;
    std::function<void()> onDisplay;

private:
    QString name_;
    QStringList& log_;
};

class PopupControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePopup> popup(const QString& name) {
        return std::make_shared<FakePopup>(name, shown);
    }
    QStringList shown;
    PopupController queue;
};

TEST_F(PopupControllerTest, ShowsOnePopupAtATimeInArrivalOrder) {
    auto a = popup("A"), b = popup("B"), c = popup("C");
    queue.pushPopup(a);
    EXPECT_EQ(shown, QStringList{"A"});  // shown inside the push
    queue.pushPopup(b);
    queue.pushPopup(c);
    EXPECT_EQ(shown, QStringList{"A"});
    EXPECT_EQ(queue.waitingCount(), 2u);

    a->disappear();
    EXPECT_EQ(shown, (QStringList{"A", "B"}));
    b->disappear();
    EXPECT_EQ(shown, (QStringList{"A", "B", "C"}));
    c->disappear();
    EXPECT_EQ(queue.displayingPopupView(), nullptr);  // idle again

    auto d = popup("D");
    queue.pushPopup(d);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), "D");
    EXPECT_EQ(queue.displayingPopupView(), d);
}

TEST_F(PopupControllerTest, TheSamePopupPushedTwiceTakesTwoTurns) {
    auto a = popup("A");
    queue.pushPopup(a);
    queue.pushPopup(a);
    a->disappear();
    EXPECT_EQ(shown, (QStringList{"A", "A"}));
    ASSERT_EQ(a->completions.size(), 2u);
    a->completions[0]();  // the first turn's completion again: that turn is over
    EXPECT_EQ(queue.displayingPopupView(), a);
    a->completions[1]();
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
}

TEST_F(PopupControllerTest, APopupThatDisappearsTwiceCannotEndTheNextPopupsTurn) {
    auto a = popup("A"), b = popup("B"), c = popup("C");
    queue.pushPopup(a);
    queue.pushPopup(b);
    queue.pushPopup(c);
    a->disappear();
    a->disappear();  // a late second call: B stays on screen, C keeps waiting
    EXPECT_EQ(shown, (QStringList{"A", "B"}));
    EXPECT_EQ(queue.displayingPopupView(), b);

    b->disappear();
    c->disappear();
    b->disappear();  // after the queue went idle, an old token does not disturb the next push
    auto d = popup("D");
    queue.pushPopup(d);
    a->disappear();
    EXPECT_EQ(queue.displayingPopupView(), d);
}

TEST_F(PopupControllerTest, ACompletionCalledFromInsideDisplayShowsTheNextPopupAtOnce) {
    auto a = popup("A"), b = popup("B"), c = popup("C");
    queue.pushPopup(c);  // keeps the slot busy while A and B queue up
    queue.pushPopup(a);
    queue.pushPopup(b);
    // A goes at once, and calls its completion twice on the way.
    FakePopup* rawA = a.get();
    a->onDisplay = [rawA] {
        rawA->disappear();
        rawA->disappear();
    };
    std::weak_ptr<FakePopup> weakA = a;
    a.reset();  // only the queue holds A now; it is released while its display() runs
    c->disappear();
    EXPECT_EQ(shown, (QStringList{"C", "A", "B"}));
    EXPECT_EQ(queue.displayingPopupView(), b);
    EXPECT_TRUE(weakA.expired());
}

TEST_F(PopupControllerTest, ACompletionAfterTheQueueIsGoneDoesNothing) {
    auto a = popup("A"), b = popup("B");
    std::weak_ptr<FakePopup> waiting = b;
    {
        PopupController shortLived;
        shortLived.pushPopup(a);
        shortLived.pushPopup(b);
    }
    b.reset();
    EXPECT_TRUE(waiting.expired());  // the waiting popup was released with the queue
    a->disappear();
    EXPECT_EQ(shown, QStringList{"A"});
}

TEST_F(PopupControllerTest, ANullPopupIsIgnored) {
    queue.pushPopup(nullptr);
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
    EXPECT_EQ(queue.waitingCount(), 0u);
}

}  // namespace
}  // namespace tarsio

namespace tarsio {
namespace {

// A popup that is a screen, as the quiz question and the won-voucher card are.
class ScreenPopup : public platform::ViewController, public PopupView {
public:
    void display(std::function<void()> completion) override { done = std::move(completion); }
    std::function<void()> done;
};

TEST(PopupControllerScreens, TheQueueKeepsAScreenPopupUntilItsTurnIsOver) {
    platform::ManualClock clock;
    QPointer<ScreenPopup> first = new ScreenPopup();
    QPointer<ScreenPopup> second = new ScreenPopup();
    {
        PopupController queue;
        queue.pushPopup(first.data());
        queue.pushPopup(second.data());
        clock.flush();
        ASSERT_TRUE(first && second);  // shown and waiting: both held
        first->done();
        clock.flush();
        EXPECT_TRUE(first.isNull());  // its turn over and nobody else holding it
        ASSERT_TRUE(second);
        EXPECT_EQ(queue.displayingPopupView().get(), static_cast<PopupView*>(second.data()));
    }
    clock.flush();
    EXPECT_TRUE(second.isNull());  // released with the queue
}

// Its Qt owner (the screen it was made for) deletes a popup while it waits, or while it is shown:
// the queue passes over the first and lets the second's deletion end its turn, calling neither.
TEST(PopupControllerScreens, APopupDeletedByItsOwnerIsPassedOver) {
    platform::ManualClock clock;
    QObject owner;
    auto* shown = new ScreenPopup();
    auto* waiting = new ScreenPopup();
    auto* last = new ScreenPopup();
    for (ScreenPopup* p : {shown, waiting, last}) p->setParent(&owner);
    const auto unowned = [](ScreenPopup* p) {
        return std::shared_ptr<PopupView>(p, [](PopupView*) {});  // the owner's to delete
    };
    PopupController queue;
    queue.pushPopup(unowned(shown));
    queue.pushPopup(unowned(waiting));
    queue.pushPopup(unowned(last));
    ASSERT_EQ(queue.displayingPopupView().get(), static_cast<PopupView*>(shown));
    delete waiting;  // while it waits
    delete shown;    // while it is shown: its completion never comes
    EXPECT_EQ(queue.displayingPopupView().get(), static_cast<PopupView*>(last));
    EXPECT_EQ(queue.waitingCount(), 0u);
    ASSERT_TRUE(last->done);
    last->done();
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
}

}  // namespace
}  // namespace tarsio
