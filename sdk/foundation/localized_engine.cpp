/*
 * Two engines load one language's strings. FoundationLocalizedEngine finds the language's folder
 * in the library bundle and, on the first lookup, parses a "strings" table named after the
 * application target, keeping it until the language changes. JSONLocalizedEngine reads
 * "lang-<code>" from the main bundle into a JSON object on each setLocalizedFile. In both,
 * getLocalizedFile returns a std::any that setLocalizedFile unpacks by its type.
 */
#include <tarsio/foundation/localized_engine.h>

#include <QJsonDocument>

namespace tarsio {

FoundationLocalizedEngine::FoundationLocalizedEngine(Language language,
                                                     std::optional<ApplicationTarget> target,
                                                     platform::Bundle libraryBundle)
    : libraryBundle_(std::move(libraryBundle)) {
    setLocalizedFile(language);
    applicationTarget_ = target;
}

bool FoundationLocalizedEngine::isLanguageAvaliable(Language language) const {
    return platform::Bundle::main().path(language.code(), langFileType_).has_value();
}

std::any FoundationLocalizedEngine::getLocalizedFile(Language language) const {
    const auto path = libraryBundle_.path(language.code(), langFileType_);
    // An empty any means no folder; setLocalizedFile then clears the language bundle.
    if (!path) return {};
    platform::Bundle folder(*path);
    if (!folder.isValid()) return {};
    return folder;
}

void FoundationLocalizedEngine::setLocalizedFile(Language language) {
    const std::any file = getLocalizedFile(language);
    if (const auto* bundle = std::any_cast<platform::Bundle>(&file)) {
        languageBundle_ = *bundle;
    } else {
        languageBundle_.reset();
    }
    // Dropping the cached table makes the next lookup parse the new language's table.
    table_.reset();
}

std::optional<QString> FoundationLocalizedEngine::getLocalizedStringValue(
    const QString& key) const {
    // None without a target or a language folder, unlike a missing table, which answers the key.
    if (!applicationTarget_ || !languageBundle_) return std::nullopt;
    if (!table_) {
        const auto data = languageBundle_->data(localizedStringTableName(*applicationTarget_),
                                                QStringLiteral("strings"));
        // Set to an empty table first so that a failed read or parse is remembered and not retried
        // on every lookup.
        table_ = platform::StringTable{};  // a missing or broken table answers the keys themselves
        if (data) {
            if (auto parsed = platform::parseStringsFile(*data)) table_ = std::move(*parsed);
        }
    }
    return table_->value(key, key);
}

JSONLocalizedEngine::JSONLocalizedEngine(Language language) { setLocalizedFile(language); }

bool JSONLocalizedEngine::isLanguageAvaliable(Language language) const {
    return platform::Bundle::main().path(language.code(), langFileType_).has_value();
}

std::any JSONLocalizedEngine::getLocalizedFile(Language language) const {
    const auto main = platform::Bundle::main();
    const QString name = QStringLiteral("lang-") + language.code();
    if (!main.path(name, langFileType_)) return {};
    const auto data = main.data(name, langFileType_);
    // A string in the any marks a read or parse failure. setLocalizedFile only takes a
    // QJsonDocument holding an object, so failure, a missing file or a non-object document keeps
    // the previously loaded strings.
    if (!data) return QStringLiteral("can't load json");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError) return QStringLiteral("can't load json");
    return document;
}

void JSONLocalizedEngine::setLocalizedFile(Language language) {
    const std::any file = getLocalizedFile(language);
    if (const auto* document = std::any_cast<QJsonDocument>(&file); document && document->isObject()) {
        localizedJson_ = document->object();
    }
}

std::optional<QString> JSONLocalizedEngine::getLocalizedStringValue(const QString& key) const {
    const QJsonValue value = localizedJson_.value(key);
    // Missing keys and non-string values give none, whereas the foundation engine answers the key
    // itself.
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace tarsio
