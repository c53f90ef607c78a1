// What the host sees of one whole session, by value: every analytics event with every field, in
// order, each delegate call with its arguments, the picture-in-picture hand-over and what dismiss()
// clears and stops. A table per moment, so that a wrong field, a lost or an extra event fails.
#include "entry_fixture.h"

#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>

#include <QJsonDocument>

using namespace tarsio;
using namespace tarsio::test;

namespace {

class PipRecorder : public TarsioCommerceSDKPIPDelegate {
public:
    void didTapOnPIPCloseButton() override { heard << QStringLiteral("close"); }
    void didTapOnPIP() override { heard << QStringLiteral("tap"); }
    QStringList heard;
};

class HostEffectsTest : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        platform::ShareService::shared().setPresenter(
            [](const QStringList&, QWidget*, platform::ShareService::Completion done) {
                if (done) done(platform::ShareOutcome::cancelled);
            });
        socketServer.probeDelay = 0.0125;  // the socket's round trip: 12.5 ms
    }
    void TearDown() override {
        platform::ShareService::shared().setPresenter({});
        EntryFixture::TearDown();
    }
    // The events sent since the last call, each as its name and its fields in compact JSON.
    QStringList newEvents() {
        QStringList fresh;
        const std::vector<SentEvent> all = sentEvents();
        for (std::size_t i = seen; i < all.size(); ++i) {
            fresh << all[i].name + u' ' +
                         QString::fromUtf8(
                             QJsonDocument(all[i].properties).toJson(QJsonDocument::Compact));
        }
        seen = all.size();
        return fresh;
    }
    PopupPanelController* panel() const {
        return qobject_cast<PopupPanelController*>(session().popupController());
    }
    std::size_t seen = 0;
};

QString showFields(const char* more = "") {
    return QStringLiteral(R"("collection_id":"col-1","collection_name":"Sneakers")") +
           QLatin1String(more);
}

TEST_F(HostEffectsTest, AWholeSessionAsTheHostAndTheAnalyticsSeeIt) {
    backend.show = FakeBackend::defaultShow(0);
    present();
    EXPECT_EQ(newEvents(), (QStringList{
                               R"(screen_shown {"screen":"loading_screen","show_id":""})",
                               R"(session_start {"entry_point":"home-banner"})",
                           }));
    completeHandshake();
    screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(newEvents(), (QStringList{
                               R"(screen_shown {"screen":"live_show_screen","show_id":"show-1"})",
                           }));
    // The socket's round trip, as the like and share events carry it.
    socketServer.ping();
    run();
    EXPECT_EQ(session().latency(), QStringLiteral("12 ms"));

    screen->onLikeTapped()();
    screen->toggleUIComponents();
    screen->onShareTapped()();
    run();
    EXPECT_EQ(newEvents(),
              (QStringList{
                  "like_tapped {" + showFields(R"(,"latency":"12 ms","show_id":"show-1"})"),
                  R"(controls_toggled {"show_id":"show-1","visible":false})",
                  "share_tapped {" + showFields(R"(,"latency":"12 ms","show_id":"show-1"})"),
              }));

    // The catalog: opened, dragged to full height and back, closed by its button.
    screen->onCartTapped()();
    run();
    ASSERT_TRUE(panel() && panel()->isPresented());
    panel()->onMaximized();
    panel()->onMinimized();
    screen->onCartTapped()();
    run();
    EXPECT_EQ(newEvents(),
              (QStringList{
                  "catalog_shown {" + showFields(R"(,"expanded":false,"show_id":"show-1"})"),
                  "catalog_shown {" + showFields(R"(,"expanded":true,"show_id":"show-1"})"),
                  "catalog_shown {" + showFields(R"(,"expanded":false,"show_id":"show-1"})"),
                  "catalog_closed {" + showFields(R"(,"show_id":"show-1"})"),
              }));

    // The chat: opened, the keyboard up, a line sent, the keyboard down, closed.
    screen->onChatTapped()();
    run();
    auto* chat = qobject_cast<ChatController*>(panel()->contentViewController());
    ASSERT_TRUE(chat);
    panel()->onKeyboardAppearanceChanged(true);
    chat->onMessageSend(QStringLiteral("Size 42?"));
    run();
    panel()->onKeyboardAppearanceChanged(false);
    screen->onChatTapped()();
    run();
    EXPECT_EQ(newEvents(),
              (QStringList{
                  R"(chat_opened {"show_id":"show-1"})",
                  R"(chat_keyboard_toggled {"show_id":"show-1","visible":true})",
                  "chat_message_sent {" +
                      showFields(R"(,"show_id":"show-1","text":"Size 42?"})"),
                  R"(chat_keyboard_toggled {"show_id":"show-1","visible":false})",
                  R"(chat_closed {"show_id":"show-1"})",
              }));

    // A new collection: its own id and name go with the event and with the later ones.
    socketServer.inject(
        QStringLiteral("collection_update"),
        QJsonObject{{QStringLiteral("active_collection"),
                     QJsonObject{{QStringLiteral("id"), QStringLiteral("col-2")},
                                 {QStringLiteral("name"), QStringLiteral("Trail")},
                                 {QStringLiteral("products"),
                                  QJsonArray{FakeBackend::product(QStringLiteral("p-9"))}}}}});
    run();
    const std::shared_ptr<Product> product = session().catalogDataSource()->items().at(0);
    EXPECT_EQ(newEvents(), (QStringList{
                               R"(collection_updated {"collection_id":"col-2","collection_name":"Trail"})",
                           }));

    // View item: the host's didSelectProduct with the product and the live show screen, nothing
    // pushed.
    session().viewItemTapped(product);
    run();
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selected[0], product);
    EXPECT_EQ(delegate->selectedFrom, screen);
    EXPECT_EQ(navigation()->viewControllers().size(), 1);

    // The picture: the host's page for the product pushed, the video into the floating window,
    // whose tap and close button reach the host's PIP delegate.
    auto pip = std::make_shared<PipRecorder>();
    entry->setPipDelegate(pip);
    session().productImageTapped(product);
    run();
    ASSERT_EQ(delegate->requested.size(), 1u);
    EXPECT_EQ(delegate->requested[0], product);
    EXPECT_EQ(navigation()->viewControllers().size(), 2);
    ASSERT_TRUE(core::PIPManager::isPIP());
    EXPECT_EQ(core::PIPManager::container()->videoController(), screen->videoController());
    platform::View* card = core::PIPManager::container()->view();
    platform::TouchSimulator(&window).tap(card->mapTo(&window, QPointF(card->rect().center())));
    run();
    core::PIPManager::onClosePipTapped()();
    EXPECT_EQ(pip->heard, (QStringList{QStringLiteral("tap"), QStringLiteral("close")}));
    EXPECT_EQ(newEvents(),
              (QStringList{
                  R"(view_item_tapped {"client_product_id":"SKU-p-9","product_id":"p-9","show_id":"show-1"})",
                  R"(screen_shown {"screen":"client_screen","show_id":"show-1"})",
                  R"(product_image_tapped {"client_product_id":"SKU-p-9","product_id":"p-9","show_id":"show-1"})",
              }));

    // A host screen presented over the library while the window is hidden: the window comes back
    // over it.
    core::PIPManager::toggle(false);
    ASSERT_FALSE(core::PIPManager::isPIP());
    entry->presentViewController(new platform::ViewController(), false);
    run();
    EXPECT_TRUE(core::PIPManager::isPIP());

    // The host page's way back, from under what the host presented: that goes first, then the
    // window closes, the video goes home and the show is on top.
    bool back = false;
    entry->popToLiveStreamController([&] { back = true; });
    // At once, as the screens start back: the window closes and the video is in the show again.
    EXPECT_FALSE(core::PIPManager::isPIP());
    EXPECT_EQ(screen->videoController()->view()->parentWidget(), screen->videoPlayerContainer());
    run();
    EXPECT_TRUE(back);
    EXPECT_EQ(navigation()->presentedViewController(), nullptr);
    EXPECT_FALSE(core::PIPManager::isActive());
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->videoController()->view()->parentWidget(), screen->videoPlayerContainer());
    // Already on the show: nothing is popped, and then the completion does not run.
    bool again = false;
    entry->popToLiveStreamController([&] { again = true; });
    run();
    EXPECT_FALSE(again);

    // dismiss(): the product delegate let go, the host view's hold ended, the video stopped, the
    // screens gone, the session reported from its start, the completion run.
    const QDateTime started = *session().sessionStarted();
    run(30.0);
    const QDateTime ended = platform::Scheduler::main().currentDate();
    bool dismissed = false;
    entry->dismiss([&] { dismissed = true; });
    EXPECT_EQ(entry->delegate(), nullptr);
    EXPECT_FALSE(core::ObjectContainerView::contains(entry.get(), host->view()));
    EXPECT_EQ(screen->videoController()->state(), core::VideoController::State::stopped);
    run();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    const QStringList closing = newEvents();
    ASSERT_EQ(closing.size(), 2);
    const QJsonObject duration =
        QJsonDocument::fromJson(closing[0].section(u' ', 1).toUtf8()).object();
    EXPECT_EQ(closing[0].section(u' ', 0, 0), QStringLiteral("session_duration"));
    EXPECT_EQ(duration.value(QLatin1String("show_id")).toString(), QStringLiteral("show-1"));
    EXPECT_EQ(duration.value(QLatin1String("start")).toString(),
              started.toUTC().toString(Qt::ISODateWithMs));
    EXPECT_EQ(duration.value(QLatin1String("end")).toString(),
              ended.toUTC().toString(Qt::ISODateWithMs));
    EXPECT_EQ(closing[1], QStringLiteral(R"(show_closed {"show_id":"show-1"})"));
}

// A start-up that fails: the error event carries the show id it has, the step's message and the
// latency measured so far.
TEST_F(HostEffectsTest, AFailedStepReportsItsMessageAndTheLatency) {
    backend.failures[QStringLiteral("v1/user/profile")] = 500;
    present();
    run();
    socketServer.ping();
    run();
    completeHandshake();
    EXPECT_EQ(newEvents(), (QStringList{
                               R"(screen_shown {"screen":"loading_screen","show_id":""})",
                               R"(session_start {"entry_point":"home-banner"})",
                               R"(screen_shown {"screen":"no_live_show_screen","show_id":""})",
                               R"(initialization_error {"latency":"12 ms","message":"API Initialization.loadProfile","show_id":""})",
                           }));
}

// Without a PIP delegate the window's tap returns to the show and its close button closes the
// library.
TEST_F(HostEffectsTest, WithoutAPipDelegateTheWindowReturnsOrCloses) {
    presentLiveShow();
    const std::shared_ptr<Product> product = session().catalogDataSource()->items().at(0);
    session().productImageTapped(product);
    run();
    ASSERT_TRUE(core::PIPManager::isPIP());
    entry->pipTapped();
    run();
    EXPECT_FALSE(core::PIPManager::isActive());
    EXPECT_EQ(top(), screen);
    session().productImageTapped(product);
    run();
    entry->pipCloseTapped();
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(core::PIPManager::isActive());
}

// The host's screen goes (its window closed, the app tore it down) while the video floats over
// the host's product page: the floating window closes, and the player goes with the screens.
TEST_F(HostEffectsTest, PictureInPictureEndsWithItsHostScreen) {
    presentLiveShow();
    session().productImageTapped(session().catalogDataSource()->items().at(0));
    run();
    ASSERT_TRUE(core::PIPManager::isActive());
    const QPointer<core::VideoController> video = screen->videoController();
    ASSERT_TRUE(video);

    delete host;
    host = nullptr;
    EXPECT_FALSE(core::PIPManager::isActive());
    EXPECT_EQ(core::PIPManager::container(), nullptr);
    run();
    EXPECT_TRUE(video.isNull());
}

}  // namespace
