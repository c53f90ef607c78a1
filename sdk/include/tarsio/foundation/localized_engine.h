#pragma once

#include <tarsio/foundation/application_target.h>
#include <tarsio/foundation/language.h>
#include <tarsio/platform/strings_file.h>

#include <tarsio/platform/bundle.h>

#include <QJsonObject>
#include <QString>

#include <any>
#include <concepts>
#include <optional>

namespace tarsio {

// A localization engine holds the texts of one language and answers a text for a key.
//
// The interface's first requirement is a constructor that takes the language and loads it at
// once. A constructor cannot be virtual, so the concept `LocalizedEngineType` below states it
// beside the virtual requirements; the manager makes its engines through it.
class LocalizedEngineProtocols {
public:
    virtual ~LocalizedEngineProtocols() = default;
    // Whether the engine counts the language as available.
    virtual bool isLanguageAvaliable(Language language) const = 0;
    // Loads the language's resource, replacing what the engine holds.
    virtual void setLocalizedFile(Language language) = 0;
    // The language's resource as the engine reads it (only its own setLocalizedFile reads it).
    virtual std::any getLocalizedFile(Language language) const = 0;
    virtual std::optional<QString> getLocalizedStringValue(const QString& key) const = 0;
};

// An engine: the interface above, and built from the language it loads at once.
template <class E>
concept LocalizedEngineType =
    std::derived_from<E, LocalizedEngineProtocols> && std::constructible_from<E, Language>;

// Reads `<code>.lproj/<edition table>.strings` of the library's bundle. Without an edition
// target it answers no text; with one, a key (or table) the folder lacks comes back as the key.
// A language counts as available when the host application's bundle has a `<code>.lproj`.
class FoundationLocalizedEngine : public LocalizedEngineProtocols {
public:
    explicit FoundationLocalizedEngine(
        Language language, std::optional<ApplicationTarget> target = std::nullopt,
        platform::Bundle libraryBundle = platform::Bundle::library());

    bool isLanguageAvaliable(Language language) const override;
    void setLocalizedFile(Language language) override;
    // The language folder opened as a platform::Bundle, or an empty std::any.
    std::any getLocalizedFile(Language language) const override;
    std::optional<QString> getLocalizedStringValue(const QString& key) const override;

    std::optional<platform::Bundle> languageBundle() const { return languageBundle_; }

private:
    QString langFileType_ = QStringLiteral("lproj");
    std::optional<platform::Bundle> languageBundle_;
    std::optional<ApplicationTarget> applicationTarget_;
    platform::Bundle libraryBundle_;
    mutable std::optional<platform::StringTable>
        table_;  // the edition's table, read on first lookup
};

// Reads `lang-<code>.json` of the host application's bundle: one object of keys to texts.
// A language counts as available when the host bundle has `<code>.json`. A missing or malformed
// file leaves the texts already loaded in place.
class JSONLocalizedEngine : public LocalizedEngineProtocols {
public:
    explicit JSONLocalizedEngine(Language language);

    bool isLanguageAvaliable(Language language) const override;
    void setLocalizedFile(Language language) override;
    // The parsed JSON (a QJsonDocument), the text "can't load json" when the file cannot be
    // read or parsed, or an empty std::any when there is no file.
    std::any getLocalizedFile(Language language) const override;
    std::optional<QString> getLocalizedStringValue(const QString& key) const override;

private:
    QString langFileType_ = QStringLiteral("json");
    QJsonObject localizedJson_;
};

static_assert(LocalizedEngineType<FoundationLocalizedEngine>);
static_assert(LocalizedEngineType<JSONLocalizedEngine>);

}  // namespace tarsio
