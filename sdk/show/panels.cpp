// What the live show screen's buttons open: the bottom panel, the host's product page with the
// video in picture-in-picture, and the share sheet.

#include "entry_state.h"

#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>

namespace tarsio {

namespace {

using Event = core::EventTracker::Event;

}  // namespace

void TarsioLiveCommerce::closeProductDialog() {
    platform::ViewController* panel = screens_->popup;
    if (!panel || !panel->parent() || activePopupPanel_ != PopupPanel::catalog) return;
    panel->dismiss(true);
}

void TarsioLiveCommerce::productImageTapped(const std::shared_ptr<Product>& product) {
    if (!product) return;
    presentClientViewController(product);
    track(Event::productImageTapped(showId(), product->id, product->clientProductId));
}

void TarsioLiveCommerce::viewItemTapped(const std::shared_ptr<Product>& product) {
    LiveShowController* screen = screens_->liveShow;
    if (!product || !screen) return;
    presentClientViewController(product, screen);
    track(Event::viewItemTapped(showId(), product->id, product->clientProductId));
}

void TarsioLiveCommerce::presentClientViewController(const std::shared_ptr<Product>& product) {
    const std::shared_ptr<TarsioCommerceSDKDelegate> host = delegate();
    if (!host) return;
    platform::ViewController* page = host->productViewController(
        product, weakly(weak_from_this(),
                        [](TarsioLiveCommerce& self) { self.popToLiveStreamController(); }));
    if (!page) return;  // the host has no page for it
    if (screens_->navigation) screens_->navigation->push(page, true);
    togglePIP(true);
    track(Event::screenShown(showId(), core::EventTracker::Screen::clientScreen));
}

void TarsioLiveCommerce::presentClientViewController(const std::shared_ptr<Product>& product,
                                                     platform::ViewController* from) {
    if (const std::shared_ptr<TarsioCommerceSDKDelegate> host = delegate()) {
        host->didSelectProduct(product, from);
    }
}

void TarsioLiveCommerce::togglePIP(std::optional<bool> visible) {
    if (core::PIPManager::isActive()) {
        core::PIPManager::toggle(visible);
        return;
    }
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    auto* container = new core::PIPContainerController();
    container->embed(screen->videoController());
    core::PIPManager::show(container);
    // The window's actions go through the runtime names a host may call too.
    const QPointer<TarsioLiveCommerce> self(this);
    core::PIPManager::onClosePipTapped() = [self] {
        if (self) QMetaObject::invokeMethod(self, "pipCloseTapped");
    };
    container->view()->addGestureRecognizer(
        new platform::TapGestureRecognizer([self](platform::GestureRecognizer&) {
            if (self) QMetaObject::invokeMethod(self, "pipTapped");
        }));
}

void TarsioLiveCommerce::share(platform::ViewController* from) {
    if (!from) return;
    QStringList items;
    if (const std::optional<QString>& text = coreSDK_->shareText()) items << *text;
    platform::ShareService::shared().share(items, from->view());
    track(Event::shareTapped(showId(), collectionId(), collectionName(), latency_));
}

}  // namespace tarsio
