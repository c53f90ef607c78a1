/*
 * Checks the localized string tables, the views that fill themselves from keys, and images that
 * depend on the language. DeviceLanguages fixes the device's preferred languages for a scope,
 * which decides the selected localization and so every lookup through localized. KeyLabel stands
 * in for a localizable label and counts each localized() run, so the tests can tell how often the
 * language-change notice reached it. Other tests cover the format filler, the button and field
 * helpers, image variants chosen by the stored application language, and whether the filled texts
 * render with real glyphs.
 */
#include "fixture_bundle.h"

#include <tarsio/foundation/language.h>
#include <tarsio/foundation/localizable.h>
#include <tarsio/foundation/localization_manager.h>

#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/preferences.h>

#include "support/test_support.h"

#include <QAbstractButton>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using tarsio::LocalizationManager;
using tarsio::localized;
using tarsio::platform::NotificationCenter;

namespace {

// Sets the device's preferred languages for its lifetime and lifts the override when destroyed, so
// each scope leaves no language behind.
class DeviceLanguages {
public:
    explicit DeviceLanguages(QStringList languages) {
        tarsio::setDevicePreferredLanguages(std::move(languages));
    }
    ~DeviceLanguages() { tarsio::setDevicePreferredLanguages(std::nullopt); }
};

// Every key the library looks up in its string table. None of them may reach the screen raw.
const char* const kLibraryKeys[] = {
    "LiveQuiz_GetExtraLife_Text",    "LiveQuizResult_Correct_Text",
    "LiveQuizResult_Wrong_Text",     "LiveQuizResult_Missed_Text",
    "LiveQuizResult_ExtraLife_Text", "LiveQuiz_Eliminated_Text",
    "LiveQuiz_TimeUp_Text",          "LiveQuiz_Spectator_Text",
    "LiveQuiz_NotAllow_Text",        "LiveNewsResult_NotReceivedScore_Text",
};

TEST(Localized, EveryLibraryKeyHasATextInEachLanguage) {
    struct Language {
        const char* device;
        const char* folder;
    };
    // English comes first so its texts are stored before the other languages are compared against
    // them; each device tag must map to the folder named beside it.
    const Language languages[] = {{"en-US", "en"},
                                  {"th-TH", "th"},
                                  {"zh-Hant-HK", "zh-Hant-HK"},
                                  {"my-MM", "my"},
                                  {"id-ID", "id"}};
    QHash<QString, QString> english;
    for (const auto& language : languages) {
        DeviceLanguages device({language.device});
        EXPECT_EQ(tarsio::selectedLocalization(), language.folder);
        for (const char* key : kLibraryKeys) {
            const QString text = localized(key);
            // A lookup that finds nothing returns the key itself, so matching the key means the
            // text is missing.
            EXPECT_NE(text, key) << language.folder << " " << key;
            EXPECT_FALSE(text.trimmed().isEmpty()) << language.folder << " " << key;
            if (QString(language.folder) == "en") {
                english.insert(key, text);
            } else {
                // A non-English text equal to the English one would mean that language fell back
                // to English or was left untranslated.
                EXPECT_NE(text, english.value(key)) << language.folder << " " << key;
            }
        }
        // The extra-life text is a format with one text argument.
        EXPECT_EQ(localized("LiveQuiz_GetExtraLife_Text").count("%@"), 1) << language.folder;
    }
}

TEST(Localized, PicksTheDeviceLanguageAndFallsBackToEnglish) {
    {
        // French has no table, so the next preferred language, Thai, is used.
        DeviceLanguages device({"fr-FR", "th-TH"});
        EXPECT_EQ(localized("LiveQuiz_TimeUp_Text"), QString::fromUtf8("หมดเวลา!"));
    }
    {
        DeviceLanguages device({"fr-FR"});
        // With no supported language in the list, the English text is used.
        EXPECT_EQ(localized("LiveQuiz_TimeUp_Text"), "Time's up!");
    }
    DeviceLanguages device({"en"});
    // An unknown key comes back unchanged.
    EXPECT_EQ(localized("No_Such_Key"), "No_Such_Key");
}

// A label that takes its text from a key, as the UI kit's localizable label does.
class KeyLabel : public QLabel, public tarsio::UIViewLocalizable {
public:
    using QLabel::QLabel;
    std::optional<QString> key() const override { return key_; }
    void setKey(std::optional<QString> key) override { key_ = std::move(key); }
    std::optional<QString> placeholderKey() const override { return placeholderKey_; }
    void setPlaceholderKey(std::optional<QString> key) override {
        placeholderKey_ = std::move(key);
    }
    // Counts every run before filling the text, so runs tracks notices received as well as direct
    // calls.
    void localized() override {
        ++runs;
        tarsio::localizeLabel(this, key_);
    }
    int runs = 0;

protected:
    // The label itself owns its registrations, so they end with it.
    QObject* localizableObject() override { return this; }

private:
    std::optional<QString> key_;
    std::optional<QString> placeholderKey_;
};

void postLanguageChange() {
    NotificationCenter::defaultCenter().post(
        LocalizationManager::changedLanguageNotificationName());
}

TEST(LocalizableLabel, RelocalizesOnTheLanguageChangeNotification) {
    DeviceLanguages device({"en-US"});
    KeyLabel label("from the interface file");
    label.setKey(QString("LiveQuizResult_Correct_Text"));
    // One direct run before registering, so runs is already 1 here.
    label.localized();
    label.addLCLLanguageChangeNotification();
    EXPECT_EQ(label.text(), "Correct!");
    // The localized text is set as plain text, not as rich text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    // The device's language decides the text; the notice makes the label look again.
    tarsio::setDevicePreferredLanguages(QStringList{"th-TH"});
    // Changing the device language alone leaves the text as it was until the notice arrives.
    EXPECT_EQ(label.text(), "Correct!");
    postLanguageChange();
    EXPECT_EQ(label.text(), QString::fromUtf8("ถูกต้อง!"));
    // One direct run plus one run from the notice.
    EXPECT_EQ(label.runs, 2);

    label.setKey(QString("Missing_Key"));
    postLanguageChange();
    // Third run: a missing key shows the key itself.
    EXPECT_EQ(label.text(), "Missing_Key");

    label.addLCLLanguageChangeNotification();  // a second registration runs it twice per notice
    postLanguageChange();
    // Two registrations add two runs per notice, so 3 + 2 = 5.
    EXPECT_EQ(label.runs, 5);
    // removeObserver drops both registrations at once.
    label.removeObserver();
    postLanguageChange();
    EXPECT_EQ(label.runs, 5);

    // The change made through the manager is announced to registered labels.
    label.addLCLLanguageChangeNotification();
    LocalizationManager::shared().changeLanguage(tarsio::Language::th);
    // changeLanguage posts the notice, giving the sixth run.
    EXPECT_EQ(label.runs, 6);
    // Removes the application language that changeLanguage stored, so later tests see the device
    // language.
    tarsio::platform::Preferences::standard().remove("LocalizationManager.applicationLanguage");
}

TEST(LocalizableLabel, WithoutKeyKeepsItsTextAndEndsWithTheView) {
    DeviceLanguages device({"th-TH"});
    auto label = std::make_unique<KeyLabel>("kept");
    // An empty key counts as no key, so the text set at construction stays.
    label->setKey(QString(""));
    label->localized();
    label->addLCLLanguageChangeNotification();
    postLanguageChange();
    EXPECT_EQ(label->text(), "kept");
    EXPECT_EQ(label->runs, 2);

    const int before = NotificationCenter::defaultCenter().observerCount();
    label.reset();  // destroyed while registered: later notices touch nothing
    // Destruction removes exactly its one registration from the center.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before - 1);
    postLanguageChange();
}

TEST(Localized, FormatsFillTheirArgumentsInOrder) {
    // %@ and %d both take the next text argument in order, and %% writes a percent sign. %2$@
    // picks an argument by position, a placeholder without an argument becomes empty, and a lone %
    // before a space is kept as written.
    EXPECT_EQ(tarsio::stringWithFormat("You earned %@ extra lives", {"2"}),
              "You earned 2 extra lives");
    EXPECT_EQ(tarsio::stringWithFormat("%@ of %d, 100%%", {"3", "10"}), "3 of 10, 100%");
    EXPECT_EQ(tarsio::stringWithFormat("%2$@ before %1$@", {"a", "b"}), "b before a");
    EXPECT_EQ(tarsio::stringWithFormat("%@ and %@", {"only"}), "only and ");
    EXPECT_EQ(tarsio::stringWithFormat("50% off", {}), "50% off");
}

TEST(LocalizableViews, ButtonsAndFieldsSetEveryTime) {
    DeviceLanguages device({"en"});
    QPushButton button("old");
    tarsio::localizeButton(&button, QString("LiveQuiz_TimeUp_Text"));
    EXPECT_EQ(button.text(), "Time's up!");
    // Without a key, the button's text is cleared instead of kept.
    tarsio::localizeButton(&button, std::nullopt);
    EXPECT_EQ(button.text(), "");

    QLineEdit field("typed");
    field.setPlaceholderText("hint");
    // With both keys absent, the text and the placeholder are both cleared.
    tarsio::localizeTextField(&field, std::nullopt, std::nullopt);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholderText(), "");
    // The first key fills the placeholder and the second fills the text; the unknown key "x" shows
    // as itself.
    tarsio::localizeTextField(&field, QString("LiveQuiz_Spectator_Text"), QString("x"));
    EXPECT_EQ(field.placeholderText(), "Watching only");
    EXPECT_EQ(field.text(), "x");
}

TEST(LocalizableViews, ImageFollowsTheCurrentLanguageSuffix) {
    // The two variants differ in size, so the test can tell which one was picked.
    const auto svg = [](int side) {
        return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1">)"
                              R"(<rect width="%1" height="%1"/></svg>)")
            .arg(side)
            .toUtf8();
    };
    tarsio::test::FixtureBundle host;
    // The bare image is 4 by 4 and the "_Quorra" variant is 8 by 8.
    host.write("banner.svg", svg(4)).write("banner_Quorra.svg", svg(8));
    // Makes the fixture the host application's bundle until the scope ends, so the image lookup
    // reads these two files.
    tarsio::test::MainBundleScope scope(host);
    auto& preferences = tarsio::platform::Preferences::standard();
    preferences.remove("LocalizationManager.applicationLanguage");
    preferences.remove("LocalizationManager.defaultLanguageCode");
    // With neither language key stored there is no current language, and so no image.
    EXPECT_FALSE(tarsio::localizedImage(QString("banner")).has_value());  // no language

    preferences.set("LocalizationManager.applicationLanguage", "zh-Hant-HK");
    const auto quorra = tarsio::localizedImage(QString("banner"));
    ASSERT_TRUE(quorra.has_value());
    EXPECT_EQ(quorra->size(), QSizeF(8, 8));  // the "_Quorra" variant
    preferences.set("LocalizationManager.applicationLanguage", "th");
    const auto bare = tarsio::localizedImage(QString("banner"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->size(), QSizeF(4, 4));  // the image named by the bare key
    // A missing image and an empty key both give no image.
    EXPECT_FALSE(tarsio::localizedImage(QString("absent")).has_value());
    EXPECT_FALSE(tarsio::localizedImage(QString("")).has_value());
    preferences.remove("LocalizationManager.applicationLanguage");
}

// Whether every character of the text lays out with a real glyph in the font or a fallback of
// it: glyph 0 is a font's missing-glyph box.
bool everyGlyphFound(const QString& text, const QFont& font) {
    // Lays the text out as a single line so its characters appear in the glyph runs.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // No glyph runs means nothing was laid out, which counts as a failure.
    if (runs.isEmpty()) return false;
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) return false;
        }
    }
    return true;
}

TEST(LocalizableLabel, ShowsTheFilledExtraLifeTextOfEachLanguageInRealGlyphs) {
    struct Case {
        const char* device;
        const char* text;
    };
    // The expected extra-life texts with the argument "2" filled in, one for each device language.
    const Case cases[] = {
        {"en-US", "You earned 2 extra lives"},       {"th-TH", "คุณได้รับชีวิตพิเศษ 2 ชีวิต"},
        {"zh-Hant-HK", "你獲得了 2 條額外生命"},     {"my-MM", "အပိုအသက် 2 ခု ရရှိပါပြီ"},
        {"id-ID", "Kamu mendapat 2 nyawa tambahan"},
    };
    QWidget screen;
    screen.resize(320, 160);
    auto* layout = new QVBoxLayout(&screen);
    for (const auto& c : cases) {
        // A new DeviceLanguages for each case, so each label is localized under its own language
        // and the override ends with the iteration.
        DeviceLanguages device({c.device});
        auto* label = new KeyLabel(&screen);
        label->setKey(QString("LiveQuiz_GetExtraLife_Text"));
        label->localized();
        // Fills the single %@ placeholder of the localized format with "2".
        label->setText(tarsio::stringWithFormat(label->text(), {"2"}));
        layout->addWidget(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.device;
        EXPECT_TRUE(everyGlyphFound(label->text(), label->font())) << c.device;
    }
    // Passes the finished screen with all five labels to saveScreenshot under this name.
    tarsio::test::saveScreenshot(&screen, "foundation_localized_labels");
}

}  // namespace
