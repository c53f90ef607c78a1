/*
 * Blurs images with a separable Gaussian and tints coverage masks with a colour. gaussianBlur
 * converts the image to 8-bit alpha or premultiplied ARGB and builds a normalised kernel. It then
 * runs blurPass horizontally into an intermediate image and vertically into the result, so the
 * cost grows with the kernel's width rather than its area. paintedThrough fills an image with a
 * colour and keeps it only where the coverage image has alpha.
 */
#include <tarsio/platform/blur.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarsio::platform {

namespace {

std::vector<float> gaussianKernel(double sigma) {
    // The kernel reaches three sigmas each way and is at least one pixel wide: sigma 1.2 gives
    // radius ceil(3.6)=4 and 9 taps.
    const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3.0)));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = static_cast<float>(w);
        sum += w;
    }
    // Normalised to sum 1, so a flat interior area keeps its value.
    for (float& w : kernel) w = static_cast<float>(w / sum);
    return kernel;
}

// One pass along rows (horizontal) or columns (vertical). Pixels outside the image count as
// transparent, so coverage fades out at the edges instead of smearing the border pixels inwards.
void blurPass(const QImage& source, QImage& target, const std::vector<float>& kernel, int channels,
              bool horizontal) {
    const int radius = static_cast<int>(kernel.size() / 2);
    const int width = source.width();
    const int height = source.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> acc(static_cast<std::size_t>(channels));
    for (int line = 0; line < lines; ++line) {
        for (int pos = 0; pos < length; ++pos) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            // Taps past the edge are skipped, not renormalised, so edge pixels lose weight: with 9
            // taps, pos 0 sums only the centre and the four right-hand weights.
            const int from = std::max(0, pos - radius);
            const int to = std::min(length - 1, pos + radius);
            for (int k = from; k <= to; ++k) {
                const float w = kernel[static_cast<std::size_t>(k - pos + radius)];
                const int x = horizontal ? k : line;
                const int y = horizontal ? line : k;
                // Both working formats use 8 bits per channel and `channels` bytes per pixel, so
                // the pixel's byte offset is x*channels.
                const uchar* px = source.constScanLine(y) + x * channels;
                for (int c = 0; c < channels; ++c) acc[static_cast<std::size_t>(c)] += w * px[c];
            }
            const int x = horizontal ? pos : line;
            const int y = horizontal ? line : pos;
            uchar* out = target.scanLine(y) + x * channels;
            for (int c = 0; c < channels; ++c) {
                // Rounded, then clamped to 0..255 before narrowing to a byte.
                out[c] = static_cast<uchar>(
                    std::clamp(std::lround(acc[static_cast<std::size_t>(c)]), 0L, 255L));
            }
        }
    }
}

}  // namespace

QImage gaussianBlur(const QImage& image, double sigma) {
    if (image.isNull()) return image;
    QImage source = image;
    if (source.format() != QImage::Format_Alpha8 &&
        source.format() != QImage::Format_ARGB32_Premultiplied) {
        // In premultiplied ARGB, colour and alpha can be blurred as independent channels without
        // dark fringes where transparent pixels mix in.
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Zero, negative or NaN sigma returns an unblurred copy in the working format; the negated
    // comparison is what also catches NaN.
    if (!(sigma > 0)) return source.copy();
    const int channels = source.format() == QImage::Format_Alpha8 ? 1 : 4;
    const auto kernel = gaussianKernel(sigma);
    QImage middle(source.size(), source.format());
    QImage result(source.size(), source.format());
    blurPass(source, middle, kernel, channels, true);
    blurPass(middle, result, kernel, channels, false);
    // The freshly built image starts at ratio 1, so the input's ratio is carried over.
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QImage paintedThrough(const QImage& coverage, const QColor& color) {
    QImage painted(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(color);
    {
        QPainter painter(&painted);
        // DestinationIn keeps the filled colour, scaled by the coverage image's alpha at each
        // pixel.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage alpha = coverage;
        alpha.setDevicePixelRatio(1.0);  // composed pixel for pixel
        painter.drawImage(0, 0, alpha);
    }
    // The result reports the same device pixel ratio as the coverage it was built from.
    painted.setDevicePixelRatio(coverage.devicePixelRatio());
    return painted;
}

}  // namespace tarsio::platform
