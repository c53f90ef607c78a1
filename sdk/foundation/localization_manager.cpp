/*
 * Keeps the app's chosen language in preferences and owns one string engine that answers lookups
 * in it. The shared instance reads the standard preferences on each access, while other instances
 * use the store they were given, and every read or write is skipped when there is none.
 * changeLanguage applies an available language, or else works one out from the device's languages
 * and the main bundle's localizations. Applying a language points the engine at its files, stores
 * its code and posts the notification that UIViewLocalizable observers listen to. valueOf passes
 * the engine's string through placeholder substitution.
 */
#include <tarsio/foundation/localization_manager.h>

#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/preferences.h>

namespace tarsio {

namespace {
// Preference keys: the application and default keys hold one Language code, and the optional key
// holds a list of codes.
const QString kApplicationLanguageKey = QStringLiteral("LocalizationManager.applicationLanguage");
const QString kDefaultLanguageKey = QStringLiteral("LocalizationManager.defaultLanguageCode");
const QString kOptionalLanguagesKey = QStringLiteral("LocalizationManager.optionalLanguageCodes");
}  // namespace

LocalizationManager& LocalizationManager::shared() {
    // Reads the standard preferences on every use, so a test that reloads them is followed.
    static LocalizationManager instance(nullptr, std::nullopt, true);
    return instance;
}

LocalizationManager::LocalizationManager(platform::Preferences* userDefaults,
                                         std::optional<platform::Bundle> libraryBundle)
    : LocalizationManager(userDefaults, std::move(libraryBundle), false) {}

LocalizationManager::LocalizationManager(platform::Preferences* userDefaults,
                                         std::optional<platform::Bundle> libraryBundle,
                                         bool standardPreferences)
    : userDefaults_(userDefaults),
      standardPreferences_(standardPreferences),
      libraryBundle_(std::move(libraryBundle)) {
    // A stored application language wins; without one, the device-based default decides. The
    // engine made here is always the foundation one.
    const Language start = getApplicationLanguage().value_or(Language::defaultLanguage());
    localizeEngine_ = getLocalizer(LocalizerType::foundation, start);
}

LocalizationManager::~LocalizationManager() = default;

platform::Preferences* LocalizationManager::store() const {
    return standardPreferences_ ? &platform::Preferences::standard() : userDefaults_;
}

QString LocalizationManager::changedLanguageNotificationName() {
    return QStringLiteral("LocalizationManager.changedLanguageNotification");
}

QString LocalizationManager::korviChangedLanguageNotification() const {
    return changedLanguageNotificationName();
}

void LocalizationManager::changeLanguage(std::optional<Language> language) {
    // An absent language, or one not offered by both the main bundle and the engine, re-runs the
    // initial choice instead.
    if (language && isAvailableLanguage(*language)) {
        updateApplicationLanguage(*language);
    } else {
        initialApplicationLanguage();
    }
}

void LocalizationManager::initialApplicationLanguage() {
    if (auto language = getInitialApplicationLanguage(getUserDeviceCurrentLanguages(),
                                                      getAvailableSettingLanguage())) {
        updateApplicationLanguage(*language);
    }
}

std::optional<Language> LocalizationManager::currentLanguage() const {
    // The application language wins over the stored default; with neither stored, or with no
    // store, the answer is none.
    if (auto application = getApplicationLanguage()) return application;
    return getDefaultLanguage();
}

std::optional<QString> LocalizationManager::valueOf(const QString& key) const {
    if (!localizeEngine_) return std::nullopt;
    // None when there is no engine or the engine has no string; otherwise placeholders are
    // replaced.
    return getReplacedText(localizeEngine_->getLocalizedStringValue(key));
}

void LocalizationManager::setDefaultLanguage(Language language) {
    if (auto* userDefaults = store()) userDefaults->set(kDefaultLanguageKey, language.code());
}

void LocalizationManager::setOptionalLanguages(const QList<Language>& languages) {
    auto* userDefaults = store();
    if (!userDefaults) return;
    QStringList codes;
    // Stored as codes; getOptionalLanguages drops any code that no longer matches a Language.
    for (const Language& language : languages) codes << language.code();
    userDefaults->set(kOptionalLanguagesKey, codes);
}

QList<Language> LocalizationManager::getAvailableLanguages() const {
    QList<Language> result;
    for (const Language& language : getAvailableSettingLanguage()) {
        // Keeps the main bundle's languages for which the engine reports a file.
        if (isApplicationSupportsLanguage(language)) result << language;
    }
    return result;
}

std::optional<QStringList> LocalizationManager::storedOptionalLanguageCodes() const {
    auto* userDefaults = store();
    if (!userDefaults) return std::nullopt;
    return userDefaults->stringList(kOptionalLanguagesKey);
}

void LocalizationManager::setApplicationLanguage(std::optional<Language> language) {
    auto* userDefaults = store();
    if (!userDefaults) return;
    if (language) {
        userDefaults->set(kApplicationLanguageKey, language->code());
    } else {
        // Removing the key lets currentLanguage fall back to the stored default.
        userDefaults->remove(kApplicationLanguageKey);
    }
}

QList<Language> LocalizationManager::getOptionalLanguages() const {
    QList<Language> result;
    for (const QString& code : storedOptionalLanguageCodes().value_or(QStringList{})) {
        if (auto language = Language::fromCode(code)) result << *language;
    }
    return result;
}

std::optional<Language> LocalizationManager::getDefaultLanguage() const {
    auto* userDefaults = store();
    if (!userDefaults) return std::nullopt;
    // A missing or unknown code gives none.
    return Language::fromCode(userDefaults->string(kDefaultLanguageKey));
}

std::optional<Language> LocalizationManager::getApplicationLanguage() const {
    auto* userDefaults = store();
    if (!userDefaults) return std::nullopt;
    return Language::fromCode(userDefaults->string(kApplicationLanguageKey));
}

void LocalizationManager::postLanguageDidChangeNotification() {
    platform::NotificationCenter::defaultCenter().post(korviChangedLanguageNotification());
}

void LocalizationManager::updateApplicationLanguage(Language language) {
    // The engine is switched and the code stored before the notification, so observers that call
    // valueOf or currentLanguage see the new language.
    if (localizeEngine_) localizeEngine_->setLocalizedFile(language);
    setApplicationLanguage(language);
    postLanguageDidChangeNotification();
}

bool LocalizationManager::isApplicationSupportsLanguage(Language language) const {
    return localizeEngine_ && localizeEngine_->isLanguageAvaliable(language);
}

bool LocalizationManager::isAvailableLanguage(Language language) const {
    return getAvailableLanguages().contains(language);
}

namespace {
// Every engine the manager makes meets the whole engine interface, its constructor included.
template <LocalizedEngineType Engine, class... More>
std::unique_ptr<LocalizedEngineProtocols> makeEngine(Language language, More&&... more) {
    return std::make_unique<Engine>(language, std::forward<More>(more)...);
}
}  // namespace

std::unique_ptr<LocalizedEngineProtocols> LocalizationManager::getLocalizer(
    LocalizerType type, Language language) const {
    // JSON and plist both get the JSON engine, and a value outside the listed cases falls through
    // to it too.
    switch (type) {
        case LocalizerType::foundation: {
            std::optional<ApplicationTarget> target;
            // Without a configured application the engine gets no target and answers none for
            // every key.
            if (const auto& application = ConfigurationManager::shared().application) {
                target = application->target();
            }
            return makeEngine<FoundationLocalizedEngine>(
                language, target, libraryBundle_.value_or(platform::Bundle::library()));
        }
        case LocalizerType::JSON:
        case LocalizerType::plist:
            return makeEngine<JSONLocalizedEngine>(language);
    }
    return makeEngine<JSONLocalizedEngine>(language);
}

std::optional<QString> LocalizationManager::getReplacedText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString result = *text;
    // Server placeholders become what stringWithFormat fills: "Hi [TEXT][NEW_LINE]" becomes "Hi
    // %@\n".
    result.replace(QStringLiteral("[TEXT]"), QStringLiteral("%@"));
    result.replace(QStringLiteral("[INTEGER]"), QStringLiteral("%d"));
    result.replace(QStringLiteral("[BLANK]"), QStringLiteral(" "));
    result.replace(QStringLiteral("[NEW_LINE]"), QStringLiteral("\n"));
    result.replace(QStringLiteral("[SINGLE_QUOTE]"), QStringLiteral("'"));
    return result;
}

QList<Language> LocalizationManager::getUserDeviceCurrentLanguages() const {
    // Without a device code the list is empty, so getInitialApplicationLanguage goes straight to
    // the stored default.
    const auto code = deviceLanguageCode();
    if (!code) return {};
    QList<Language> result;
    // The device language comes first and the current one second. A device code with no Language,
    // such as "zh", is skipped and the current language is tried.
    if (auto device = Language::fromCode(*code)) result << *device;
    if (auto current = currentLanguage()) result << *current;
    return result;
}

QList<Language> LocalizationManager::getAvailableSettingLanguage() const {
    QList<Language> result;
    for (const QString& localization : platform::Bundle::main().localizations()) {
        // Each localization is matched by its first two letters, so "th" and "th-TH" both yield th
        // and the list may repeat a language.
        if (auto language = Language::fromCode(localization.left(2))) result << *language;
    }
    return result;
}

std::optional<Language> LocalizationManager::getInitialApplicationLanguage(
    const QList<Language>& userDeviceCurrentLanguages,
    const QList<Language>& availableLanguages) const {
    for (const Language& device : userDeviceCurrentLanguages) {
        // The first device or current language that the bundle offers wins.
        if (availableLanguages.contains(device)) return device;
    }
    // Otherwise the stored default, and without one the device-based default, which is never
    // empty.
    if (auto stored = getDefaultLanguage()) return stored;
    return Language::defaultLanguage();
}

}  // namespace tarsio
