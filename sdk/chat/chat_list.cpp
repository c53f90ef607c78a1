#include "chat/chat_list.h"

#include <tarsio/chat/chat_cell.h>
#include <tarsio/platform/scheduler.h>

#include <QPointer>

namespace tarsio::chat_detail {

void follow(QObject* owner, std::shared_ptr<ChatDataSource>& stored,
            std::shared_ptr<ChatDataSource> next, platform::TableView* table,
            std::function<void()> changed) {
    if (stored) stored->removeObserver(owner);
    stored = std::move(next);
    if (table != nullptr) table->reloadData();
    if (!stored) return;
    QPointer<platform::TableView> list(table);
    const std::weak_ptr<ChatDataSource> source = stored;
    // Bound to the owner: the list never calls it once the owner is gone. A line added at the end
    // leaves the rows before it as they were, measured heights included.
    stored->addObserver(owner, [list, source, changed = std::move(changed)] {
        const auto lines = source.lock();
        const std::optional<int> appended = lines ? lines->appendedFrom() : std::nullopt;
        const std::optional<int> removed = lines ? lines->removedFromFront() : std::nullopt;
        if (list && appended && *appended == list->numberOfRows()) {
            list->insertRows(*appended, lines->count() - *appended);
        } else if (list && removed) {
            list->deleteRows(0, *removed);  // reloads when the table did not hold them
        } else if (list) {
            list->reloadData();
        }
        if (changed) changed();
    });
}

void scrollToLastRow(const QObject* owner, platform::TimerHandle& pending, double delay,
                     std::function<int()> count, std::function<platform::TableView*()> table,
                     bool animated) {
    // The scroll already waiting goes to whatever line is last when it runs.
    if (pending.isActive()) return;
    pending = platform::Scheduler::main().after(
        delay,
        [count = std::move(count), table = std::move(table), animated] {
            const int rows = count();
            platform::TableView* view = table();
            if (rows <= 0 || view == nullptr) return;
            // More than a screen behind, an animated scroll would only make the reader wait
            // (and measure every line on its way): it jumps.
            const double behind = view->contentSize().height() - view->presentedContentOffset().y() -
                                  2 * view->bounds().height();
            view->scrollToRow(rows - 1, platform::TableScrollPosition::bottom,
                              animated && behind <= 0);
        },
        owner);
}

void registerChatCell(platform::TableView& table, double estimatedRowHeight, bool compact) {
    table.setRowHeight(platform::TableView::automaticDimension);
    table.setEstimatedRowHeight(estimatedRowHeight);
    table.registerCell(QString::fromLatin1(ChatCell::reuseIdentifier),
                       [compact](const QString& identifier) {
                           auto* cell = new ChatCell(identifier);
                           cell->setCompact(compact);
                           return cell;
                       });
}

platform::TableViewCell* chatCell(platform::TableView& table, const ChatDataSource* list, int row) {
    auto* cell = table.dequeueReusableCell(QString::fromLatin1(ChatCell::reuseIdentifier));
    auto* chat = qobject_cast<ChatCell*>(cell);
    if (chat == nullptr || list == nullptr) return cell;
    // No row taller than the list: it reads whole wherever it is scrolled.
    chat->setTallestRow(table.bounds().height());
    if (const auto message = list->item(row); message && *message) {
        chat->setMessage((*message)->name, (*message)->text, (*message)->isSelf);
    }
    return cell;
}

}  // namespace tarsio::chat_detail
