#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsio {

class Animator;

// A short count text: below 1000 the number itself (999.5, -5); then thousands with one
// decimal and "K" (1.5K, 12.3K), then millions with "M" (2.5M), in the device's locale. A
// trailing ".0" of the number is dropped (1000 gives 1K, 5.0 gives 5) and nothing else: 2.05
// stays 2.05.
QString readableString(double value);

// The shared animator, as every view controller reaches it.
Animator& animator();

// A moment in time, with the sub-millisecond precision the date operations need.
struct Date {
    double timeIntervalSince1970 = 0;  // seconds

    static Date now();
    static Date fromDateTime(const QDateTime& dateTime);
    QDateTime toDateTime() const;
    bool operator==(const Date&) const = default;

    // Unicode date patterns.
    static const QString ISO860DateFormatString;              // yyyy-MM-dd'T'HH:mm:ss.SSS'Z'
    static const QString defaultDateFormatString;             // dd/MM/yyyy HH:mm:ss
    static const QString ISO860DateFormatStringWithTimezone;  // yyyy-MM-dd'T'HH:mm:ssXXXX

    // Parses `text` in UTC with the Gregorian calendar and the locale en_US; the current moment
    // when the text does not match the format.
    static Date fromString(const QString& text, const QString& inputFormat = ISO860DateFormatString);

    // Formats in the device's time zone, with the current language's calendar (Buddhist for
    // every language but English; Gregorian without a language) and locale.
    QString getDateString(const QString& outputFormat = defaultDateFormatString) const;
    // Like getDateString, but in UTC: the trailing Z of 2024-03-05T07:08:09.123Z means UTC.
    QString getISO8601DateString() const;
    QString getISO8601DateStringWithTimezone() const;
    // Gregorian, en_US, the device's time zone: 2024-03-05T14:07:09+0700.
    QString getEventDateString() const;

    // Rounded to the nearest millisecond, halves away from zero.
    std::int64_t millisecondsSince1970() const;
    static Date fromMilliseconds(std::int64_t milliseconds);
};

// The device's time zone for the date operations: the system's unless tests set an IANA id
// ("Asia/Bangkok"); std::nullopt restores the system's.
void setDeviceTimeZone(std::optional<QString> ianaId);

}  // namespace tarsio
