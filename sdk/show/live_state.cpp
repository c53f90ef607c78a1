// The live state of the show from the socket: chat lines of other viewers, the viewer and like
// counts, the end of the show and changes of the collection on sale.

#include "entry_state.h"

#include <tarsio/chat/chat_cell.h>
#include <tarsio/core/json.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/platform/scheduler.h>

#include <cstdint>
#include <utility>

namespace tarsio {

namespace json = core::json;

void LiveCommerceSession::listenSocket(const std::shared_ptr<core::SocketManager>& socketManager) {
    if (!socketManager) return;
    // Once per manager: a second registration (after a reconnect) must not handle every event
    // twice.
    std::erase_if(liveStateSockets_, [](const auto& weak) { return weak.expired(); });
    for (const auto& installed : liveStateSockets_) {
        if (installed.lock() == socketManager) return;
    }
    liveStateSockets_.push_back(socketManager);

    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    const core::ListenerOwner owner(socketListeners_);
    const auto on =
        [&](const char* event,
            std::function<void(LiveCommerceSession&, const core::SocketEvent&)> handler) {
            socketManager->listen(QString::fromLatin1(event), weakly(weak, std::move(handler)),
                                  owner);
        };
    // A count is taken only as a whole JSON number, and a burst shows its latest once a frame.
    const auto count = [](const char* key, FrameCount LiveCommerceSession::* frame,
                          void (LiveCommerceSession::*store)(std::optional<std::int64_t>)) {
        return [key, frame, store](LiveCommerceSession& self, const core::SocketEvent& event) {
            const auto value = event.payload()[key].integer<std::int64_t>();
            if (value) self.storeCount(self.*frame, *value, store);
        };
    };
    on("chat_message", [](LiveCommerceSession& self, const core::SocketEvent& event) {
        self.onChatMessage(event);
    });
    on("active_live_users", count("active_live_users", &LiveCommerceSession::viewersFrame_,
                                  &LiveCommerceSession::setLiveStateOnlineCount));
    on("like_count", count("like_count", &LiveCommerceSession::likesFrame_,
                           &LiveCommerceSession::setLiveStateLikesCount));
    on("finish_show",
       [](LiveCommerceSession& self, const core::SocketEvent&) { self.finishShow(); });
    on("collection_update", [](LiveCommerceSession& self, const core::SocketEvent& event) {
        self.onCollectionUpdate(event);
    });
}

void LiveCommerceSession::onChatMessage(const core::SocketEvent& event) {
    // Read in place: a chat line builds no JSON object on its way to the list.
    const core::SocketValue data = event.payload();
    const std::optional<QString> sender = data["sender_id"].string();
    if (!sender) return;
    // The user's own line is in the list since it was sent.
    if (profile_ && *sender == profile_->clientUserId) return;
    const std::optional<QString> message = data["message"].string();
    const std::optional<QString> name = data["name"].string();
    if (!message || !name) return;
    std::shared_ptr<ChatMessage> line = ChatCell::keptLine(*name, *message, false);
    if (!ChatCell::showsSomething(*line)) return;  // blank: it would only push the others away
    if (chatFrame_.isActive()) {
        chatBatch_.push_back(std::move(line));
        return;
    }
    appendChatLines({std::move(line)});
}

void LiveCommerceSession::appendChatLines(std::vector<std::shared_ptr<ChatMessage>> lines) {
    // Lines that come before the next frame wait for it and go in together, in order; a frame
    // without new lines ends the wait.
    chatFrame_ = platform::Scheduler::main().after(
        platform::Scheduler::frameInterval,
        [this] {
            if (!chatBatch_.empty()) appendChatLines(std::exchange(chatBatch_, {}));
        },
        this);
    const std::shared_ptr<ChatDataSource> chat = chat_;  // an observer may replace it
    chat->append(std::move(lines));
    if (chat->count() > kChatLinesKept + kChatLinesKept / 10) {
        chat->removeFirst(chat->count() - kChatLinesKept);
    }
}

void LiveCommerceSession::storeCount(
    FrameCount& count, std::int64_t value,
    void (LiveCommerceSession::*store)(std::optional<std::int64_t>)) {
    if (count.frame.isActive()) {
        count.waiting = value;  // a burst shows its latest count
        return;
    }
    count.frame = platform::Scheduler::main().after(
        platform::Scheduler::frameInterval,
        [this, &count, store] {
            if (const std::optional<std::int64_t> latest =
                    std::exchange(count.waiting, std::nullopt))
                storeCount(count, *latest, store);
        },
        this);
    (this->*store)(value);
}

void LiveCommerceSession::finishShow() {
    if (ownsPictureInPicture() && core::PIPManager::isPIP()) {
        // The user is on the host's product page: the window goes, and the library with it when
        // the user next heads back to the show.
        closeOwnPictureInPicture(true);
        if (LiveShowController* screen = screens_->liveShow) screen->stopVideo();
        dimissOnBackToLiveStream_ = true;
        return;
    }
    dismiss();
}

void LiveCommerceSession::onCollectionUpdate(const core::SocketEvent& event) {
    if (!event.hasObject()) return;
    const std::optional<QJsonObject> object = json::object(event.object(), u"active_collection");
    if (!object) return;
    const std::shared_ptr<ActiveCollection> collection = ActiveCollection::fromJSON(*object);
    setCollection(collection);
    setHasProductItem(collection_ && !collection_->products.empty());
    track(core::EventTracker::Event::collectionUpdated(collection->id, collection->name));
}

}  // namespace tarsio
