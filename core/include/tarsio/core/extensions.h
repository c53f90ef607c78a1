#pragma once

// Small shared helpers of the core library: colours, backend dates, prices and the top visible
// controller.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tarsio::platform {
class ViewController;
}

namespace tarsio::core {

// An opaque colour from 0xRRGGBB (bits above the lowest 24 are ignored).
QColor colorFromRGB(std::uint32_t rgb);

// A colour from four channel integers 0...255; values outside are clamped.
QColor colorFromRGBA(int red, int green, int blue, int alpha = 255);

// A colour from six hexadecimal digits ("FF8800", a leading '#' is tolerated) and an alpha in
// 0...1 (clamped). Any other text gives an invalid QColor.
QColor colorFromHex(QStringView hex, double alpha = 1.0);

// The backend's date text: ISO 8601 date and time ("2024-05-01T12:30:00"), with or without a
// fraction of a second (".123", up to nine digits, kept to the millisecond) and a zone ("Z",
// "+07:00", "+0700", "+07"); a space may stand for the 'T'. Text without a zone is UTC. The result
// is in UTC; anything else (including out-of-range fields) gives nothing.
std::optional<QDateTime> serverDate(QStringView text);

// The display text of a price: grouped thousands and two decimals when the price has a fraction
// ("1,290", "1,290.50"). A currency symbol is written in front ("฿1,290"); a three-letter code
// is written in front with a space ("THB 1,290"); an empty currency gives the number alone. A
// price that is not a finite number gives the empty text.
QString formattedPrice(double value, const QString& currency);

// The controller the user sees on top of `controller`: through a navigation controller to its
// visible controller, and through every presented controller to the last one. A navigation
// controller without screens is its own top. Null for null.
platform::ViewController* topVisibleController(platform::ViewController* controller);

}  // namespace tarsio::core
