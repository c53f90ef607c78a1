// What the live show screen's buttons open: the bottom panel, the host's product page with the
// video in picture-in-picture, and the share sheet.

#include "entry_state.h"

#include <tarsio/backend/requests.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>

namespace tarsio {

namespace {

using Event = core::EventTracker::Event;

constexpr double kChatPanelHeight = 300;

}  // namespace

void LiveCommerceSession::presentCatalog(platform::ViewController* from) {
    openPanel(PopupPanel::catalog, from);
}

void LiveCommerceSession::presentChat(platform::ViewController* from) {
    openPanel(PopupPanel::chat, from);
}

void LiveCommerceSession::openPanel(PopupPanel panel, platform::ViewController* from) {
    const QPointer<LiveShowController> screen = qobject_cast<LiveShowController*>(from);
    if (!screen) return;
    PopupPanelController* open = screens_->popup;
    if (open && open->isPresented()) {
        // Its own button closes a panel; the other one closes it and opens its own once the
        // closing panel has gone (its onDismiss, with its event, has run by then).
        const bool swap = activePopupPanel_ != panel;
        open->dismiss(true, [weak = weak_from_this(), screen, panel, swap] {
            const std::shared_ptr<LiveCommerceSession> self = weak.lock();
            if (self && swap && screen) self->openPanel(panel, screen);
        });
        return;
    }
    activePopupPanel_ = panel;
    // The panel is the screen's, the controller it shows the panel's: both go with the screen at
    // once, whatever comes after (after a quit, no later pass comes to let go of them).
    auto* popup = new PopupPanelController(screen.data());
    if (open) open->deleteLater();
    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    popup->dismissOnTapOutside = true;
    popup->onDismiss = weakly(weak, [panel, screen](LiveCommerceSession& self) {
        self.panelClosed(panel);
        if (screen) screen->toggleUIEnabled = true;
    });
    screen->toggleUIEnabled = false;  // a tap on the video leaves the controls while it is open
    if (panel == PopupPanel::catalog) {
        auto* catalog = new CatalogController(popup);
        catalog->setDataSource(catalog_);
        catalog->setUser(userSettings_);
        popup->panelMinimumHeight = screen->view()->frame().height() * 2.0 / 3.0;
        popup->present(screen, catalog, catalog->tableView(), true);
        catalog->onImageTapped =
            weakly(weak, [](LiveCommerceSession& self, const std::shared_ptr<Product>& product) {
                self.productImageTapped(product);
            });
        catalog->onViewItemTapped =
            weakly(weak, [](LiveCommerceSession& self, const std::shared_ptr<Product>& product) {
                self.viewItemTapped(product);
            });
        screens_->popup = popup;
        const auto shown = [](bool expanded) {
            return [expanded](LiveCommerceSession& self) {
                self.track(Event::catalogShown(self.showId(), self.collectionId(),
                                               self.collectionName(), expanded));
            };
        };
        popup->onMinimized = weakly(weak, shown(false));
        popup->onMaximized = weakly(weak, shown(true));
        shown(false)(*this);
        return;
    }
    auto* chat = new ChatController(popup);
    chat->loadViewIfNeeded();
    chat->setDataSource(chat_);
    chat->onMessageSend = weakly(
        weak, [](LiveCommerceSession& self, const QString& text) { self.sendChatMessage(text); });
    popup->onKeyboardAppearanceChanged = weakly(weak, [](LiveCommerceSession& self, bool shown) {
        self.track(Event::chatKeyboardToggled(self.showId(), shown));
    });
    popup->maximizingDisabled = true;
    popup->panelMinimumHeight = kChatPanelHeight;
    popup->present(screen, chat, chat->tableView(), true);
    screens_->popup = popup;
    screens_->chat = chat;
    chatSender_->toastHost = screen;
    chatSender_->attach(chat);
    track(Event::chatOpened(showId()));
}

void LiveCommerceSession::panelClosed(PopupPanel panel) {
    if (panel == PopupPanel::catalog) {
        track(Event::catalogClosed(showId(), collectionId(), collectionName()));
    } else {
        track(Event::chatClosed(showId()));
    }
    activePopupPanel_.reset();
}

void LiveCommerceSession::closeProductDialog() {
    PopupPanelController* panel = screens_->popup;
    if (!panel || !panel->isPresented() || activePopupPanel_ != PopupPanel::catalog) return;
    panel->dismiss(true);
}

void LiveCommerceSession::sendChatMessage(const QString& text) {
    chatSender_->toastHost = screens_->liveShow.data();
    chatSender_->send(
        text, coreSDK_->apiManager(), liveShow_, profile_,
        weakly(weak_from_this(), [text](LiveCommerceSession& self, ChatSendResult result) {
            if (result == ChatSendResult::refused) return;
            self.track(Event::chatMessageSent(self.showId(), text, self.collectionId(),
                                              self.collectionName()));
        }));
}

void LiveCommerceSession::productImageTapped(const std::shared_ptr<Product>& product) {
    if (!product) return;
    presentClientViewController(product);
    track(Event::productImageTapped(showId(), product->id, product->clientProductId));
}

void LiveCommerceSession::viewItemTapped(const std::shared_ptr<Product>& product) {
    LiveShowController* screen = screens_->liveShow;
    if (!product || !screen) return;
    presentClientViewController(product, screen);
    track(Event::viewItemTapped(showId(), product->id, product->clientProductId));
}

void LiveCommerceSession::presentClientViewController(const std::shared_ptr<Product>& product) {
    const std::shared_ptr<TarsioCommerceSDKDelegate> host = delegate();
    if (!host) return;
    platform::ViewController* page = host->productViewController(
        product, weakly(weak_from_this(),
                        [](LiveCommerceSession& self) { self.popToLiveStreamController(); }));
    if (!page) return;  // the host has no page for it
    if (screens_->navigation) screens_->navigation->push(page, true);
    togglePIP(true);
    track(Event::screenShown(showId(), core::EventTracker::Screen::clientScreen));
}

void LiveCommerceSession::presentClientViewController(const std::shared_ptr<Product>& product,
                                                      platform::ViewController* from) {
    if (const std::shared_ptr<TarsioCommerceSDKDelegate> host = delegate()) {
        host->didSelectProduct(product, from);
    }
}

void LiveCommerceSession::togglePIP(std::optional<bool> visible) {
    if (ownsPictureInPicture() && core::PIPManager::isActive()) {
        core::PIPManager::toggle(visible);
        return;
    }
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    auto* container = new core::PIPContainerController();
    container->embed(screen->videoController());
    core::PIPManager::show(container);
    screens_->pip = container;
    // The window's actions go through the runtime names a host may call too.
    const QPointer<TarsioLiveCommerce> entry = entry_;
    core::PIPManager::onClosePipTapped() = [entry] {
        if (entry) QMetaObject::invokeMethod(entry, "pipCloseTapped");
    };
    container->view()->addGestureRecognizer(
        new platform::TapGestureRecognizer([entry](platform::GestureRecognizer&) {
            if (entry) QMetaObject::invokeMethod(entry, "pipTapped");
        }));
}

void LiveCommerceSession::share(platform::ViewController* from) {
    if (!from) return;
    QStringList items;
    if (const std::optional<QString>& text = coreSDK_->shareText()) items << *text;
    // The default sheet goes over the phone window the screen is in (a top-level one, or a page of
    // the host's widgets), outside the library's screens: it is found there, so that the end of
    // the show takes it away too (a host's own presenter shows its own).
    QWidget* window = from->view()->containingWindow();
    if (window == nullptr) window = from->view()->window();
    const QList<platform::ShareSheet*> before =
        window->findChildren<platform::ShareSheet*>(Qt::FindDirectChildrenOnly);
    platform::ShareService::shared().share(items, from->view());
    for (platform::ShareSheet* sheet :
         window->findChildren<platform::ShareSheet*>(Qt::FindDirectChildrenOnly)) {
        if (!before.contains(sheet)) screens_->shareSheet = sheet;
    }
    track(Event::shareTapped(showId(), collectionId(), collectionName(), latency_));
}

}  // namespace tarsio
