#pragma once

#include <tarsio/backend/response_models.h>
#include <tarsio/core/data_source.h>

#include <memory>

namespace tarsio {

// The show's chat lines, as the entry object keeps them and the chat screen and the chat preview
// button observe them.
using ChatDataSource = core::DataSource<std::shared_ptr<ChatMessage>>;

}  // namespace tarsio
