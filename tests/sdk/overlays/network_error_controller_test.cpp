#include "overlays_test_support.h"

#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

class NetworkErrorControllerTest : public ::testing::Test {
protected:
    QList<NetworkErrorController*> cards() const {
        QList<NetworkErrorController*> result;
        for (auto* child : ui.screen()->children()) {
            if (auto* card = qobject_cast<NetworkErrorController*>(child)) result.push_back(card);
        }
        return result;
    }
    void tap(QWidget* widget) {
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
    EXPECT_EQ(card->contentView()->backgroundColor(), QColor(0, 0, 0, 77));
    EXPECT_EQ(card->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
    EXPECT_EQ(card->headerLabel()->textFormat(), Qt::PlainText);
}

TEST_F(NetworkErrorControllerTest, TheCardSpansTheHostLessTwelvePointsOnTheVerticalCentre) {
    for (const QSizeF size : {QSizeF(390, 844), QSizeF(320, 568)}) {
        ui.screen()->view()->setFrame(QRectF(QPointF(0, 0), size));
        auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
        const QRectF frame = card->contentView()->frame();
        EXPECT_EQ(frame.left(), 12);
        EXPECT_EQ(frame.width(), size.width() - 24);
        EXPECT_DOUBLE_EQ(frame.center().y(), size.height() / 2);
        EXPECT_GT(frame.height(), 150);
        EXPECT_EQ(card->contentView()->superview(), ui.screen()->view());
        EXPECT_DOUBLE_EQ(card->contentView()->alpha(), 1.0);  // not animated: at once
    }
}

TEST_F(NetworkErrorControllerTest, ASecondCardReplacesTheFirstAtOnce) {
    QPointer<NetworkErrorController> first =
        NetworkErrorController::presentPopup(ui.screen(), true);
    ui.advance(0.25);
    QPointer<platform::View> firstCard = first->contentView();
    auto* second = NetworkErrorController::presentPopup(ui.screen(), true);
    EXPECT_EQ(cards(), QList<NetworkErrorController*>{second});
    EXPECT_TRUE(firstCard.isNull() || firstCard->superview() == nullptr);
    EXPECT_DOUBLE_EQ(second->contentView()->presentedAlpha(), 0.0);
    ui.advance(0.125);
    EXPECT_NEAR(second->contentView()->presentedAlpha(), 0.5, 0.2);
    ui.advance(0.125);
    EXPECT_DOUBLE_EQ(second->contentView()->presentedAlpha(), 1.0);
}

TEST_F(NetworkErrorControllerTest, RetryFadesTheCardOutAndOnlyThenRetries) {
    // The entry object's wiring.
    auto* card = NetworkErrorController::presentPopup(ui.screen(), true);
    int retried = 0;
    QPointer<NetworkErrorController> weak(card);
    card->setOnRetryTapped([weak, &retried] {
        if (weak) weak->dismissPopup(true, [&retried] { ++retried; });
    });
    ui.advance(0.25);
    QPointer<platform::View> view = card->contentView();
    const QPointF centre =
        card->retryButton()->mapTo(ui.window(), card->retryButton()->rect().center()).toPointF();
    platform::TouchSimulator(ui.window()).tap(centre);
    ui.advance(0.2);
    EXPECT_EQ(retried, 0);
    EXPECT_TRUE(cards().contains(card));
    ui.advance(0.3);
    EXPECT_EQ(retried, 1);
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_TRUE(view.isNull() || view->superview() == nullptr);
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
    NetworkErrorController::dismissPopup(ui.screen(), true, [&] { completed = true; });
    ui.advance(0.3);
    EXPECT_FALSE(completed);

    NetworkErrorController::presentPopup(ui.screen(), false);
    NetworkErrorController::dismissPopup(ui.screen(), false, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(NetworkErrorControllerTest, AVeryLongTextWrapsAndNeverGrowsTheCardPastTheHost) {
    auto* card = NetworkErrorController::presentPopup(ui.screen(), false);
    card->config.text = QString("unreachable-host.example.com/").repeated(80) +
                        QString(" please try again").repeated(200);
    card->configure();
    const QRectF host = ui.screen()->view()->bounds();
    const QRectF frame = card->contentView()->frame();
    EXPECT_TRUE(host.contains(frame));
    EXPECT_EQ(frame.width(), host.width() - 24);
    EXPECT_GT(frame.height(), host.height() / 2);
    // The retry button is still inside the card.
    ui.settle();
    const QRect retry(card->retryButton()->mapTo(card->contentView(), QPoint(0, 0)),
                      card->retryButton()->size());
    EXPECT_TRUE(QRectF(QPointF(0, 0), frame.size()).contains(QRectF(retry)));
}

}  // namespace
}  // namespace tarsio
