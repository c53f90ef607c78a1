/*
 * Checks the shared screen model and the font helpers. Screen::main() starts phone-shaped, derives
 * its safe-area insets from the size until insets are set directly, and emits changed from each
 * setter; reset restores the defaults. Fonts::parsePostScriptName splits a name into family,
 * weight and italic, and Fonts::font resolves that face against the installed families, falling
 * back to the system font, whose family setSystemFontFamily can replace.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/screen.h>

#include <QFontInfo>
#include <QFontDatabase>

using tarsio::platform::EdgeInsets;
using tarsio::platform::FontFace;
using tarsio::platform::Fonts;
using tarsio::platform::Screen;

namespace {

TEST(Screen, PhoneShapedMetricsThatTestsCanChange) {
    auto& screen = Screen::main();
    // The screen is one process-wide object, so the test resets it first and again at the end to
    // keep its changes from reaching other tests.
    screen.reset();
    EXPECT_EQ(screen.size(), QSizeF(390, 844));
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{47, 0, 34, 0}));
    EXPECT_GT(screen.scale(), 0);

    int changes = 0;
    auto c = QObject::connect(&screen, &Screen::changed, [&] { ++changes; });
    screen.setSize({375, 667});  // a shorter phone: a status bar, no home indicator
    EXPECT_EQ(screen.width(), 375);
    // The insets follow the size: a height of 667 gets a top inset of 20 and no bottom inset,
    // where the default 844 gets 47 and 34.
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{20, 0, 0, 0}));
    screen.setSize({414, 896});
    EXPECT_EQ(screen.bounds(), QRectF(0, 0, 414, 896));
    screen.setScale(3);
    EXPECT_EQ(screen.scale(), 3);
    screen.setSafeAreaInsets({44, 0, 21, 0});
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{44, 0, 21, 0}));
    // Four setters were called and each emitted changed once: two sizes, a scale and the insets.
    EXPECT_EQ(changes, 4);
    QObject::disconnect(c);
    screen.reset();
    EXPECT_EQ(screen.size(), QSizeF(390, 844));
}

TEST(Fonts, PostScriptNamesGiveFamilyAndWeight) {
    struct Case {
        const char* name;
        FontFace face;
    };
    // A last dash-separated word counts as a style only when it names a weight or italic, and Book
    // maps to Normal like Regular; a name with no dash, spaces included, is all family.
    const Case cases[] = {
        {"Circular-Regular", {"Circular", QFont::Normal, false}},
        {"Circular-Medium", {"Circular", QFont::Medium, false}},
        {"Circular-Bold", {"Circular", QFont::Bold, false}},
        {"Circular-Book", {"Circular", QFont::Normal, false}},
        {"Circular-Black", {"Circular", QFont::Black, false}},
        {"Circular-ExtraBold", {"Circular", QFont::ExtraBold, false}},
        {"Circular-BoldItalic", {"Circular", QFont::Bold, true}},
        {"Circular-Italic", {"Circular", QFont::Normal, true}},
        {"Circular Std", {"Circular Std", QFont::Normal, false}},
        {"Noto-Sans-Light", {"Noto-Sans", QFont::Light, false}},
        {"Foo-Bar", {"Foo-Bar", QFont::Normal, false}},  // not a style: part of the family
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fonts::parsePostScriptName(QString::fromUtf8(c.name)), c.face) << c.name;
    }
}

TEST(Fonts, AMissingFamilyFallsBackToTheSystemFontOfTheSameSize) {
    // The fallback check needs a family that is not installed, so the assertion stops the test on
    // a host that has one by this name.
    ASSERT_FALSE(Fonts::isFamilyAvailable("Nowhere Grotesk"));
    const QFont bold = Fonts::font("NowhereGrotesk-Bold", 16);
    const QFont system = Fonts::systemFont(16, QFont::Bold);
    EXPECT_EQ(bold.family(), system.family());
    EXPECT_EQ(bold.weight(), QFont::Bold);
    // One phone point is one logical pixel.
    EXPECT_EQ(QFontInfo(bold).pixelSize(), 16);
    EXPECT_EQ(QFontInfo(Fonts::font("NowhereGrotesk-Regular", 12)).pixelSize(), 12);

    // An installed family is used as asked.
    const QString installed = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    ASSERT_TRUE(Fonts::isFamilyAvailable(installed));
    // The installed family is kept as is, and the weight comes from the -Medium suffix.
    EXPECT_EQ(Fonts::font(installed + "-Medium", 14).family(), installed);
    EXPECT_EQ(Fonts::font(installed + "-Medium", 14).weight(), QFont::Medium);

    // A PostScript name writes the family without its spaces.
    EXPECT_TRUE(Fonts::isFamilyAvailable("DejaVuSerif"));
    const QFont serif = Fonts::font("DejaVuSerif-Bold", 14);
    EXPECT_EQ(serif.family(), "DejaVu Serif");
    EXPECT_EQ(serif.weight(), QFont::Bold);
}

TEST(Fonts, CircularAndItsWeightsAreDrawnInTheInstalledStandIn) {
    struct Case {
        const char* name;
        const char* style;  // the face really used
    };
    const Case cases[] = {
        {"Circular", "Regular"},
        {"Circular-Regular", "Regular"},
        {"Circular-Medium", "Medium"},
        {"Circular-Bold", "Bold"},
    };
    for (const auto& c : cases) {
        // QFontInfo reports the face actually matched rather than the one requested, so these
        // checks see what is drawn: each Circular name resolves to the family installed in its
        // place, at the matching style.
        const QFontInfo info(Fonts::font(QString::fromUtf8(c.name), 16));
        EXPECT_EQ(info.family(), "Inter") << c.name;
        EXPECT_EQ(info.styleName(), c.style) << c.name;
        EXPECT_EQ(info.pixelSize(), 16) << c.name;
    }
}

TEST(Fonts, TheSystemFontIsTheLibrarysTypefaceAtTheAskedWeightUnlessTheHostChoosesAnother) {
    struct Case {
        QFont::Weight weight;
        const char* style;
    };
    const Case cases[] = {
        {QFont::Normal, "Regular"},
        {QFont::Medium, "Medium"},
        {QFont::DemiBold, "SemiBold"},
        {QFont::Bold, "Bold"},
    };
    for (const auto& c : cases) {
        const QFontInfo info(Fonts::systemFont(17, c.weight));
        EXPECT_EQ(info.family(), "Inter") << c.style;
        // Spaces are removed before comparing because a style name may be written as two words.
        EXPECT_EQ(info.styleName().remove(' '), c.style);
        EXPECT_EQ(info.pixelSize(), 17) << c.style;
    }
    // Text set in the system font and text set in a named style read as one typeface.
    EXPECT_EQ(QFontInfo(Fonts::systemFont(14)).family(),
              QFontInfo(Fonts::font("Circular-Regular", 14)).family());

    // Accepting an installed family also makes it the fallback for missing ones, as the next check
    // shows.
    EXPECT_TRUE(Fonts::setSystemFontFamily("DejaVu Serif"));
    EXPECT_EQ(QFontInfo(Fonts::systemFont(14, QFont::Bold)).family(), "DejaVu Serif");
    EXPECT_EQ(Fonts::font("NowhereGrotesk-Bold", 14).family(), "DejaVu Serif");
    // The false return for an unknown family still clears the earlier override.
    EXPECT_FALSE(Fonts::setSystemFontFamily("Nowhere Grotesk"));  // back to the default
    EXPECT_EQ(QFontInfo(Fonts::systemFont(14)).family(), "Inter");
}

}  // namespace
