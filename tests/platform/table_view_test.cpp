#include <gtest/gtest.h>

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "support/test_support.h"

#include <memory>
#include <vector>

using namespace tarsio::platform;

namespace {

// A row showing one line of text; counts how often it was made and reused.
class TextCell : public TableViewCell {
public:
    explicit TextCell(const QString& id) : TableViewCell(id) {
        ++made;
        // Nested layouts, as real rows have (a picture beside a column of texts).
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 8, 16, 8);
        auto* column = new QVBoxLayout;
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
        layout->addLayout(column);
        setBackgroundColor(Qt::white);
    }
    void prepareForReuse() override {
        ++reused;
        label->clear();
    }
    QLabel* label = nullptr;
    static inline int made = 0;
    static inline int reused = 0;
};

class Source : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 100;
    std::vector<double> heights;  // empty: the table's rowHeight
    std::vector<int> selected;
    std::vector<QString> texts;

    int numberOfRows(TableView&) override { return rows; }
    TableViewCell* cellForRow(TableView& table, int row) override {
        auto* cell = static_cast<TextCell*>(table.dequeueReusableCell(QStringLiteral("Text")));
        cell->label->setText(row < int(texts.size()) ? texts[std::size_t(row)]
                                                     : QStringLiteral("Row %1").arg(row));
        return cell;
    }
    std::optional<double> heightForRow(TableView&, int row) override {
        if (heights.empty()) return std::nullopt;
        return heights[std::size_t(row)];
    }
    void didSelectRow(TableView&, int row) override { selected.push_back(row); }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TextCell::made = 0;
        TextCell::reused = 0;
        table = std::make_unique<TableView>();
        table->setFrame(QRectF(0, 0, 390, 400));
        table->registerCellClass<TextCell>(QStringLiteral("Text"));
        table->setRowHeight(50);
        table->setDataSource(&source);
        table->setDelegate(&source);
        table->show();
        table->reloadData();
    }

    QList<int> range(int first, int last) {
        QList<int> out;
        for (int i = first; i <= last; ++i) out << i;
        return out;
    }

    ManualClock clock;
    Source source;
    std::unique_ptr<TableView> table;
};

TEST_F(TableViewTest, OnlyRowsInSightHaveCellsAndScrolledOutCellsAreReused) {
    EXPECT_EQ(table->numberOfRows(), 100);
    EXPECT_EQ(table->visibleRows(), range(0, 7));
    EXPECT_EQ(TextCell::made, 8);
    EXPECT_EQ(table->cellForRow(3)->frame(), QRectF(0, 150, 390, 50));
    EXPECT_EQ(table->cellForRow(3)->row(), 3);

    table->setContentOffset(QPointF(0, 525));  // rows 10 (half) to 18 (half)
    EXPECT_EQ(table->visibleRows(), range(10, 18));
    EXPECT_EQ(TextCell::made, 9);  // one more row in sight than before, the rest reused
    EXPECT_EQ(TextCell::reused, 8);
    EXPECT_EQ(table->cellForRow(10)->frame().y(), -25);
    EXPECT_EQ(static_cast<TextCell*>(table->cellForRow(12))->label->text(),
              QStringLiteral("Row 12"));
    EXPECT_EQ(table->rowAt(QPointF(10, 0)), 10);
    EXPECT_EQ(table->rowAt(QPointF(10, 399)), 18);

    // Scrolling far and back never makes more cells than fit on screen at once.
    for (int y = 0; y <= 5000; y += 37) table->setContentOffset(QPointF(0, y));
    EXPECT_LE(TextCell::made, 10);
    // The offset stops at the end of the content.
    EXPECT_EQ(table->contentOffset().y(), 100 * 50 - 400);
    ASSERT_FALSE(table->visibleRows().isEmpty());
    EXPECT_EQ(table->visibleRows().last(), 99);
}

TEST_F(TableViewTest, ScrollToRowPositionsTheRow) {
    struct Case {
        int row;
        TableScrollPosition position;
        double from;
        double expected;
    };
    const Case cases[] = {
        {20, TableScrollPosition::top, 0, 1000},
        {20, TableScrollPosition::middle, 0, 1000 + 25 - 200},
        {20, TableScrollPosition::bottom, 0, 1050 - 400},
        {20, TableScrollPosition::none, 0, 1050 - 400},  // below: least scrolling
        {20, TableScrollPosition::none, 2000, 1000},     // above
        {20, TableScrollPosition::none, 900, 900},       // already in sight: stays
        {0, TableScrollPosition::bottom, 900, 0},        // never before the start
        {99, TableScrollPosition::top, 0, 5000 - 400},   // nor past the end
    };
    for (const auto& c : cases) {
        table->setContentOffset(QPointF(0, c.from));
        table->scrollToRow(c.row, c.position, false);
        EXPECT_EQ(table->contentOffset().y(), c.expected)
            << c.row << " " << int(c.position) << " " << c.from;
    }
    table->scrollToRow(100, TableScrollPosition::top, false);  // no such row: nothing happens
    table->scrollToRow(-1, TableScrollPosition::top, false);
    EXPECT_EQ(table->contentOffset().y(), 5000 - 400);

    // The insets count as room around the content.
    table->setContentInset({20, 0, 30, 0});
    table->scrollToRow(0, TableScrollPosition::top, false);
    EXPECT_EQ(table->contentOffset().y(), -20);
    table->scrollToRow(99, TableScrollPosition::bottom, false);
    EXPECT_EQ(table->contentOffset().y(), 5000 + 30 - 400);
}

TEST_F(TableViewTest, AnimatedScrollingRunsOnTheClock) {
    int changes = 0;
    QObject::connect(table.get(), &TableView::contentOffsetChanged, [&] { ++changes; });
    table->scrollToRow(29, TableScrollPosition::bottom, true);
    const double target = 1500 - 400;
    EXPECT_EQ(table->contentOffset().y(), target);      // the model value is set at once
    EXPECT_EQ(table->presentedContentOffset().y(), 0);  // the screen has not moved yet
    EXPECT_EQ(table->visibleRows(), range(0, 7));

    clock.advance(TableView::scrollAnimationDuration / 2);
    const double middle = table->presentedContentOffset().y();
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, target);
    ASSERT_FALSE(table->visibleRows().isEmpty());
    EXPECT_EQ(table->visibleRows().first(), int(middle / 50));

    clock.advance(TableView::scrollAnimationDuration);
    EXPECT_EQ(table->presentedContentOffset().y(), target);
    EXPECT_EQ(table->visibleRows(), range(22, 29));
    EXPECT_EQ(table->cellForRow(29)->frame().bottom(), 400);
    EXPECT_GT(changes, 3);
}

TEST_F(TableViewTest, EstimatedRowsAreMeasuredSoTheLastRowLandsAtTheBottom) {
    // A chat: rows of different lengths, heights measured from the cells.
    source.rows = 40;
    source.texts.clear();
    for (int i = 0; i < source.rows; ++i) {
        source.texts.push_back(
            i % 3 == 0 ? QStringLiteral("A much longer message that wraps over several "
                                        "lines of the row because it does not fit in one %1")
                             .arg(i)
                       : QStringLiteral("Short %1").arg(i));
    }
    table->setRowHeight(TableView::automaticDimension);
    table->setEstimatedRowHeight(44);
    // At once, and animated: the rows shown on the way are measured too, and must not push the
    // last row out of sight.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        table->setContentOffset(QPointF(0, 0));
        table->reloadData();  // every row estimated again
        table->scrollToRow(39, TableScrollPosition::bottom, animated);
        clock.advance(TableView::scrollAnimationDuration);
        auto* last = table->cellForRow(39);
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->frame().bottom(), 400, 0.5);
    }
    EXPECT_GT(table->rectForRow(39).height(), 0);
    // Long rows were measured taller than short ones.
    const auto rows = table->visibleRows();
    double longest = 0, shortest = 1e9;
    for (int r : rows) {
        longest = std::max(longest, table->rectForRow(r).height());
        shortest = std::min(shortest, table->rectForRow(r).height());
    }
    EXPECT_GT(longest, shortest + 10);

    // Reused cells are measured for their new text, not the row they showed before.
    for (int r : rows) {
        TextCell fresh(QStringLiteral("Text"));
        fresh.label->setText(source.texts[std::size_t(r)]);
        EXPECT_EQ(table->rectForRow(r).height(), fresh.sizeThatFits(QSizeF(390, 10000)).height())
            << r;
    }
    EXPECT_GT(TextCell::reused, 0);
}

TEST_F(TableViewTest, ReloadFollowsTheDataSourceAndTheFooterFollowsTheRows) {
    table->setContentOffset(QPointF(0, 3000));
    auto* footer = new View;
    footer->setFrame(QRectF(0, 0, 10, 30));
    table->setTableFooterView(footer);
    source.rows = 3;
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y(), 0);  // the shorter content pulls the offset back
    EXPECT_EQ(table->visibleRows(), range(0, 2));
    EXPECT_EQ(table->contentSize(), QSizeF(390, 180));
    EXPECT_EQ(footer->geometry(), QRect(0, 150, 390, 30));

    source.rows = 0;
    table->reloadData();
    EXPECT_TRUE(table->visibleRows().isEmpty());
    EXPECT_EQ(footer->geometry().y(), 0);
    EXPECT_EQ(table->reusableCellCount(QStringLiteral("Text")), 8);
}

TEST_F(TableViewTest, InsertedRowsLandWhereAReloadWouldPutThem) {
    // Rows of different heights, so that a wrong offset shows as a wrong position.
    const auto heights = [](int rows) {
        std::vector<double> out;
        for (int i = 0; i < rows; ++i) out.push_back(30.0 + (i * 37) % 50);
        return out;
    };
    struct Case {
        const char* name;
        int first;
        int count;  // as told to the table
        int added;  // as the data source really gained
    };
    for (const Case c : {Case{"at the end", 100, 3, 3}, Case{"at the front", 0, 3, 3},
                         Case{"in the middle, in sight", 52, 2, 2},
                         Case{"a count that is not the data source's", 100, 1, 4}}) {
        SCOPED_TRACE(c.name);
        source.rows = 100;
        source.heights = heights(source.rows);
        table->reloadData();
        table->scrollToRow(50, TableScrollPosition::top, false);
        // The rows that were there keep their heights; the new ones come in at `first`.
        source.rows += c.added;
        source.heights.insert(source.heights.begin() + c.first, std::size_t(c.added), 64.0);
        table->insertRows(c.first, c.count);

        Source fresh;
        fresh.rows = source.rows;
        fresh.heights = source.heights;
        TableView reloaded;
        reloaded.setFrame(QRectF(0, 0, 390, 400));
        reloaded.registerCellClass<TextCell>(QStringLiteral("Text"));
        reloaded.setDataSource(&fresh);
        reloaded.setDelegate(&fresh);
        reloaded.show();
        reloaded.reloadData();
        reloaded.setContentOffset(table->contentOffset());

        ASSERT_EQ(table->numberOfRows(), source.rows);
        EXPECT_EQ(table->contentSize(), reloaded.contentSize());
        EXPECT_EQ(table->visibleRows(), reloaded.visibleRows());
        for (int r : table->visibleRows()) {
            EXPECT_EQ(table->cellForRow(r)->frame(), reloaded.cellForRow(r)->frame()) << r;
            EXPECT_EQ(static_cast<TextCell*>(table->cellForRow(r))->label->text(),
                      QStringLiteral("Row %1").arg(r));
        }
        const int last = source.rows - 1;
        table->scrollToRow(last, TableScrollPosition::bottom, false);
        reloaded.scrollToRow(last, TableScrollPosition::bottom, false);
        EXPECT_EQ(table->contentOffset(), reloaded.contentOffset());
        EXPECT_EQ(table->rectForRow(last), reloaded.rectForRow(last));
    }
}

TEST_F(TableViewTest, AnAppendedRowKeepsTheMeasuredRowsAndTheLastRowLandsAtTheBottom) {
    // A chat with self-sizing rows scrolled to its end, then one more line.
    source.rows = 30;
    source.texts.clear();
    for (int i = 0; i < 31; ++i) {
        source.texts.push_back(i % 4 == 0
                                   ? QStringLiteral("A longer line that wraps over more than one "
                                                    "line of the row, number %1")
                                         .arg(i)
                                   : QStringLiteral("Line %1").arg(i));
    }
    table->setRowHeight(TableView::automaticDimension);
    table->setEstimatedRowHeight(44);
    table->scrollToRow(29, TableScrollPosition::bottom, false);
    const QRectF measured = table->rectForRow(28);

    source.rows = 31;
    table->insertRows(30, 1);
    EXPECT_EQ(table->rectForRow(28), measured);  // not estimated again
    table->scrollToRow(30, TableScrollPosition::bottom, false);
    auto* last = table->cellForRow(30);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->frame().bottom(), 400, 0.5);
    EXPECT_EQ(static_cast<TextCell*>(last)->label->text(), source.texts[30]);
}

// A scroll across a long chat of self-sizing rows measures every row on its way; each row's top
// is worked out again a few times at most, not once per row measured before it.
TEST_F(TableViewTest, MeasuringManyRowsWorksOutTheirTopsAFewTimesNotOncePerRow) {
    source.rows = 10'000;
    table->setRowHeight(TableView::automaticDimension);
    table->setEstimatedRowHeight(44);  // the rows measure less: every measurement moves the rest
    table->reloadData();
    const std::size_t before = table->rowOffsetsWorkedOut();
    table->scrollToRow(source.rows - 1, TableScrollPosition::bottom, true);
    clock.advance(TableView::scrollAnimationDuration);
    EXPECT_LE(table->rowOffsetsWorkedOut() - before, std::size_t(3 * source.rows));
    auto* last = table->cellForRow(source.rows - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->frame().bottom(), 400, 0.5);
    EXPECT_LT(table->rectForRow(0).height(), 44);  // measured on the way
}

// Rows taken off the front (a list that drops its oldest lines) leave the rows in sight where
// they were, with their cells showing the same lines.
TEST_F(TableViewTest, RowsDeletedAboveTheTopLeaveWhatIsInSightInPlace) {
    source.rows = 100;
    for (int i = 0; i < source.rows; ++i) {
        source.texts.push_back(QStringLiteral("Row %1").arg(i));
        source.heights.push_back(30.0 + (i * 37) % 50);
    }
    table->reloadData();
    table->scrollToRow(50, TableScrollPosition::top, false);
    std::vector<std::pair<QRectF, QString>> shown;
    for (auto* cell : table->visibleCells())
        shown.emplace_back(cell->frame(), static_cast<TextCell*>(cell)->label->text());

    source.rows -= 10;
    source.texts.erase(source.texts.begin(), source.texts.begin() + 10);
    source.heights.erase(source.heights.begin(), source.heights.begin() + 10);
    table->deleteRows(0, 10);
    ASSERT_EQ(table->numberOfRows(), 90);
    std::vector<std::pair<QRectF, QString>> after;
    for (auto* cell : table->visibleCells())
        after.emplace_back(cell->frame(), static_cast<TextCell*>(cell)->label->text());
    EXPECT_EQ(after, shown);
    EXPECT_EQ(table->visibleRows().front(), 40);

    // A count the data source does not agree with reloads instead.
    source.rows -= 5;
    source.texts.resize(std::size_t(source.rows));
    source.heights.resize(std::size_t(source.rows));
    table->deleteRows(0, 1);
    EXPECT_EQ(table->numberOfRows(), 85);
}

TEST_F(TableViewTest, TapsSelectDragsScrollAndTheInteractionSwitchStopsBoth) {
    auto press = [&](QWidget* target, QPointF at, QEvent::Type type) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // A tap on a row (the cell passes the press on to the table).
    QWidget* cell = table->cellForRow(2);
    press(cell, QPointF(100, 20), QEvent::MouseButtonPress);
    press(cell, QPointF(100, 20), QEvent::MouseButtonRelease);
    EXPECT_EQ(source.selected, std::vector<int>{2});

    // A drag scrolls and selects nothing.
    press(table.get(), QPointF(100, 300), QEvent::MouseButtonPress);
    press(table.get(), QPointF(100, 200), QEvent::MouseMove);
    press(table.get(), QPointF(100, 100), QEvent::MouseMove);
    press(table.get(), QPointF(100, 100), QEvent::MouseButtonRelease);
    EXPECT_EQ(table->contentOffset().y(), 200);
    EXPECT_EQ(source.selected, std::vector<int>{2});

    QWheelEvent wheel(QPointF(10, 10), table->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table.get(), &wheel);
    EXPECT_EQ(table->contentOffset().y(), 248);

    table->setUserInteractionEnabled(false);
    press(table.get(), QPointF(100, 300), QEvent::MouseButtonPress);
    press(table.get(), QPointF(100, 100), QEvent::MouseMove);
    press(table.get(), QPointF(100, 100), QEvent::MouseButtonRelease);
    QApplication::sendEvent(table.get(), &wheel);
    EXPECT_EQ(table->contentOffset().y(), 248);
    EXPECT_EQ(source.selected, std::vector<int>{2});
    table->scrollToRow(0, TableScrollPosition::top, false);  // code still scrolls it
    EXPECT_EQ(table->contentOffset().y(), 0);
}

// Content 5000 pt tall in a 400 pt table: at most 4600 pt of offset.
TEST_F(TableViewTest, AFlickCarriesTheListOnAndSlowsItToAStop) {
    TouchSimulator touch(table.get());
    // Drags over 0.1 s, then waits `pause` seconds before letting go.
    const auto drag = [&](double fromY, double toY, double pause) {
        touch.press(QPointF(100, fromY));
        for (int i = 1; i <= 5; ++i) {
            clock.advance(0.02);
            touch.move(QPointF(100, fromY + (toY - fromY) * i / 5));
        }
        clock.advance(pause);
        touch.release(QPointF(100, toY));
    };

    drag(350, 150, 0);  // 2000 pt/s upwards: the list goes on down
    const double released = table->presentedContentOffset().y();
    EXPECT_EQ(released, 200);
    clock.advance(0.1);
    const double early = table->presentedContentOffset().y() - released;
    EXPECT_GT(early, 50);  // near the finger's speed at first
    clock.advance(0.4);
    const double mid = table->presentedContentOffset().y();
    clock.advance(2.0);
    const double stopped = table->presentedContentOffset().y();
    EXPECT_NEAR(stopped, released + 2000 * TableView::flingDistancePerVelocity, 150);
    EXPECT_LT(stopped - mid, mid - released);  // slowing down
    clock.advance(1.0);
    EXPECT_EQ(table->presentedContentOffset().y(), stopped);

    // A touch stops a moving list where it is, and selects no row.
    drag(350, 150, 0);
    clock.advance(0.1);
    const double moving = table->presentedContentOffset().y();
    touch.press(QPointF(100, 200));
    EXPECT_EQ(table->contentOffset().y(), moving);
    clock.advance(1.0);
    EXPECT_EQ(table->presentedContentOffset().y(), moving);
    touch.release(QPointF(100, 200));
    EXPECT_TRUE(source.selected.empty());

    // A flick towards an end stops at the end, without going past it.
    table->setContentOffset(QPointF(0, 400), false);
    drag(150, 390, 0);
    clock.advance(3.0);
    EXPECT_EQ(table->presentedContentOffset().y(), 0);
    table->setContentOffset(QPointF(0, 4200), false);
    drag(390, 10, 0);
    clock.advance(3.0);
    EXPECT_EQ(table->presentedContentOffset().y(), 4600);

    // A drag held still before the release leaves the list where the finger left it.
    table->setContentOffset(QPointF(0, 1000), false);
    drag(350, 150, 0.2);
    clock.advance(2.0);
    EXPECT_EQ(table->presentedContentOffset().y(), 1200);
}

// With rows cut at the top hidden, a row taller than the sight is drawn wherever it stands: scrolled
// to its end, and when the list then grows so that the footer shows under it (where its end no
// longer reaches the list's bottom edge). A row that fits the sight and is cut at the top is not.
TEST_F(TableViewTest, ARowTallerThanTheSightIsAlwaysDrawn) {
    source.rows = 3;
    source.heights = {40, 40, 500};
    auto* footer = new View();
    footer->resize(390, 60);
    table->setTableFooterView(footer);
    table->setHidesRowCutAtTop(true);
    table->setFrame(QRectF(0, 0, 390, 300));
    table->reloadData();
    table->scrollToRow(2, TableScrollPosition::bottom, false);
    table->layoutIfNeeded();
    ASSERT_NE(table->cellForRow(2), nullptr);
    EXPECT_TRUE(table->cellForRow(2)->isVisibleTo(table.get()));

    table->setFrame(QRectF(0, 0, 390, 400));  // the sheet grows: the offset keeps the footer in
    table->layoutIfNeeded();
    ASSERT_NE(table->cellForRow(2), nullptr);
    EXPECT_LT(table->cellForRow(2)->frame().bottom(), 400);
    EXPECT_TRUE(table->cellForRow(2)->isVisibleTo(table.get()));

    source.rows = 9;  // the second row, cut at the top, fits the sight: hidden
    source.heights = {40, 200, 40, 40, 40, 40, 40, 40, 40};
    table->reloadData();
    table->setContentOffset(QPointF(0, 100));
    table->layoutIfNeeded();
    ASSERT_NE(table->cellForRow(1), nullptr);
    EXPECT_FALSE(table->cellForRow(1)->isVisibleTo(table.get()));
}

TEST(TableViewHeights, ASelfSizingRowThatMeasuresZeroKeepsTheEstimateAndSaysSoOnce) {
    ManualClock clock;
    // Rows without a Qt layout: nothing tells their height.
    class BareRows : public TableViewDataSource {
    public:
        int numberOfRows(TableView&) override { return 30; }
        TableViewCell* cellForRow(TableView& table, int) override {
            return table.dequeueReusableCell(QStringLiteral("Bare"));
        }
    } source;
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && QByteArray(context.category) == "tarsio.platform.table") {
                warnings << message;
            }
        });
    TableView table;
    table.setFrame(QRectF(0, 0, 390, 400));
    table.registerCellClass<TableViewCell>(QStringLiteral("Bare"));
    table.setRowHeight(TableView::automaticDimension);
    table.setEstimatedRowHeight(80);
    table.setDataSource(&source);
    table.reloadData();
    table.scrollToRow(20, TableScrollPosition::top, false);
    table.reloadData();
    qInstallMessageHandler(previous);

    EXPECT_EQ(table.rectForRow(0).height(), 80);
    EXPECT_EQ(table.rectForRow(20).height(), 80);
    EXPECT_EQ(table.visibleRows().size(), 5);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("Bare")));
}

TEST(TableViewLifetime, ADataSourceThatIsGoneIsNoLongerAsked) {
    class ObjectSource : public QObject, public TableViewDataSource {
    public:
        int numberOfRows(TableView&) override { return 5; }
        TableViewCell* cellForRow(TableView& t, int) override {
            return t.dequeueReusableCell(QStringLiteral("Plain"));
        }
    };
    TableView table;
    table.setFrame(QRectF(0, 0, 100, 100));
    table.registerCell(QStringLiteral("Plain"),
                       [](const QString& id) { return new TableViewCell(id); });
    auto source = std::make_unique<ObjectSource>();
    table.setDataSource(source.get());
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 5);
    source.reset();
    EXPECT_EQ(table.dataSource(), nullptr);
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 0);
    // Nothing registered under an identifier: no cell, and the table copes with the gap.
    EXPECT_EQ(table.dequeueReusableCell(QStringLiteral("Unknown")), nullptr);
}

TEST(TableViewPicture, AListRendersToPng) {
    ManualClock clock;
    View screen;
    screen.setFrame(QRectF(0, 0, 390, 844));
    screen.setBackgroundColor(QColor("#F6F4FB"));
    auto* table = new TableView;
    table->setFrame(QRectF(0, 60, 390, 784));
    screen.addSubview(table);
    Source source;
    source.rows = 30;
    for (int i = 0; i < source.rows; ++i) {
        source.texts.push_back(i % 4 == 1
                                   ? QStringLiteral("Product %1 — a longer description that wraps "
                                                    "onto a second line to show measured heights")
                                         .arg(i)
                                   : QStringLiteral("Product %1").arg(i));
    }
    table->registerCell(QStringLiteral("Text"), [](const QString& id) {
        auto* cell = new TextCell(id);
        cell->setBorderColor(QColor("#E4E1EC"));
        cell->setBorderWidth(0.5);
        return cell;
    });
    table->setRowHeight(TableView::automaticDimension);
    table->setEstimatedRowHeight(44);
    table->setDataSource(&source);
    auto* footer = new View;
    footer->setFrame(QRectF(0, 0, 390, 40));
    footer->setBackgroundColor(QColor("#FF3B6B"));
    table->setTableFooterView(footer);
    screen.show();
    table->reloadData();
    tarsio::test::saveScreenshot(&screen, QStringLiteral("table-view-top"));
    table->scrollToRow(29, TableScrollPosition::bottom, true);
    clock.advance(1.0);
    ASSERT_NE(table->cellForRow(29), nullptr);
    EXPECT_NEAR(table->cellForRow(29)->frame().bottom(), 784, 0.5);
    tarsio::test::saveScreenshot(&screen, QStringLiteral("table-view-scrolled-to-last"));
}

}  // namespace
