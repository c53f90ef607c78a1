// A phone window on a display smaller than the phone: it must fit the screen, drawn scaled down
// as a whole, with a card drawn through a graphics effect (cut to its rounded corners, as the
// quiz's card) shown whole, and still take clicks on what lies along its bottom edge (where the
// show's chat bar and like button sit). Hiding or closing what the display shows hides the window
// with it (a show in a hidden window ends), and showing the window again brings it back.
//
// With --pages, the window is a page of the QStackedWidget in a host's QMainWindow, under a host
// style sheet that gives every frame a border: fitted, it keeps its page current and is drawn
// whole (no border of the sheet's); on a page that is not current it stays unseen until the host
// switches to it.
//
//     tarsio_fit_probe [--pages]
//
// Runs on an X display of 1024 x 768 (the display tests start one). Exit code 0: every check
// held; 1: one did not (each is printed); 2: the window could not be shown.
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include "support/test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace tarsio::platform;

namespace {

// The window as a page of a host's stack: once as the current page, once behind the home page.
int pages(QTextStream& out, const std::function<void(bool, const QString&)>& check) {
    qApp->setStyleSheet(QStringLiteral("QFrame { border: 6px solid red; background: yellow; }"));
    QMainWindow main;
    auto* stack = new QStackedWidget();
    main.setCentralWidget(stack);
    stack->addWidget(new QWidget());  // the shop's home page
    auto* window = new Window();
    window->setRootViewController(new ViewController());
    stack->addWidget(window);
    stack->setCurrentWidget(window);
    window->makeKeyAndVisible();
    main.show();
    if (!QTest::qWaitForWindowExposed(main.windowHandle(), tarsio::test::kRealTimeWaitMs)) {
        out << "the main window was not shown" << Qt::endl;
        return 2;
    }
    QWidget* shown = window->desktopWidget();
    check(window->desktopScale() < 1,
          QStringLiteral("the window in the stack is drawn scaled down"));
    check(stack->currentWidget() == shown,
          QStringLiteral("the fitted window's page is still the current one"));
    check(shown->isVisible() && window->isVisible(),
          QStringLiteral("the fitted window shows on its page"));
    const auto* view = qobject_cast<QAbstractScrollArea*>(shown);
    check(view != nullptr && view->viewport()->geometry() == view->rect(),
          QStringLiteral("the host's style sheet puts no border around the window's drawing"));

    // The usual shop: its home page current, the phone window a page behind it.
    QMainWindow shop;
    auto* shopStack = new QStackedWidget();
    shop.setCentralWidget(shopStack);
    auto* home = new QWidget();
    shopStack->addWidget(home);
    auto* behind = new Window();
    behind->setRootViewController(new ViewController());
    shopStack->addWidget(behind);
    behind->makeKeyAndVisible();
    shop.show();
    if (!QTest::qWaitForWindowExposed(shop.windowHandle(), tarsio::test::kRealTimeWaitMs)) {
        out << "the shop's main window was not shown" << Qt::endl;
        return 2;
    }
    check(shopStack->currentWidget() == home && home->isVisible(),
          QStringLiteral("made key and visible behind the home page, the home page stays"));
    check(!behind->isVisible() && !behind->desktopWidget()->isVisible(),
          QStringLiteral("the window behind the home page stays unseen"));
    shopStack->setCurrentWidget(behind->desktopWidget());
    QCoreApplication::processEvents();
    check(behind->isVisible(), QStringLiteral("switched to its page, the window shows"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTextStream out(stdout);
    int failures = 0;
    const auto check = [&](bool held, const QString& what) {
        out << (held ? "held: " : "FAILED: ") << what << Qt::endl;
        if (!held) ++failures;
    };
    if (QCoreApplication::arguments().contains(QStringLiteral("--pages"))) {
        const int status = pages(out, check);
        return status != 0 ? status : (failures == 0 ? 0 : 1);
    }

    Window window;  // the phone's 390 x 844 points
    auto* root = new ViewController();
    window.setRootViewController(root);
    const QRectF buttonFrame(300, window.height() - 60, 60, 44);  // the like button's corner
    auto* button = new View(buttonFrame, root->view());
    button->setBackgroundColor(Qt::red);
    int taps = 0;
    button->addGestureRecognizer(new TapGestureRecognizer([&](GestureRecognizer&) { ++taps; }));
    root->view()->setBackgroundColor(Qt::black);
    const QRectF cardFrame(40, 250, 310, 350);
    auto* card = new View(cardFrame, root->view());
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(24);
    card->setClipsToBounds(true);  // cut to its rounded corners, as the quiz's card
    // What changes under and inside the card as a show plays: the video behind it and the
    // question's countdown ring in it repaint on their own, each a frame at a time.
    auto* ring = new View(QRectF(135, 20, 40, 40), card);
    QTimer frames;
    int frame = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        ++frame;
        root->view()->setBackgroundColor(frame % 2 ? QColor(0, 0, 40) : QColor(0, 0, 0));
        ring->setBackgroundColor(frame % 2 ? QColor(Qt::blue) : QColor(Qt::darkBlue));
    });
    frames.start(40);
    window.makeKeyAndVisible();

    QWidget* shown = window.desktopWidget();
    if (!QTest::qWaitForWindowExposed(shown->windowHandle(), tarsio::test::kRealTimeWaitMs)) {
        out << "the window was not shown" << Qt::endl;
        return 2;
    }
    const QRect free = shown->screen()->availableGeometry();
    out << "screen " << free.width() << " x " << free.height() << ", window drawn at "
        << window.desktopScale() << ": " << shown->width() << " x " << shown->height() << " at "
        << shown->x() << "," << shown->y() << Qt::endl;
    check(window.desktopScale() < 1, QStringLiteral("the window is drawn scaled down"));
    check(shown->height() <= free.height() && shown->width() <= free.width(),
          QStringLiteral("what the display shows is within the screen's free area"));
    check(window.size() == QSize(390, 844), QStringLiteral("the window keeps its points"));

    // The card on the display, its top band included: white wherever it lies, once painted.
    const auto cardShown = [&] {
        const QImage display = shown->screen()->grabWindow(shown->winId()).toImage();
        for (const double y :
             {cardFrame.top() + 12, cardFrame.center().y(), cardFrame.bottom() - 12}) {
            const QPoint at =
                shown->mapFromGlobal(window.mapToDesktop(QPointF(cardFrame.center().x(), y)))
                    .toPoint() *
                shown->devicePixelRatioF();
            if (display.pixelColor(at).lightness() < 230) {
                out << "the card at " << y << " points shows lightness "
                    << display.pixelColor(at).lightness() << Qt::endl;
                return false;
            }
        }
        return true;
    };
    // A few frames first: a card cut by what repaints around it stays cut.
    const int framesBefore = frame;
    while (frame < framesBefore + 10) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QDeadlineTimer deadline(tarsio::test::kRealTimeWaitMs / 3);
    bool whole = false;
    while (!(whole = cardShown()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    check(whole, QStringLiteral("a card drawn through an effect shows whole, top to bottom"));

    // A click through the window system on the button's middle, as the display shows it.
    const QPoint onDisplay = shown->mapFromGlobal(window.mapToDesktop(buttonFrame.center()))
                                 .toPoint();
    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, onDisplay);
    check(taps == 1, QStringLiteral("a click at the bottom edge reaches the button there"));
    const QPoint above =
        shown->mapFromGlobal(window.mapToDesktop(buttonFrame.center() - QPointF(0, 100)))
            .toPoint();
    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, above);
    check(taps == 1, QStringLiteral("a click elsewhere does not reach the button"));

    shown->close();  // the window manager's close button
    check(!window.isVisible(), QStringLiteral("closing what the display shows hides the window"));
    window.show();
    check(shown->isVisible(), QStringLiteral("showing the window again shows it on the display"));
    window.hide();
    check(!shown->isVisible(), QStringLiteral("hiding the window takes it off the display"));
    return failures == 0 ? 0 : 1;
}
