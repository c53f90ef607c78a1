// The live state from the socket, a second registration after a lost connection, and leaving the
// show, against fakes on the manual clock.
#include "entry_fixture.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/liveshow/flying_animation_view.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/text_push.h>
#include <tarsio/uikit/view_item_button.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

using namespace tarsio;
using namespace tarsio::test;

namespace {

class LiveStateTest : public EntryFixture {
protected:
    // Presents the show, started, with its screen on top.
    void send(const QString& event, const QJsonValue& payload) {
        socketServer.inject(event, payload);
        run();
    }
    // Opens the catalog with the cart button, as the user does; null when it did not open.
    CatalogController* openCatalog() {
        screen->onCartTapped()();
        run();
        auto* popup = qobject_cast<PopupPanelController*>(session().popupController());
        return popup ? qobject_cast<CatalogController*>(popup->contentViewController()) : nullptr;
    }
    QStringList chatLines() const {
        QStringList lines;
        for (const auto& line : session().chatDataSource()->items())
            lines << line->name + QStringLiteral(": ") + line->text;
        return lines;
    }
};

TEST_F(LiveStateTest, ChatLinesOfOthersAreAddedAndBadOnesIgnored) {
    present();
    run();
    socketServer.inject(QStringLiteral("connection"),
                        QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}});
    run();
    // Hold the profile back: lines arriving between the acknowledgement and the end of the chain.
    http->holdAnswers(true);
    socketServer.inject(QStringLiteral("registration_ack"), QJsonObject());
    run();
    const auto line = [](const char* sender, const QJsonValue& name, const QJsonValue& message) {
        QJsonObject object{{QStringLiteral("sender_id"), QLatin1String(sender)}};
        if (!name.isUndefined()) object.insert(QStringLiteral("name"), name);
        if (!message.isUndefined()) object.insert(QStringLiteral("message"), message);
        return object;
    };
    send(QStringLiteral("chat_message"),
         line("host-user-7", QStringLiteral("Anong"), QStringLiteral("before")));
    http->holdAnswers(false);
    http->deliver();
    run();
    ASSERT_TRUE(session().profile());

    send(QStringLiteral("chat_message"),
         line("host-user-7", QStringLiteral("Anong"), QStringLiteral("own")));
    send(QStringLiteral("chat_message"),
         line("viewer-1", QStringLiteral("Mali"), QStringLiteral("hello")));
    send(QStringLiteral("chat_message"),
         line("viewer-1", QJsonValue::Undefined, QStringLiteral("no name")));
    send(QStringLiteral("chat_message"), line("viewer-1", QStringLiteral("Mali"), 42));
    send(QStringLiteral("chat_message"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Mali")},
                     {QStringLiteral("message"), QStringLiteral("no sender")}});
    send(QStringLiteral("chat_message"), QStringLiteral("not an object"));
    // Lines with nothing to show (blank, line breaks only) would only push the others away.
    for (const char* blank : {"", "   ", "\n\n\r\n", " \u2028\t\n "}) {
        send(QStringLiteral("chat_message"),
             line("viewer-1", QStringLiteral("Mali"), QString::fromUtf8(blank)));
        send(QStringLiteral("chat_message"),
             line("viewer-1", QStringLiteral("\n"), QString::fromUtf8(blank)));
    }
    ASSERT_EQ(chatLines(),
              (QStringList{QStringLiteral("Anong: before"), QStringLiteral("Mali: hello")}));
    EXPECT_FALSE(session().chatDataSource()->items().back()->isSelf);
    // The live screen's preview beside the chat button shows the same lines.
    auto* live = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(live && live->chatButton());
    EXPECT_EQ(live->chatButton()->tableView()->numberOfRows(), 2);
}

// A burst from the socket reaches the list in order, whole, once a display frame; past the lines
// kept, the oldest go and the latest stay, in order.
TEST_F(LiveStateTest, ABurstOfChatLinesReachesTheListInOrderOnceAFrame) {
    presentLiveShow();
    QObject counter;
    int changes = 0;
    session().chatDataSource()->addObserver(&counter, [&] { ++changes; });
    const auto burst = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            socketServer.inject(QStringLiteral("chat_message"),
                                QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-1")},
                                            {QStringLiteral("name"), QStringLiteral("Mali")},
                                            {QStringLiteral("message"), QString::number(i)}});
        }
    };
    const auto texts = [&] {
        std::vector<int> out;
        for (const auto& line : session().chatDataSource()->items())
            out.push_back(line->text.toInt());
        return out;
    };
    const auto run = [](int first, int count) {
        std::vector<int> out(static_cast<std::size_t>(count));
        std::iota(out.begin(), out.end(), first);
        return out;
    };

    burst(0, 4000);
    EXPECT_EQ(session().chatDataSource()->count(), 1);  // the first at once, the rest a frame later
    clock.advance(platform::Scheduler::frameInterval);
    EXPECT_EQ(texts(), run(0, 4000));
    EXPECT_EQ(changes, 2);
    clock.advance(platform::Scheduler::frameInterval);  // a quiet frame ends the wait
    changes = 0;
    burst(4000, 1);
    EXPECT_EQ(changes, 1);

    burst(4001, 6000);
    this->run();
    const int kept = session().chatDataSource()->count();
    EXPECT_GE(kept, LiveCommerceSession::kChatLinesKept);
    EXPECT_LE(kept, LiveCommerceSession::kChatLinesKept * 11 / 10);
    EXPECT_EQ(texts(), run(10'001 - kept, kept));
}

// A burst of like or viewer counts reaches the screen as its first and, a frame later, its
// latest count.
TEST_F(LiveStateTest, ABurstOfCountsShowsItsLatestOnceAFrame) {
    presentLiveShow();
    const struct {
        const char* event;
        std::function<std::optional<std::int64_t>()> stored;
        std::function<QString()> shown;
    } counts[] = {
        {"like_count", [&] { return session().liveStateLikesCount(); },
         [&] { return QString::number(screen->likesCount()); }},
        {"active_live_users", [&] { return session().liveStateOnlineCount(); },
         [&] { return viewersText(*screen); }},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.event);
        const auto send = [&](int count) {
            socketServer.inject(QLatin1String(c.event), QJsonObject{{QLatin1String(c.event), count}});
        };
        for (int count : {5, 1'000'000, 0, 1'000'000, 7}) send(count);
        EXPECT_EQ(c.shown(), QStringLiteral("5"));
        EXPECT_EQ(c.stored(), 5);
        clock.advance(platform::Scheduler::frameInterval);
        EXPECT_EQ(c.shown(), QStringLiteral("7"));
        EXPECT_EQ(c.stored(), 7);
        send(3);  // the frame after is held back too, then the wait ends
        EXPECT_EQ(c.shown(), QStringLiteral("7"));
        clock.advance(platform::Scheduler::frameInterval);
        EXPECT_EQ(c.shown(), QStringLiteral("3"));
        clock.advance(platform::Scheduler::frameInterval);
        send(4);
        EXPECT_EQ(c.shown(), QStringLiteral("4"));
    }
}

TEST_F(LiveStateTest, CountsReachTheScreenOnlyAsWholeNumbers) {
    presentLiveShow();
    send(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), 25}});
    send(QStringLiteral("active_live_users"),
         QJsonObject{{QStringLiteral("active_live_users"), 48}});
    EXPECT_EQ(screen->likesCount(), 25);
    EXPECT_EQ(viewersText(*screen), QStringLiteral("48"));
    EXPECT_FALSE(screen->likeAnimation()->floaties().empty());  // a rise seen live brings hearts
    send(QStringLiteral("like_count"),
         QJsonObject{{QStringLiteral("like_count"), QStringLiteral("30")}});
    send(QStringLiteral("active_live_users"),
         QJsonObject{{QStringLiteral("active_live_users"), 2.5}});
    send(QStringLiteral("like_count"), QJsonArray{40});
    // A negative count is a fault of the backend's: the last one stays.
    send(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), -5}});
    send(QStringLiteral("active_live_users"),
         QJsonObject{{QStringLiteral("active_live_users"), -1}});
    EXPECT_EQ(screen->likesCount(), 25);
    EXPECT_EQ(screen->likeButton()->label()->text(), QStringLiteral("25"));
    EXPECT_EQ(viewersText(*screen), QStringLiteral("48"));
    EXPECT_EQ(session().liveStateLikesCount(), 25);
    EXPECT_EQ(session().liveStateOnlineCount(), 48);
}

// The backend's counts are 64-bit: a show with billions of likes or viewers shows them.
TEST_F(LiveStateTest, CountsPastTwoBillionAreStoredAndShown) {
    presentLiveShow();
    const struct {
        double count;
        const char* shown;
    } cases[] = {
        {2'147'483'648.0, "2147.5M"},
        {2.3e9, "2300M"},
        {9.9e9, "9900M"},
        {9e15, "9000000000M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        send(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), c.count}});
        send(QStringLiteral("active_live_users"),
             QJsonObject{{QStringLiteral("active_live_users"), c.count}});
        clock.advance(platform::Scheduler::frameInterval);
        const auto count = static_cast<std::int64_t>(c.count);
        EXPECT_EQ(session().liveStateLikesCount(), count);
        EXPECT_EQ(session().liveStateOnlineCount(), count);
        EXPECT_EQ(screen->likesCount(), count);
        EXPECT_EQ(screen->likeButton()->label()->text(), QLatin1String(c.shown));
        EXPECT_EQ(viewersText(*screen), QLatin1String(c.shown));
    }
}

// The last viewer leaves, or the likes are reset: the screen shows 0, not the count before.
TEST_F(LiveStateTest, CountsFallingToZeroShowZero) {
    presentLiveShow();
    const struct {
        const char* event;
        std::function<QString()> shown;
    } counts[] = {
        {"like_count", [&] { return screen->likeButton()->label()->text(); }},
        {"active_live_users", [&] { return viewersText(*screen); }},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.event);
        send(QLatin1String(c.event), QJsonObject{{QLatin1String(c.event), 48}});
        ASSERT_EQ(c.shown(), QStringLiteral("48"));
        send(QLatin1String(c.event), QJsonObject{{QLatin1String(c.event), 0}});
        EXPECT_EQ(c.shown(), QStringLiteral("0"));
    }
    EXPECT_EQ(session().liveStateLikesCount(), 0);
    EXPECT_EQ(session().liveStateOnlineCount(), 0);
}

// Counts that came between the registration and the end of the start-up: the new screen shows
// them at once (no "0" likes, no "Loading" viewers until the next event), the likes without
// hearts.
TEST_F(LiveStateTest, CountsHeardBeforeTheScreenExistedShowOnItAtOnce) {
    backend.show = FakeBackend::defaultShow(0);
    present();
    run();
    socketServer.inject(QStringLiteral("connection"),
                        QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}});
    run();
    http->holdAnswers(true);  // the profile and the show are on their way
    socketServer.inject(QStringLiteral("registration_ack"), QJsonObject());
    run();
    send(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), 1500}});
    send(QStringLiteral("active_live_users"),
         QJsonObject{{QStringLiteral("active_live_users"), 48}});
    http->holdAnswers(false);
    http->deliver();
    run();
    screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->likesCount(), 1500);
    EXPECT_EQ(screen->likeButton()->label()->text(), QStringLiteral("1.5K"));
    EXPECT_EQ(viewersText(*screen), QStringLiteral("48"));
    EXPECT_TRUE(screen->likeAnimation()->floaties().empty());
    run(4.0);
    EXPECT_TRUE(screen->likeAnimation()->floaties().empty());  // none came later either

    // A count heard while the user watches is pushed in over the one before.
    socketServer.inject(QStringLiteral("active_live_users"),
                        QJsonObject{{QStringLiteral("active_live_users"), 52}});
    run(0.05);
    EXPECT_EQ(viewersText(*screen), QStringLiteral("52"));
    EXPECT_TRUE(isPushingText(screen->viewersView()->label()));
}

TEST_F(LiveStateTest, ACollectionUpdateRefreshesTheCatalogAndTheCartButton) {
    presentLiveShow();
    int notifications = 0;
    QObject observer;
    session().catalogDataSource()->addObserver(&observer, [&] { ++notifications; });
    const auto update = [this](const QJsonArray& products, const QString& name) {
        send(QStringLiteral("collection_update"),
             QJsonObject{{QStringLiteral("active_collection"),
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("col-2")},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("products"), products}}}});
    };
    // The same product again: the list stays as it is, the cart button and the event follow.
    update(QJsonArray{FakeBackend::product(QStringLiteral("p-1"))}, QStringLiteral("Same"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(screen->showCartButton());
    EXPECT_EQ(session().hasProductItem(), true);
    // The same product with a new price and title: the catalog shows the new data (a withdrawn
    // price must not stay on sale), in the same single row, also on the open catalog.
    CatalogController* catalog = openCatalog();
    ASSERT_TRUE(catalog);
    QJsonObject repriced = FakeBackend::product(QStringLiteral("p-1"));
    repriced[QStringLiteral("title")] = QStringLiteral("New title");
    repriced[QStringLiteral("price")] = 1290;
    repriced[QStringLiteral("symbol")] = QStringLiteral("฿");
    update(QJsonArray{repriced}, QStringLiteral("Same"));
    EXPECT_EQ(notifications, 1);
    ASSERT_EQ(session().catalogDataSource()->count(), 1);
    EXPECT_EQ(session().catalogDataSource()->items()[0]->title, QStringLiteral("New title"));
    EXPECT_EQ(session().catalogDataSource()->items()[0]->price, 1290);
    run();
    auto* row = qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->descriptionLabel()->text(), QStringLiteral("New title"));
    // The host's user pays in baht, so the row shows the price.
    EXPECT_FALSE(row->priceLabel()->isHidden());
    EXPECT_EQ(row->priceLabel()->text(), QStringLiteral("฿1,290"));

    update(QJsonArray{FakeBackend::product(QStringLiteral("p-2")),
                      FakeBackend::product(QStringLiteral("p-1"))},
           QStringLiteral("Two"));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(session().catalogDataSource()->count(), 2);
    EXPECT_EQ(session().collection()->name, QStringLiteral("Two"));
    EXPECT_EQ(session().liveShow()->activeCollection->name,
              QStringLiteral("Sneakers"));  // the show keeps its own

    update(QJsonArray{}, QStringLiteral("Empty"));
    EXPECT_FALSE(screen->showCartButton());
    EXPECT_EQ(session().catalogDataSource()->count(), 0);

    // Without a collection object nothing happens.
    send(QStringLiteral("collection_update"),
         QJsonObject{{QStringLiteral("active_collection"), QJsonArray{}}});
    send(QStringLiteral("collection_update"), QJsonObject());
    EXPECT_EQ(session().collection()->name, QStringLiteral("Empty"));

    std::vector<QString> updates;
    for (const SentEvent& e : sentEvents()) {
        if (e.name == QLatin1String("collection_updated"))
            updates.push_back(e.text("collection_name"));
    }
    EXPECT_EQ(updates, (std::vector<QString>{QStringLiteral("Same"), QStringLiteral("Same"),
                                             QStringLiteral("Two"), QStringLiteral("Empty")}));
}

// The same product comes again with one detail changed: the open catalog's row shows the new
// one, and a tap hands the host the product as it now is. A discount withdrawn takes the product
// off sale.
TEST_F(LiveStateTest, AProductChangedByAnUpdateShowsItsNewDetailsInTheOpenCatalog) {
    presentLiveShow();
    QJsonObject onSale = FakeBackend::product(QStringLiteral("p-1"));
    onSale[QStringLiteral("symbol")] = QStringLiteral("฿");
    onSale[QStringLiteral("price")] = 2490;
    onSale[QStringLiteral("discount")] = 1990;
    const auto update = [this](const QJsonObject& product) {
        send(QStringLiteral("collection_update"),
             QJsonObject{{QStringLiteral("active_collection"),
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("col-1")},
                                      {QStringLiteral("products"), QJsonArray{product}}}}});
    };
    update(onSale);
    CatalogController* catalog = openCatalog();
    ASSERT_TRUE(catalog);
    // The row as "price|struck price|badge|title", the parts hidden left empty.
    const auto row = [&] {
        const auto* cell = qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(0));
        if (!cell) return QString();
        const auto shown = [](const QWidget* view, const QString& text) {
            return view->isVisibleTo(view->window()) ? text : QString();
        };
        return QStringList{shown(cell->priceLabel(), cell->priceLabel()->text()),
                           cell->oldPriceLabel()->isStruckThrough()
                               ? shown(cell->oldPriceLabel(), cell->oldPriceLabel()->text())
                               : QString(),
                           shown(cell->discountContainer(), cell->discountLabel()->text()),
                           cell->descriptionLabel()->text()}
            .join(u'|');
    };
    ASSERT_EQ(row(), QStringLiteral("฿1,990|฿2,490|-20%|Product p-1"));

    const struct {
        const char* name;
        const char* key;
        QJsonValue value;
        QString row;
    } changes[] = {
        {"discount withdrawn", "discount", 0, QStringLiteral("฿2,490|||Product p-1")},
        {"price", "price", 3980, QStringLiteral("฿1,990|฿3,980|-50%|Product p-1")},
        {"discount", "discount", 1245, QStringLiteral("฿1,245|฿2,490|-50%|Product p-1")},
        {"title", "title", QStringLiteral("Runner Lite"),
         QStringLiteral("฿1,990|฿2,490|-20%|Runner Lite")},
        {"currency symbol", "symbol", QStringLiteral("$"),
         QStringLiteral("$1,990|$2,490|-20%|Product p-1")},
        {"the host's product id", "client_product_id", QStringLiteral("SKU-NEW"),
         QStringLiteral("฿1,990|฿2,490|-20%|Product p-1")},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        update(onSale);
        ASSERT_EQ(row(), QStringLiteral("฿1,990|฿2,490|-20%|Product p-1"));
        QJsonObject changed = onSale;
        changed[QLatin1String(c.key)] = c.value;
        update(changed);
        EXPECT_EQ(row(), c.row);
        const auto* cell = qobject_cast<ProductCell*>(catalog->tableView()->cellForRow(0));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->viewItemButton()->onTapped);
        cell->viewItemButton()->onTapped();
        ASSERT_FALSE(delegate->selected.empty());
        EXPECT_EQ(delegate->selected.back()->clientProductId,
                  changed.value(QLatin1String("client_product_id")).toString());
    }
}

TEST_F(LiveStateTest, TheEndOfTheShowDismissesTheLibraryAndReportsTheSession) {
    presentLiveShow();
    run(30.0);
    send(QStringLiteral("finish_show"), QJsonObject());
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    const std::vector<SentEvent> events = sentEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].name, QStringLiteral("session_duration"));
    EXPECT_EQ(events.back().name, QStringLiteral("show_closed"));
    EXPECT_EQ(events.back().text("show_id"), QStringLiteral("show-1"));
}

TEST_F(LiveStateTest, TheEndOfTheShowDuringPictureInPictureWaitsForTheWayBack) {
    presentLiveShow();
    session().togglePIP(true);
    run();
    ASSERT_TRUE(core::PIPManager::isPIP());

    send(QStringLiteral("finish_show"), QJsonObject());
    EXPECT_FALSE(core::PIPManager::isPIP());
    EXPECT_EQ(screen->videoController()->state(), core::VideoController::State::stopped);
    EXPECT_TRUE(session().dimissOnBackToLiveStream());
    EXPECT_EQ(host->presentedViewController(), navigation());

    bool completed = false;
    entry->popToLiveStreamController([&] { completed = true; });
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(completed);
}

TEST_F(LiveStateTest, RegisteringAgainBringsTheSameScreenUpToDate) {
    presentLiveShow();
    send(QStringLiteral("like_count"), QJsonObject{{QStringLiteral("like_count"), 10}});
    const auto requestsBefore = restPaths().size();

    // The connection comes back in a new session: the server greets and acknowledges again, and
    // the show has moved on meanwhile.
    backend.show = FakeBackend::defaultShow(0, QStringLiteral("Renamed Drop"));
    (*backend.show)[QStringLiteral("active_collection")] =
        QJsonObject{{QStringLiteral("id"), QStringLiteral("col-9")},
                    {QStringLiteral("products"), QJsonArray{}}};
    socketServer.closeConnection();
    run(5.0);
    completeHandshake();

    EXPECT_EQ(socketServer.emitsNamed(QStringLiteral("registration")).size(), 2u);
    const std::vector<QString> paths = restPaths();
    EXPECT_EQ(std::vector<QString>(paths.begin() + static_cast<long>(requestsBefore), paths.end()),
              (std::vector<QString>{QStringLiteral("v1/user/profile"),
                                    QStringLiteral("v1/shows/upcoming"),
                                    QStringLiteral("v1/shows/show-1/join")}));
    EXPECT_EQ(navigation()->viewControllers().size(), 1);
    EXPECT_EQ(session().liveShowController(), screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Renamed Drop"));
    EXPECT_FALSE(screen->showCartButton());

    // Each event is still handled once.
    send(QStringLiteral("chat_message"),
         QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("v")},
                     {QStringLiteral("name"), QStringLiteral("Mali")},
                     {QStringLiteral("message"), QStringLiteral("back")}});
    EXPECT_EQ(session().chatDataSource()->count(), 1);
    const auto screens = sentEventNames();
    EXPECT_EQ(std::count(screens.begin(), screens.end(), QStringLiteral("screen_shown")), 2);
}

// Whatever factory the screens make their pinned message from, a new session restates the show's
// pinned message through it.
TEST_F(LiveStateTest, RegisteringAgainRestatesThePinnedMessageThroughTheScreensFactory) {
    class RecordingFactory : public GetChatPinnedMessageFactory {
    public:
        explicit RecordingFactory(std::shared_ptr<GetChatPinnedMessageFactory> inner)
            : inner_(std::move(inner)) {}
        std::shared_ptr<GetChatPinnedMessage> make() override { return inner_->make(); }
        void restatePinnedMessage(const std::optional<QString>& pinnedMessage) override {
            restated.push_back(pinnedMessage);
        }
        std::vector<std::optional<QString>> restated;

    private:
        std::shared_ptr<GetChatPinnedMessageFactory> inner_;
    };
    presentLiveShow();
    const auto factory =
        std::make_shared<RecordingFactory>(LiveShowController::getChatPinnedMessageFactory());
    LiveShowController::setGetChatPinnedMessageFactory(factory);
    (*backend.show)[QStringLiteral("pin_message")] =
        QJsonObject{{QStringLiteral("message"), QStringLiteral("Vouchers at 9")}};
    socketServer.closeConnection();
    run(5.0);
    completeHandshake();
    EXPECT_EQ(factory->restated,
              std::vector<std::optional<QString>>{QStringLiteral("Vouchers at 9")});
    LiveShowController::setGetChatPinnedMessageFactory(nullptr);
}

// The backend put another show on while the socket was away: the same screen takes its id, so
// its promo codes and questions are the new show's.
TEST_F(LiveStateTest, AnotherShowFoundOnTheWayBackGivesTheScreenItsId) {
    presentLiveShow();
    ASSERT_EQ(screen->showId(), std::optional<QString>(QStringLiteral("show-1")));
    backend.show = FakeBackend::defaultShow(0, QStringLiteral("Evening Drop"));
    (*backend.show)[QStringLiteral("id")] = QStringLiteral("show-2");
    socketServer.closeConnection();
    run(5.0);
    completeHandshake();
    EXPECT_EQ(session().liveShowController(), screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Evening Drop"));
    EXPECT_EQ(screen->showId(), std::optional<QString>(QStringLiteral("show-2")));
    const auto paths = restPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), QStringLiteral("v1/shows/show-2/join")),
              paths.end());
}

TEST_F(LiveStateTest, AShowThatEndedWhileTheSocketWasAwayEndsOnTheWayBack) {
    presentLiveShow();
    backend.show.reset();
    socketServer.closeConnection();
    run(5.0);
    completeHandshake();
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(LiveStateTest, AConnectionEndedForGoodShowsTheConnectionErrorOverTheShow) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "kicked");
        presentLiveShow();
        if (refused) {
            send(QStringLiteral("connection"),
                 QJsonObject{{QStringLiteral("result"), QStringLiteral("failure")}});
        } else {
            socketServer.kick();
            run();
        }
        EXPECT_EQ(top(), screen);  // no no-live-show screen over the show
        NetworkErrorController* card = nullptr;
        for (auto* child : screen->children()) {
            if (auto* c = qobject_cast<NetworkErrorController*>(child)) card = c;
        }
        ASSERT_TRUE(card);
        const auto names = sentEventNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("initialization_error")),
                  0);

        // Retry connects again; the server greets the new connection and the show goes on.
        const int opens = socketServer.openCount();
        card->onRetryTapped()();
        run();
        EXPECT_EQ(socketServer.openCount(), opens + 1);
        completeHandshake();
        EXPECT_EQ(navigation()->viewControllers().size(), 1);
        entry->dismiss();
        run();
    }
}

// Dismissed, the show's analytics go at once, what waited for the batch delay included: an app
// closed right after leaving the show loses none of them. The clock does not move.
TEST_F(LiveStateTest, ADismissedShowSendsItsWaitingEventsAtOnce) {
    presentLiveShow();
    run(10.0);  // what the start-up sent is through
    http->clearRequests();
    screen->onLikeTapped()();
    entry->dismiss();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        http->runCompletions();
        clock.flush();
    }
    QStringList sent;
    for (const core::HTTPRequest& request : http->requests()) {
        if (!request.url.path().endsWith(QLatin1String("analytics/events"))) continue;
        for (const QJsonValue& e :
             FakeHTTPAdapter::jsonBody(request).value(QLatin1String("events")).toArray())
            sent << e.toObject().value(QLatin1String("name")).toString();
    }
    EXPECT_EQ(sent, (QStringList{QStringLiteral("like_tapped"), QStringLiteral("session_duration"),
                                 QStringLiteral("show_closed")}));
}

TEST_F(LiveStateTest, DismissingTwiceReportsTwiceFromTheSameStart) {
    presentLiveShow();
    run(10.0);
    entry->dismiss();
    run(5.0);
    entry->dismiss();
    run();
    std::vector<SentEvent> durations;
    std::vector<QString> tail;
    for (const SentEvent& e : sentEvents()) {
        if (e.name == QLatin1String("session_duration")) durations.push_back(e);
        if (e.name == QLatin1String("session_duration") || e.name == QLatin1String("show_closed"))
            tail.push_back(e.name);
    }
    EXPECT_EQ(tail, (std::vector<QString>{
                        QStringLiteral("session_duration"), QStringLiteral("show_closed"),
                        QStringLiteral("session_duration"), QStringLiteral("show_closed")}));
    ASSERT_EQ(durations.size(), 2u);
    EXPECT_EQ(durations[0].text("start"), durations[1].text("start"));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(window.rootViewController(), host);  // the host's own screen was never dismissed
}

}  // namespace
