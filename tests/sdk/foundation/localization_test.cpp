/*
 * Tests the language catalogue and the localization layer built on it: mapping exact and server
 * codes to languages, picking a default from the device's preferred languages, replacing bracketed
 * markups with format specifiers, and the manager that chooses, stores and announces the
 * application language. The manager tests share a fixture holding a preferences file in a
 * temporary directory, a host bundle installed as main bundle through a scope object, and a
 * library bundle. An observer counts change notifications and records the language the manager
 * reports at the moment each one is posted. Two engines are tested on their own: one reads string
 * tables from the library's language folders, the other reads JSON files from the host bundle.
 */
#include "fixture_bundle.h"

#include <tarsio/foundation/application_target.h>
#include <tarsio/foundation/language.h>
#include <tarsio/foundation/localization_manager.h>
#include <tarsio/foundation/localized_engine.h>

#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/preferences.h>

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using tarsio::FoundationLocalizedEngine;
using tarsio::JSONLocalizedEngine;
using tarsio::Language;
using tarsio::LocalizationManager;
using tarsio::platform::NotificationCenter;
using tarsio::platform::Preferences;
using tarsio::test::FixtureBundle;
using tarsio::test::MainBundleScope;

namespace {

// Preference key the manager keeps the application language code under; tests read and write it
// directly to check what is persisted and what the manager then reports.
const QString kApplicationKey = "LocalizationManager.applicationLanguage";

TEST(Language, CodesAreExact) {
    EXPECT_EQ(Language::fromCode(QString("zh-Hant-HK")), Language::zh);
    EXPECT_EQ(Language::fromCode(QString("th")), Language::th);
    // Codes must match exactly: a bare "zh", an upper-case "TH", no code and an empty code all
    // give no language, while "zh-Hant-HK" above does.
    for (const auto& code : {std::optional<QString>("zh"), std::optional<QString>("TH"),
                             std::optional<QString>(), std::optional<QString>("")}) {
        EXPECT_EQ(Language::fromCode(code), std::nullopt);
    }
    // Server codes use the underscore form and go through their own mapping.
    EXPECT_EQ(Language::fromServerLanguageCode(QString("zh_HK")), Language::zh);
    EXPECT_EQ(Language(Language::zh).localizedImageSuffix(), "_Quorra");
    EXPECT_EQ(Language(Language::th).localizedImageSuffix(), "");
    EXPECT_EQ(std::hash<Language>{}(Language::id), 4u);
    EXPECT_EQ(Language(Language::th).displayName(), QString::fromUtf8("ไทย"));
    EXPECT_EQ(Language(Language::en).displayName(), "English");  // not a regional variant
}

// Scope guard: installs a device preferred-language list while it lives and clears the override on
// destruction, so no later test sees the list.
class DeviceLanguages {
public:
    explicit DeviceLanguages(std::optional<QStringList> languages) {
        tarsio::setDevicePreferredLanguages(std::move(languages));
    }
    ~DeviceLanguages() { tarsio::setDevicePreferredLanguages(std::nullopt); }
};

TEST(Language, DefaultLanguageComesFromTheDevice) {
    struct Case {
        std::optional<QStringList> device;
        Language expected;
    };
    // Only the first device language counts: "fr-FR" leads the last list, so English results even
    // though Thai follows. A region suffix is dropped, so "th-TH" gives Thai, and an empty list
    // falls back to English.
    const Case cases[] = {{QStringList{"th-TH"}, Language::th},
                          {QStringList{"zh-Hant-HK"}, Language::en},  // "zh" names no language
                          {QStringList{"id"}, Language::id},
                          {QStringList{}, Language::en},
                          {QStringList{"fr-FR", "th"}, Language::en}};
    for (const auto& c : cases) {
        // Each case gets its own guard, destroyed at the end of the iteration before the next case
        // installs its list.
        DeviceLanguages device(c.device);
        EXPECT_EQ(Language::defaultLanguage(), c.expected);
    }
}

TEST(PlaceholderReplacement, ReplacesTheFiveMarkups) {
    // Only the upper-case markups are replaced: [TEXT] becomes %@, [BLANK] a space, [INTEGER] %d,
    // [NEW_LINE] a newline and [SINGLE_QUOTE] an apostrophe. Every occurrence is replaced, and
    // lower- or mixed-case spellings stay as written.
    EXPECT_EQ(LocalizationManager::getReplacedText(
                  QString("Hi [TEXT],[BLANK]you have [INTEGER] lives[NEW_LINE]it[SINGLE_QUOTE]s "
                          "[TEXT] [text] [Blank]")),
              QString("Hi %@, you have %d lives\nit's %@ [text] [Blank]"));
    EXPECT_EQ(LocalizationManager::getReplacedText(std::nullopt), std::nullopt);
    // Brackets around a markup are kept, so "[[TEXT]]" gives "[%@]".
    EXPECT_EQ(LocalizationManager::getReplacedText(QString("[[TEXT]]")), QString("[%@]"));
}

// A manager over its own preferences file, a host bundle declaring some languages and a library
// bundle with language folders; counts the change notifications it sees.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The preferences file lives in the fixture's own temporary directory, so each test starts
        // from an empty store.
        preferences = std::make_unique<Preferences>(prefsDir.filePath("prefs.json"));
        // The name as observers outside the library spell it.
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("LocalizationManager.changedLanguageNotification"),
            [this](const tarsio::platform::Notification&) {
                ++notices;
                // The manager is null until a test calls make, and it stays null in tests that
                // build their own manager; in that case no language is recorded.
                languageSeen = manager ? manager->currentLanguage() : std::nullopt;
            });
    }

    // Creates one "<code>.lproj" folder per localization and installs the host bundle as main
    // bundle for the rest of the test; tests call it before make.
    void host(const QStringList& localizations) {
        for (const QString& l : localizations) hostBundle.folder(l + ".lproj");
        scope = std::make_unique<MainBundleScope>(hostBundle);
    }
    // Builds the manager over the fixture's preferences and the library bundle. Calling it again
    // replaces the previous manager, which the valueOf test relies on.
    void make() { manager = std::make_unique<LocalizationManager>(preferences.get(), library.bundle()); }

    // Declared first, so it is destroyed last, after the preferences that write into it.
    QTemporaryDir prefsDir;
    std::unique_ptr<Preferences> preferences;
    FixtureBundle hostBundle;
    FixtureBundle library;
    std::unique_ptr<MainBundleScope> scope;
    std::unique_ptr<LocalizationManager> manager;
    QObject observer;
    int notices = 0;
    std::optional<Language> languageSeen;
};

TEST_F(ManagerTest, InitialChoiceAppliesPersistsAndAnnounces) {
    host({"en", "th", "Base"});
    DeviceLanguages device(QStringList{"th-TH"});
    make();
    EXPECT_EQ(manager->currentLanguage(), std::nullopt);  // nothing stored yet
    EXPECT_EQ(notices, 0);                                // construction posts nothing

    manager->initialApplicationLanguage();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(languageSeen, Language::th);  // observers already see the new language
    EXPECT_EQ(manager->currentLanguage(), Language::th);
    EXPECT_EQ(preferences->string(kApplicationKey), "th");

    // The next process starts with the stored language.
    Preferences reopened(preferences->filePath());
    EXPECT_EQ(reopened.string(kApplicationKey), "th");
}

TEST_F(ManagerTest, ChangeLanguageTakesOnlyAvailableLanguages) {
    host({"en", "th"});
    DeviceLanguages device(QStringList{"en-US"});
    make();
    // Available languages are the host folders that name a language; "Base" in the previous test
    // would not be one.
    EXPECT_EQ(manager->getAvailableLanguages(), (QList<Language>{Language::en, Language::th}));

    manager->changeLanguage(Language::th);
    EXPECT_EQ(manager->currentLanguage(), Language::th);
    EXPECT_EQ(notices, 1);
    manager->changeLanguage(Language::th);  // the same language is announced again
    EXPECT_EQ(notices, 2);

    // Not available, or none: the initial choice runs (device English is offered).
    manager->changeLanguage(Language::zh);
    // English here is the device's "en-US", which the host offers.
    EXPECT_EQ(manager->currentLanguage(), Language::en);
    EXPECT_EQ(notices, 3);
    // No language at all also runs the initial choice, and the fourth notice shows that every call
    // posts.
    manager->changeLanguage(std::nullopt);
    EXPECT_EQ(manager->currentLanguage(), Language::en);
    EXPECT_EQ(notices, 4);
}

TEST_F(ManagerTest, FallsBackToTheStoredThenTheDeviceDefault) {
    host({"zh-Hant-HK"});  // "zh" of its first two letters names no language: nothing offered
    DeviceLanguages device(QStringList{"zh-Hant-HK"});
    make();
    EXPECT_TRUE(manager->getAvailableLanguages().isEmpty());
    // Thai is not offered and the device's "zh-Hant-HK" names no language, and nothing is stored
    // yet, so the choice ends at English.
    manager->changeLanguage(Language::zh);
    EXPECT_EQ(manager->currentLanguage(), Language::en);  // the device default of "zh"

    // Stores a default without applying it and without posting; the next initial choice then uses
    // it, even though the host does not offer Indonesian.
    manager->setDefaultLanguage(Language::id);
    manager->initialApplicationLanguage();
    EXPECT_EQ(manager->currentLanguage(), Language::id);  // the stored default wins
    // One notice each for changeLanguage and initialApplicationLanguage; setDefaultLanguage adds
    // none.
    EXPECT_EQ(notices, 2);
}

// The initial choice takes the device's language when the host offers it, before the stored
// default, whichever languages the two are; the stored default comes next, itself offered or not.
TEST_F(ManagerTest, AnOfferedDeviceLanguageComesBeforeTheStoredDefault) {
    struct Case {
        const char* name;
        QString device;
        QStringList offered;
        Language stored;
        Language expected;
    };
    const Case cases[] = {
        {"Indonesian device, Thai stored", "id-ID", {"en", "th", "id"}, Language::th, Language::id},
        {"Thai device, Burmese stored", "th", {"en", "th", "my"}, Language::my, Language::th},
        {"English device, Thai stored", "en-US", {"en", "th"}, Language::th, Language::en},
        {"Indonesian device not offered", "id-ID", {"en", "th"}, Language::th, Language::th},
        {"a device language of none of ours", "fr-FR", {"en", "th"}, Language::my, Language::my},
    };
    // Numbers a separate preferences file for each case, so no stored language leaks from one case
    // into the next.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own host bundle as main bundle for just that iteration, replacing
        // the fixture's empty one.
        FixtureBundle offered;
        for (const QString& localization : c.offered) offered.folder(localization + ".lproj");
        const MainBundleScope offeredScope(offered);
        const DeviceLanguages device(QStringList{c.device});
        Preferences stored(prefsDir.filePath(QStringLiteral("case-%1.json").arg(++made)));
        LocalizationManager chooser(&stored, library.bundle());
        chooser.setDefaultLanguage(c.stored);
        chooser.initialApplicationLanguage();
        EXPECT_EQ(chooser.currentLanguage(), c.expected);
    }
}

TEST_F(ManagerTest, DefaultLanguageCountsOnlyWithoutAnApplicationLanguage) {
    host({"en"});
    make();
    manager->setDefaultLanguage(Language::my);
    EXPECT_EQ(preferences->string("LocalizationManager.defaultLanguageCode"), "my");
    // With no application language stored, currentLanguage reports the stored default.
    EXPECT_EQ(manager->currentLanguage(), Language::my);
    EXPECT_EQ(notices, 0);
    // Written behind the manager's back, yet currentLanguage follows at once, so the manager reads
    // the preference at each call.
    preferences->set(kApplicationKey, "en");
    EXPECT_EQ(manager->currentLanguage(), Language::en);
    preferences->set(kApplicationKey, "klingon");  // not a code: no language
    EXPECT_EQ(manager->currentLanguage(), Language::my);
    // Optional languages are stored as a list of codes in the order given.
    manager->setOptionalLanguages({Language::th, Language::en});
    EXPECT_EQ(preferences->stringList("LocalizationManager.optionalLanguageCodes"),
              (QStringList{"th", "en"}));
}

TEST_F(ManagerTest, WithoutPreferencesNothingIsStoredButChangesAreAnnounced) {
    host({"en", "th"});
    // Without preferences nothing can be stored, so currentLanguage stays empty, but the change is
    // still posted.
    LocalizationManager bare(nullptr, library.bundle());
    bare.changeLanguage(Language::th);
    EXPECT_EQ(bare.currentLanguage(), std::nullopt);
    EXPECT_EQ(notices, 1);
}

TEST_F(ManagerTest, ValueOfNeedsAnEditionTable) {
    // The host's display name names the string table, which the manager then looks up in the
    // library's language folder.
    hostBundle.write("Info.json", R"({"Target display name": "Lumatrix"})");
    host({"en", "th"});
    library.write("th.lproj/Lumatrix.strings", R"("greeting" = "สวัสดี[BLANK][TEXT]";)");
    DeviceLanguages device(QStringList{"th"});
    make();
    EXPECT_EQ(manager->valueOf("greeting"), std::nullopt);  // no edition: no text

    // A configured application exists only while the manager is built; valueOf still works after
    // the reset, so the manager keeps what it needs from construction.
    tarsio::ConfigurationManager::shared().application = tarsio::ApplicationConfiguration{};
    make();
    tarsio::ConfigurationManager::shared().application.reset();
    // Markups in the table value are replaced too: [BLANK][TEXT] gives " %@".
    EXPECT_EQ(manager->valueOf("greeting"), QString::fromUtf8("สวัสดี %@"));
    EXPECT_EQ(manager->valueOf("missing[NEW_LINE]"), QString("missing\n"));  // the key itself
}

TEST(FoundationEngine, ReadsTheLibraryFolderButTestsTheHostBundle) {
    FixtureBundle library;
    library.write("th.lproj/Korvi.strings", R"("k" = "ไทย";)")
        .write("en.lproj/Korvi.strings", R"("k" = "English";)");
    FixtureBundle hostBundle;
    hostBundle.folder("my.lproj");
    MainBundleScope scope(hostBundle);

    // With no target there is no table to read, so even a present key gives no text.
    FoundationLocalizedEngine untargeted(Language::th, std::nullopt, library.bundle());
    EXPECT_EQ(untargeted.getLocalizedStringValue("k"), std::nullopt);

    FoundationLocalizedEngine engine(Language::th, tarsio::ApplicationTarget::korvi, library.bundle());
    EXPECT_EQ(engine.getLocalizedStringValue("k"), QString::fromUtf8("ไทย"));
    // A key missing from the table comes back as the key itself.
    EXPECT_EQ(engine.getLocalizedStringValue("absent"), QString("absent"));
    engine.setLocalizedFile(Language::en);
    EXPECT_EQ(engine.getLocalizedStringValue("k"), QString("English"));
    engine.setLocalizedFile(Language::id);  // no folder: every lookup gives no text
    EXPECT_FALSE(engine.languageBundle().has_value());
    EXPECT_EQ(engine.getLocalizedStringValue("k"), std::nullopt);

    EXPECT_TRUE(engine.isLanguageAvaliable(Language::my));   // only the host has it
    EXPECT_FALSE(engine.isLanguageAvaliable(Language::th));  // only the library has it
}

TEST(JSONEngine, KeepsTheLastGoodFile) {
    FixtureBundle hostBundle;
    // Texts come from "lang-<code>.json", while availability looks for a bare "<code>.json"; the
    // second file is malformed, the third holds an array and the fourth is empty.
    hostBundle.write("lang-th.json", R"({"k": "ไทย", "n": 3, "e": "", "o": {}})")
        .write("lang-en.json", "{not json")
        .write("lang-id.json", R"(["array"])")
        .write("en.json", "{}");
    MainBundleScope scope(hostBundle);

    JSONLocalizedEngine engine(Language::th);
    EXPECT_EQ(engine.getLocalizedStringValue("k"), QString::fromUtf8("ไทย"));
    // Only string values count as texts: a number or an object gives none, an empty string is
    // returned as it is, and keys are case-sensitive.
    EXPECT_EQ(engine.getLocalizedStringValue("n"), std::nullopt);
    EXPECT_EQ(engine.getLocalizedStringValue("o"), std::nullopt);
    EXPECT_EQ(engine.getLocalizedStringValue("e"), QString(""));
    EXPECT_EQ(engine.getLocalizedStringValue("K"), std::nullopt);
    EXPECT_FALSE(engine.isLanguageAvaliable(Language::th));  // no bare "th.json"
    EXPECT_TRUE(engine.isLanguageAvaliable(Language::en));

    // The loaded file comes back as std::any; when the file does not parse, it holds a QString
    // message instead of the table.
    const std::any broken = engine.getLocalizedFile(Language::en);
    ASSERT_NE(std::any_cast<QString>(&broken), nullptr);
    EXPECT_EQ(std::any_cast<QString>(broken), "can't load json");
    for (const Language other : {Language::en, Language::id, Language::my}) {
        engine.setLocalizedFile(other);  // malformed, array, missing: the Thai texts stay
        EXPECT_EQ(engine.getLocalizedStringValue("k"), QString::fromUtf8("ไทย"));
    }
}

}  // namespace
