/*
 * Tests NetworkErrorController, the connection error card that the static presentPopup and
 * dismissPopup show over and take off a host screen. It checks the card's texts, fonts and
 * colours, its 12-point side inset on the host's vertical centre, and the replacement of an
 * earlier card. It also covers the fade out that runs before the retry callback, the wrapping and
 * whole-line clipping of long text, the close button's touch size, and the card's place above
 * every other subview on a dimmed backdrop. The fixture's cards() finds cards among the screen's
 * children, and its tap() settles layout before tapping a widget's centre.
 */
#include "overlays_test_support.h"

#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace tarsio {
namespace {

class NetworkErrorControllerTest : public ::testing::Test {
protected:
    // Keeps only the screen's children that qobject_cast recognises as cards, so a test can count
    // how many presentPopup left in place.
    QList<NetworkErrorController*> cards() const {
        QList<NetworkErrorController*> result;
        for (auto* child : ui.screen()->children()) {
            if (auto* card = qobject_cast<NetworkErrorController*>(child)) result.push_back(card);
        }
        return result;
    }
    void tap(QWidget* widget) {
        // Settling first gives a widget that was just laid out its final position, so the mapped
        // centre lands on it.
        ui.settle();
        const QPointF centre = widget->mapTo(ui.window(), widget->rect().center()).toPointF();
        platform::TouchSimulator(ui.window()).tap(centre);
        ui.advance(0.3);  // the button's press animation
    }

    test::OverlaysFixture ui;
};

TEST_F(NetworkErrorControllerTest, ShowsTheConnectionErrorTextsInTheirFonts) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    EXPECT_EQ(card->headerLabel()->text(), "Connection Error");
    EXPECT_EQ(card->textLabel()->text(), "Please check your network connectivity and try again");
    EXPECT_EQ(card->headerLabel()->font(), platform::Fonts::systemFont(17, QFont::Bold));
    EXPECT_EQ(card->textLabel()->font(), platform::Fonts::systemFont(17));
    EXPECT_EQ(card->retryButton()->config().font, platform::Fonts::systemFont(14, QFont::Bold));
    EXPECT_EQ(card->retryButton()->config().title, "RETRY");
    EXPECT_EQ(card->retryButton()->config().tintColor, QColor(Qt::white));
    EXPECT_EQ(card->closeButton()->config().tintColor, QColor(Qt::white));
    EXPECT_EQ(card->headerLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The backdrop dims the host; the card is opaque.
    EXPECT_EQ(card->view()->backgroundColor(), QColor(0, 0, 0, 77));
    EXPECT_EQ(card->contentView()->backgroundColor().alpha(), 255);
    EXPECT_EQ(card->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
    EXPECT_EQ(card->headerLabel()->textFormat(), Qt::PlainText);
}

TEST_F(NetworkErrorControllerTest, TheCardSpansTheHostLessTwelvePointsOnTheVerticalCentre) {
    for (const QSizeF size : {QSizeF(390, 844), QSizeF(320, 568)}) {
        ui.screen()->view()->setFrame(QRectF(QPointF(0, 0), size));
        auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
        const QRectF frame = card->contentView()->frame();
        // The card keeps 12 points on each side, so its width is the host's less 24; on a
        // 390-point host that is 366.
        EXPECT_EQ(frame.left(), 12);
        EXPECT_EQ(frame.width(), size.width() - 24);
        EXPECT_DOUBLE_EQ(frame.center().y(), size.height() / 2);
        EXPECT_GT(frame.height(), 150);
        EXPECT_EQ(card->view()->superview(), ui.screen()->view());
        // The backdrop view fills the whole host, while contentView is the card inside it.
        EXPECT_EQ(card->view()->frame(), QRectF(QPointF(0, 0), size));  // the backdrop
        EXPECT_DOUBLE_EQ(card->view()->alpha(), 1.0);                   // not animated: at once
    }
}

TEST_F(NetworkErrorControllerTest, ASecondCardReplacesTheFirstAtOnce) {
    QPointer<NetworkErrorController> first =
        NetworkErrorController::presentPopup(ui.screen(), true);
    ui.advance(0.25);
    QPointer<platform::View> firstCard = first->view();
    auto* second = NetworkErrorController::presentPopup(ui.screen(), true);
    EXPECT_EQ(cards(), QList<NetworkErrorController*>{second});
    // The first card's view is deleted or detached at once, without waiting for a fade of its own.
    EXPECT_TRUE(firstCard.isNull() || firstCard->superview() == nullptr);
    // An animated presentation fades the new card in over 0.25 seconds: 0 at once, near 0.5
    // halfway, 1 at the end.
    EXPECT_DOUBLE_EQ(second->view()->presentedAlpha(), 0.0);
    ui.advance(0.125);
    EXPECT_NEAR(second->view()->presentedAlpha(), 0.5, 0.2);
    ui.advance(0.125);
    EXPECT_DOUBLE_EQ(second->view()->presentedAlpha(), 1.0);
}

TEST_F(NetworkErrorControllerTest, RetryFadesTheCardOutAndOnlyThenRetries) {
    // The entry object's wiring.
    auto* card = NetworkErrorController::presentPopup(ui.screen(), true);
    int retried = 0;
    QPointer<NetworkErrorController> weak(card);
    // The callback dismisses with a fade and counts the retry only in the dismissal's completion.
    // The QPointer skips the call if the card is already deleted.
    card->setOnRetryTapped([weak, &retried] {
        if (weak) weak->dismissPopup(true, [&retried] { ++retried; });
    });
    ui.advance(0.25);
    QPointer<platform::View> view = card->view();
    const QPointF centre =
        card->retryButton()->mapTo(ui.window(), card->retryButton()->rect().center()).toPointF();
    platform::TouchSimulator(ui.window()).tap(centre);
    // 0.2 seconds after the tap the fade is still running, so there is no retry yet and the card
    // is still counted. By 0.5 seconds it has finished.
    ui.advance(0.2);
    EXPECT_EQ(retried, 0);
    EXPECT_TRUE(cards().contains(card));
    ui.advance(0.3);
    EXPECT_EQ(retried, 1);
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_TRUE(view.isNull() || view->superview() == nullptr);
    // A view that outlives its removal has its alpha back at 1, not the faded value.
    if (view) {
        EXPECT_DOUBLE_EQ(view->alpha(), 1.0);
    }
}

TEST_F(NetworkErrorControllerTest, TheCloseButtonClosesTheCard) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    tap(card->closeButton());
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(NetworkErrorControllerTest, ClosingAHostWithoutACardDoesNothing) {
    bool completed = false;
    // With no card on the host, dismissPopup never calls the completion, even after the fade time
    // has passed.
    NetworkErrorController::dismissPopup(ui.screen(), true, [&] { completed = true; });
    ui.advance(0.3);
    EXPECT_FALSE(completed);

    NetworkErrorController::presentPopup(ui.screen(), false);
    // An unanimated dismissal of a present card runs the completion at once, before any time
    // advances.
    NetworkErrorController::dismissPopup(ui.screen(), false, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(NetworkErrorControllerTest, AVeryLongTextWrapsAndNeverGrowsTheCardPastTheHost) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    card->config.text = QString("unreachable-host.example.com/").repeated(80) +
                        QString(" please try again").repeated(200);
    // configure() applies the changed text and lays the card out again, so the frame read next
    // reflects the long text.
    card->configure();
    const QRectF host = ui.screen()->view()->bounds();
    const QRectF frame = card->contentView()->frame();
    // However long the text, the card stays inside the host and keeps the 24-point inset width
    // while growing taller than half the host.
    EXPECT_TRUE(host.contains(frame));
    EXPECT_EQ(frame.width(), host.width() - 24);
    EXPECT_GT(frame.height(), host.height() / 2);
    // The retry button is still inside the card.
    ui.settle();
    const QRect retry(card->retryButton()->mapTo(card->contentView(), QPoint(0, 0)),
                      card->retryButton()->size());
    // The retry button's rect, mapped into the card, must lie within the card's own size, so the
    // grown text has not pushed it out.
    EXPECT_TRUE(QRectF(QPointF(0, 0), frame.size()).contains(QRectF(retry)));
}

// Text taller than the room for it shows the lines that fit whole: nothing of a line cut through
// at the label's bottom edge.
TEST_F(NetworkErrorControllerTest, TextBeyondItsRoomEndsOnAWholeLine) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    card->config.text = QString("We could not reach the shop after three attempts. ").repeated(40);
    card->configure();
    ui.settle();
    QLabel* label = card->textLabel();
    const double line = QFontMetricsF(label->font()).height();
    // The label is given two and a half lines of height. It should draw two whole lines and leave
    // the third out, rather than drawing its top half.
    label->resize(label->width(), static_cast<int>(std::floor(line * 2.5)));
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Rendering only the label into a transparent image makes every opaque pixel part of its text.
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int inkBelow = 0;  // drawn under the second line, where only part of a third would fit
    int inkAbove = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels below alpha 64 count as background or faint antialiasing and are not counted.
            if (qAlpha(image.pixel(x, y)) < 64) continue;
            (y >= std::ceil(2 * line) ? inkBelow : inkAbove) += 1;
        }
    }
    EXPECT_GT(inkAbove, 100);
    // Any ink at or below the second line's bottom, rounded up, would belong to a cut third line.
    EXPECT_EQ(inkBelow, 0);
}

TEST_F(NetworkErrorControllerTest,
       TheCloseButtonIsAWholeTouchTargetAndTheTextsAreInTheLibrarysFace) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    ui.settle();
    // The close button is at least 44 by 44 points, and the whole button must lie inside the card.
    EXPECT_GE(card->closeButton()->width(), 44);
    EXPECT_GE(card->closeButton()->height(), 44);
    const QRect close(card->closeButton()->mapTo(card->contentView(), QPoint(0, 0)),
                      card->closeButton()->size());
    EXPECT_TRUE(card->contentView()->rect().contains(close));
    // Comparing QFontInfo families compares the faces actually resolved, not just the requested
    // names.
    const QString library = QFontInfo(platform::Fonts::font("Circular-Regular", 17)).family();
    for (QLabel* label : {card->headerLabel(), card->textLabel()}) {
        EXPECT_EQ(QFontInfo(label->font()).family(), library) << label->objectName().toStdString();
    }
    EXPECT_EQ(QFontInfo(card->retryButton()->config().font).family(), library);
}

// What covers the host when the card shows, and what the host shows after it (a quiz popup, a
// sliding panel, a toast), stays under the card and its backdrop.
TEST_F(NetworkErrorControllerTest, TheCardIsAboveEveryPopupAndPanelOnItsOwnDimmedBackdrop) {
    platform::View* host = ui.screen()->view();
    // Adds a host-sized view of one colour without animation, like a popup or panel the host might
    // show.
    const auto cover = [host](const QColor& colour) {
        auto* view = new platform::View();
        platform::performWithoutAnimation([&] {
            view->setBackgroundColor(colour);
            view->setFrame(host->bounds());
        });
        host->addSubview(view);
        return view;
    };
    cover(Qt::green);  // open before the card
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    cover(Qt::red);                           // added after it
    // Neither the cover added after the card nor the one inserted at index 0 may displace the
    // card's backdrop from last place among the host's subviews.
    host->insertSubview(cover(Qt::blue), 0);  // and put at the back
    ui.settle();
    EXPECT_EQ(host->subviews().last(), card->view());

    const QImage shot = ui.window()->grab().toImage();
    // The grab is in device pixels, so each point mapped into the window is scaled by the device
    // pixel ratio before it is read.
    const double scale = shot.devicePixelRatio();
    const auto pixel = [&](QPointF point) {
        return shot.pixelColor((card->view()->mapTo(ui.window(), point.toPoint()) * scale));
    };
    // Inside the card: its own opaque colour, whatever lies beneath.
    const QRectF frame = card->contentView()->frame();
    const QColor inside = pixel(QPointF(frame.left() + 6, frame.center().y()));
    EXPECT_EQ(inside, card->config.cardColor);
    // Around it: the red cover, dimmed by the backdrop (0.3 black).
    const QColor around = pixel(QPointF(4, 4));
    // Red 255 under 0.3 black gives about 178, and green staying 0 shows this is the red cover
    // under the backdrop, not the green one.
    EXPECT_NEAR(around.red(), 255 * 0.7, 3);
    EXPECT_EQ(around.green(), 0);
    // The backdrop takes the touches meant for what is under it.
    EXPECT_EQ(host->hitTest(QPointF(4, 4)), card->view());
}

}  // namespace
}  // namespace tarsio
