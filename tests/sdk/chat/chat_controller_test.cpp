// The chat screen: its list and the scroll to the last line, the observer it keeps on the show's
// list, the pinned-message banner, and its rows.
#include <gtest/gtest.h>

#include <tarsio/chat/chat_cell.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/text_lines.h>

#include <QJsonObject>
#include <QScopeGuard>

#include "chat_test_support.h"
#include "support/fake_socket.h"
#include "support/hostile_text.h"
#include "support/test_support.h"

using namespace tarsio;

namespace {

// The live show screen standing in as the panel's parent: the chat fills the bottom 300 points.
class ChatScreen : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        manager = server.makeManager(QStringLiteral("token"));
        manager->connect();
        settle();
        baselineListeners = manager->listenerCount();
        window.setRootViewController(host);
        settle();
    }
    void TearDown() override {
        ChatController::setGetChatPinnedMessageFactory(nullptr);
        delete chat.data();
    }

    // Makes the screen as the entry object does: load, list, then into the panel.
    ChatController* open(std::shared_ptr<ChatDataSource> list,
                         std::optional<QString> pinned = std::nullopt) {
        ChatController::setGetChatPinnedMessageFactory(
            std::make_shared<DefaultGetChatPinnedMessageFactory>(manager, std::move(pinned)));
        chat = test::openChat(host, std::move(list));
        settle();
        return chat;
    }
    void pin(const QJsonValue& payload) {
        server.inject(QStringLiteral("pin_message"), payload);
        settle();
    }
    static QJsonObject pinned(const QString& text) {
        return {{QStringLiteral("pin_message"), QJsonObject{{QStringLiteral("message"), text}}}};
    }
    test::FakeSocketServer server;
    std::shared_ptr<core::SocketManager> manager;
    int baselineListeners = 0;
    platform::ViewController* host = new platform::ViewController();
    QPointer<ChatController> chat;
};

TEST_F(ChatScreen, OpensOnTheLastLineWithoutAnimation) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(30));
    open(list);
    platform::TableView* table = chat->tableView();
    EXPECT_EQ(table->numberOfRows(), 30);
    EXPECT_EQ(table->contentOffset().y(), 0);  // the scroll waits 0.15 s

    advance(0.14);
    EXPECT_EQ(table->contentOffset().y(), 0);
    advance(0.02);
    EXPECT_TRUE(test::showsLastRowAtBottom(chat->tableView()));
    EXPECT_EQ(table->presentedContentOffset(), table->contentOffset());  // not animated
}

TEST_F(ChatScreen, AHundredThousandLinesMakeOnlyTheRowsInSight) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(100'000));
    open(list);
    advance(0.16);
    EXPECT_TRUE(test::showsLastRowAtBottom(chat->tableView()));
    list->append(test::chatLines(1, 100'000).front());
    advance(0.5);
    EXPECT_TRUE(test::showsLastRowAtBottom(chat->tableView()));
    // Rows are views only while in sight (and a few waiting for reuse), however long the show.
    EXPECT_LT(chat->tableView()->findChildren<ChatCell*>().size(), 20);
}

TEST_F(ChatScreen, AnEmptyListIsNotScrolled) {
    open(std::make_shared<ChatDataSource>());
    advance(1);
    EXPECT_EQ(chat->tableView()->numberOfRows(), 0);
    EXPECT_EQ(chat->tableView()->contentOffset().y(), 0);
}

TEST_F(ChatScreen, ANewLineReloadsAtOnceAndScrollsToItAnimated) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(30));
    open(list);
    advance(0.2);

    list->append(
        std::make_shared<ChatMessage>(QStringLiteral("Ploy"), QStringLiteral("We're live!")));
    platform::TableView* table = chat->tableView();
    EXPECT_EQ(table->numberOfRows(), 31);
    advance(0.16);
    // Under way to the new last row: the model offset is there, the presented one follows.
    const QPointF target = table->contentOffset();
    EXPECT_NE(table->presentedContentOffset(), target);
    advance(platform::TableView::scrollAnimationDuration);
    EXPECT_EQ(table->presentedContentOffset(), target);
    EXPECT_TRUE(test::showsLastRowAtBottom(chat->tableView()));
}

// Ten thousand lines at once, each told on its own as a list without batching tells them: one
// scroll waits for all of them, and it jumps (it is far behind) to the last, in order.
TEST_F(ChatScreen, ABurstOfLinesWaitsForOneScrollThatJumpsToTheLast) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(30));
    open(list);
    advance(0.2);
    platform::TableView* table = chat->tableView();
    auto& scheduler = platform::Scheduler::main();
    const int idleWork = scheduler.pendingCount();
    const std::size_t worked = table->rowOffsetsWorkedOut();
    for (const auto& line : test::chatLines(10'000, 30)) list->append(line);
    EXPECT_EQ(scheduler.pendingCount() - idleWork, 1);  // the one scroll
    EXPECT_EQ(table->numberOfRows(), 10'030);

    advance(ChatController::kScrollDelay + 0.01);
    EXPECT_TRUE(test::showsLastRowAtBottom(table));
    EXPECT_EQ(table->presentedContentOffset(), table->contentOffset());  // no animation
    auto* last = qobject_cast<ChatCell*>(table->cellForRow(10'029));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->chatLabel()->text(), QStringLiteral("line 10029"));
    auto* before = qobject_cast<ChatCell*>(table->cellForRow(10'028));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->chatLabel()->text(), QStringLiteral("line 10028"));
    EXPECT_LE(table->rowOffsetsWorkedOut() - worked, std::size_t(3 * 10'030));
    EXPECT_EQ(scheduler.pendingCount(), idleWork);

    // Lines taken off the front leave the reader where they were.
    const QPointF shown = last->frame().topLeft();
    list->removeFirst(1000);
    EXPECT_EQ(table->numberOfRows(), 9030);
    ASSERT_EQ(table->cellForRow(9029), last);
    EXPECT_EQ(last->frame().topLeft(), shown);
}

TEST_F(ChatScreen, ReplacingTheListMovesTheObserver) {
    auto first = std::make_shared<ChatDataSource>(test::chatLines(3));
    auto second = std::make_shared<ChatDataSource>(test::chatLines(5));
    open(first);
    EXPECT_EQ(first->observerCount(), 1);

    chat->setDataSource(second);
    EXPECT_EQ(first->observerCount(), 0);
    EXPECT_EQ(second->observerCount(), 1);
    EXPECT_EQ(chat->tableView()->numberOfRows(), 5);
    first->append(test::chatLines(1).front());
    EXPECT_EQ(chat->tableView()->numberOfRows(), 5);
    second->append(test::chatLines(1).front());
    EXPECT_EQ(chat->tableView()->numberOfRows(), 6);

    chat->setDataSource(nullptr);
    EXPECT_EQ(second->observerCount(), 0);
    EXPECT_EQ(chat->tableView()->numberOfRows(), 0);
}

// A host or a panel that gives the list before the view loads: the screen follows it once it
// has loaded.
TEST_F(ChatScreen, AListGivenBeforeTheViewLoadsIsFollowed) {
    ChatController::setGetChatPinnedMessageFactory(
        std::make_shared<DefaultGetChatPinnedMessageFactory>(manager, std::nullopt));
    auto list = std::make_shared<ChatDataSource>(test::chatLines(3));
    chat = new ChatController();
    chat->setDataSource(list);
    chat->loadViewIfNeeded();
    EXPECT_EQ(chat->tableView()->numberOfRows(), 3);
    list->append(test::chatLines(1).front());
    EXPECT_EQ(chat->tableView()->numberOfRows(), 4);
    EXPECT_EQ(list->observerCount(), 1);
}

TEST_F(ChatScreen, ClosingTheChatLeavesNoObserverOrSocketListenerBehind) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(3));
    open(list, QStringLiteral("Welcome"));
    EXPECT_EQ(list->observerCount(), 1);
    EXPECT_EQ(manager->listenerCount(), baselineListeners + 1);

    // The panel lets its content go; a scroll still pending dies with the screen.
    chat->scrollToTheLastMessage(true);
    test::closeChat(chat);
    settle();
    ASSERT_TRUE(chat.isNull());
    EXPECT_EQ(list->observerCount(), 0);
    EXPECT_EQ(manager->listenerCount(), baselineListeners);
    list->append(test::chatLines(1).front());
    pin(pinned(QStringLiteral("Quiz at 8")));
    advance(1);
}

// Every line the chat holds shows, whatever its height: at rest after a long line and a short
// one, each row in sight is drawn, the long one too where the list's top edge cuts it. On every
// phone's width, for lines of one to eight rows (a longer one ends in an ellipsis at eight), under
// a pin of one line and of three, in a chat as high as it comes and in one whose list leaves room
// for the short row and half the long one.
TEST_F(ChatScreen, ALongLineThenAShortOneLeaveEveryRowInSightDrawn) {
    const QString word = QStringLiteral("Sneakers ");
    const QString pins[] = {
        QStringLiteral("Free shipping tonight!"),
        QString::fromUtf8("ตอบควิซให้ถูกเพื่อลุ้นรับบัตรกำนัล! Jawab kuis untuk memenangkan voucher! "
                          "ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။")};
    for (const QString& pin : pins) {
        for (const double width : {320.0, 390.0, 430.0}) {
            for (const int length : {60, 300, 600, 255'000}) {
                for (const bool fitted : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1 characters at %2 under \"%3\"%4")
                                     .arg(length)
                                     .arg(width)
                                     .arg(pin)
                                     .arg(fitted ? QStringLiteral(", fitted") : QString())
                                     .toStdString());
                    auto list = std::make_shared<ChatDataSource>(test::chatLines(30));
                    list->append(std::make_shared<ChatMessage>(
                        QStringLiteral("Ploy"),
                        word.repeated(length / word.size() + 1).left(length)));
                    list->append(std::make_shared<ChatMessage>(QStringLiteral("Mali"),
                                                               QStringLiteral("ok")));
                    open(list, pin);
                    chat->view()->setFrame(QRectF(0, 544, width, 300));
                    advance(1);
                    platform::TableView* table = chat->tableView();
                    if (fitted) {
                        const double room =
                            table->rectForRow(31).height() + table->rectForRow(30).height() / 2;
                        chat->view()->setFrame(QRectF(0, 544, width, 300 + room - table->height()));
                    }
                    advance(8);
                    ASSERT_TRUE(test::showsLastRowAtBottom(table));
                    const double top = table->contentOffset().y();
                    const QRectF sight(0, top, table->width(), table->height());
                    for (int row = table->rowAt(QPointF(1, 0)); row < table->numberOfRows();
                         ++row) {
                        if (!table->rectForRow(row).intersects(sight)) break;
                        const platform::TableViewCell* cell = table->cellForRow(row);
                        ASSERT_NE(cell, nullptr) << row;
                        EXPECT_TRUE(cell->isVisibleTo(table)) << row;
                    }
                    // The long line's own letters are on the screen, as far as the list shows
                    // its row.
                    const QRectF longRow = table->rectForRow(30);
                    if (fitted) {
                        EXPECT_LT(longRow.top(), top - 10);
                    }
                    const QRectF shown = longRow & sight;
                    ASSERT_GT(shown.height(), 0);
                    EXPECT_GT(test::inkIn(window, table, shown.translated(0, -top)), 0);
                    test::closeChat(chat);
                    delete chat.data();
                    settle();
                }
            }
        }
    }
}

// Under a pinned message of three lines the list is shorter than a row of eight lines of Thai,
// Vietnamese or Burmese. On the narrowest, a common and the widest phone, with the panel at its
// height and at the height the keyboard leaves it on the shortest phone, every row fits the list:
// scrolled to, it is in sight from its top to its bottom, its lines drawn whole (a line cut to
// fit ends in "…").
TEST_F(ChatScreen, EveryRowFitsTheListThatShowsIt) {
    const auto restore = qScopeGuard([] { platform::Screen::main().reset(); });
    const auto repeated = [](const char* text, qsizetype length) {
        const QString unit = QString::fromUtf8(text);
        return unit.repeated(length / unit.size() + 1).left(length);
    };
    const QString pin = QString::fromUtf8(
        "ตอบควิซให้ถูกเพื่อลุ้นรับบัตรกำนัล! Jawab kuis untuk memenangkan voucher! ဘောက်ချာ ရယူရန် "
        "မေးခွန်းကို ဖြေပါ။ Free shipping on every order tonight, ของแถมสำหรับ 100 คนแรก");
    const std::pair<const char*, QString> lines[] = {
        {"มะลิ จากเชียงใหม่", repeated("สวัสดีค่ะ จากเชียงใหม่! รอดูรองเท้าวิ่งรุ่นใหม่อยู่เลย ", 600)},
        {"Mali", QStringLiteral("ok")},
        {"Trần Thị Vy",
         repeated("Áo này còn size M không shop? Mình ở Hà Nội, ship mất mấy ngày? ", 600)},
        {"Niran", repeated("ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ ", 600)},
        {"Budi", QStringLiteral("Masih ada ukuran 43?")},
        {"Ploy", repeated("ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ ", 600)},
    };
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(390, 844), QSizeF(430, 932)}) {
        platform::Screen::main().setSize(phone);  // the home indicator's room with it
        auto list = std::make_shared<ChatDataSource>();
        for (const auto& [name, text] : lines)
            list->append(std::make_shared<ChatMessage>(QString::fromUtf8(name), text));
        open(list, pin);
        for (const double panel : {300.0, 295.0}) {
            SCOPED_TRACE(testing::Message()
                         << phone.width() << " x " << phone.height() << ", panel " << panel);
            chat->view()->setFrame(QRectF(0, phone.height() - panel, phone.width(), panel));
            advance(1);
            ASSERT_EQ(chat->chatPinnedMessageLabel()->shownLines().lines.size(), 3u);
            platform::TableView* table = chat->tableView();
            for (int row = 0; row < table->numberOfRows(); ++row) {
                table->scrollToRow(row, platform::TableScrollPosition::none, false);
                settle();
                const QRectF sight(0, table->contentOffset().y(), table->width(), table->height());
                EXPECT_TRUE(sight.contains(table->rectForRow(row)))
                    << "row " << row << " of " << table->rectForRow(row).height()
                    << " points in a list of " << table->height();
                const auto* cell = qobject_cast<const ChatCell*>(table->cellForRow(row));
                ASSERT_NE(cell, nullptr) << row;
                EXPECT_TRUE(QRectF(cell->rect()).contains(cell->chatLabel()->frame())) << row;
                const platform::TextLines shown = cell->chatLabel()->shownLines();
                ASSERT_FALSE(shown.lines.empty()) << row;
                if (shown.cut) {
                    EXPECT_TRUE(shown.lines.back().text.endsWith(QChar(0x2026))) << row;
                }
                for (const platform::CutText& cut : platform::cutTexts(window))
                    ADD_FAILURE() << "row " << row << ": " << cut.fault.toStdString();
            }
            test::saveScreenshot(
                &window, QStringLiteral("chat-tallest-row-%1-%2").arg(phone.width()).arg(panel));
        }
        test::closeChat(chat);
        delete chat.data();
        settle();
    }
}

// Rows cut to the list's height are measured again when the list changes height (the keyboard,
// the pinned banner): a reader scrolled back keeps the row at the list's top edge there.
TEST_F(ChatScreen, AReaderScrolledBackKeepsTheirRowWhenTheListChangesHeight) {
    const QString tall =
        QString::fromUtf8("สวัสดีค่ะ จากเชียงใหม่! รอดูรองเท้าวิ่งรุ่นใหม่อยู่เลย ").repeated(12);
    auto list = std::make_shared<ChatDataSource>();
    for (int i = 0; i < 40; ++i)
        list->append(std::make_shared<ChatMessage>(QStringLiteral("Mali %1").arg(i), tall));
    open(list, QStringLiteral("Free shipping tonight!"));
    advance(1);
    platform::TableView* table = chat->tableView();
    table->scrollToRow(20, platform::TableScrollPosition::top, false);
    settle();
    for (const double panel : {260.0, 300.0}) {
        SCOPED_TRACE(panel);
        chat->view()->setFrame(QRectF(0, 844 - panel, 390, panel));
        advance(1);
        EXPECT_EQ(table->rowAt(QPointF(1, 0.5)), 20);
        EXPECT_NEAR(table->rectForRow(20).top(), table->contentOffset().y(), 0.5);
        EXPECT_LE(table->rectForRow(20).height(), table->height());
    }
}

TEST_F(ChatScreen, ThePinnedBannerIsShownUpdatedAndHidden) {
    open(std::make_shared<ChatDataSource>(), QStringLiteral("Welcome! Ask about sizes."));
    // The stored text shows as soon as the view has loaded.
    EXPECT_FALSE(chat->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(chat->chatPinnedMessageLabel()->text(), QStringLiteral("Welcome! Ask about sizes."));
    const double listTopWithBanner = chat->tableView()->frame().top();

    pin(pinned(QStringLiteral("Quiz at 8")));
    EXPECT_EQ(chat->chatPinnedMessageLabel()->text(), QStringLiteral("Quiz at 8"));

    // A pin that does not decode hides it, also when a text was shown; the next one shows again.
    pin(QJsonObject{{QStringLiteral("pin_message"), QJsonObject{}}});
    EXPECT_TRUE(chat->chatPinnedMessageContainer()->isHidden());
    chat->view()->layoutIfNeeded();
    EXPECT_LT(chat->tableView()->frame().top(), listTopWithBanner);  // the list moves up
    pin(pinned(QStringLiteral("Back at 9")));
    EXPECT_FALSE(chat->chatPinnedMessageContainer()->isHidden());
    // An empty or blank pin is no pin: no bar holding only the pin icon.
    for (const char* blank : {"", "   ", "\n\t\n"}) {
        SCOPED_TRACE(blank);
        pin(pinned(QString::fromUtf8(blank)));
        EXPECT_TRUE(chat->chatPinnedMessageContainer()->isHidden());
        pin(pinned(QStringLiteral("Back at 9")));
        EXPECT_FALSE(chat->chatPinnedMessageContainer()->isHidden());
    }
}

TEST_F(ChatScreen, WithoutAPinnedTextTheBannerStaysHidden) {
    open(std::make_shared<ChatDataSource>());
    EXPECT_TRUE(chat->chatPinnedMessageContainer()->isHidden());
}

TEST_F(ChatScreen, TheInputFieldSendsThroughOnMessageSend) {
    open(std::make_shared<ChatDataSource>());
    std::vector<QString> sent;
    chat->onMessageSend = [&](const QString& text) { sent.push_back(text); };
    test::typeInto(chat->inputField()->textField(), QStringLiteral("Is the S size back?"));
    test::pressKey(chat->inputField()->textField(), Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("Is the S size back?")});
}

TEST_F(ChatScreen, RowsShowTheNameWithAColonAndTheLineInBlack) {
    auto list = std::make_shared<ChatDataSource>();
    list->append(
        std::make_shared<ChatMessage>(QStringLiteral("Ploy"), QStringLiteral("<b>hi</b>"), true));
    list->append(
        std::make_shared<ChatMessage>(QStringLiteral("Mali"), QStringLiteral("hello"), false));
    open(list);
    for (int row = 0; row < 2; ++row) {
        auto* cell = qobject_cast<ChatCell*>(chat->tableView()->cellForRow(row));
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->chatLabel()->textColor(), QColor(Qt::black)) << row;
        EXPECT_EQ(
            cell->nameLabel()->font(),
            qobject_cast<ChatCell*>(chat->tableView()->cellForRow(1 - row))->nameLabel()->font());
    }
    auto* own = qobject_cast<ChatCell*>(chat->tableView()->cellForRow(0));
    EXPECT_EQ(own->nameLabel()->text(), QStringLiteral("Ploy:"));
    EXPECT_EQ(own->chatLabel()->text(), QStringLiteral("<b>hi</b>"));  // plain text, as sent
}

TEST_F(ChatScreen, AVeryLongLineWrapsInARowOfBoundedHeight) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(3));
    list->append(std::make_shared<ChatMessage>(QStringLiteral("Spam"),
                                               QString(1'000'000, QLatin1Char('w'))));
    list->append(std::make_shared<ChatMessage>(QStringLiteral("Mali"), QStringLiteral("after it")));
    open(list);
    advance(0.5);
    platform::TableView* table = chat->tableView();
    table->scrollToRow(3, platform::TableScrollPosition::top, false);
    settle();
    auto* cell = qobject_cast<ChatCell*>(table->cellForRow(3));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->chatLabel()->text().size(), ChatCell::kMaximumShownLength + 1);
    EXPECT_TRUE(cell->chatLabel()->text().endsWith(QChar(0x2026)));
    const double height = table->rectForRow(3).height();
    EXPECT_GT(height, 100);   // wrapped over many lines
    EXPECT_LT(height, 1000);  // but not a million characters' worth
    EXPECT_LE(cell->chatLabel()->frame().right(), table->bounds().width());
}

// Names, lines and the pinned banner come from other viewers and the backend: whatever they hold,
// each row and the banner show them as plain characters, a row stays within the list's width and
// a few lines' height, and the list still scrolls to its last line.
TEST_F(ChatScreen, HostileNamesLinesAndPinsShowAsPlainText) {
    const std::vector<test::HostileText> hostile = test::hostileTexts();
    std::vector<std::shared_ptr<ChatMessage>> lines;
    for (const test::HostileText& text : hostile) {
        lines.push_back(std::make_shared<ChatMessage>(text.text, text.text));
    }
    auto list = std::make_shared<ChatDataSource>(lines);
    open(list, hostile.front().text);
    advance(0.5);
    platform::TableView* table = chat->tableView();
    ASSERT_EQ(table->numberOfRows(), int(hostile.size()));
    EXPECT_TRUE(test::showsLastRowAtBottom(table));
    for (int row = 0; row < int(hostile.size()); ++row) {
        SCOPED_TRACE(hostile[row].name);
        table->scrollToRow(row, platform::TableScrollPosition::top, false);
        settle();
        auto* cell = qobject_cast<ChatCell*>(table->cellForRow(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(test::showsAsPlainText(cell->chatLabel()->text(), hostile[row].text));
        EXPECT_TRUE(test::showsAsPlainText(cell->nameLabel()->text(),
                                           hostile[row].text + QLatin1Char(':')));
        EXPECT_LE(cell->chatLabel()->frame().right(), table->bounds().width());
        EXPECT_LT(table->rectForRow(row).height(), 1000);
        // A pin whose frame passes the socket's payload limit is dropped: the banner keeps the
        // last one.
        const QString before = chat->chatPinnedMessageLabel()->text();
        pin(pinned(hostile[row].text));
        if (hostile[row].text.toUtf8().size() < core::SocketOptions().maxPayload) {
            EXPECT_TRUE(
                test::showsAsPlainText(chat->chatPinnedMessageLabel()->text(), hostile[row].text));
        } else {
            EXPECT_EQ(chat->chatPinnedMessageLabel()->text(), before);
        }
    }
    test::saveScreenshot(&window, QStringLiteral("chat-hostile"));
}

// A row's name and its line's first line share a baseline whatever their scripts: a Thai or
// Burmese line stands taller than a Latin one, and the shorter of the two moves down to the
// other's, in the list's rows and the preview's compact ones alike; both stay within the row.
TEST(ChatCellLayout, TheNameReadsOnOneLineWithTheFirstLineOfTheText) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"Niran Wongsawat-Phetcharat", "Can't wait for the Trail Grip ขอไซซ์ 42 นะครับ"},
        {"มะลิ จากเชียงใหม่", "Is the Runner Lite true to size?"},
        {"Ploy", "ကြည့်နေပါတယ်! We're live!"},
        {"Anong", "Is the Runner Lite true to size?"},
    };
    for (const bool compact : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compact ? " (compact)" : ""));
            ChatCell cell(QStringLiteral("chat"));
            cell.setCompact(compact);
            cell.setMessage(QString::fromUtf8(c.name), QString::fromUtf8(c.text), false);
            const double height = cell.sizeThatFits(QSizeF(390, 0)).height();
            cell.setFrame(QRectF(0, 0, 390, height));
            cell.layoutIfNeeded();
            const auto firstBaseline = [](const platform::Label* label) {
                const platform::TextLines lines = label->shownLines();
                return lines.lines.empty() ? -1.0
                                           : label->frame().top() + lines.lines.front().baseline;
            };
            EXPECT_NEAR(firstBaseline(cell.nameLabel()), firstBaseline(cell.chatLabel()), 0.5);
            EXPECT_LE(cell.nameLabel()->frame().bottom(), height);
            EXPECT_LE(cell.chatLabel()->frame().bottom(), height);
        }
    }
}

// One message of line breaks cannot blank the chat: its row is "start" over "end", and a line of
// many lines is cut at the row's bound, so the lines before it stay in sight.
TEST_F(ChatScreen, ALineBreakFloodTakesTwoLinesAndAManyLinedLineABoundedRow) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(5));
    list->append(std::make_shared<ChatMessage>(
        QStringLiteral("Flood"),
        QStringLiteral("start") + QString(300, QLatin1Char('\n')) + QStringLiteral("end")));
    QStringList many;
    for (int i = 0; i < 40; ++i) many << QStringLiteral("row %1").arg(i);
    list->append(std::make_shared<ChatMessage>(QStringLiteral("Tall"), many.join(u'\n')));
    open(list);
    advance(0.5);
    platform::TableView* table = chat->tableView();
    ASSERT_TRUE(test::showsLastRowAtBottom(table));
    auto* flood = qobject_cast<ChatCell*>(table->cellForRow(5));
    auto* tall = qobject_cast<ChatCell*>(table->cellForRow(6));
    ASSERT_TRUE(flood && tall);
    EXPECT_EQ(flood->chatLabel()->shownLines().lines.size(), 2u);
    const platform::TextLines tallLines = tall->chatLabel()->shownLines();
    EXPECT_EQ(tallLines.lines.size(), std::size_t(Ui::ChatCell::kMaximumLines));
    EXPECT_TRUE(tallLines.lines.back().text.endsWith(QChar(0x2026)));
    // The lines before them are still in sight.
    EXPECT_LT(table->rectForRow(4).bottom(), table->contentOffset().y() + table->bounds().height());
    EXPECT_GT(table->rectForRow(4).bottom(), table->contentOffset().y());
}

TEST(ChatCellText, ShowsTrimmedLinesAndNamesWithoutBlankRuns) {
    const struct {
        const char* given;
        const char* text;  // as the row shows it
        const char* name;  // the same given as a name
    } cases[] = {
        {"  hello  ", "hello", "hello"},
        {"start\n\n\n\nend", "start\nend", "start end"},
        {"a\r\n \r\n\t\nb", "a\nb", "a b"},
        {"one\u2028\u2029two", "one\ntwo", "one two"},
        {" first line \n  second ", "first line\nsecond", "first line second"},
        {"\n\n  \n", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(ChatCell::shownText(QString::fromUtf8(c.given)), QString::fromUtf8(c.text));
        EXPECT_EQ(ChatCell::shownNameOf(QString::fromUtf8(c.given)), QString::fromUtf8(c.name));
    }
    const QString flood =
        QStringLiteral("start") + QString(300, QLatin1Char('\n')) + QStringLiteral("end");
    EXPECT_EQ(ChatCell::shownText(flood), QStringLiteral("start\nend"));
    // A name with nothing to show goes without its colon.
    ChatCell cell(QStringLiteral("chat"));
    cell.setMessage(QStringLiteral("\n \n"), QStringLiteral("hi"), false);
    EXPECT_EQ(cell.nameLabel()->text(), QString());
    cell.setMessage(QStringLiteral(" Lan\n"), QStringLiteral("hi"), false);
    EXPECT_EQ(cell.nameLabel()->text(), QStringLiteral("Lan:"));
}

// The chat keeps of a line only what a row reads of it, a few kilobytes, and the row drawn from
// what it keeps is the row the whole line makes: the same lines, the ellipsis in the same place,
// the same name, in every script and direction and at every width.
TEST(ChatCellText, AKeptLineDrawsTheRowTheWholeLineDraws) {
    const auto repeated = [](const char* text, qsizetype length) {
        const QString unit = QString::fromUtf8(text);
        return unit.repeated(length / unit.size() + 1).left(length);
    };
    const struct {
        const char* name;
        QString sender;
        QString text;
    } cases[] = {
        {"latin", QStringLiteral("Ploy"), repeated("Sneakers ", 990'000)},
        {"thai", QStringLiteral("Ploy"), repeated("รองเท้าวิ่งเทรลน้ำหนักเบา ", 990'000)},
        {"burmese", QStringLiteral("Ploy"), repeated("ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။ ", 990'000)},
        {"vietnamese", QStringLiteral("Ploy"), repeated("Giày chạy địa hình siêu nhẹ ", 990'000)},
        {"chinese", QStringLiteral("Ploy"), repeated("超輕量越野跑鞋，碳纖維中底", 990'000)},
        {"arabic", QString::fromUtf8("ليلى"), repeated("شحن مجاني الليلة ", 990'000)},
        {"emoji", QStringLiteral("Ploy"), repeated("👩‍👩‍👧 🔥", 990'000)},
        {"marks", QStringLiteral("Ploy"), QStringLiteral("a") + QString(990'000, QChar(0x0301))},
        {"zero width", QStringLiteral("Ploy"),
         QString(990'000, QChar(0x200B)) + QStringLiteral("hi")},
        {"breaks", QStringLiteral("Ploy"),
         QStringLiteral("start") + QString(990'000, QLatin1Char('\n')) + QStringLiteral("end")},
        {"short lines", QStringLiteral("Ploy"), repeated("ok \n \r\n", 990'000)},
        {"spaces", QStringLiteral("Ploy"),
         QStringLiteral("go") + QString(990'000, QLatin1Char(' ')) + QStringLiteral("on")},
        {"just past", QStringLiteral("Ploy"), repeated("Sneakers ", 1'003)},
        {"long name", repeated("Viewer  \n ", 990'000), QStringLiteral("hi")},
        {"long name of marks", repeated("e\u0301\u0301", 990'000), QStringLiteral("hi")},
        {"long name of spaces",
         QStringLiteral("Mali") + QString(990'000, QLatin1Char(' ')) + QStringLiteral("Lan"),
         QStringLiteral("hi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<ChatMessage> kept = ChatCell::keptLine(c.sender, c.text, false);
        EXPECT_LE(kept->text.size(), ChatCell::kMaximumShownLength + 1);
        EXPECT_LE(kept->name.size(), ChatCell::kMaximumShownLength + 1);
        EXPECT_FALSE(kept->isSelf);
        ChatCell whole;
        whole.setMessage(c.sender, c.text, false);
        ChatCell cut;
        cut.setMessage(kept->name, kept->text, kept->isSelf);
        EXPECT_EQ(cut.nameLabel()->text(), whole.nameLabel()->text());
        EXPECT_EQ(cut.chatLabel()->text(), whole.chatLabel()->text());
        for (const double width : {320.0, 390.0, 430.0, 1024.0}) {
            SCOPED_TRACE(width);
            const QSizeF size = whole.sizeThatFits(QSizeF(width, 0));
            EXPECT_EQ(cut.sizeThatFits(QSizeF(width, 0)), size);
            for (ChatCell* cell : {&whole, &cut}) {
                cell->setFrame(QRectF(QPointF(0, 0), size));
                cell->layoutIfNeeded();
            }
            for (const auto label : {&ChatCell::nameLabel, &ChatCell::chatLabel}) {
                const platform::TextLines drawn = (whole.*label)()->shownLines();
                const platform::TextLines fromKept = (cut.*label)()->shownLines();
                EXPECT_EQ(fromKept.cut, drawn.cut);
                ASSERT_EQ(fromKept.lines.size(), drawn.lines.size());
                for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
                    EXPECT_EQ(fromKept.lines[i].text, drawn.lines[i].text) << i;
                    EXPECT_EQ(fromKept.lines[i].rect, drawn.lines[i].rect) << i;
                }
            }
        }
    }
}

TEST(ChatCellText, IsCutAtTheLimitWithoutSplittingACharacter) {
    EXPECT_EQ(ChatCell::shownText(QStringLiteral("short")), QStringLiteral("short"));
    const QString limit(ChatCell::kMaximumShownLength, QLatin1Char('a'));
    EXPECT_EQ(ChatCell::shownText(limit), limit);
    // An emoji (two UTF-16 units) across the limit is left out whole.
    const QString emoji = QString(ChatCell::kMaximumShownLength - 1, QLatin1Char('a')) +
                          QStringLiteral("😀") + QStringLiteral("tail");
    const QString cut = ChatCell::shownText(emoji);
    EXPECT_EQ(cut, QString(ChatCell::kMaximumShownLength - 1, QLatin1Char('a')) + QChar(0x2026));
}

}  // namespace
