#include "self_check.h"

#include <tarsio/platform/gestures.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

// The library's screens are found as a UI test finds them: by the class and object names of
// their widgets, which a host sees in Qt's tools.
constexpr auto kProductRow = "tarsio::ProductCell";
constexpr auto kProductPicture = "tarsio::CachableImageView";
constexpr auto kAddToBag = "tarsio::ViewItemButton";
constexpr auto kQuizChoice = "tarsio::ChoiceTableViewCell";
constexpr auto kPromoCodes = "tarsio::PromoCodeButton";
constexpr auto kPromoCodeRow = "tarsio::ShowVoucherTableViewCell";
constexpr auto kCopyCode = "tarsio::VoucherCodeButton";
constexpr auto kPipClose = "tarsio::core::PIPCloseButton";

void report(const QString& line) {
    QTextStream(stdout) << "check: " << line << Qt::endl;
}

class Walk {
public:
    Walk(QWidget& window, double limitSeconds) : window_(window), limit_(limitSeconds * 1000) {
        clock_.start();
    }

    // Runs the event loop, in real time, until `condition` holds or `seconds` have passed (or the
    // whole check's time is up).
    bool waitFor(const std::function<bool()>& condition, double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > seconds * 1000 || clock_.elapsed() > limit_) return false;
            pause(0.05);
        }
        return true;
    }
    static void pause(double seconds) {
        QEventLoop loop;
        QTimer::singleShot(qRound(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The widgets of a class that a person could see now, top to bottom.
    QList<QWidget*> visible(const char* className, QWidget* under = nullptr) const {
        QList<QWidget*> found;
        for (QWidget* widget : (under ? under : &window_)->findChildren<QWidget*>()) {
            if (widget->inherits(className) && widget->isVisibleTo(&window_) &&
                window_.rect().intersects(QRect(widget->mapTo(&window_, QPoint()), widget->size())))
                found << widget;
        }
        std::sort(found.begin(), found.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(&window_, QPoint()).y() < b->mapTo(&window_, QPoint()).y();
        });
        return found;
    }
    QWidget* first(const char* className, QWidget* under = nullptr) const {
        const QList<QWidget*> all = visible(className, under);
        return all.isEmpty() ? nullptr : all.first();
    }
    QWidget* named(const QString& objectName) const {
        for (QWidget* widget : window_.findChildren<QWidget*>(objectName)) {
            if (widget->isVisibleTo(&window_)) return widget;
        }
        return nullptr;
    }

    // A finger's tap on the middle of `widget`, through the window.
    void tap(QWidget* widget) {
        tarsio::platform::TouchSimulator(&window_).tap(
            widget->mapTo(&window_, QPointF(widget->rect().center())));
    }

    // Frames arrive when the video's part of the screen shows a picture that changes.
    bool videoPlays() {
        QWidget* video = named(QStringLiteral("videoPlayerContainer"));
        if (!video) return false;
        const QImage before = video->grab().toImage();
        pause(0.5);
        const QImage after = video->grab().toImage();
        return !after.isNull() && after != before;
    }

    bool step(const QString& name, bool done) {
        report(name + (done ? QStringLiteral(": done") : QStringLiteral(": FAILED")));
        allDone_ = allDone_ && done;
        return done;
    }
    bool allDone() const { return allDone_; }

private:
    QWidget& window_;
    double limit_;
    QElapsedTimer clock_;
    bool allDone_ = true;
};

}  // namespace

bool runSelfCheck(QWidget& window, QWidget& watchLive, double limitSeconds) {
    Walk walk(window, limitSeconds);
    walk.tap(&watchLive);
    if (!walk.step(QStringLiteral("live show on screen"),
                   walk.waitFor([&] { return walk.named(QStringLiteral("LiveShowController")); },
                                30)))
        return false;
    // The demo show goes live some fifteen seconds after the socket registered.
    walk.step(QStringLiteral("video frames arrive"),
              walk.waitFor([&] { return walk.videoPlays(); }, 40));

    // A tap above a bottom panel closes it.
    const auto closePanel = [&] {
        tarsio::platform::TouchSimulator(&window).tap(QPointF(window.width() / 2.0, 160));
        walk.pause(1.0);
    };

    // A promo code of the show, copied from its list (the voucher delegate).
    bool copied = false;
    if (walk.waitFor([&] { return walk.first(kPromoCodes); }, 10)) {
        walk.tap(walk.first(kPromoCodes));
        if (walk.waitFor([&] { return walk.first(kPromoCodeRow); }, 5)) {
            walk.pause(1.0);  // the panel has come up
            walk.tap(walk.first(kCopyCode, walk.first(kPromoCodeRow)));
            copied = true;
        }
        walk.pause(0.5);
        closePanel();
    }
    walk.step(QStringLiteral("promo code copied"), copied);

    // The catalog; a product's picture opens the shop's page with the show in picture-in-picture,
    // whose tap brings the show back (the product and PIP delegates).
    const auto openProductPage = [&] {
        QWidget* row = walk.first(kProductRow);
        QWidget* picture = row ? walk.first(kProductPicture, row) : nullptr;
        if (!picture) return false;
        walk.tap(picture);
        return walk.waitFor([&] { return walk.first(kPipClose); }, 5);
    };
    const auto openCatalog = [&] {
        if (QWidget* cart = walk.named(QStringLiteral("cartButton"))) walk.tap(cart);
        walk.waitFor([&] { return walk.first(kProductRow); }, 5);
        walk.pause(1.0);  // the panel has come up
    };
    openCatalog();
    bool back = false;
    if (walk.step(QStringLiteral("product page with picture-in-picture"), openProductPage())) {
        walk.pause(0.7);
        walk.tap(walk.first(kPipClose)->parentWidget());
        back = walk.waitFor([&] { return !walk.first(kPipClose) && walk.first(kProductRow); }, 5);
    }
    walk.step(QStringLiteral("back to the show from picture-in-picture"), back);

    // "ADD TO BAG" of the first row (the product delegate's other call).
    walk.pause(0.7);
    QWidget* row = walk.first(kProductRow);
    QWidget* addToBag = row ? walk.first(kAddToBag, row) : nullptr;
    if (addToBag) walk.tap(addToBag);
    walk.step(QStringLiteral("add to bag tapped"), addToBag != nullptr);
    walk.pause(0.7);
    closePanel();

    // The first quiz question, answered with its first choice; its result comes when its time
    // is up (the quiz delegate), and the card goes.
    bool answered = false;
    if (walk.waitFor([&] { return walk.first(kQuizChoice); }, 40)) {
        walk.pause(2.0);  // the card has come up
        if (QWidget* choice = walk.first(kQuizChoice)) {
            walk.tap(choice);
            answered = true;
        }
        walk.waitFor([&] { return !walk.first(kQuizChoice); }, 30);
        walk.pause(0.5);
    }
    walk.step(QStringLiteral("quiz question answered"), answered);

    // The product page again, then the picture-in-picture window's close button ends the show.
    openCatalog();
    bool closed = false;
    if (openProductPage()) {
        walk.pause(0.7);
        walk.tap(walk.first(kPipClose));
        closed = walk.waitFor(
            [&] { return !walk.first(kPipClose) && !walk.named(QStringLiteral("LiveShowController")); },
            5);
    }
    walk.step(QStringLiteral("picture-in-picture closed the show"), closed);
    return walk.allDone();
}
