// The live show screen's actions: like, share, the catalog and chat panels and sending a chat
// line, against fakes on the manual clock.
#include "entry_fixture.h"
#include "support/test_support.h"

#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/share_service.h>

#include <QElapsedTimer>

using namespace tarsio;
using namespace tarsio::test;

namespace {

class ScreenFlowTest : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        platform::ShareService::shared().setPresenter(
            [this](const QStringList& items, QWidget*, platform::ShareService::Completion done) {
                shared.push_back(items);
                if (done) done(platform::ShareOutcome::cancelled);
            });
    }
    void TearDown() override {
        platform::ShareService::shared().setPresenter({});
        EntryFixture::TearDown();
    }
    PopupPanelController* panel() const {
        return qobject_cast<PopupPanelController*>(session().popupController());
    }
    bool panelOpen() const { return panel() && panel()->isPresented(); }
    ChatController* chat() const {
        return panelOpen() ? qobject_cast<ChatController*>(panel()->contentViewController())
                           : nullptr;
    }
    // The names of the events sent since the last call.
    std::vector<QString> newEvents() {
        const std::vector<QString> all = sentEventNames();
        std::vector<QString> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }
    int requestsTo(const QString& suffix) const {
        const auto paths = restPaths();
        return static_cast<int>(std::count_if(
            paths.begin(), paths.end(), [&](const QString& p) { return p.endsWith(suffix); }));
    }

    std::vector<QStringList> shared;
    std::size_t seen = 0;
};

TEST_F(ScreenFlowTest, ThePanelButtonsOpenCloseAndSwapOnePanel) {
    presentLiveShow();
    newEvents();
    screen->onCartTapped()();
    run();
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(session().activePopupPanel(), LiveCommerceSession::PopupPanel::catalog);
    EXPECT_DOUBLE_EQ(panel()->panelMinimumHeight, screen->view()->frame().height() * 2.0 / 3.0);
    EXPECT_FALSE(panel()->maximizingDisabled);
    EXPECT_FALSE(screen->toggleUIEnabled);

    screen->onChatTapped()();  // swaps: the catalog closes, then the chat opens
    run();
    ASSERT_TRUE(chat());
    EXPECT_EQ(session().activePopupPanel(), LiveCommerceSession::PopupPanel::chat);
    EXPECT_DOUBLE_EQ(panel()->panelMinimumHeight, 300);
    EXPECT_TRUE(panel()->maximizingDisabled);

    screen->onCartTapped()();  // swaps back
    run();
    screen->onCartTapped()();  // its own button closes it
    run();
    EXPECT_FALSE(panelOpen());
    EXPECT_FALSE(session().activePopupPanel());
    EXPECT_TRUE(screen->toggleUIEnabled);
    EXPECT_EQ(newEvents(), (std::vector<QString>{
                               QStringLiteral("catalog_shown"), QStringLiteral("catalog_closed"),
                               QStringLiteral("chat_opened"), QStringLiteral("chat_closed"),
                               QStringLiteral("catalog_shown"), QStringLiteral("catalog_closed")}));

    // A panel closed from outside (a tap above it): the same button opens a new one.
    screen->onChatTapped()();
    run();
    panel()->dismiss(true);
    run();
    screen->onChatTapped()();
    run();
    EXPECT_TRUE(chat());
}

// A viewer opens and closes the panels all through a show: each closed panel is let go, its
// controller, its content's and its card, by the time the next one opens.
TEST_F(ScreenFlowTest, PanelsOpenedAndClosedManyTimesAreLetGo) {
    presentLiveShow();
    std::vector<QPointer<QObject>> opened;
    for (int round = 0; round < 10; ++round) {
        for (const auto& button : {screen->onChatTapped(), screen->onCartTapped()}) {
            button();
            run();
            ASSERT_TRUE(panelOpen());
            opened.emplace_back(panel());
            opened.emplace_back(panel()->contentViewController());
            opened.emplace_back(panel()->popupPanel());
            button();  // its own button closes it
            run();
            ASSERT_FALSE(panelOpen());
            // What was let go goes at the next pass of a running event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const auto alive = std::count_if(opened.begin(), opened.end(),
                                     [](const QPointer<QObject>& object) { return object; });
    EXPECT_LE(alive, 3) << "of the 20 panels' controllers, contents and cards";
}

TEST_F(ScreenFlowTest, AnEmptyCollectionClosesTheCatalogButNotTheChat) {
    presentLiveShow();
    for (const auto opened :
         {LiveCommerceSession::PopupPanel::catalog, LiveCommerceSession::PopupPanel::chat}) {
        session().setHasProductItem(true);
        opened == LiveCommerceSession::PopupPanel::catalog ? session().presentCatalog(screen)
                                                           : session().presentChat(screen);
        run();
        session().setHasProductItem(false);
        run();
        EXPECT_FALSE(screen->showCartButton());
        EXPECT_EQ(panelOpen(), opened == LiveCommerceSession::PopupPanel::chat);
        if (panelOpen()) panel()->dismiss(false);
        run();
    }
}

TEST_F(ScreenFlowTest, AChatLineShowsAtOnceAndAFailedOneIsToldAndGivenBack) {
    presentLiveShow();
    screen->onChatTapped()();
    run();
    ASSERT_TRUE(chat());
    chat()->onMessageSend(QStringLiteral("Which size runs small?"));
    ASSERT_EQ(session().chatDataSource()->count(), 1);
    EXPECT_TRUE(session().chatDataSource()->items()[0]->isSelf);
    EXPECT_EQ(session().chatDataSource()->items()[0]->name, QStringLiteral("Anong"));
    run();
    const QJsonObject body = FakeHTTPAdapter::jsonBody(http->requests().back());
    EXPECT_EQ(body.value(QLatin1String("message")).toString(),
              QStringLiteral("Which size runs small?"));
    EXPECT_EQ(body.value(QLatin1String("sender_id")).toString(), QStringLiteral("host-user-7"));

    backend.failures[QStringLiteral("v1/shows/broadcast/message")] = 500;
    chat()->onMessageSend(QStringLiteral("Lost line"));
    run();
    EXPECT_EQ(session().chatDataSource()->count(), 1);  // not shown as sent
    run();                                              // the field is refilled on the next pass
    EXPECT_EQ(chat()->inputField()->textField()->text(), QStringLiteral("Lost line"));
    const auto toasts = screen->findChildren<FeedbackPopupViewController*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_FALSE(toasts[0]->message().value_or(QString()).isEmpty());

    std::vector<QString> sent;
    for (const SentEvent& e : sentEvents()) {
        if (e.name == QLatin1String("chat_message_sent")) sent.push_back(e.text("text"));
    }
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("Which size runs small?"),
                                          QStringLiteral("Lost line")}));
}

TEST_F(ScreenFlowTest, LikesAreReportedEveryTimeAndSentUntilOneGoesThrough) {
    presentLiveShow();
    backend.likeSucceeds = false;
    http->holdAnswers(true);
    for (int i = 0; i < 3; ++i) screen->onLikeTapped()();  // while the first is under way
    EXPECT_EQ(requestsTo(QStringLiteral("/like")), 1);
    http->holdAnswers(false);
    http->deliver();
    run();
    screen->onLikeTapped()();  // after a failure: again
    run();
    EXPECT_EQ(requestsTo(QStringLiteral("/like")), 2);
    backend.likeSucceeds = true;
    screen->onLikeTapped()();  // this one goes through: the one before had failed too
    run();
    screen->onLikeTapped()();  // after a success: events only
    run();
    EXPECT_EQ(requestsTo(QStringLiteral("/like")), 3);
    const auto names = sentEventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("like_tapped")), 6);
    const auto events = sentEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().text("latency"), QString());  // no pong yet
}

// A backend that refuses every token (in some rows every sign-in too) while the user taps the
// like button: each tap still sends its like, but the likes and the analytics together sign in
// no more often than the pause they share allows (at once, then 5, 15 and 35 minutes on: four in
// the first hour), however fast or long the user taps. A like refused again after its own new
// sign-in signs in no more. Once the backend takes the token again, the next tap's like goes
// through without a sign-in.
TEST_F(ScreenFlowTest, ALikeRefusedForItsTokenSignsInNoMoreOftenThanThePauseAllows) {
    const struct {
        const char* name;
        int taps;
        double spacing;  // seconds
        bool loginsRefused;
        int signIns;
    } cases[] = {
        {"one tap", 1, 1.0, false, 1},
        {"20 taps a second apart", 20, 1.0, false, 1},
        {"20 taps a second apart, sign-ins refused", 20, 1.0, true, 1},
        {"a tap every 10 seconds for 10 minutes", 60, 10.0, false, 2},
        {"a tap a minute for an hour", 60, 60.0, false, 4},
        {"a tap a minute for an hour, sign-ins refused", 60, 60.0, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presentLiveShow();
        const std::map<QString, int> refusing{
            {QStringLiteral("v1/shows/show-1/like"), 401},
            {QStringLiteral("v1/analytics/events"), 401},
        };
        backend.failures = refusing;
        if (c.loginsRefused) backend.failures[QStringLiteral("v1/user/login")] = 401;
        const int loginsBefore = requestsTo(QStringLiteral("v1/user/login"));
        // The clock a second at a time, every answer handled when it is due.
        const auto pass = [&](double seconds) {
            for (double t = 0; t < seconds; t += 1.0) {
                clock.advance(1.0);
                http->runCompletions();
                clock.flush();
                http->runCompletions();
            }
        };
        for (int tap = 0; tap < c.taps; ++tap) {
            screen->onLikeTapped()();
            http->runCompletions();
            clock.flush();
            pass(c.spacing);
        }
        EXPECT_EQ(requestsTo(QStringLiteral("v1/user/login")) - loginsBefore, c.signIns);
        EXPECT_GE(requestsTo(QStringLiteral("/like")), c.taps) << "a like for every tap";

        backend.failures.clear();
        const int likesBefore = requestsTo(QStringLiteral("/like"));
        const int loginsThen = requestsTo(QStringLiteral("v1/user/login"));
        screen->onLikeTapped()();
        pass(1.0);
        EXPECT_EQ(requestsTo(QStringLiteral("/like")), likesBefore + 1);
        EXPECT_EQ(requestsTo(QStringLiteral("v1/user/login")), loginsThen);

        entry->dismiss();
        entry.reset();
        run();
        http->clearRequests();
    }
}

TEST_F(ScreenFlowTest, ShareHandsOverTheShareTextOrNothing) {
    presentLiveShow();
    screen->onShareTapped()();
    backend.validation.remove(QStringLiteral("share_text"));
    entry->dismiss();
    run();
    present();
    completeHandshake();
    qobject_cast<LiveShowController*>(session().liveShowController())->onShareTapped()();
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0], QStringList{QStringLiteral("Watch with me")});
    EXPECT_EQ(shared[1], QStringList());
    const auto names = sentEventNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), QStringLiteral("share_tapped"));
}

TEST_F(ScreenFlowTest, TheCloseButtonsLeaveAndAStreamWithoutAddressIsNotPlayed) {
    // The loading screen's close button works before the chain is done.
    present();
    auto* loading = qobject_cast<LoadingController*>(navigation()->viewControllers().first());
    ASSERT_TRUE(loading);
    loading->onCloseTapped()();
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);

    backend.show = FakeBackend::defaultShow(0);
    backend.show->remove(QStringLiteral("live_url"));
    present();
    completeHandshake();
    auto* live = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->videoController()->state(), core::VideoController::State::stopped);
    live->onVideoErrorOccured()();
    EXPECT_EQ(live->videoController()->state(), core::VideoController::State::stopped);
    live->onCloseTapped()();
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(ScreenFlowTest, AStreamThatKeepsFailingIsTriedAgainWithBackOff) {
    presentLiveShow();
    core::VideoController* video = screen->videoController();
    // Nothing listens at the stream's address: every attempt fails, and every failure asks the
    // screen's error action to play again. The next attempt still waits twice as long each time
    // (1, 2, 4 ... 30 s).
    std::vector<double> delays;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer real;
        real.start();
        while (video->state() != core::VideoController::State::retrying &&
               real.elapsed() < test::kRealTimeWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            clock.flush();
        }
        ASSERT_EQ(video->state(), core::VideoController::State::retrying);
        const double failedAt = clock.now();
        const int attempts = video->attemptCount();
        while (video->attemptCount() == attempts && clock.now() - failedAt < 60)
            clock.advance(0.05);
        delays.push_back(clock.now() - failedAt);
    }
    EXPECT_GE(delays[0], 0.95);
    EXPECT_NEAR(delays[1], 2 * delays[0], 0.1);
    EXPECT_NEAR(delays[2], 2 * delays[1], 0.1);
}

}  // namespace
