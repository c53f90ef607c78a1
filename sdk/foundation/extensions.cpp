#include <tarsio/foundation/extensions.h>

#include <tarsio/foundation/application_target.h>
#include <tarsio/foundation/localization_manager.h>
#include <tarsio/platform/scheduler.h>

#include <QLocale>
#include <QRegularExpression>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace tarsio {

namespace {

// The shortest text that reads back as the same double, with at least one decimal. Plain
// decimal notation from 0.0001 up to 2^53 (-1000000.0, 0.0001), where to_chars alone would pick
// the shorter "-1e+06" or "1e-04"; exponents only beyond that.
QString shortestDecimal(double value) {
    char buffer[64];
    const double magnitude = std::abs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 0x1p53);
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}

// "%.1f" as printf writes it, without a decimal of zero (1.0 reads 1), with the device locale's
// decimal separator: the locale chooses the separator only, the digits stay 0-9 (a Burmese device
// would otherwise get "၁.၀K", which keeps its zero and reads differently from every other badge).
// The zero goes before the separator is put in, so no locale shows "1,0K".
QString scaled(double value, const char* suffix) {
    QString text = QString::asprintf("%.1f", value);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    text.replace(u'.', QLocale().decimalPoint());
    return text + QLatin1String(suffix);
}

}  // namespace

QString readableString(double value) {
    QString text;
    if (value < 1000) {
        text = shortestDecimal(value);
    } else if (value < 1000000) {
        text = scaled(value / 1000, "K");
    } else {
        text = scaled(value / 1000000, "M");
    }
    // Only a ".0" that ends the number goes: 1.0K becomes 1K, while 2.05 keeps its digits.
    static const QRegularExpression trailingZero(QStringLiteral("\\.0(?=[KM]?$)"));
    text.remove(trailingZero);
    return text;
}

const QString Date::ISO860DateFormatString = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
const QString Date::defaultDateFormatString = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString Date::ISO860DateFormatStringWithTimezone = QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXXXX");

// Through the scheduler, so the manual clock moves it in tests.
Date Date::now() {
    return {platform::Scheduler::main().currentDateSeconds()};
}

Date Date::fromDateTime(const QDateTime& dateTime) {
    return {static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0};
}

QDateTime Date::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millisecondsSince1970(), Qt::UTC);
}

namespace {

std::optional<QString>& deviceTimeZone() {
    static std::optional<QString> zone;
    return zone;
}

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// A new formatter: the pattern, then the calendar, the locale and the time zone (none: the
// device's).
std::unique_ptr<icu::SimpleDateFormat> getDateFormatter(const QString& format,
                                                        const char* calendarIdentifier,
                                                        const QString& localeIdentifier,
                                                        const char* timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string localeId =
        localeIdentifier.toStdString() + "@calendar=" + calendarIdentifier;
    const icu::Locale locale(localeId.c_str());
    auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(format), locale, status);
    if (U_FAILURE(status)) return nullptr;
    icu::TimeZone* zone = nullptr;
    if (timeZone) {
        zone = icu::TimeZone::createTimeZone(timeZone);
    } else if (deviceTimeZone()) {
        zone = icu::TimeZone::createTimeZone(toIcu(*deviceTimeZone()));
    } else {
        zone = icu::TimeZone::createDefault();
    }
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status) || !calendar) return nullptr;
    formatter->setCalendar(*calendar);
    return formatter;
}

const char* calendarIdentifier() {
    const auto language = LocalizationManager::shared().currentLanguage();
    if (!language || language->code() == Language(Language::en).code()) return "gregorian";
    return "buddhist";
}

QString localeCalendarIdentifier() {
    if (const auto& application = ConfigurationManager::shared().application) {
        if (auto identifier = application->calendarIdentifier()) return *identifier;
    }
    if (auto language = LocalizationManager::shared().currentLanguage()) return language->code();
    return QStringLiteral("en");
}

QString format(const Date& date, const QString& pattern, const char* calendar,
               const QString& locale, const char* timeZone) {
    auto formatter = getDateFormatter(pattern, calendar, locale, timeZone);
    if (!formatter) return {};
    icu::UnicodeString out;
    formatter->format(static_cast<UDate>(date.timeIntervalSince1970 * 1000.0), out);
    return fromIcu(out);
}

}  // namespace

void setDeviceTimeZone(std::optional<QString> ianaId) { deviceTimeZone() = std::move(ianaId); }

Date Date::fromString(const QString& text, const QString& inputFormat) {
    const Date current = now();
    // ICU's unknown zone would silently stand in for a missing "UTC"; refuse it instead.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    if (!utc || *utc == icu::TimeZone::getUnknown()) return current;
    auto formatter = getDateFormatter(inputFormat, "gregorian", QStringLiteral("en_US"), "UTC");
    if (!formatter) return current;
    formatter->setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate parsed = formatter->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return current;
    return {parsed / 1000.0};
}

QString Date::getDateString(const QString& outputFormat) const {
    return format(*this, outputFormat, calendarIdentifier(), localeCalendarIdentifier(), nullptr);
}

QString Date::getISO8601DateString() const {
    // The pattern ends in a literal Z, which promises UTC: write the UTC time, never local.
    return format(*this, ISO860DateFormatString, calendarIdentifier(), localeCalendarIdentifier(),
                  "UTC");
}

QString Date::getISO8601DateStringWithTimezone() const {
    return getDateString(ISO860DateFormatStringWithTimezone);
}

QString Date::getEventDateString() const {
    return format(*this, ISO860DateFormatStringWithTimezone, "gregorian", QStringLiteral("en_US"),
                  nullptr);
}

std::int64_t Date::millisecondsSince1970() const {
    return static_cast<std::int64_t>(std::round(timeIntervalSince1970 * 1000.0));
}

Date Date::fromMilliseconds(std::int64_t milliseconds) {
    return {static_cast<double>(milliseconds) / 1000.0};
}

}  // namespace tarsio
