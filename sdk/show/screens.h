#pragma once

// The screens the entry object shows. Screens of subsystems that are not part of the library yet
// are stand-ins (stand_in_screens.h) with the members the entry object uses.

#include "stand_in_screens.h"

#include <tarsio/platform/navigation_controller.h>

namespace tarsio {

using standin::CatalogController;
using standin::ChatController;
using standin::DefaultGetChatPinnedMessageFactory;
using standin::FeedbackPopupViewController;
using standin::LiveShowController;
using standin::LoadingController;
using standin::NetworkErrorController;
using standin::NoLiveShowController;
using standin::PopupPanelController;
// The library's navigation container: the platform's, portrait like every screen.
using NavigationController = platform::NavigationController;

}  // namespace tarsio
