/*
 * Checks the number abbreviation of readableString and the Date helpers. readableString is run
 * under several default locales, which decide only the decimal separator. The Date tests pin the
 * device time zone and clear the stored language keys before and after each test, because both the
 * local-time texts and the calendar depend on them. Date::now follows the platform scheduler's
 * clock.
 */
#include <tarsio/foundation/extensions.h>

#include <tarsio/platform/preferences.h>
#include <tarsio/platform/scheduler.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using tarsio::Date;
using tarsio::readableString;

namespace {

TEST(ReadableString, CountAbbreviations) {
    struct Case {
        double value;
        const char* text;
    };
    // From 1000 upward, values take K or M with one decimal. 999999 gives 999.999K, which rounds
    // to "1000K" because the suffix is chosen before rounding. 1e9 stays "1000M", since there is
    // no larger suffix. The negative rows of -1000 and below are not abbreviated.
    const Case cases[] = {
        {0, "0"},          {999, "999"},         {999.5, "999.5"},     {1000, "1K"},
        {1500, "1.5K"},    {12345, "12.3K"},     {999999, "1000K"},    {1000000, "1M"},
        {2500000, "2.5M"}, {-5, "-5"},           {5.0, "5"},
        // Only a ".0" that ends the number is dropped: the digits after it stay.
        {2.05, "2.05"},    {10.01, "10.01"},     {1050, "1.1K"},       {100.0, "100"},
        {20000, "20K"},    {1e9, "1000M"},
        // Plain decimals below 1000, however far below: never an exponent such as "-1e+06".
        {-1000000, "-1000000"}, {-2500.5, "-2500.5"}, {0.0001, "0.0001"}, {0.25, "0.25"},
    };
    // The current default locale is saved so it can be restored at the end; QLocale::c() gives a
    // dot separator for the first table.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    for (const auto& c : cases) {
        EXPECT_EQ(readableString(c.value), c.text) << c.value;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A decimal of zero goes whatever the separator: never "2,0K" or "3,0M".
    EXPECT_EQ(readableString(2000), "2K");
    EXPECT_EQ(readableString(3000000), "3M");
    // German writes the decimal with a comma, so 1500 becomes "1,5K".
    EXPECT_EQ(readableString(1500), "1,5K");
    EXPECT_EQ(readableString(999), "999");
    // The locale picks the separator only; the digits stay 0-9, so ".0" still goes.
    QLocale::setDefault(QLocale(QLocale::Burmese, QLocale::Myanmar));
    EXPECT_EQ(readableString(1000), "1K");
    EXPECT_EQ(readableString(1500), "1.5K");
    EXPECT_EQ(readableString(2500000), "2.5M");
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Egyptian Arabic puts the Arabic decimal separator U+066B between the digits.
    EXPECT_EQ(readableString(1500), QString::fromUtf8("1\u066B5K"));
    EXPECT_EQ(readableString(1000000), "1M");
    // Restores the saved default so later tests see the original locale.
    QLocale::setDefault(saved);
}

class DateTest : public ::testing::Test {
protected:
    // Each test starts with no stored application or default language, and with the device in
    // Asia/Bangkok, seven hours ahead of UTC.
    void SetUp() override {
        prefs().remove("LocalizationManager.applicationLanguage");
        prefs().remove("LocalizationManager.defaultLanguageCode");
        tarsio::setDeviceTimeZone(QStringLiteral("Asia/Bangkok"));
    }
    void TearDown() override {
        // Clears the stored languages again, then lifts the time-zone override so the device is no
        // longer held in Bangkok.
        SetUp();
        tarsio::setDeviceTimeZone(std::nullopt);
    }
    static tarsio::platform::Preferences& prefs() {
        return tarsio::platform::Preferences::standard();
    }
    // 2024-03-05 07:08:09.123 UTC
    static constexpr double kMoment = 1709622489.123;
};

TEST_F(DateTest, ParsesIsoTextAsUtcAndFallsBackToNow) {
    const Date parsed = Date::fromString("2024-03-05T07:08:09.123Z");
    EXPECT_NEAR(parsed.timeIntervalSince1970, kMoment, 1e-6);

    // Each malformed text must fall back to the current time, so its result has to lie between a
    // time taken before and one taken after. The bad texts are a space instead of T, empty text,
    // and characters after the Z.
    const double before = Date::now().timeIntervalSince1970;
    for (const char* bad : {"2024-03-05 07:08:09", "", "2024-03-05T07:08:09.123Zjunk"}) {
        const Date fallback = Date::fromString(bad);
        EXPECT_GE(fallback.timeIntervalSince1970, before) << bad;
        EXPECT_LE(fallback.timeIntervalSince1970, Date::now().timeIntervalSince1970) << bad;
    }
    // Text in the default format is expected to read as 07:08:09 UTC, which is kMoment without its
    // milliseconds, even though the device zone is Bangkok.
    const Date custom = Date::fromString("05/03/2024 07:08:09", Date::defaultDateFormatString);
    EXPECT_NEAR(custom.timeIntervalSince1970, 1709622489.0, 1e-6);
}

TEST_F(DateTest, NowIsTheSchedulersDateSoTheManualClockMovesIt) {
    // While this manual clock exists, Date::now reads its time, so setting and advancing the clock
    // moves now by exactly those amounts.
    tarsio::platform::ManualClock clock;
    clock.setCurrentDate(Date{kMoment}.toDateTime());
    EXPECT_NEAR(Date::now().timeIntervalSince1970, kMoment, 1e-3);
    clock.advance(10.5);
    EXPECT_NEAR(Date::now().timeIntervalSince1970, kMoment + 10.5, 1e-3);
}

TEST_F(DateTest, IsoTextWithZIsWrittenInUtc) {
    // English is set so the calendar is Gregorian for the texts below.
    prefs().set("LocalizationManager.applicationLanguage", "en");
    const Date moment{kMoment};
    // The device is seven hours ahead of UTC; the Z text still shows the UTC time.
    EXPECT_EQ(moment.getISO8601DateString(), "2024-03-05T07:08:09.123Z");
    // The other texts use the device zone: 07:08:09 UTC plus seven hours is 14:08:09, written with
    // the +0700 offset.
    EXPECT_EQ(moment.getISO8601DateStringWithTimezone(), "2024-03-05T14:08:09+0700");
    EXPECT_EQ(moment.getEventDateString(), "2024-03-05T14:08:09+0700");
    EXPECT_EQ(moment.getDateString(), "05/03/2024 14:08:09");
}

TEST_F(DateTest, CalendarFollowsTheCurrentLanguage) {
    const Date moment{kMoment};
    EXPECT_EQ(moment.getDateString("yyyy"), "2024");  // no language: Gregorian
    prefs().set("LocalizationManager.applicationLanguage", "th");
    // Thai picks the Buddhist era, 543 years ahead, so 2024 becomes 2567.
    EXPECT_EQ(moment.getDateString("yyyy"), "2567");  // Buddhist era
    EXPECT_EQ(moment.getEventDateString(), "2024-03-05T14:08:09+0700");  // always Gregorian
    prefs().set("LocalizationManager.applicationLanguage", "en");
    EXPECT_EQ(moment.getDateString("yyyy"), "2024");
}

TEST_F(DateTest, MillisecondsRoundHalvesAwayFromZero) {
    // 1.0005 s is 1000.5 ms and rounds up to 1001; -0.0025 s is -2.5 ms and rounds down to -3.
    EXPECT_EQ(Date{1.0005}.millisecondsSince1970(), 1001);
    EXPECT_EQ(Date{-0.0025}.millisecondsSince1970(), -3);
    EXPECT_DOUBLE_EQ(Date::fromMilliseconds(1500).timeIntervalSince1970, 1.5);
    // toDateTime keeps the milliseconds and gives a UTC date-time.
    EXPECT_EQ(Date{kMoment}.toDateTime().toString(Qt::ISODateWithMs), "2024-03-05T07:08:09.123Z");
}

}  // namespace
