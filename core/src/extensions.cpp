/*
 * Converts packed integers, channel values and six-digit hex text to QColor, parses ISO-8601-style
 * server timestamps into UTC QDateTime, and formats prices in US English notation. Each function
 * stands alone with no shared state. Bad input gives an invalid default QColor, an empty optional
 * or an empty string.
 */
#include <tarsio/core/extensions.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tarsio::core {

// Reads the low 24 bits as 0xRRGGBB and ignores the top byte, so 0x12FF8000 gives red 255, green
// 128, blue 0 at full alpha.
QColor colorFromRGB(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<int>((rgb >> 16) & 0xFF),
                           static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

QColor colorFromRGBA(int red, int green, int blue, int alpha) {
    // Out-of-range channels are clamped rather than rejected, so 300 becomes 255 and -5 becomes 0.
    const auto channel = [](int v) { return std::clamp(v, 0, 255); };
    return QColor::fromRgb(channel(red), channel(green), channel(blue), channel(alpha));
}

QColor colorFromHex(QStringView hex, double alpha) {
    if (hex.startsWith(u'#')) hex = hex.mid(1);
    // The length is checked after removing one leading '#', so a three-digit short form such as
    // "#fff" gives an invalid colour.
    if (hex.size() != 6) return {};
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // toUInt accepts a sign or "0x"; only plain digits are colours.
    const bool digitsOnly = std::all_of(hex.begin(), hex.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    if (!ok || !digitsOnly) return {};
    QColor color = colorFromRGB(value);
    // A NaN or infinite alpha falls back to opaque, and any other value is clamped to 0..1.
    color.setAlphaF(static_cast<float>(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0));
    return color;
}

std::optional<QDateTime> serverDate(QStringView text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:[.,](\d{1,9}))?)"
                       R"((Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int millis = 0;
    if (match.hasCaptured(7)) {
        // The fraction is padded and then cut to three digits, so "5" gives 500 ms and "123456"
        // gives 123 ms; digits past milliseconds are dropped, not rounded.
        const QString fraction = (match.captured(7) + QStringLiteral("00")).left(3);
        millis = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), millis);
    // The pattern only checks digit counts, so values such as month 13 or hour 25 are rejected
    // here through QDate and QTime validity.
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    if (match.hasCaptured(8)) {
        const QStringView zone = match.capturedView(8);
        if (zone != u"Z" && zone != u"z") {
            const int sign = zone.front() == u'-' ? -1 : 1;
            const int hours = zone.mid(1, 2).toInt();
            const QStringView rest = zone.mid(3);
            // "+05", "+0530" and "+05:30" all reach this line; the last two characters give the
            // minutes, so "+05:30" gives 30 and an offset of 19800 seconds.
            const int minutes = rest.isEmpty() ? 0 : rest.right(2).toInt();
            if (hours > 23 || minutes > 59) return std::nullopt;
            offsetSeconds = sign * (hours * 3600 + minutes * 60);
        }
    }
    // The time is built at its stated offset and then converted, so 12:00:00+02:00 comes back as
    // 10:00:00 UTC; with no zone the offset is 0 and the time is taken as UTC.
    const QDateTime local(date, time, QTimeZone(offsetSeconds));
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

QString formattedPrice(double value, const QString& currency) {
    if (!std::isfinite(value)) return {};
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Rounding to whole cents first keeps the whole-number test and the display consistent: 12.999
    // becomes 1300 cents and shows "13", while 1234.5 shows "1,234.50".
    const double cents = std::round(value * 100.0);
    const bool whole = std::fmod(cents, 100.0) == 0.0;
    QString number = locale.toString(cents / 100.0, 'f', whole ? 0 : 2);
    // A small negative value such as -0.004 rounds to zero cents, which toString would otherwise
    // print as "-0".
    if (number == QStringLiteral("-0")) number = QStringLiteral("0");
    if (currency.isEmpty()) return number;
    // A currency of exactly three uppercase letters is treated as a code and gets a space ("USD
    // 5"); any other prefix, such as "$", is joined directly ("$5").
    const bool isCode = currency.size() == 3 && std::all_of(currency.begin(), currency.end(),
                                                            [](QChar c) { return c.isUpper(); });
    return isCode ? currency + u' ' + number : currency + number;
}

}  // namespace tarsio::core
