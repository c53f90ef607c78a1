// A phone window on a display smaller than the phone: it must fit the screen, drawn scaled down
// as a whole, and still take clicks on what lies along its bottom edge (where the show's chat bar
// and like button sit). Hiding or closing what the display shows hides the window with it (a
// show in a hidden window ends), and showing the window again brings it back.
//
//     tarsio_fit_probe
//
// Runs on an X display of 1024 x 768 (the display tests start one). Exit code 0: every check
// held; 1: one did not (each is printed); 2: the window could not be shown.
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include "support/test_support.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QWindow>

using namespace tarsio::platform;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTextStream out(stdout);
    int failures = 0;
    const auto check = [&](bool held, const QString& what) {
        out << (held ? "held: " : "FAILED: ") << what << Qt::endl;
        if (!held) ++failures;
    };

    Window window;  // the phone's 390 x 844 points
    auto* root = new ViewController();
    window.setRootViewController(root);
    const QRectF buttonFrame(300, window.height() - 60, 60, 44);  // the like button's corner
    auto* button = new View(buttonFrame, root->view());
    button->setBackgroundColor(Qt::red);
    int taps = 0;
    button->addGestureRecognizer(new TapGestureRecognizer([&](GestureRecognizer&) { ++taps; }));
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
