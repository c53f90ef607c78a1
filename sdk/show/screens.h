#pragma once

// The screens the entry object shows. Screens of subsystems that are not part of the library yet
// are stand-ins (stand_in_screens.h) with the members the entry object uses.

#include "stand_in_screens.h"

#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/overlays/popup_panel_controller.h>

namespace tarsio {

using standin::CatalogController;
using standin::ChatController;
using standin::DefaultGetChatPinnedMessageFactory;
using standin::LiveShowController;
using standin::NoLiveShowController;

}  // namespace tarsio
