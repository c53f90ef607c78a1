/*
 * Tests the helpers that read server date text into UTC, build QColor values from integers or hex
 * text, and format prices with a currency symbol.
 */
#include <tarsio/core/extensions.h>

#include <gtest/gtest.h>

using namespace tarsio::core;

TEST(ServerDate, ReadsIso8601WithAndWithoutFractionAndZone) {
    const struct {
        const char* text;
        // nullptr means serverDate gives no value.
        const char* utc;  // nullptr: does not parse
    } cases[] = {
        {"2024-05-01T12:30:00Z", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T12:30:00", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01 12:30:00", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T12:30:00.123Z", "2024-05-01T12:30:00.123Z"},
        {"2024-05-01T12:30:00.5Z", "2024-05-01T12:30:00.500Z"},
        {"2024-05-01T12:30:00.123456789+07:00", "2024-05-01T05:30:00.123Z"},
        {"2024-05-01T12:30:00+0700", "2024-05-01T05:30:00.000Z"},
        {"2024-05-01T01:30:00-05", "2024-05-01T06:30:00.000Z"},
        {"2024-12-31T23:59:59.999-01:00", "2025-01-01T00:59:59.999Z"},
        {"2024-02-30T12:00:00Z", nullptr},
        {"2024-05-01T24:00:00Z", nullptr},
        {"2024-05-01T12:30:60Z", nullptr},
        {"2024-05-01T12:30Z", nullptr},
        {"2024-05-01", nullptr},
        {"2024-05-01T12:30:00+25:00", nullptr},
        {" 2024-05-01T12:30:00Z", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    // Text with no zone is read as UTC, and an offset is taken off: 12:30 at +07:00 becomes
    // 05:30Z. Digits past milliseconds are cut, so .123456789 becomes .123. Dates or times out of
    // range, a missing seconds field, an offset of +25:00 and leading spaces are all rejected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = serverDate(QString::fromLatin1(c.text));
        if (c.utc == nullptr) {
            EXPECT_FALSE(date);
        } else {
            ASSERT_TRUE(date);
            // The result is printed with milliseconds, so ".5" shows as ".500".
            EXPECT_EQ(date->toString(Qt::ISODateWithMs), c.utc);
        }
    }
}

TEST(Colors, FromIntegersAndHex) {
    // Only the low 24 bits are used: 0xAA123456 drops the top byte and stays opaque.
    EXPECT_EQ(colorFromRGB(0xFF8800), QColor(255, 136, 0));
    EXPECT_EQ(colorFromRGB(0xAA123456), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(colorFromRGBA(10, 20, 30, 40), QColor(10, 20, 30, 40));
    // Each component is clamped to 0..255, and alpha defaults to 255.
    EXPECT_EQ(colorFromRGBA(-5, 300, 30), QColor(0, 255, 30, 255));

    // The second argument is an alpha fraction; the colour and the alpha are checked apart,
    // because 0.5 is stored as 8-bit alpha.
    const QColor half = colorFromHex(u"ff8800", 0.5);
    EXPECT_EQ(half.rgb(), QColor(255, 136, 0).rgb());
    EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
    EXPECT_EQ(colorFromHex(u"#00FF00"), QColor(0, 255, 0));
    // Only six hex digits, with an optional "#", give a valid colour.
    for (const char16_t* bad : {u"fff", u"GG0000", u"+12345", u"0x1234", u"1234567", u""})
        EXPECT_FALSE(colorFromHex(bad).isValid()) << QString::fromUtf16(bad).toStdString();
}

TEST(FormattedPrice, GroupsThousandsAndShowsCentsOnlyWhenThereAreAny) {
    // A one-character symbol comes straight before the number; "THB" is followed by a space.
    EXPECT_EQ(formattedPrice(1290, QStringLiteral("฿")), QStringLiteral("฿1,290"));
    EXPECT_EQ(formattedPrice(1290.5, QStringLiteral("฿")), QStringLiteral("฿1,290.50"));
    EXPECT_EQ(formattedPrice(1234567.891, QStringLiteral("THB")),
              QStringLiteral("THB 1,234,567.89"));
    // Values are rounded to cents, so 0.004 prints with no cents and 99.999 prints as 100. An
    // empty symbol leaves the bare number, and infinity gives an empty string.
    EXPECT_EQ(formattedPrice(0.004, QStringLiteral("$")), QStringLiteral("$0"));
    EXPECT_EQ(formattedPrice(99.999, QString()), QStringLiteral("100"));
    EXPECT_EQ(formattedPrice(-5, QStringLiteral("$")), QStringLiteral("$-5"));
    EXPECT_EQ(formattedPrice(std::numeric_limits<double>::infinity(), QStringLiteral("$")),
              QString());
}
