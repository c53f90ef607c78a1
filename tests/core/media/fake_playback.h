/*
 * Test doubles for video. frameFromImage and solidFrame build RGBX8888 frames from images.
 * FakePlayback stands in for the decoder: it records play and stop calls and emits failed or
 * frameReady only when a test calls fail or deliver. FakeVideo wires one into a VideoController.
 */
#pragma once

#include <tarsio/core/video_controller.h>

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>
#include <vector>

namespace tarsio::test {

inline QVideoFrame frameFromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGBX8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBX8888));
    frame.map(QVideoFrame::WriteOnly);
    // Copied row by row because the frame's bytesPerLine can be wider than width*4, the byte count
    // of one RGBX pixel row.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    frame.unmap();
    return frame;
}

inline QVideoFrame solidFrame(QColor colour = Qt::red, QSize size = QSize(16, 12)) {
    QImage image(size, QImage::Format_RGBX8888);
    image.fill(colour);
    return frameFromImage(image);
}

// A decoder that records what it is asked and fails or delivers frames when the test says so.
class FakePlayback : public core::VideoPlayback {
public:
    void play(const QUrl& url) override { played.push_back(url); }
    void stop() override { ++stops; }
    void fail() { Q_EMIT failed(QStringLiteral("Connection refused")); }
    void deliver(const QVideoFrame& frame) { Q_EMIT frameReady(frame); }

    std::vector<QUrl> played;
    int stops = 0;
};

// A video controller on a FakePlayback.
struct FakeVideo {
    FakeVideo() {
        auto owned = std::make_unique<FakePlayback>();
        // The raw pointer is taken before ownership moves to the controller; it stays valid only
        // while controller lives.
        playback = owned.get();
        controller = std::make_unique<core::VideoController>(std::move(owned));
    }
    FakePlayback* playback;
    std::unique_ptr<core::VideoController> controller;
};

}  // namespace tarsio::test
