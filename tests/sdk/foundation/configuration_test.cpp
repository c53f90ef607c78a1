/*
 * Checks how feature switches and typed information values are read from bundles. A FixtureBundle
 * supplies an Info.json whose FEATURE_RESOURCE names a second JSON file. FeatureConfiguration
 * reads that file through FeatureJSONLoader and keeps its Boolean members. Configuration::value
 * reads one Info.json key as the requested type and reports missingKey or invalidValue when it
 * cannot, with strict rules for text that must read as a number. The last tests use the library's
 * own bundle instead of a fixture.
 */
#include "fixture_bundle.h"

#include <tarsio/foundation/configuration.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using tarsio::Configuration;
using tarsio::Feature;
using tarsio::FeatureConfiguration;
using tarsio::FeatureJSONLoader;
using tarsio::test::FixtureBundle;

namespace {

// One switch-file scenario; memberCount is how many features the decoded file yields.
struct SwitchCase {
    const char* name;
    const char* json;
    bool voucherOn;
    int memberCount;  // -1: the file counts as empty
};

TEST(FeatureSwitches, FileDecidesTheVoucherPopupSwitch) {
    // Keys match only with exact letter case. A single member that is not a Boolean, such as a
    // number, text or null, makes the whole decode fail, so even a true VoucherPopupFeature beside
    // it is dropped.
    const SwitchCase cases[] = {
        {"on", R"({"VoucherPopupFeature": true})", true, 1},
        {"off", R"({"VoucherPopupFeature": false})", false, 1},
        {"absent", R"({"Other": true})", false, 1},
        {"letter case differs", R"({"voucherPopupFeature": true})", false, 1},
        {"others ignored, known read", R"({"Other": false, "VoucherPopupFeature": true})", true, 2},
        {"empty object", "{}", false, 0},
        {"number instead of Boolean empties all", R"({"VoucherPopupFeature": true, "X": 1})", false,
         -1},
        {"text instead of Boolean empties all", R"({"VoucherPopupFeature": "true"})", false, -1},
        {"null empties all", R"({"VoucherPopupFeature": true, "X": null})", false, -1},
        {"top level array", R"([true])", false, -1},
        {"not JSON", "VoucherPopupFeature = true", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary bundle for each case, so no file from an earlier case is read.
        FixtureBundle fixture;
        fixture.write("Info.json", R"({"FEATURE_RESOURCE": "Switches"})")
            .write("Switches.json", c.json);
        const FeatureConfiguration features(fixture.bundle());
        EXPECT_EQ(features.featureResource(), "Switches");
        EXPECT_EQ(features.isTurnedOn(Feature::voucherPopupFeature), c.voucherOn);
        // A failed decode leaves no features at all, so -1 expects zero here.
        EXPECT_EQ(features.features().size(), c.memberCount < 0 ? 0 : c.memberCount);
        // decodeFeatureData yields a value exactly when the file decodes, even for an empty
        // object.
        EXPECT_EQ(FeatureJSONLoader::decodeFeatureData(c.json).has_value(), c.memberCount >= 0);
    }
}

TEST(FeatureSwitches, MissingFileOrKeyTurnsEverythingOff) {
    FixtureBundle noFile;
    noFile.write("Info.json", R"({"FEATURE_RESOURCE": "Switches"})");
    // Info.json names Switches but Switches.json is absent, so every switch reads off and the
    // loader returns an empty set.
    EXPECT_FALSE(FeatureConfiguration(noFile.bundle()).isTurnedOn(Feature::voucherPopupFeature));
    EXPECT_TRUE(FeatureJSONLoader(noFile.bundle()).loadFeatures("Switches").isEmpty());

    FixtureBundle noKey;
    // Switches.json exists but Info.json has no FEATURE_RESOURCE, so the resource name is empty
    // and the switch stays off.
    noKey.write("Info.json", "{}").write("Switches.json", R"({"VoucherPopupFeature": true})");
    const FeatureConfiguration features(noKey.bundle());
    EXPECT_TRUE(features.featureResource().isEmpty());
    EXPECT_FALSE(features.isTurnedOn(Feature::voucherPopupFeature));
}

TEST(FeatureSwitches, LibraryBundleTurnsTheVoucherPopupOn) {
    // Requires the library's own bundle to name Features as its resource, with the voucher popup
    // switched on.
    EXPECT_EQ(FeatureConfiguration::global().featureResource(), "Features");
    EXPECT_TRUE(FeatureConfiguration::global().isTurnedOn(Feature::voucherPopupFeature));
}

TEST(FeatureSwitches, FeatureFromTextIsExact) {
    EXPECT_EQ(tarsio::featureFromRawValue("VoucherPopupFeature"), Feature::voucherPopupFeature);
    // Matching from text is case sensitive, and empty text matches nothing.
    EXPECT_EQ(tarsio::featureFromRawValue("voucherpopupfeature"), std::nullopt);
    EXPECT_EQ(tarsio::featureFromRawValue(""), std::nullopt);
    EXPECT_EQ(tarsio::rawValue(Feature::voucherPopupFeature), "VoucherPopupFeature");
}

TEST(ConfigurationValue, ReadsTypedInformationKeys) {
    FixtureBundle fixture;
    // The fixture mixes JSON types, so each target type meets both matching and mismatching
    // values.
    fixture.write("Info.json", R"({"Text": "abc", "TextNumber": "42", "Number": 42,
                                   "Fraction": 2.5, "Flag": true, "List": [1], "Big": "9999999999"})");
    const auto b = fixture.bundle();
    using E = Configuration::Error;
    EXPECT_EQ(Configuration::value<int>("Missing", b).error(), E::missingKey);
    // Text holding a number converts to a number type, and a JSON number converts to int.
    EXPECT_EQ(Configuration::value<int>("TextNumber", b).value(), 42);
    EXPECT_EQ(Configuration::value<int>("Number", b).value(), 42);
    EXPECT_EQ(Configuration::value<int>("Text", b).error(), E::invalidValue);
    // 2.5 is not an integer, and 9999999999 is above the 32-bit int range but fits qint64.
    EXPECT_EQ(Configuration::value<int>("Fraction", b).error(), E::invalidValue);
    EXPECT_EQ(Configuration::value<int>("Big", b).error(), E::invalidValue);
    EXPECT_EQ(Configuration::value<qint64>("Big", b).value(), 9999999999LL);
    // Only JSON text converts to QString; a number or an array is invalid.
    EXPECT_EQ(Configuration::value<QString>("Number", b).error(), E::invalidValue);
    EXPECT_EQ(Configuration::value<QString>("List", b).error(), E::invalidValue);
    EXPECT_EQ(Configuration::value<QString>("Text", b).value(), "abc");
    EXPECT_EQ(Configuration::value<bool>("Flag", b).value(), true);
    EXPECT_EQ(Configuration::value<double>("Fraction", b).value(), 2.5);
    EXPECT_EQ(Configuration::value<double>("TextNumber", b).value(), 42.0);
}

TEST(ConfigurationValue, TextReadsAsANumberOnlyWhenItIsExactlyOne) {
    struct Case {
        const char* text;
        std::optional<qint64> integer;
        std::optional<double> number;
    };
    // Each row gives the text stored under Value and the expected qint64 and double results, where
    // empty means invalidValue. An integer must be ASCII digits with an optional sign and no
    // surrounding spaces. Hex, infinities, NaN and values beyond the double range are rejected.
    // 9223372036854775808, one past the qint64 maximum, fails as an integer yet still reads as a
    // double.
    const Case cases[] = {
        {"42", 42, 42.0},
        {"+42", 42, 42.0},
        {"-7", -7, -7.0},
        {"2.5", {}, 2.5},
        {".5", {}, 0.5},
        {"1e3", {}, 1000.0},
        {"-1.5E-2", {}, -0.015},
        {" 42", {}, {}},
        {"42 ", {}, {}},
        {"4 2", {}, {}},
        {"", {}, {}},
        {"-", {}, {}},
        {".", {}, {}},
        {"1e", {}, {}},
        {"0x10", {}, {}},
        {"inf", {}, {}},
        {"-infinity", {}, {}},
        {"nan", {}, {}},
        {"1e999", {}, {}},                                   // beyond the double range
        {"٤٢", {}, {}},                                      // digits other than ASCII
        {"9223372036854775808", {}, 9223372036854775808.0},  // one past the 64-bit range
    };
    for (const auto& c : cases) {
        FixtureBundle fixture;
        // QJsonDocument writes the text as a JSON string, so each row reaches the reader as text
        // and not as a number.
        fixture.write("Info.json",
                      QJsonDocument(QJsonObject{{"Value", QString::fromUtf8(c.text)}}).toJson());
        const auto integer = Configuration::value<qint64>("Value", fixture.bundle());
        const auto number = Configuration::value<double>("Value", fixture.bundle());
        // Turns each result into an optional, so valid and invalid outcomes compare against the
        // row in one expression.
        EXPECT_EQ(integer.has_value() ? std::optional(*integer) : std::nullopt, c.integer)
            << c.text;
        EXPECT_EQ(number.has_value() ? std::optional(*number) : std::nullopt, c.number) << c.text;
        // Every failed integer read must report invalidValue and not missingKey, since the key
        // exists.
        if (!c.integer) {
            EXPECT_EQ(integer.error(), Configuration::Error::invalidValue) << c.text;
        }
    }
}

TEST(ConfigurationValue, LibraryBundleCarriesItsVersion) {
    // Without a bundle argument the library's own bundle is read, and it must carry a non-empty
    // version and a Features.json.
    const auto version = Configuration::value<QString>("CFBundleShortVersionString");
    ASSERT_TRUE(version.has_value());
    EXPECT_FALSE(version->isEmpty());
    EXPECT_TRUE(tarsio::currentSDKBundle().path("Features", "json").has_value());
}

}  // namespace
