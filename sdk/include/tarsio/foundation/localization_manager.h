#pragma once

#include <tarsio/foundation/language.h>
#include <tarsio/foundation/localized_engine.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarsio::platform {
class Preferences;
}

namespace tarsio {

enum class LocalizerType { JSON, plist, foundation };

// Keeps the application's chosen language in the preferences, picks the start language from the
// device and the host application's bundle, owns one localization engine and reloads it on a
// change, and posts "LocalizationManager.changedLanguageNotification" after every change.
class LocalizationManager {
public:
    // The one manager of the library, over the standard preferences.
    static LocalizationManager& shared();

    // `userDefaults` may be null: every read is then empty and every write does nothing. The
    // engine reads the library bundle given (tests), else the library's own.
    explicit LocalizationManager(platform::Preferences* userDefaults,
                                 std::optional<platform::Bundle> libraryBundle = std::nullopt);
    virtual ~LocalizationManager();
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    // "LocalizationManager.changedLanguageNotification".
    QString korviChangedLanguageNotification() const;
    static QString changedLanguageNotificationName();

    // Applies an available language; anything else (none, or a language the host's bundle and
    // the engine do not both offer) runs the initial choice instead.
    virtual void changeLanguage(std::optional<Language> language);
    // The first device language that the host's bundle declares, else the stored default
    // language, else the device's default language; applied, persisted and announced.
    virtual void initialApplicationLanguage();
    // The stored application language, else the stored default language, else none.
    virtual std::optional<Language> currentLanguage() const;
    // The engine's text for the key with the placeholder markup replaced.
    virtual std::optional<QString> valueOf(const QString& key) const;
    // Stored only: neither reloads the engine nor posts.
    virtual void setDefaultLanguage(Language language);
    virtual void setOptionalLanguages(const QList<Language>& languages);
    // The host bundle's languages that the engine supports, in the bundle's order.
    virtual QList<Language> getAvailableLanguages() const;

    // Replaces "[TEXT]" by "%@", "[INTEGER]" by "%d", "[BLANK]" by a space, "[NEW_LINE]" by a
    // line feed and "[SINGLE_QUOTE]" by "'", in that order, literally and case-sensitively.
    static std::optional<QString> getReplacedText(const std::optional<QString>& text);

    const LocalizedEngineProtocols* engine() const { return localizeEngine_.get(); }

protected:
    std::optional<QStringList> storedOptionalLanguageCodes() const;

private:
    LocalizationManager(platform::Preferences* userDefaults,
                        std::optional<platform::Bundle> libraryBundle, bool standardPreferences);
    platform::Preferences* store() const;
    void setApplicationLanguage(std::optional<Language> language);
    QList<Language> getOptionalLanguages() const;
    std::optional<Language> getDefaultLanguage() const;
    std::optional<Language> getApplicationLanguage() const;
    void postLanguageDidChangeNotification();
    void updateApplicationLanguage(Language language);
    bool isApplicationSupportsLanguage(Language language) const;
    bool isAvailableLanguage(Language language) const;
    std::unique_ptr<LocalizedEngineProtocols> getLocalizer(LocalizerType type,
                                                           Language language) const;
    QList<Language> getUserDeviceCurrentLanguages() const;
    QList<Language> getAvailableSettingLanguage() const;
    std::optional<Language> getInitialApplicationLanguage(
        const QList<Language>& userDeviceCurrentLanguages,
        const QList<Language>& availableLanguages) const;

    std::unique_ptr<LocalizedEngineProtocols> localizeEngine_;
    platform::Preferences* userDefaults_ = nullptr;
    bool standardPreferences_ = false;
    std::optional<platform::Bundle> libraryBundle_;
};

}  // namespace tarsio
