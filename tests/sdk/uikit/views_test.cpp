/*
 * Checks uikit views one at a time, mostly inside the fixture's window and on its manual clock:
 * how the confetti view builds and stops its emitters, how rounded views derive a corner radius,
 * how PaddingLabel sizes and draws around its insets, when LocalizableLabel looks up its key, and
 * that BaseTableViewCell drops a deleted delegate. Most expectations read the views' own state,
 * such as emitter cells, birth rates or observer counts, rather than pixels.
 */
#include "uikit_test_support.h"

#include <tarsio/foundation/localization_manager.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/screen.h>
#include <tarsio/uikit/base_table_view_cell.h>
#include <tarsio/uikit/confetti_view.h>
#include <tarsio/uikit/labels.h>
#include <tarsio/uikit/rounded_views.h>

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace tarsio {
namespace {

class ViewsTest : public ::testing::Test {
protected:
    test::UiKitFixture ui;
};

TEST_F(ViewsTest, ConfettiEmitsFromTheTopEdgeAtTheStartWidthAndStopsOnlyTheLatestEmitter) {
    auto* confetti =
        ui.place(new FlurrConfettiView(QRectF(0, 0, 300, 400)), QRectF(0, 0, 300, 400));
    EXPECT_FALSE(confetti->isActive());
    confetti->stopConfetti();  // before any start: nothing to stop
    EXPECT_EQ(confetti->emitter(), nullptr);
    EXPECT_FALSE(confetti->isActive());
    EXPECT_TRUE(confetti->testAttribute(Qt::WA_TransparentForMouseEvents));

    confetti->startConfetti();
    ASSERT_NE(confetti->emitter(), nullptr);
    ConfettiEmitter* first = confetti->emitter();
    EXPECT_TRUE(confetti->isActive());
    // The emitter is a line along the top edge: centred at half the 300 width, 300 long and 1
    // high.
    EXPECT_EQ(first->position, QPointF(150, 0));
    EXPECT_EQ(first->size, QSizeF(300, 1));
    // One cell per colour: the default list gives five, and the edge-case test gets none for an
    // empty list and one for a single colour.
    ASSERT_EQ(first->cells.size(), 5);
    EXPECT_EQ(first->cells[0].color, FlurrConfettiView::defaultColors()[0]);
    EXPECT_EQ(first->cells[0].birthRate, 3.0f);
    EXPECT_FALSE(first->cells[0].contents.isNull());  // the bundle's "confetti" shape

    // The line keeps the width of the moment of the start.
    confetti->setFrame(QRectF(0, 0, 100, 400));
    ui.clock().advance(1.0);
    EXPECT_EQ(first->size, QSizeF(300, 1));
    // Five cells each born at 3 per second give 15 particles after one second.
    EXPECT_EQ(first->particles().size(), 15);

    confetti->startConfetti();
    ConfettiEmitter* second = confetti->emitter();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->size, QSizeF(100, 1));
    confetti->stopConfetti();
    EXPECT_FALSE(confetti->isActive());
    EXPECT_EQ(second->birthRate, 0);
    EXPECT_EQ(first->birthRate, 1);  // the earlier one goes on emitting
    ui.clock().advance(1.0);
    // Cell 0 of the first emitter, at 3 a second, has 3 after the first second and 6 after the
    // second; the stopped one has none.
    EXPECT_EQ(first->born()[0], 6);
    EXPECT_EQ(second->born()[0], 0);
}

TEST_F(ViewsTest, ConfettiShapesAndColourEdgeCases) {
    FlurrConfettiView view(QRectF(0, 0, 100, 100));
    for (const auto& type :
         {FlurrConfettiView::ConfettiType::confetti(), FlurrConfettiView::ConfettiType::triangle(),
          FlurrConfettiView::ConfettiType::star(), FlurrConfettiView::ConfettiType::diamond()}) {
        EXPECT_TRUE(view.imageForType(type).has_value());
    }
    const auto own = platform::Image::circle(6, Qt::white);
    EXPECT_EQ(view.imageForType(FlurrConfettiView::ConfettiType::custom(own)), own);

    view.colors.clear();
    // An empty colour list still starts the view, with an emitter of no cells.
    view.startConfetti();
    EXPECT_TRUE(view.isActive());
    EXPECT_TRUE(view.emitter()->cells.isEmpty());

    view.colors = {Qt::red};
    // With intensity 0 the single cell is built but neither born nor lasting: its birth rate and
    // lifetime are both 0.
    view.intensity = 0;
    view.startConfetti();
    ASSERT_EQ(view.emitter()->cells.size(), 1);
    EXPECT_EQ(view.emitter()->cells[0].birthRate, 0.0f);
    EXPECT_EQ(view.emitter()->cells[0].lifetime, 0.0f);
}

TEST_F(ViewsTest, ConfettiParticlesShowTheirImageOnePixelAPointAtTheScreensScale) {
    FlurrConfettiView view(QRectF(0, 0, 100, 100));
    const QSizeF natural = view.imageForType(FlurrConfettiView::ConfettiType::confetti())->size();
    for (const double scale : {1.0, 2.0, 3.0}) {
        platform::Screen::main().setScale(scale);
        const QImage contents = view.confettiWithColor(Qt::red).contents;
        // At scale 2 the contents measure twice the image's natural size in device-independent
        // units and carry a pixel ratio of 2.
        EXPECT_EQ(contents.deviceIndependentSize(), natural * scale) << scale;
        EXPECT_EQ(contents.devicePixelRatio(), scale) << scale;  // and sharp on that screen
    }
    // The main screen's scale is shared state, so it is reset for the tests that follow.
    platform::Screen::main().reset();
}

TEST_F(ViewsTest, RoundedViewsTakeTheirRadiusOnceAndMaskWhenPositive) {
    RoundedView rounded;
    rounded.setCornerRadius(12);
    EXPECT_EQ(rounded.cornerRadius(), 12);
    EXPECT_TRUE(rounded.clipsToBounds());
    rounded.setCornerRadius(0);
    EXPECT_FALSE(rounded.clipsToBounds());
    // The rule holds when the radius is set through the base class too.
    platform::View& asView = rounded;
    asView.setCornerRadius(8);
    EXPECT_TRUE(rounded.clipsToBounds());
    asView.setCornerRadius(0);
    EXPECT_FALSE(rounded.clipsToBounds());

    auto* button = ui.place(new RoundedButton(), QRectF(0, 0, 120, 40));
    // Basing the corner on height takes half of it: 40 high gives 20.
    button->setCornerBasedOnHeight(true);
    EXPECT_EQ(button->cornerRadius(), 20);
    // The radius was taken once: growing to 60 high leaves it at 20, and so does switching the
    // mode off.
    button->setFrame(QRectF(0, 0, 120, 60));
    ui.settle();
    EXPECT_EQ(button->cornerRadius(), 20);
    button->setCornerBasedOnHeight(false);
    EXPECT_EQ(button->cornerRadius(), 20);
    static_cast<platform::View*>(button)->setCornerRadius(0);
    EXPECT_FALSE(button->clipsToBounds());

    CircularView circle(QRectF(0, 0, 80, 60));
    EXPECT_EQ(circle.cornerRadius(), 0);  // made in code: square until awoken
    circle.awakeFromNib();
    // The radius is half the 60 height of the 80 by 60 frame, not half its width.
    EXPECT_EQ(circle.cornerRadius(), 30);
    EXPECT_TRUE(circle.clipsToBounds());
    RoundRectsView rects(QRectF(0, 0, 80, 60));
    rects.awakeFromNib();
    // On the same frame a RoundRectsView takes a radius of 10.
    EXPECT_EQ(rects.cornerRadius(), 10);
    EXPECT_TRUE(rects.clipsToBounds());
}

TEST_F(ViewsTest, PaddingLabelGrowsByItsInsets) {
    PaddingLabel label;
    label.setText(QStringLiteral("Promo"));
    PaddingLabel plain;
    plain.setText(QStringLiteral("Promo"));
    const QSize natural = plain.sizeHint();
    label.topInset = 4;
    label.leftInset = 8;
    label.bottomInset = 4;
    label.rightInset = 8;
    // Left and right insets add 16 to the width, top and bottom add 8 to the height.
    EXPECT_EQ(label.sizeHint(), natural + QSize(16, 8));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST_F(ViewsTest, PaddingLabelDrawsItsTextLikeAPlainLabelInsideItsInsets) {
    // Gives each label the same text, a half-transparent fill and white text, so their grabs can
    // be compared pixel for pixel.
    const auto styled = [](QLabel& label) {
        label.setText(QStringLiteral("Promo"));
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, QColor(0xFC, 0x2D, 0x7C, 128));
        palette.setColor(QPalette::WindowText, Qt::white);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
    };
    QLabel plain;
    styled(plain);
    plain.resize(plain.sizeHint());
    const QImage expected = plain.grab().toImage();

    PaddingLabel zero;
    styled(zero);
    zero.resize(zero.sizeHint());
    EXPECT_EQ(zero.grab().toImage(), expected);

    // With insets the same text sits inside them, over one coat of the translucent fill.
    PaddingLabel padded;
    styled(padded);
    padded.topInset = padded.bottomInset = 4;
    padded.leftInset = padded.rightInset = 8;
    padded.resize(padded.sizeHint());
    const QImage image = padded.grab().toImage();
    // The grab is in device pixels, so the point insets are scaled: at a ratio of 2 the text is
    // cut out from (16, 8).
    const double dpr = image.devicePixelRatio();
    const QImage inside =
        image.copy(QRect(qRound(8 * dpr), qRound(4 * dpr), expected.width(), expected.height()));
    EXPECT_EQ(inside.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    // Pixel (1, 1) lies in the inset band; matching the plain label's fill there shows the
    // translucent fill is laid once, not stacked.
    EXPECT_EQ(image.pixel(1, 1), expected.pixel(1, 1));
}

TEST_F(ViewsTest, LocalizableLabelLooksUpWhenAwokenAndOnEveryLanguageChange) {
    // Made on the heap so deleting it later can be checked against the observer count.
    auto* label = new LocalizableLabel();
    label->setText(QStringLiteral("from the file"));
    label->setKey(QStringLiteral("no.such.key.in.any.table"));
    label->awakeFromNib();
    EXPECT_EQ(label->text(), QStringLiteral("no.such.key.in.any.table"));  // a missing key

    label->setKey(QStringLiteral("another.missing.key"));  // not at once...
    EXPECT_EQ(label->text(), QStringLiteral("no.such.key.in.any.table"));
    const QString change = LocalizationManager::changedLanguageNotificationName();
    platform::NotificationCenter::defaultCenter().post(change);  // ...but on the next change
    EXPECT_EQ(label->text(), QStringLiteral("another.missing.key"));

    // With an empty key neither awakeFromNib nor a language change touches the text.
    auto* empty = new LocalizableLabel();
    empty->setText(QStringLiteral("kept"));
    empty->setKey(QString());
    empty->awakeFromNib();
    platform::NotificationCenter::defaultCenter().post(change);
    EXPECT_EQ(empty->text(), QStringLiteral("kept"));

    const int before = platform::NotificationCenter::defaultCenter().observerCount();
    delete label;
    delete empty;
    // Each deleted label takes its observer with it, two fewer in all.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before - 2);
    platform::NotificationCenter::defaultCenter().post(change);  // nothing left to call
}

}  // namespace
}  // namespace tarsio

namespace tarsio {
namespace {

struct Popup : BaseTableViewCellDelegate {
    QList<BaseTableViewCell*> selected;
    void didSelectTableViewCell(BaseTableViewCell* cell) override { selected.push_back(cell); }
};

TEST(BaseTableViewCellTest, ReportsToALiveDelegateOnlyAndNeverKeepsItAlive) {
    BaseTableViewCell cell(TableViewCellStyle::subtitle, QStringLiteral("choice"));
    EXPECT_EQ(cell.reuseIdentifier(), QStringLiteral("choice"));
    EXPECT_EQ(cell.style(), TableViewCellStyle::subtitle);
    EXPECT_EQ(cell.delegate(), nullptr);
    cell.tableViewCellDidSelect();  // no delegate: nothing happens

    auto popup = std::make_unique<Popup>();
    cell.setDelegate(popup.get());
    cell.tableViewCellDidSelect();
    EXPECT_EQ(popup->selected, QList<BaseTableViewCell*>{&cell});

    // Destroying the delegate clears the cell's pointer by itself, so the cell never keeps it
    // alive.
    popup.reset();
    EXPECT_EQ(cell.delegate(), nullptr);
    EXPECT_EQ(&cell.animator(), &Animator::shared());
    cell.tableViewCellDidSelect();  // gone: nothing happens
}

}  // namespace
}  // namespace tarsio
