// The entry object itself: the class-level slot, its lifetime on the host screen, the delegates,
// the host's product page with picture-in-picture and the actions invokable by name.
#include "entry_fixture.h"

#include <tarsio/catalog/voucher.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <QApplication>

using namespace tarsio;
using namespace tarsio::test;

namespace {

class ShopListener : public TarsioCommerceVoucherDelegate, public TarsioCommerceQuizDelegate {
public:
    void didWinVoucher(const std::shared_ptr<UserSettings>& user,
                       const std::shared_ptr<const Voucher>& voucher) override {
        heard << QStringLiteral("voucher ") + voucher->code();
        users.push_back(user);
    }
    void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>& user, const QString& q,
                                    const QString& a) override {
        heard << QStringLiteral("right ") + q + u' ' + a;
        users.push_back(user);
    }
    void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>& user, const QString& q,
                                      const QString& a) override {
        heard << QStringLiteral("wrong ") + q + u' ' + a;
        users.push_back(user);
    }
    QStringList heard;
    std::vector<std::shared_ptr<UserSettings>> users;
};

class PipDelegate : public TarsioCommerceSDKPIPDelegate {
public:
    void didTapOnPIPCloseButton() override { ++closes; }
    void didTapOnPIP() override { ++taps; }
    int closes = 0;
    int taps = 0;
};

class EntryObjectTest : public EntryFixture {
protected:
    std::shared_ptr<Product> product() const {
        return session().catalogDataSource()->items().at(0);
    }
};

TEST_F(EntryObjectTest, SharedNamesTheLatestObjectAndOnlyItsOwnEndClearsIt) {
    auto first = create();
    const auto firstEnvironment = TrackAnswerSelectionKorviAPI::environment;
    auto second = create();
    ASSERT_TRUE(firstEnvironment);
    EXPECT_NE(TrackAnswerSelectionKorviAPI::environment, firstEnvironment);  // injected afresh
    EXPECT_EQ(TarsioLiveCommerce::shared(), second);
    first.reset();
    EXPECT_EQ(TarsioLiveCommerce::shared(), second);
    second.reset();
    EXPECT_EQ(TarsioLiveCommerce::shared(), nullptr);
}

TEST_F(EntryObjectTest, TheHostScreenKeepsItUntilDismissWhichRunsToItsEnd) {
    present();
    const std::weak_ptr<TarsioLiveCommerce> weak = entry;
    entry.reset();
    run();
    ASSERT_FALSE(weak.expired());  // the host view holds it

    // Called with no other owner: it lets go of the last one on its way, and must still finish.
    TarsioLiveCommerce* raw = weak.lock().get();
    raw->dismiss();
    EXPECT_TRUE(weak.expired());
    run(6.0);
    // The session was reported to the end, by the tracker's last batch.
    QStringList names;
    for (const core::HTTPRequest& request : http->requests()) {
        for (const QJsonValue& e :
             FakeHTTPAdapter::jsonBody(request).value(QLatin1String("events")).toArray()) {
            names << e.toObject().value(QLatin1String("name")).toString();
        }
    }
    EXPECT_EQ(names.mid(names.size() - 2),
              (QStringList{QStringLiteral("session_duration"), QStringLiteral("show_closed")}));
}

// A host deletes the entry object as it would any QObject, while the host screen's view still
// holds it (the host itself keeps a weak_ptr): the session ends as dismiss() ends it, the view's
// hold with it, and the show's close button, tapped on the screens sliding away, finds nothing to
// act on.
class EntryDeletionTest : public EntryFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(EntryDeletionTest, DeletingTheEntryObjectEndsItsSessionAsDismissDoes) {
    const bool later = GetParam();
    presentLiveShow();
    const std::weak_ptr<TarsioLiveCommerce> weak = entry;
    TarsioLiveCommerce* raw = entry.get();
    const std::function<void()> closeTapped = screen->onCloseTapped();
    const QPointer<core::VideoController> video = screen->videoController();
    entry.reset();
    ASSERT_FALSE(weak.expired());

    if (later) {
        raw->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        delete raw;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(core::ObjectContainerView::contains(raw, host->view()));
    EXPECT_EQ(TarsioLiveCommerce::shared(), nullptr);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->state(), core::VideoController::State::stopped);
    closeTapped();
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    const std::vector<QString> names = sentEventNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(
        std::vector<QString>(names.end() - 2, names.end()),
        (std::vector<QString>{QStringLiteral("session_duration"), QStringLiteral("show_closed")}));
}

INSTANTIATE_TEST_SUITE_P(DeleteOrDeleteLater, EntryDeletionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DeleteLater" : "Delete");
                         });

// The floating window belongs to the show on screen: an older entry object, dismissed, that the
// host still calls (its PIP delegate, its product page's way back) leaves it alone.
TEST_F(EntryObjectTest, AnOldEntryObjectLeavesTheCurrentShowsPictureInPictureAlone) {
    presentLiveShow();
    const std::shared_ptr<TarsioLiveCommerce> old = entry;
    old->dismiss();
    run();
    ASSERT_EQ(host->presentedViewController(), nullptr);

    presentLiveShow();
    ASSERT_NE(entry, old);
    session().productImageTapped(product());
    run();
    ASSERT_TRUE(core::PIPManager::isPIP());
    auto* container = core::PIPManager::container();

    old->dismiss();
    old->popToLiveStreamController();
    const QPointer<platform::ViewController> refused = new platform::ViewController();
    old->presentViewController(refused, false);
    run();
    EXPECT_TRUE(refused.isNull()) << "a controller the old object cannot present is let go";
    EXPECT_TRUE(core::PIPManager::isPIP());
    EXPECT_EQ(core::PIPManager::container(), container);
    EXPECT_EQ(container->videoController(), screen->videoController());
    EXPECT_EQ(navigation()->viewControllers().size(), 2);  // the user is still on the product page
}

// A host window hidden, or closed while the application lives on without it, shows the show to
// nobody: the session ends as dismissed. A presentation from a screen of a hidden window is
// refused as one from no window.
TEST_F(EntryObjectTest, AHiddenHostWindowEndsTheShowAndTakesNoNewOne) {
    const bool quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    const std::vector<std::pair<const char*, std::function<void(platform::Window&)>>> ways = {
        {"hide", [](platform::Window& w) { w.hide(); }},
        {"close", [](platform::Window& w) { w.close(); }},
    };
    for (const auto& [name, hideWindow] : ways) {
        SCOPED_TRACE(name);
        window.makeKeyAndVisible();
        presentLiveShow();
        const QPointer<core::VideoController> video = screen->videoController();
        const std::size_t eventsBefore = sentEvents().size();

        hideWindow(window);
        run();
        EXPECT_EQ(host->presentedViewController(), nullptr);
        EXPECT_TRUE(!video || video->state() == core::VideoController::State::stopped);
        const std::vector<SentEvent> events = sentEvents();
        ASSERT_EQ(events.size(), eventsBefore + 2);
        EXPECT_EQ(events[eventsBefore].name, QStringLiteral("session_duration"));
        EXPECT_EQ(events[eventsBefore + 1].name, QStringLiteral("show_closed"));

        expectPresentRefusedAsNotOnView();
    }
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
}

// A window hidden and shown again within one pass (the host changing its flags) has not gone,
// nor has a minimised one: the show goes on.
TEST_F(EntryObjectTest, AWindowShownAgainAtOnceOrMinimisedKeepsTheShow) {
    presentLiveShow();
    window.hide();
    window.show();
    window.showMinimized();
    run();
    EXPECT_EQ(host->presentedViewController(), navigation());
    EXPECT_NE(screen->videoController()->state(), core::VideoController::State::stopped);
    window.showNormal();
}

// What the live show screen reports (a copied code, an answered question) reaches the host's
// delegates given to create(), with the user, through the entry object; without them it goes
// nowhere.
TEST_F(EntryObjectTest, TheScreensReportsReachTheHostWithTheUser) {
    auto listener = std::make_shared<ShopListener>();
    voucherDelegate = listener;
    quizDelegate = listener;
    presentLiveShow();

    screen->didWinVoucher(std::make_shared<VoucherValue>(
        QStringLiteral("v-1"), QStringLiteral("SPRING10"), QStringLiteral("10% off"), QString()));
    const auto question = std::make_shared<Question>();
    question->title = QStringLiteral("Which sole?");
    Choice right;
    right.answer = QStringLiteral("Gum");
    right.isCorrentAnswer = true;
    Choice wrong = right;
    wrong.isCorrentAnswer = false;
    const auto event = std::make_shared<QuestionnaireSocketEvent>(question, QStringLiteral("sid"));
    screen->userDidSelectedChoice(0, right, event);
    screen->userDidSelectedChoice(1, wrong, event);
    EXPECT_EQ(listener->heard, (QStringList{QStringLiteral("voucher SPRING10"),
                                            QStringLiteral("right Which sole? Gum"),
                                            QStringLiteral("wrong Which sole? Gum")}));
    for (const auto& u : listener->users) EXPECT_EQ(u, user);

    listener.reset();  // held weakly: nothing to call
    voucherDelegate.reset();
    quizDelegate.reset();
    screen->didWinVoucher(std::make_shared<VoucherValue>(
        QStringLiteral("v-2"), QStringLiteral("FREESHIP"), QString(), QString()));
    screen->userDidSelectedChoice(0, right, event);
}

TEST_F(EntryObjectTest, DelegatesAreHeldWeakly) {
    present();
    EXPECT_EQ(entry->delegate(), delegate);
    delegate.reset();
    EXPECT_EQ(entry->delegate(), nullptr);
}

TEST_F(EntryObjectTest, TheProductPageTakesTheVideoIntoPictureInPictureAndBack) {
    presentLiveShow();
    session().productImageTapped(product());
    run();
    ASSERT_EQ(delegate->requested.size(), 1u);
    EXPECT_EQ(navigation()->viewControllers().size(), 2);
    EXPECT_TRUE(core::PIPManager::isPIP());
    ASSERT_TRUE(core::PIPManager::container());
    EXPECT_EQ(core::PIPManager::container()->videoController(), screen->videoController());

    // A second picture-tap toggles the window instead of opening another.
    auto* container = core::PIPManager::container();
    session().togglePIP(false);
    EXPECT_EQ(core::PIPManager::container(), container);
    EXPECT_FALSE(core::PIPManager::isPIP());
    session().togglePIP(true);

    bool returned = false;
    entry->popToLiveStreamController([&] { returned = true; });
    run();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(core::PIPManager::isActive());
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->videoController()->view()->parentWidget(), screen->videoPlayerContainer());

    std::vector<QString> tail;
    for (const SentEvent& e : sentEvents()) tail.push_back(e.name + u' ' + e.text("screen"));
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(std::vector<QString>(tail.end() - 2, tail.end()),
              (std::vector<QString>{QStringLiteral("screen_shown client_screen"),
                                    QStringLiteral("product_image_tapped ")}));
}

// A host that keeps its screens in its own object tree and closes the window: the window's
// widgets go first, and with them the entry object the host screen's view held, while the host
// screen lives on. The floating window closes and the player stops with the entry object.
TEST_F(EntryObjectTest, AWindowClosedUnderAHostScreenItDoesNotOwnEndsThePictureInPicture) {
    QObject hostsOwner;
    auto* ownWindow = new platform::Window();
    const QPointer<platform::ViewController> ownHost = new platform::ViewController(&hostsOwner);
    ownWindow->setRootViewController(ownHost);
    ownWindow->makeKeyAndVisible();
    backend.show = FakeBackend::defaultShow(0);
    entry = create();
    ASSERT_TRUE(entry->present(ownHost));
    completeHandshake();
    screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    session().productImageTapped(product());
    run();
    ASSERT_TRUE(core::PIPManager::isPIP());
    const QPointer<core::VideoController> video = screen->videoController();
    const std::weak_ptr<TarsioLiveCommerce> weakEntry = entry;
    entry.reset();

    delete ownWindow;
    EXPECT_TRUE(ownHost);
    EXPECT_TRUE(weakEntry.expired());
    EXPECT_FALSE(core::PIPManager::isActive());
    run();
    ASSERT_TRUE(video);  // the library's screens stay with the host screen that presented them
    EXPECT_EQ(video->state(), core::VideoController::State::stopped);
}

TEST_F(EntryObjectTest, ViewItemGoesToTheHostAndNowhereElse) {
    presentLiveShow();
    session().viewItemTapped(product());
    run();
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selectedFrom, session().liveShowController());
    EXPECT_EQ(navigation()->viewControllers().size(), 1);
    EXPECT_FALSE(core::PIPManager::isActive());
    const auto first = sentEventNames();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), QStringLiteral("view_item_tapped"));

    delegate.reset();  // without a host delegate only the events go
    session().productImageTapped(product());
    session().viewItemTapped(product());
    run();
    const auto names = sentEventNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(std::vector<QString>(names.end() - 2, names.end()),
              (std::vector<QString>{QStringLiteral("product_image_tapped"),
                                    QStringLiteral("view_item_tapped")}));
    EXPECT_FALSE(core::PIPManager::isActive());
}

TEST_F(EntryObjectTest, TheWindowsActionsGoByTheirRuntimeNames) {
    auto pip = std::make_shared<PipDelegate>();
    pipDelegate = pip;
    presentLiveShow();
    session().productImageTapped(product());
    run();

    // The window's close button and a tap on it reach the host's delegate given to create(), by
    // name.
    core::PIPManager::onClosePipTapped()();
    EXPECT_TRUE(QMetaObject::invokeMethod(entry.get(), "pipTapped"));
    EXPECT_EQ(pip->closes, 1);
    EXPECT_EQ(pip->taps, 1);

    // "dismissViewControllerWithCompletion:" returns to the show, it does not close the library.
    bool returned = false;
    EXPECT_TRUE(QMetaObject::invokeMethod(entry.get(), "dismissViewControllerWithCompletion",
                                          Q_ARG(std::function<void()>, [&] { returned = true; })));
    run();
    EXPECT_TRUE(returned);
    EXPECT_EQ(top(), session().liveShowController());
    EXPECT_EQ(host->presentedViewController(), navigation());

    // Without a PIP delegate the close button closes the library.
    session().productImageTapped(product());
    run();
    entry->setPipDelegate(nullptr);
    EXPECT_TRUE(QMetaObject::invokeMethod(entry.get(), "pipCloseTapped"));
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(core::PIPManager::isActive());
}

}  // namespace
