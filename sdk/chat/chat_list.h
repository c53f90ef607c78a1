#pragma once

// What the chat screen and the chat preview button do alike with the show's chat list.

#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QObject>

#include <functional>
#include <memory>

namespace tarsio::chat_detail {

// Stores `next` in `stored`, moving `owner`'s observer from the old list to it, and reloads
// `table` (when there is one). The observer, bound to `owner`, reloads the table and then runs
// `changed` after every change of the list.
void follow(QObject* owner, std::shared_ptr<ChatDataSource>& stored,
            std::shared_ptr<ChatDataSource> next, platform::TableView* table,
            std::function<void()> changed);

// `delay` seconds from now, unless `owner` is gone by then: scrolls `table` to the last of
// `count()` rows at the bottom, when there is one; without animation when the last row is more
// than a screen away. One scroll waits at a time, in `pending`: while it waits, another call
// changes nothing, since it scrolls to the row that is last when it runs.
void scrollToLastRow(const QObject* owner, platform::TimerHandle& pending, double delay,
                     std::function<int()> count, std::function<platform::TableView*()> table,
                     bool animated);

// Registers ChatCell (compact ones when asked) for its identifier and gives the table its
// automatic row heights.
void registerChatCell(platform::TableView& table, double estimatedRowHeight, bool compact = false);
// A ChatCell from the table's pool showing the list's line at `row`, no taller than the table.
platform::TableViewCell* chatCell(platform::TableView& table, const ChatDataSource* list, int row);

}  // namespace tarsio::chat_detail
