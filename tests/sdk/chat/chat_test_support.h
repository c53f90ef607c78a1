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

// The top of the chat's list as the window draws it: the points between the list's top edge and
// the first row it shows whole (`strip`, where a row cut through by the edge would be), and how
// many device pixels there are ink rather than the list's white (`ink`).
struct ListTop {
    double strip = 0;
    int ink = 0;
};
inline ListTop listTop(QWidget& window, ChatController* chat) {
    platform::TableView* table = chat->tableView();
    const double offset = table->presentedContentOffset().y();
    ListTop top;
    const auto rows = table->visibleRows();
    const auto whole = std::find_if(rows.begin(), rows.end(), [&](int row) {
        return table->rectForRow(row).top() >= offset - 0.5;
    });
    if (whole == rows.end()) return top;
    top.strip = table->rectForRow(*whole).top() - offset;
    const QImage shot = window.grab().toImage();
    const double scale = shot.devicePixelRatio();
    const QPointF origin = table->mapTo(&window, QPointF(0, 0));
    for (int y = int(std::ceil(origin.y() * scale)); y < int((origin.y() + top.strip) * scale);
         ++y) {
        for (int x = int(origin.x() * scale); x < int((origin.x() + table->width()) * scale); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) < 200) ++top.ink;
        }
    }
    return top;
}

// Drags the list down through the window with a finger, one point a step, until the row cut by
// its top edge shows at least `rowShare` of its height, and holds the finger there. The caller
// lets go (`touch.release`) at the point returned.
inline QPointF dragUntilCutRowShows(platform::TouchSimulator& touch, QWidget& window,
                                 ChatController* chat, platform::ManualClock& clock,
                                 double rowShare) {
    platform::TableView* table = chat->tableView();
    const QPointF start = table->mapTo(&window, QPointF(table->width() / 2, table->height() / 2));
    touch.press(start);
    QPointF finger = start;
    for (int step = 1; step <= 120; ++step) {
        clock.advance(0.02);
        finger = start + QPointF(0, step);
        touch.move(finger);
        const double offset = table->contentOffset().y();
        const int cut = table->rowAt(QPointF(1, 0.5));
        if (step < 12 || cut < 0) continue;  // past the pan's start and the list's first move
        const QRectF rect = table->rectForRow(cut);
        if (rect.top() < offset - 0.5 && rect.bottom() - offset >= rowShare * rect.height()) break;
    }
    clock.advance(0.5);  // held still: letting go flings nothing
    return finger;
}

// Opens a chat as the entry object does: the screen loads, gets the list, and its view fills the
// bottom 300 points of `host`'s (where the bottom panel would put it), as `host`'s child.
inline ChatController* openChat(platform::ViewController* host,
                                std::shared_ptr<ChatDataSource> list) {
    auto* chat = new ChatController();
    chat->loadViewIfNeeded();
    chat->setDataSource(std::move(list));
    host->addChild(chat);
    chat->view()->setFrame(QRectF(0, 544, 390, 300));
    host->view()->addSubview(chat->view());
    chat->didMove(host);
    return chat;
}

// Closes it as the panel does: the screen leaves its parent and goes on the next pass.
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
