// The chat preview button: the latest lines beside the bubble, following the show's list, and a
// tap anywhere being the button's own.
#include <gtest/gtest.h>

#include <tarsio/chat/chat_cell.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/platform/text_lines.h>

#include <QFontMetricsF>

#include "chat_test_support.h"
#include "support/test_support.h"

using namespace tarsio;

namespace {

class ChatPreview : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        button = new ChatTextButton();
        button->setFrame(QRectF(16, 720, 260, 56));
        window.addSubview(button);
        settle();
    }
    ChatTextButton* button = nullptr;
};

TEST_F(ChatPreview, SitsBesideTheBubbleOnATranslucentFill) {
    EXPECT_EQ(button->config().backgroundColor.alphaF(), 0.6f);
    ASSERT_TRUE(button->config().image.has_value());
    const QRectF stack = button->stack()->frame();
    EXPECT_DOUBLE_EQ(stack.right(), 260 - 18);
    EXPECT_DOUBLE_EQ(stack.center().y(), 28);
    EXPECT_EQ(button->tableView()->frame(), QRectF(4, 6, stack.left() + 4 - 4, 56 - 12));
}

TEST_F(ChatPreview, WithoutAListItShowsNoRowsAndDoesNotScroll) {
    advance(1);
    EXPECT_EQ(button->tableView()->numberOfRows(), 0);
    EXPECT_EQ(button->tableView()->contentOffset().y(), 0);
}

TEST_F(ChatPreview, AListHandedOverAfterLoadingShowsItsLastLineWithoutAnimation) {
    auto* fresh = new ChatTextButton();
    fresh->setFrame(QRectF(16, 600, 260, 56));
    window.addSubview(fresh);
    settle();  // loaded: the first scroll waits 0.15 s
    auto list = std::make_shared<ChatDataSource>(test::chatLines(5));
    fresh->setDataSource(list);
    EXPECT_EQ(fresh->tableView()->numberOfRows(), 5);
    advance(0.16);
    EXPECT_TRUE(test::showsLastRowAtBottom(fresh->tableView()));
    EXPECT_EQ(fresh->tableView()->presentedContentOffset(), fresh->tableView()->contentOffset());
    // One line a row: the last two lines show whole and nothing of the one before.
    QList<int> drawn;
    for (platform::TableViewCell* cell : fresh->tableView()->visibleCells()) {
        if (cell->isVisibleTo(fresh->tableView())) drawn << cell->row();
    }
    EXPECT_EQ(drawn, (QList<int>{3, 4}));
}

TEST_F(ChatPreview, ANewLineReloadsAndScrollsToItAnimated) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(5));
    button->setDataSource(list);
    advance(0.5);
    list->append(
        std::make_shared<ChatMessage>(QStringLiteral("Ploy"), QStringLiteral("We're live!")));
    EXPECT_EQ(button->tableView()->numberOfRows(), 6);
    advance(ChatTextButton::kScrollDelay + 0.01);
    EXPECT_NE(button->tableView()->presentedContentOffset(), button->tableView()->contentOffset());
    advance(platform::TableView::scrollAnimationDuration);
    EXPECT_TRUE(test::showsLastRowAtBottom(button->tableView()));
    auto* cell = qobject_cast<ChatCell*>(button->tableView()->cellForRow(5));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->chatLabel()->text(), QStringLiteral("We're live!"));
}

// In the narrow preview of a 320-point phone the newest line wraps to a second line instead of
// ending in an ellipsis, and the line before it, pushed half out of sight, is not drawn cut.
TEST_F(ChatPreview, OnANarrowPhoneTheNewestLineReadsWhole) {
    button->setFrame(QRectF(16, 500, 220, 56));
    auto list = std::make_shared<ChatDataSource>(test::chatLines(3));
    button->setDataSource(list);
    list->append(std::make_shared<ChatMessage>(QStringLiteral("Niran"),
                                               QStringLiteral("Can't wait for the Trail Grip")));
    advance(1);
    platform::TableView* table = button->tableView();
    EXPECT_TRUE(test::showsLastRowAtBottom(table));
    auto* newest = qobject_cast<ChatCell*>(table->cellForRow(3));
    ASSERT_NE(newest, nullptr);
    platform::Label* text = newest->chatLabel();
    const QFontMetricsF metrics(text->font());
    const QRectF whole =
        metrics.boundingRect(QRectF(0, 0, text->width(), 1e4), Qt::TextWordWrap, text->text());
    EXPECT_GT(whole.height(), metrics.lineSpacing() * 1.5);  // it takes two lines here
    EXPECT_LE(whole.height(), text->height() + 0.5);
    const QRect sight = table->rect();
    for (platform::TableViewCell* cell : table->visibleCells()) {
        if (!cell->isVisible()) continue;
        EXPECT_TRUE(sight.contains(QRect(cell->mapTo(table, QPoint(0, 0)), cell->size())))
            << cell->mapTo(table, QPoint(0, 0)).y();
    }
}

// A single line after a longer one that does not fit whole (that one is not drawn) sits in the
// middle of the pill, as two lines do, and the lines drawn stay whole.
TEST_F(ChatPreview, TheLinesDrawnAreCentredInThePill) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(2));
    button->setDataSource(list);
    advance(1);
    const auto drawnCentre = [&] {
        QRectF drawn;
        for (platform::TableViewCell* cell : button->tableView()->visibleCells()) {
            if (!cell->isVisibleTo(button)) continue;
            drawn |= QRectF(cell->mapTo(button, QPoint(0, 0)), QSizeF(cell->size()));
        }
        return drawn.center().y();
    };
    EXPECT_NEAR(drawnCentre(), 28, 1.5);  // two lines
    list->append(std::make_shared<ChatMessage>(
        QStringLiteral("Niran"),
        QStringLiteral("Is the Trail Grip in size 42 and in the dark green from the last show?")));
    list->append(std::make_shared<ChatMessage>(QStringLiteral("Ploy"), QStringLiteral("Yes!")));
    advance(1);
    QList<int> drawnRows;
    for (platform::TableViewCell* cell : button->tableView()->visibleCells()) {
        if (cell->isVisibleTo(button)) drawnRows << cell->row();
    }
    ASSERT_EQ(drawnRows, QList<int>{3});
    EXPECT_NEAR(drawnCentre(), 28, 1.5);
    for (const platform::CutText& cut : platform::cutTexts(window))
        ADD_FAILURE() << cut.fault.toStdString();
}

// Two lines of Thai or Burmese stand taller than two of Latin. In the preview of the narrowest, a
// common and the widest phone, a newest line of two such lines reads whole, and of the line before
// it, as long, nothing is drawn: every row drawn is whole inside the list.
TEST_F(ChatPreview, TwoLinesOfTallScriptsReadWholeAndNothingOfTheLineBefore) {
    const char* thai = "ไลฟ์แล้ว! วันนี้มีโค้ดลดเพิ่มไหมครับ";
    const char* longerThai = "ไลฟ์แล้ว! วันนี้มีโค้ดลดเพิ่มไหมครับ ส่งฟรีไหมคะ";
    const char* burmese = "ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ";
    const char* longerBurmese = "ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။";
    // The preview's width beside the bubble on each phone, and lines that take two lines there.
    const struct {
        double width;
        const char* line;
    } cases[] = {
        {220, thai},          {220, burmese},    {290, longerThai},
        {290, longerBurmese}, {330, longerThai}, {330, longerBurmese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " at " << c.width);
        button->setFrame(QRectF(16, 720, c.width, 56));
        auto list = std::make_shared<ChatDataSource>(test::chatLines(3));
        button->setDataSource(list);
        for (const char* name : {"Bank Running Club", "Anong"}) {
            list->append(
                std::make_shared<ChatMessage>(QString::fromUtf8(name), QString::fromUtf8(c.line)));
        }
        advance(1);
        platform::TableView* table = button->tableView();
        ASSERT_TRUE(test::showsLastRowAtBottom(table));
        auto* newest = qobject_cast<ChatCell*>(table->cellForRow(4));
        ASSERT_NE(newest, nullptr);
        const platform::Label* text = newest->chatLabel();
        EXPECT_EQ(platform::wrappedLines(text->text(), text->font(), text->width(), 0).size(), 2u);
        EXPECT_FALSE(text->shownLines().cut);
        const QRect sight = table->rect();
        for (platform::TableViewCell* cell : table->visibleCells()) {
            if (!cell->isVisibleTo(table)) continue;
            EXPECT_TRUE(sight.contains(QRect(cell->mapTo(table, QPoint(0, 0)), cell->size())))
                << "row " << cell->row() << " drawn at " << cell->mapTo(table, QPoint(0, 0)).y()
                << ", " << cell->height() << " points high, in a list of " << table->height();
        }
        for (const platform::CutText& cut : platform::cutTexts(window))
            ADD_FAILURE() << cut.fault.toStdString();
    }
}

TEST_F(ChatPreview, ATapOverTheLinesIsTheButtonsTap) {
    button->setDataSource(std::make_shared<ChatDataSource>(test::chatLines(5)));
    advance(0.5);
    int taps = 0;
    button->onTapped = [&] { ++taps; };
    tap(QPointF(16 + 60, 720 + 28));  // on a line
    EXPECT_EQ(taps, 1);
    advance(1);                        // the press animation takes no touches while it runs
    tap(QPointF(16 + 230, 720 + 28));  // on the bubble
    EXPECT_EQ(taps, 2);
}

TEST_F(ChatPreview, ItsObserverEndsWithIt) {
    auto list = std::make_shared<ChatDataSource>(test::chatLines(5));
    button->setDataSource(list);
    EXPECT_EQ(list->observerCount(), 1);
    auto other = std::make_shared<ChatDataSource>();
    button->setDataSource(other);
    EXPECT_EQ(list->observerCount(), 0);
    delete button;
    EXPECT_EQ(other->observerCount(), 0);
    other->append(test::chatLines(1).front());
    advance(1);
}

}  // namespace
