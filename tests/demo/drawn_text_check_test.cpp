// The check of drawn text that the demo makes on each stage it saves and the gallery on each page
// (examples/common/drawn_text_check.h): a small scene for each fault it finds, and a screen
// without one.
#include "drawn_text_check.h"

#include "support/window_fixture.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view.h>

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>
#include <vector>

namespace {

using tarsio::examples::DrawnTextFault;
using tarsio::examples::drawnTextFaults;
using Kind = DrawnTextFault::Kind;
namespace platform = tarsio::platform;

// Makes a Qt QLabel rather than the library's label, with plain text and the 15-point system font,
// so the check is tested on ordinary widgets too; the label has no parent until a scene places it.
QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(platform::Fonts::systemFont(15));
    return label;
}

// Uses the same system font as plainLabel, so the two helpers differ only in the label class they
// build.
platform::Label* libraryLabel(const QString& text) {
    auto* label = new platform::Label(text);
    label->setFont(platform::Fonts::systemFont(15));
    return label;
}

// A label that draws its line a few points right of where its alignment (left) puts it.
class ShiftedLabel : public platform::Label {
public:
    using platform::Label::Label;
    // Takes the base class's lines and moves each line's rect and every glyph position 12 points
    // right, so the box and the glyphs still agree with each other; a line laid out at x 0 is
    // reported at x 12, away from the left edge its alignment gives.
    platform::TextLines shownLines() const override {
        platform::TextLines lines = platform::Label::shownLines();
        for (platform::TextLine& line : lines.lines) {
            line.rect.translate(12, 0);
            for (QGlyphRun& run : line.glyphs) {
                QList<QPointF> positions = run.positions();
                for (QPointF& p : positions) p.rx() += 12;
                run.setPositions(positions);
            }
        }
        return lines;
    }
};

// A label whose measure is kept from a wider phone: one line, where its text takes two here.
class StaleLabel : public platform::Label {
public:
    using platform::Label::Label;
    // Measures at three times the offered width: asked about 150 points, the base label measures
    // at 450, where the long text fits on one line, so the height returned is one line high.
    QSizeF sizeThatFits(const QSizeF& size) const override {
        return platform::Label::sizeThatFits(QSizeF(size.width() * 3, size.height()));
    }
};

// Three rows of 44 points in a list 100 high that does not scroll.
class ThreeRows : public platform::TableViewDataSource {
public:
    int numberOfRows(platform::TableView&) override { return 3; }
    platform::TableViewCell* cellForRow(platform::TableView& table, int) override {
        return table.dequeueReusableCell(QStringLiteral("row"));
    }
};

// A phone window with a scene in it: what the check finds there, by kind.
class Scene {
public:
    // Settles the window before checking, so the faults are found on a finished layout. Only the
    // kinds are kept, in the order the check reports them, so each expected vector must list them
    // in that order. Each fault must also name a view and carry a description.
    std::vector<Kind> kinds(tarsio::examples::DrawnTextScenery scenery = {}) {
        window.settle();
        std::vector<Kind> found;
        for (const DrawnTextFault& fault : drawnTextFaults(*window.root(), scenery)) {
            found.push_back(fault.kind);
            EXPECT_NE(fault.view, nullptr);
            EXPECT_FALSE(fault.description.isEmpty());
        }
        return found;
    }
    // The root's size lets the scenes place views relative to the screen's right and bottom edges.
    double width() const { return window.root()->width(); }
    double height() const { return window.root()->height(); }

    // Each Scene owns its own fixture, so each case starts in a fresh window.
    tarsio::test::WindowFixture window;
};

TEST(DrawnTextCheck, FindsNothingOnAScreenLaidOutForItsPhone) {
    Scene scene;
    scene.window.place(plainLabel(QStringLiteral("Spring Sneaker Drop")), QRectF(20, 40, 200, 24));
    auto* title =
        scene.window.place(libraryLabel(QStringLiteral("Runner Lite")), QRectF(20, 80, 200, 24));
    // This title fits its 200-point box on a single line.
    title->setNumberOfLines(1);
    scene.window.place(new platform::View(), QRectF(0, 0, scene.width(), 30));  // a whole-width bar
    EXPECT_EQ(scene.kinds(), std::vector<Kind>{});
}

TEST(DrawnTextCheck, NamesEachFaultOfItsScene) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> scene;
        std::vector<Kind> expected;
    };
    const Case cases[] = {
        {"a view across the screen's right side",
         [](Scene& t) {
             // Starts 100 points from the right edge and is 160 wide, so 60 points lie past the
             // screen.
             t.window.place(new platform::View(), QRectF(t.width() - 100, 100, 160, 40));
         },
         {Kind::otherWidth}},
        {"a view stopping short of the right side",
         [](Scene& t) {
             // Ends at nine tenths of the width, 10% short of the right edge.
             t.window.place(new platform::View(), QRectF(0, 100, t.width() * 0.9, 40));
         },
         {Kind::otherWidth}},
        {"a line under a filled view put over it",
         [](Scene& t) {
             t.window.place(plainLabel(QStringLiteral("Trail Grip")), QRectF(20, 100, 200, 24));
             // Spans x 60 to 120 and y 96 to 126, which covers the label's full 24-point height (y
             // 100 to 124) across part of its line.
             auto* cover = t.window.place(new platform::View(), QRectF(60, 96, 60, 30));
             cover->setBackgroundColor(Qt::black);
         },
         {Kind::covered}},
        {"a text in another family",
         [](Scene& t) {
             auto* label =
                 t.window.place(plainLabel(QStringLiteral("Serif")), QRectF(20, 100, 200, 24));
             // Replaces the system font that plainLabel set, so only this label's family differs.
             label->setFont(QFont(QStringLiteral("DejaVu Serif"), 15));
         },
         {Kind::otherFamily}},
        {"a text running off the bottom",
         [](Scene& t) {
             // Starts 10 points above the bottom edge in a box 24 high, so 14 points fall below
             // the screen.
             t.window.place(plainLabel(QStringLiteral("Add to bag")),
                            QRectF(20, t.height() - 10, 200, 24));
         },
         {Kind::cutByBottom}},
        {"a line wider than its box",
         [](Scene& t) {
             t.window.place(plainLabel(QStringLiteral("A product name far too long for its box")),
                            QRectF(20, 100, 60, 24));
         },
         {Kind::cutThrough}},
        {"a row pushed out of a list that does not scroll",
         [](Scene& t) {
             // The list is handed the address of this data source, so it must outlive the lambda;
             // static keeps it alive.
             static ThreeRows rows;
             auto* list = new platform::TableView();
             list->setRowHeight(44);
             list->registerCellClass<platform::TableViewCell>(QStringLiteral("row"));
             list->setDataSource(&rows);
             list->setScrollEnabled(false);
             t.window.place(list, QRectF(20, 100, 200, 100));
             // Loads the rows after the list has its 100-point frame.
             list->reloadData();
         },
         {Kind::rowOutOfSight}},
        {"a line away from where its alignment puts it",
         [](Scene& t) {
             t.window.place(new ShiftedLabel(QStringLiteral("Runner Lite")),
                            QRectF(20, 100, 200, 24));
         },
         {Kind::misplaced}},
        {"a label measured for another width",
         [](Scene& t) {
             auto* label = t.window.place(
                 new StaleLabel(QStringLiteral("Deals, a quiz with vouchers to win and the new "
                                               "pairs")),
                 QRectF(20, 100, 150, 60));
             label->setNumberOfLines(0);
         },
         {Kind::staleMeasure}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from this iteration.
        SCOPED_TRACE(c.name);
        Scene scene;
        c.scene(scene);
        EXPECT_EQ(scene.kinds(), c.expected);
    }
}

// A screen whose scenery is a list running on below it holds no text to the screen's bottom.
TEST(DrawnTextCheck, LeavesTheBottomToAListRunningOnBelowTheScreen) {
    Scene scene;
    scene.window.place(plainLabel(QStringLiteral("Add to bag")),
                       QRectF(20, scene.height() - 10, 200, 24));
    // This is the same label as in the cutByBottom case, but with listRunsOn set the check expects
    // no fault.
    EXPECT_EQ(scene.kinds({.listRunsOn = true}), std::vector<Kind>{});
}

}  // namespace
