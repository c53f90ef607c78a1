#include "src/video/media_decoder.h"

#include <QVideoFrameFormat>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarsio::core::detail {

namespace {

// Pixels kept beyond the shown part on each side, so that smooth scaling at the view's edges
// reads the same neighbours as from the whole frame.
constexpr int kMargin = 2;
// Converting a part pays for copying it first: worth it only when it leaves out this much.
constexpr double kMostOfTheFrame = 0.8;

int evenDown(double value) {
    const int whole = static_cast<int>(std::floor(value));
    return whole - (whole & 1);
}

int evenUp(double value) {
    const int whole = static_cast<int>(std::ceil(value));
    return whole + (whole & 1);
}

}  // namespace

QRect visibleRegion(QSize frameSize, QSize viewSize) {
    const QRect whole(QPoint(0, 0), frameSize);
    if (frameSize.isEmpty() || viewSize.isEmpty()) return whole;
    // Aspect-fill: the frame is scaled until it covers the view, centred, and the rest cropped.
    const double scale = std::max(double(viewSize.width()) / frameSize.width(),
                                  double(viewSize.height()) / frameSize.height());
    const double shownWidth = viewSize.width() / scale;
    const double shownHeight = viewSize.height() / scale;
    const double left = (frameSize.width() - shownWidth) / 2;
    const double top = (frameSize.height() - shownHeight) / 2;
    // Even edges: the colour of 4:2:0 frames is stored once for every two by two pixels.
    const int x0 = std::max(0, evenDown(left - kMargin));
    const int y0 = std::max(0, evenDown(top - kMargin));
    const int x1 = std::min(frameSize.width(), evenUp(left + shownWidth + kMargin));
    const int y1 = std::min(frameSize.height(), evenUp(top + shownHeight + kMargin));
    const QRect region(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
    if (double(region.width()) * region.height() >
        kMostOfTheFrame * frameSize.width() * frameSize.height())
        return whole;
    return region;
}

QImage convertRegion(const QVideoFrame& source, const QRect& region) {
    QVideoFrame frame = source;  // shares the decoded picture; mapping needs a non-const frame
    const QVideoFrameFormat format = frame.surfaceFormat();
    const QVideoFrameFormat::PixelFormat pixels = format.pixelFormat();
    const bool planar420 = pixels == QVideoFrameFormat::Format_YUV420P ||
                           pixels == QVideoFrameFormat::Format_NV12;
    // Anything turned, mirrored or oddly cut is converted whole, as Qt does it.
    if (!planar420 || frame.mirrored() || format.isMirrored() ||
        frame.rotationAngle() != QVideoFrame::Rotation0 ||
        format.scanLineDirection() != QVideoFrameFormat::TopToBottom ||
        format.viewport() != QRect(QPoint(0, 0), frame.size()) || region.isEmpty() ||
        !QRect(QPoint(0, 0), frame.size()).contains(region) || ((region.x() | region.y() |
                                                                 region.width() |
                                                                 region.height()) & 1))
        return {};

    QVideoFrameFormat partFormat = format;
    partFormat.setFrameSize(region.size());
    partFormat.setViewport(QRect(QPoint(0, 0), region.size()));
    QVideoFrame part(partFormat);
    if (!frame.map(QVideoFrame::ReadOnly)) return {};
    if (!part.map(QVideoFrame::WriteOnly) || part.planeCount() != frame.planeCount()) {
        frame.unmap();
        return {};
    }
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        // The luma plane has a byte a pixel; the colour planes half the rows, and either half the
        // bytes a row (three planes) or both colours of a pixel pair side by side (NV12).
        const bool luma = plane == 0;
        const int divisor = luma || pixels == QVideoFrameFormat::Format_NV12 ? 1 : 2;
        const int rowDivisor = luma ? 1 : 2;
        const int fromByte = region.x() / divisor;
        const int bytes = region.width() / divisor;
        const int firstRow = region.y() / rowDivisor;
        const int rows = region.height() / rowDivisor;
        const uchar* from = frame.bits(plane) + qsizetype(firstRow) * frame.bytesPerLine(plane) +
                            fromByte;
        uchar* to = part.bits(plane);
        for (int row = 0; row < rows; ++row) {
            std::memcpy(to + qsizetype(row) * part.bytesPerLine(plane),
                        from + qsizetype(row) * frame.bytesPerLine(plane), size_t(bytes));
        }
    }
    part.unmap();
    frame.unmap();
    return part.toImage();
}

}  // namespace tarsio::core::detail
