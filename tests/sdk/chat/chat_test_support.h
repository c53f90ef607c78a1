#pragma once

// A phone window on the manual clock for the chat's views and screens, with the keyboard and
// touch helpers the chat tests share.

#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tarsio::test {

inline QLineEdit* editorOf(platform::TextField* field) {
    return field->findChild<QLineEdit*>();
}

// What the input method reads for the return key.
inline int enterKeyOf(platform::TextField* field) {
    return editorOf(field)->inputMethodQuery(Qt::ImEnterKeyType).toInt();
}

// Types as a keyboard does: one key press per character, through the editor.
inline void typeInto(platform::TextField* field, const QString& text) {
    for (const char32_t c : text.toUcs4()) {  // whole characters, emoji included
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(editorOf(field), &key);
    }
}

inline void pressKey(platform::TextField* field, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(editorOf(field), &event);
}

// `count` lines "line 0", "line 1", ... from alternating senders.
inline std::vector<std::shared_ptr<ChatMessage>> chatLines(int count, int first = 0) {
    std::vector<std::shared_ptr<ChatMessage>> lines;
    for (int i = first; i < first + count; ++i) {
        lines.push_back(
            std::make_shared<ChatMessage>(i % 2 ? QStringLiteral("Mali") : QStringLiteral("Niran"),
                                          QStringLiteral("line %1").arg(i)));
    }
    return lines;
}

// The last row sits on the table's bottom edge.
inline bool showsLastRowAtBottom(const platform::TableView* table) {
    const int last = table->numberOfRows() - 1;
    return last >= 0 && table->visibleRows().contains(last) &&
           std::abs(table->rectForRow(last).bottom() - table->contentOffset().y() -
                    table->bounds().height()) < 0.5;
}

// The device pixels that the window draws darker than the list's white within `area` (in
// `list`'s coordinates): text, the senders' names in their purple.
inline int inkIn(QWidget& window, const platform::TableView* list, const QRectF& area) {
    const QImage shot = window.grab().toImage();
    const double scale = shot.devicePixelRatio();
    const QRectF shown = QRectF(list->mapTo(&window, area.topLeft()), area.size()) &
                         QRectF(list->mapTo(&window, QPointF(0, 0)), QSizeF(list->size()));
    int ink = 0;
    for (int y = int(std::ceil(shown.top() * scale)); y < int(shown.bottom() * scale); ++y) {
        for (int x = int(shown.left() * scale); x < int(shown.right() * scale); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) < 200) ++ink;
        }
    }
    return ink;
}

// Opens a chat as the entry object does: the screen loads, gets the list, and its view fills the
// bottom 300 points of `host`'s (where the bottom panel would put it), as `host`'s child. With an
// `owner` (the panel, for the entry object) the screen stays when it has closed, until its owner
// goes.
inline ChatController* openChat(platform::ViewController* host,
                                std::shared_ptr<ChatDataSource> list, QObject* owner = nullptr) {
    auto* chat = new ChatController(owner);
    chat->loadViewIfNeeded();
    chat->setDataSource(std::move(list));
    host->addChild(chat);
    chat->view()->setFrame(QRectF(0, 544, 390, 300));
    host->view()->addSubview(chat->view());
    chat->didMove(host);
    return chat;
}

// Closes it as the panel does: the screen leaves its parent (and goes on the next pass, unless it
// has an owner).
inline void closeChat(ChatController* chat) {
    chat->willMove(nullptr);
    chat->view()->removeFromSuperview();
    chat->removeFromParent();
}

class ChatFixture {
public:
    ChatFixture() {
        window.makeKeyAndVisible();
        settle();
    }
    ~ChatFixture() { settle(); }

    // Runs next-pass work (loading, layout, shows) without moving time.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            clock.flush();
            QCoreApplication::processEvents();
        }
    }
    void advance(double seconds) {
        clock.advance(seconds);
        settle();
    }
    void tap(QPointF position) { platform::TouchSimulator(&window).tap(position); }

    platform::ManualClock clock;
    platform::Window window;
};

}  // namespace tarsio::test
