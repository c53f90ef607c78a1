/*
 * Checks how an edition and the app's settings are read from text, from the host bundle's info
 * file, from a dictionary and from stored preferences. Edition rows pin the raw value,
 * configuration file prefix and string table name for each edition. Entities built from a map fall
 * back to placeholder text, while the bundle identifier always comes from the main bundle that a
 * MainBundleScope installs. Configuration parsing keeps only the fields present and rejects a
 * field of the wrong kind, and the derived getters let preferences override the parsed fields.
 */
#include "fixture_bundle.h"

#include <tarsio/foundation/application_target.h>

#include <tarsio/platform/preferences.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

using tarsio::ApplicationConfiguration;
using tarsio::ApplicationTarget;
using tarsio::ApplicationTargetEntity;
using tarsio::test::FixtureBundle;
using tarsio::test::MainBundleScope;

namespace {

TEST(ApplicationTarget, EditionTable) {
    struct Row {
        ApplicationTarget target;
        const char* text;
    };
    // Each row's text serves as the raw value, the start of the configuration file name and the
    // string table name.
    const Row rows[] = {{ApplicationTarget::korvi, "Korvi"},
                        {ApplicationTarget::lumatrix, "Lumatrix"},
                        {ApplicationTarget::tarsioAlpha, "TarsioAlpha"},
                        {ApplicationTarget::tarsioBeta, "TarsioBeta"},
                        {ApplicationTarget::tarsioGamma, "TarsioGamma"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(tarsio::applicationTargetFromRawValue(QString(row.text)), row.target);
        EXPECT_EQ(tarsio::configurationPrefixFilename(row.target),
                  QString(row.text) + "Configuration_");
        EXPECT_EQ(tarsio::localizedStringTableName(row.target), row.text);
    }
    // Matching is exact: a lowercase name, an empty string or no value gives no edition.
    for (const auto& other : {std::optional<QString>("lumatrix"), std::optional<QString>(""),
                              std::optional<QString>()}) {
        EXPECT_EQ(tarsio::applicationTargetFromRawValue(other), std::nullopt);
    }
}

TEST(ApplicationTarget, HostTargetNameGivesTheEdition) {
    struct Case {
        const char* info;
        std::optional<ApplicationTarget> expected;
    };
    // The display name "Tarsio Internal" maps to gamma, and a number or a missing key gives no
    // edition.
    const Case cases[] = {
        {R"({"Target display name": "Tarsio Internal"})", ApplicationTarget::tarsioGamma},
        {R"({"Target display name": "TarsioBeta"})", ApplicationTarget::tarsioBeta},
        {R"({"Target display name": 7})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        // A fresh bundle per case is the main bundle only while its scope lives, so the entity and
        // a default configuration both read it.
        FixtureBundle host;
        host.write("Info.json", c.info);
        MainBundleScope scope(host);
        EXPECT_EQ(ApplicationTargetEntity().applicationTarget(), c.expected);
        EXPECT_EQ(ApplicationConfiguration{}.target(), c.expected);
    }
}

TEST(ApplicationTarget, EntityReadsItsDictionaryWithDefaults) {
    const ApplicationTargetEntity shop(QVariantMap{{"CFBundleDisplayName", "Shop"},
                                                   {"CFBundleShortVersionString", "2.1"},
                                                   {"CFBundleVersion", "45"}});
    EXPECT_EQ(shop.applicationDisplayNameAndVersion(), "Shop 2.1 (45)");

    const ApplicationTargetEntity empty(QVariantMap{});
    // Each missing key falls back to "?" on its own.
    EXPECT_EQ(empty.applicationDisplayNameAndVersion(), "? ? (?)");

    // The second argument replaces the placeholder, and a number where text is expected counts as
    // missing.
    const ApplicationTargetEntity numeric(QVariantMap{{"CFBundleDisplayName", 12}}, "-");
    EXPECT_EQ(numeric.applicationDisplayName(), "-");

    FixtureBundle host;
    host.write("Info.json", R"({"CFBundleDisplayName": "Host", "CFBundleIdentifier": "live.host"})");
    MainBundleScope scope(host);
    const ApplicationTargetEntity fromHost;
    EXPECT_EQ(fromHost.applicationDisplayName(), "Host");
    // The shop map has no identifier, yet the host bundle's value comes back.
    EXPECT_EQ(shop.appBundleIdentifier(), "live.host");  // always the host's own bundle
}

TEST(ApplicationConfiguration, DocumentRoundTripKeepsOnlyPresentFields) {
    const auto object = QJsonDocument::fromJson(
        R"({"Calendar identifier": "buddhist", "Minimum withdrawal amount": 250,
            "AppsFlyer key": null})").object();
    const auto config = ApplicationConfiguration::fromJson(object);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->calendarIdentifierString, "buddhist");
    EXPECT_EQ(config->minimumWithdrawalAmountDouble, 250.0);
    // A null key leaves its field as empty as an absent one.
    EXPECT_FALSE(config->countryCodeIdentifierString || config->appsFlyerKeyString ||
                 config->applicationAppleIDString);
    const QJsonObject written = config->toJson();
    // Only the set fields are written back, so the null key disappears.
    EXPECT_EQ(written.keys(), (QStringList{"Calendar identifier", "Minimum withdrawal amount"}));

    const auto wrongKind = ApplicationConfiguration::fromJson(
        QJsonDocument::fromJson(R"({"Minimum withdrawal amount": "250"})").object());
    // A string where a number belongs fails the whole parse.
    EXPECT_FALSE(wrongKind.has_value());
}

TEST(ApplicationConfiguration, DerivedValues) {
    auto& preferences = tarsio::platform::Preferences::standard();
    // Clearing first stops stored overrides from other tests from leaking into the derived values.
    preferences.clear();
    ApplicationConfiguration config;
    config.calendarIdentifierString = "";
    EXPECT_EQ(config.calendarIdentifier(), std::nullopt);
    config.countryCodeIdentifierString = "TH";
    EXPECT_EQ(config.countryCodeIdentifier(), "TH");

    // With nothing set the amount is 1000; the field's 200 wins over that, and a stored 500 wins
    // over the field.
    EXPECT_EQ(config.mininumWithdrawalAmount(), 1000.0);
    config.minimumWithdrawalAmountDouble = 200;
    EXPECT_EQ(config.mininumWithdrawalAmount(), 200.0);
    preferences.set("ApplicationSetting.MinimumWithdrawalAmount", 500.0);
    EXPECT_EQ(config.mininumWithdrawalAmount(), 500.0);

    // With no symbol stored, the getter falls back to the stored currency code, and otherwise
    // gives an empty string.
    EXPECT_EQ(config.currencySymbol(), QString(""));
    preferences.set("ApplicationSetting.CurrencyCode", "THB");
    EXPECT_EQ(config.currencySymbol(), "THB");
    preferences.set("ApplicationSetting.CurrencySymbol", 3);  // not text: absent
    EXPECT_EQ(config.currencySymbol(), "THB");
    preferences.set("ApplicationSetting.CurrencySymbol", "฿");
    EXPECT_EQ(config.currencySymbol(), "฿");
    // The format string stays empty here even though a symbol and an amount are both set.
    EXPECT_EQ(config.minimumWithdrawalAmountCurrencyFormatString(), QString(""));
    preferences.clear();

    EXPECT_FALSE(tarsio::ConfigurationManager::shared().application.has_value());
}

}  // namespace
