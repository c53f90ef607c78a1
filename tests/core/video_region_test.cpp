// The decoder converts only the part of each frame its view shows; the picture on screen is the
// one the whole frame gives.

#include "media/fake_playback.h"
#include "media/test_media.h"
#include "support/test_support.h"

#include "src/video/media_decoder.h"

#include <tarsio/core/video_controller.h>

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

using tarsio::core::MediaPlayerPlayback;
using tarsio::core::VideoView;
using tarsio::core::detail::convertRegion;
using tarsio::core::detail::visibleRegion;
namespace test = tarsio::test;

namespace {

// A 4:2:0 frame whose every pixel differs from its neighbours in luma and colour.
QVideoFrame patternFrame(QSize size, QVideoFrameFormat::PixelFormat layout) {
    QVideoFrame frame(QVideoFrameFormat(size, layout));
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(16 + (x * 7 + y * 3) % 220);
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 2; ++x) {
            const uchar u = uchar(16 + (x * 5) % 224), v = uchar(16 + (y * 11 + x) % 224);
            if (layout == QVideoFrameFormat::Format_NV12) {
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x] = u;
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x + 1] = v;
            } else {
                frame.bits(1)[y * frame.bytesPerLine(1) + x] = u;
                frame.bits(2)[y * frame.bytesPerLine(2) + x] = v;
            }
        }
    }
    frame.unmap();
    return frame;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size()) return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

QImage drawn(QSize viewSize, const QVideoFrame& frame, const QImage& picture = QImage(),
             const QRect& region = QRect()) {
    VideoView view;
    view.resize(viewSize);
    view.setFrame(frame, picture, region);
    return view.grab().toImage();
}

}  // namespace

// Only what aspect-fill leaves on view, with a margin and on even pixels; the whole frame when
// that is most of it or the view's size is not known.
TEST(VideoRegion, IsThePartTheViewShows) {
    struct Case {
        QSize frame, view;
        QRect expected;
    };
    const Case cases[] = {
        // 720p in a phone held upright: 390 * 720 / 844 = 332.7 columns from 473.6 on.
        {{1280, 720}, {390, 844}, QRect(QPoint(470, 0), QPoint(809, 719))},
        // A tall frame in a wide view: 90 rows from 275 on.
        {{360, 640}, {400, 100}, QRect(QPoint(0, 272), QPoint(359, 367))},
        {{1280, 720}, {1280, 720}, QRect(0, 0, 1280, 720)},  // the same shape: all of it
        {{360, 640}, {390, 844}, QRect(0, 0, 360, 640)},     // 83% of it: not worth a copy
        {{1280, 720}, {0, 0}, QRect(0, 0, 1280, 720)},       // not known yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height() << " in "
                                        << c.view.width() << "x" << c.view.height());
        EXPECT_EQ(visibleRegion(c.frame, c.view), c.expected);
    }
}

// The part converted alone is, pixel for pixel, that part of the whole frame converted.
TEST(VideoRegion, ConvertsThePartAsTheWholeFrameWouldBe) {
    const QRect region(QPoint(470, 0), QPoint(809, 719));
    for (const auto layout : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_NV12}) {
        SCOPED_TRACE(layout);
        const QVideoFrame frame = patternFrame(QSize(1280, 720), layout);
        ASSERT_TRUE(frame.isValid());
        const QImage part = convertRegion(frame, region);
        ASSERT_EQ(part.size(), region.size());
        EXPECT_EQ(largestDifference(part, frame.toImage().copy(region)), 0);
    }
}

// What it cannot cut exactly is left to the whole-frame conversion.
TEST(VideoRegion, LeavesToTheWholeConversionWhatItCannotCut) {
    const QVideoFrame yuv = patternFrame(QSize(64, 32), QVideoFrameFormat::Format_YUV420P);
    EXPECT_TRUE(convertRegion(yuv, QRect(3, 0, 20, 32)).isNull()) << "odd edge";
    EXPECT_TRUE(convertRegion(yuv, QRect(40, 0, 40, 32)).isNull()) << "beyond the frame";
    EXPECT_TRUE(convertRegion(test::solidFrame(Qt::red, QSize(64, 32)), QRect(0, 0, 16, 32))
                    .isNull())
        << "not a 4:2:0 frame";
}

// The view draws the part where the whole frame would be; once resized so that the part no longer
// covers what it shows, it converts the whole frame instead of leaving a gap.
TEST(VideoRegion, TheViewShowsThePartAsTheWholeFrame) {
    const QVideoFrame frame = patternFrame(QSize(1280, 720), QVideoFrameFormat::Format_YUV420P);
    const QSize tall(195, 422);
    const QRect region = visibleRegion(frame.size(), tall);
    const QImage part = convertRegion(frame, region);
    ASSERT_FALSE(part.isNull());
    EXPECT_LE(largestDifference(drawn(tall, frame, part, region), drawn(tall, frame)), 2);
    const QSize wide(400, 225);
    EXPECT_LE(largestDifference(drawn(wide, frame, part, region), drawn(wide, frame)), 2);
}

// The real decoder, told its view's size, hands over only what a tall view shows of a wide clip.
TEST(VideoRegion, TheDecoderConvertsOnlyWhatItsViewShows) {
    TARSIO_REQUIRE_MEDIA();
    QFile clip(test::testClipPath());
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    test::LoopbackMediaServer server(clip.readAll());

    const QSize view(90, 160);  // the 160x120 clip shows 68 of its 160 columns
    MediaPlayerPlayback playback;
    playback.setViewSize(view);
    QVideoFrame frame;
    QImage picture;
    QRect region;
    int frames = 0;
    QObject::connect(&playback, &MediaPlayerPlayback::frameReady,
                     [&](const QVideoFrame& f, const QImage& p, const QRect& r) {
                         frame = f;
                         picture = p;
                         region = r;
                         ++frames;
                     });
    playback.play(server.url());
    ASSERT_TRUE(test::waitUntil([&] { return frames >= 3; }));
    playback.stop();

    EXPECT_EQ(region, visibleRegion(QSize(160, 120), view));
    ASSERT_EQ(picture.size(), region.size());
    EXPECT_EQ(largestDifference(picture, frame.toImage().copy(region)), 0);
    EXPECT_LE(largestDifference(drawn(view, frame, picture, region), drawn(view, frame)), 2);
}
