#pragma once

// The screens the entry object shows.

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/uikit/indicator_view.h>
