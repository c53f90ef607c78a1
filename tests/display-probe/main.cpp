// Compares what a real display shows with what the window renders, through an animation of the
// kinds the library's screens run: a band sliding up and fading out (the show's controls when
// the show closes), a round, shadowed banner shrinking and fading away (the quiz's result) and a
// shadowed button taken away mid-press (the close button).
// A view whose old pixels are not repainted leaves them on the display while the window's own
// render is clean: the two differ there. On a screen smaller than the phone the window is drawn
// scaled down (fitted to the screen): the display then shows the render scaled, compared in
// blocks of a few pixels, as the two scale it each their own way along sharp edges.
//
//     tarsio_display_probe [--output DIR]
//
// Runs on an X display (the display tests start one). Exit code 0: the two agree at every stage;
// 1: a stage left a stale area (printed, and with --output the two pictures of it saved); 2: the
// window could not be shown.
#include <tarsio/platform/animation.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include "support/test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QWindow>

#include <cstdlib>

using namespace tarsio::platform;

namespace {

// A channel may differ this much (anti-aliasing of the same drawing) before a pixel counts.
constexpr int kChannelTolerance = 24;

// How long a stage may take to reach the display.
constexpr int kStageWaitMs = tarsio::test::kRealTimeWaitMs / 3;

// Lets every repaint the changes asked for reach the display.
void paintNow() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct Difference {
    int pixels = 0;
    QRect area;
};

// Each pixel the mean of a block `size` pixels square: what two scalings of one picture share.
QImage blocks(const QImage& image, int size) {
    if (size <= 1) return image;
    QImage result(image.width() / size, image.height() / size, QImage::Format_RGB32);
    for (int by = 0; by < result.height(); ++by) {
        for (int bx = 0; bx < result.width(); ++bx) {
            int r = 0;
            int g = 0;
            int b = 0;
            for (int y = by * size; y < (by + 1) * size; ++y) {
                for (int x = bx * size; x < (bx + 1) * size; ++x) {
                    const QRgb p = image.pixel(x, y);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            const int n = size * size;
            result.setPixel(bx, by, qRgb(r / n, g / n, b / n));
        }
    }
    return result;
}

Difference compare(const QImage& shown, const QImage& rendered) {
    Difference d;
    if (shown.size() != rendered.size()) {
        d.pixels = -1;
        return d;
    }
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > kChannelTolerance ||
                std::abs(qGreen(a[x]) - qGreen(b[x])) > kChannelTolerance ||
                std::abs(qBlue(a[x]) - qBlue(b[x])) > kChannelTolerance) {
                ++d.pixels;
                d.area |= QRect(x, y, 1, 1);
            }
        }
    }
    return d;
}

View* shadowed(View* parent, const QRectF& frame, const QColor& fill, double radius) {
    auto* view = new View(frame, parent);
    view->setBackgroundColor(fill);
    view->setCornerRadius(radius);
    view->setShadowColor(Qt::black);
    view->setShadowOpacity(0.6);
    view->setShadowRadius(12);
    view->setShadowOffset(QPointF(0, 4));
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--output"));
    const QString output = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    if (!output.isEmpty()) QDir().mkpath(output);

    ManualClock clock;
    setAnimationsEnabled(true);
    Window window;
    window.setBackgroundColor(QColor(0x30, 0x30, 0x48));  // the video's dark
    auto* band = new View(QRectF(0, 0, 390, 120), &window);
    band->setBackgroundColor(QColor(0xDD, 0x52, 0x60));
    auto* close = shadowed(band, QRectF(330, 50, 44, 44), Qt::white, 22);
    auto* banner = shadowed(&window, QRectF(95, 380, 200, 80), QColor(0x3E, 0xB4, 0x89), 40);
    window.makeKeyAndVisible();
    QWidget* display = window.desktopWidget();
    if (!QTest::qWaitForWindowExposed(display->windowHandle(), tarsio::test::kRealTimeWaitMs))
        return 2;
    paintNow();
    // Scaled, the two pictures are compared in blocks of this many pixels square.
    const int block = window.desktopScale() < 1 ? 4 : 1;
    QTextStream(stdout) << "the window is drawn at " << window.desktopScale() << Qt::endl;

    // The banner pops in large, as the result does, before everything leaves.
    performWithoutAnimation([&] { banner->setTransform(Transform::scale(1.4)); });
    paintNow();
    animate(0.4, [&] {
        band->setTransform(Transform::translate(0, -120));
        band->setAlpha(0);
        banner->setTransform(Transform::scale(0.2));
        banner->setAlpha(0);
    });
    close->setTransform(Transform::scale(0.9));

    int failures = 0;
    const auto check = [&](const QString& stage) {
        // The display shows the repaints when the window system has drawn them: compared again
        // until the two agree, for a while. An area left stale stays so however long one waits.
        QDeadlineTimer deadline(kStageWaitMs);
        QImage shown;
        QImage rendered;
        Difference d;
        while (true) {
            paintNow();
            shown = display->screen()
                        ->grabWindow(display->winId())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
            rendered = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (rendered.size() != shown.size()) {
                rendered =
                    rendered.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            d = compare(blocks(shown, block), blocks(rendered, block));
            if (d.pixels == 0 || deadline.hasExpired()) break;
            QThread::msleep(50);
        }
        QTextStream out(stdout);
        if (d.pixels == 0) {
            out << stage << ": the display shows the window's render" << Qt::endl;
            return;
        }
        ++failures;
        out << stage << ": " << d.pixels << " pixels differ from the window's render, within "
            << d.area.x() << "," << d.area.y() << " " << d.area.width() << "x"
            << d.area.height() << Qt::endl;
        if (!output.isEmpty()) {
            shown.save(QDir(output).filePath(stage + QStringLiteral("-display.png")));
            rendered.save(QDir(output).filePath(stage + QStringLiteral("-render.png")));
        }
    };
    for (const char* stage : {"at-0.05s", "at-0.1s", "at-0.2s"}) {
        clock.advance(QString::fromLatin1(stage).mid(3).chopped(1).toDouble() - clock.now());
        check(QString::fromLatin1(stage));
    }
    close->removeFromSuperview();  // taken away mid-press
    check(QStringLiteral("close-button-gone"));
    clock.advance(0.3);
    check(QStringLiteral("after-the-animations"));
    return failures == 0 ? 0 : 1;
}
