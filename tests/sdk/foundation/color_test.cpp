/*
 * Checks how colours are read from hex text, how lighter and darker move each component, and which
 * values the palette, the named colours and the colour-scheme roles resolve to. Each expectation
 * on a 0-255 component goes through expectRGB, which also demands full opacity. Exact fraction and
 * equality checks compare Color values directly. The last checks tie each enumeration's size to
 * its count constant, so an enumerator added after the current last one breaks them unless the
 * constant follows.
 */
#include <tarsio/foundation/brand_style.h>
#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using tarsio::AppColor;
using tarsio::Color;
using tarsio::ColorScheme;

namespace {

// Compares the 0-255 channel values and requires alpha to be exactly 1.0, since every hex parse
// and palette entry checked here is expected to be opaque; the label names the failing case.
void expectRGB(const Color& c, int r, int g, int b, const char* what) {
    EXPECT_EQ(c.red255(), r) << what;
    EXPECT_EQ(c.green255(), g) << what;
    EXPECT_EQ(c.blue255(), b) << what;
    EXPECT_EQ(c.alpha, 1.0) << what;
}

TEST(HexColor, ReadsTheTextTheWayTheScannerDoes) {
    struct Case {
        const char* text;
        int r, g, b;
    };
    // Each row gives input text and the expected channels. The text is read as one hexadecimal
    // integer whose low three bytes are red, green and blue. For example, "DD52" is 0x00DD52,
    // giving 0, 221, 82. "12xyz" stops at the first character that is not hex, leaving 0x12 = 18
    // in blue.
    const Case cases[] = {
        {"DD5260", 221, 82, 96},
        {"dd5260", 221, 82, 96},
        {"#DD5260", 221, 82, 96},
        {"  #DD5260\n", 221, 82, 96},
        {"0xDD5260", 221, 82, 96},
        {"0XDD5260", 221, 82, 96},
        {"FFDD5260", 221, 82, 96},  // the top byte is dropped
        {"DD52", 0, 221, 82},
        {"F00", 0, 15, 0},          // short forms are not expanded
        {"", 0, 0, 0},
        {"#", 0, 0, 0},
        {"xyz", 0, 0, 0},
        {"##DD5260", 0, 0, 0},      // only one "#" is skipped
        {"12xyz", 0, 0, 18},
        {"123456789", 255, 255, 255},  // too large for 32 bits: all ones
        {"5bd885", 91, 216, 133},
    };
    // The byte-text overload and the QString overload must agree on every row.
    for (const auto& c : cases) {
        expectRGB(Color::fromHexString(c.text), c.r, c.g, c.b, c.text);
        expectRGB(Color::fromHexString(QString::fromUtf8(c.text)), c.r, c.g, c.b, c.text);
    }
    // An absent optional reads as black, just like empty text.
    expectRGB(Color::fromHexString(std::optional<std::string_view>()), 0, 0, 0, "no text");
    // The no-break space before the "#" is skipped as white space in the QString form.
    expectRGB(Color::fromHexString(QString::fromUtf8("\u00A0#DD5260")), 221, 82, 96, "nbsp");
}

TEST(HexColor, ComponentsAreExactFractions) {
    // Components are stored as channel/255 with no rounding, and converting to QColor gives back
    // the same 0-255 channels.
    const Color pink = tarsio::palette::zenaroPink();
    EXPECT_DOUBLE_EQ(pink.red, 221 / 255.0);
    EXPECT_DOUBLE_EQ(pink.green, 82 / 255.0);
    EXPECT_DOUBLE_EQ(pink.blue, 96 / 255.0);
    EXPECT_EQ(QColor(pink), QColor(221, 82, 96));
}

TEST(ColorAdjust, LighterAndDarker) {
    // With base red 0.1, darker(20) subtracts 0.2 to give -0.1, so the amount is a percentage of
    // the full range. lighter() with no argument adds 0.3, so its default is 30, and blue 0.9 +
    // 0.3 is capped at 1.0. A negative amount acts like its magnitude, and alpha is left
    // untouched.
    const Color base(0.1, 0.5, 0.9, 0.4);
    EXPECT_EQ(base.lighter(-20), base.lighter(20));
    const Color darker = base.darker(20);
    EXPECT_NEAR(darker.red, -0.1, 1e-12);  // extended range: no lower clamp
    EXPECT_NEAR(darker.green, 0.3, 1e-12);
    EXPECT_EQ(darker.alpha, 0.4);
    const Color lighter = base.lighter();
    EXPECT_DOUBLE_EQ(lighter.blue, 1.0);  // capped
    EXPECT_NEAR(lighter.red, 0.4, 1e-12);
    EXPECT_EQ(lighter.alpha, 0.4);
    // Stored values may fall outside 0-1, but the QColor conversion clamps red -0.1 to 0.
    EXPECT_EQ(QColor(darker).red(), 0);  // drawing clamps
}

TEST(Palette, SharedValuesAndTheOwnGrays) {
    using namespace tarsio::palette;
    // Expected channels of the palette entries; liveSurveyChoice must equal primary exactly.
    expectRGB(primary(), 116, 110, 255, "primary");
    EXPECT_EQ(primary(), liveSurveyChoice());
    expectRGB(darkGray(), 81, 85, 121, "darkGray");
    expectRGB(lightGray(), 231, 236, 243, "lightGray");
    expectRGB(white(), 255, 255, 255, "white");
    expectRGB(medGray(), 178, 179, 186, "medGray");
    expectRGB(liveButtonExtraLife(), 192, 189, 255, "liveButtonExtraLife");
    expectRGB(buttonLoginPhonePressed(), 236, 100, 65, "buttonLoginPhonePressed");
    expectRGB(withdrawalStatusRejected(), 207, 156, 162, "withdrawalStatusRejected");
}

TEST(ColorRoles, NamedColoursAndRoles) {
    expectRGB(tarsio::color(AppColor::lightCatskillWhite), 247, 249, 251, "lightCatskillWhite");
    // A named colour must equal the same colour read from its hex text.
    EXPECT_EQ(tarsio::color(AppColor::lightCatskillWhite), Color::fromHexString("F7F9FB"));
    EXPECT_EQ(tarsio::color(AppColor::blueZodiac3F4152), Color(0.25, 0.25, 0.32));
    // Two roles may share one colour; this pair is required to match.
    EXPECT_EQ(tarsio::color(ColorScheme::surveyChoiceUnselectedTitle),
              tarsio::color(ColorScheme::choiceWrongHighlight));
    expectRGB(tarsio::color(ColorScheme::choiceWrongHighlight), 255, 182, 182, "wrong highlight");
    // The wrong-answer title shares its colour with the live choice text style, expected here as
    // 81, 85, 121, the same channels as the palette's darkGray.
    EXPECT_EQ(tarsio::color(ColorScheme::choiceWrongTitle),
              tarsio::typography::liveChoiceText().textColor);
    expectRGB(tarsio::color(ColorScheme::choiceWrongTitle), 81, 85, 121, "choice title");
    EXPECT_EQ(tarsio::color(ColorScheme::choiceSelectedTitle), Color::platformBlack());
    EXPECT_EQ(tarsio::color(ColorScheme::choiceSelectedHighlight), Color::platformClear());
    EXPECT_EQ(tarsio::color(ColorScheme::choiceSelectedBackground),
              tarsio::palette::liveButtonAnswered());
    EXPECT_EQ(tarsio::color(ColorScheme::choiceSelectableHighlight), Color::platformWhite());
    // Timer progress stages: the first is a fixed red and the fourth is the palette primary.
    expectRGB(tarsio::color(ColorScheme::timerProgressBarProgress1), 0xE2, 0x0A, 0x0A, "timer1");
    EXPECT_EQ(tarsio::color(ColorScheme::timerProgressBarProgress4), tarsio::palette::primary());
    EXPECT_EQ(tarsio::color(ColorScheme::resultIndicatorViewBackgroundExtraLife),
              tarsio::palette::primary());
    EXPECT_EQ(tarsio::color(ColorScheme::consensusIndicatorViewBackground),
              Color::fromHexString("5BD885"));
    EXPECT_EQ(tarsio::color(ColorScheme::userTotalScore), tarsio::color(AppColor::cornflowerBlue));
    EXPECT_EQ(tarsio::color(ColorScheme::sendButtonTitle), Color::platformWhite());
    // Requires each enumeration to run from 0 without gaps up to the named last member, so the
    // count equals last + 1.
    EXPECT_EQ(static_cast<int>(ColorScheme::noneConsensusIndicatorViewBackground) + 1,
              tarsio::colorSchemeCount);
    EXPECT_EQ(static_cast<int>(AppColor::anakiwa) + 1, tarsio::appColorCount);
}

}  // namespace
