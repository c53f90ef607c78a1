#include <tarsio/foundation/brand_style.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

#include <cmath>

#include <gtest/gtest.h>

using tarsio::BrandStyle;
using tarsio::Color;
namespace typography = tarsio::typography;
using tarsio::platform::Fonts;
using tarsio::platform::Screen;

namespace {

// The open typeface the setup script installs for "Circular".
const QString kCircularStandIn = QStringLiteral("Inter");

class ScreenWidth {
public:
    explicit ScreenWidth(double width) { Screen::main().setSize({width, 800}); }
    ~ScreenWidth() { Screen::main().reset(); }
};

TEST(Typography, DynamicSizeFollowsTheScreenUpTo414Points) {
    struct Case {
        double width;
        double size;
    };
    const Case cases[] = {{320, 14}, {375, 16.40625}, {414, 18.1125}, {428, 18.1125},
                          {768, 18.1125}};
    for (const auto& c : cases) {
        ScreenWidth screen(c.width);
        const BrandStyle& style = typography::liveChoiceText();
        EXPECT_DOUBLE_EQ(style.dynamicFontSize(), c.size) << c.width;
        // The font drawn is the typeface at that size (whole pixels on screen).
        const QFontInfo font(style.dynamicCustomFontSize());
        EXPECT_EQ(font.family(), kCircularStandIn) << c.width;
        EXPECT_EQ(font.pixelSize(), std::lround(c.size)) << c.width;
    }
}

// The styles the screens read are watched where they are drawn: the quiz card's texts (its
// tests), the choice rows' colours and weights (theirs).

TEST(Typography, MissingTypefaceFallsBackToTheSystemFontOfTheSize) {
    const BrandStyle style("No Such Typeface", 14, Color::platformWhite());
    EXPECT_FALSE(tarsio::isFontAvailable(style.fontName));
    EXPECT_EQ(style.customFont(), Fonts::systemFont(14));

    // A typeface the machine has (the setup script installs it) is used as named.
    const QString installed = QStringLiteral("DejaVu Serif");
    ASSERT_TRUE(Fonts::isFamilyAvailable(installed));
    const BrandStyle present(installed, 14, Color::platformWhite());
    EXPECT_EQ(QFontInfo(present.customFont()).family(), installed);
}

TEST(Typography, CircularHasAStandInWhileCircularStdFallsBack) {
    EXPECT_TRUE(tarsio::isFontAvailable("Circular"));
    EXPECT_EQ(QFontInfo(typography::liveChoiceText().customFont()).family(), kCircularStandIn);

    const BrandStyle& circularStd = typography::liveSurveyResultMajorPercentText();
    EXPECT_FALSE(tarsio::isFontAvailable(circularStd.fontName));
    // It falls back to the system font, which is drawn in the library's own typeface: one
    // family on every screen.
    const QFontInfo fallback(circularStd.customFont());
    EXPECT_EQ(fallback.family(), QFontInfo(Fonts::systemFont(13)).family());
    EXPECT_EQ(fallback.family(), kCircularStandIn);
}

TEST(Typography, SetBrandStyleSetsFontAndColourOnly) {
    tarsio::platform::TextLabel label(QStringLiteral("unchanged"));
    label.setAlignment(Qt::AlignRight);
    tarsio::setBrandStyle(&label, typography::liveResultStatusText());
    EXPECT_EQ(label.font(), typography::liveResultStatusText().customFont());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(label.text(), "unchanged");
    EXPECT_EQ(label.alignment(), Qt::AlignRight);
}

}  // namespace
