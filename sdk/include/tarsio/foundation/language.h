#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace tarsio {

// The languages the library knows, in this order.
class Language {
public:
    enum Case { th, en, zh, my, id };

    constexpr Language(Case c) : case_(c) {}  // NOLINT: a case is a language

    static constexpr Case allCases[] = {th, en, zh, my, id};

    // Exact, case-sensitive match on `code`; no text or no match gives no language
    // ("zh-Hant-HK" gives zh, the two-letter "zh" gives none).
    static std::optional<Language> fromCode(const std::optional<QString>& code);
    static std::optional<Language> fromServerLanguageCode(const std::optional<QString>& code);

    // The device's language: the first two letters of its locale's language code, `en` when
    // the device has none or they name no language.
    static Language defaultLanguage();

    QString code() const;
    QString serverLanguageCode() const;
    QString localizedImageSuffix() const;
    // The language's name in itself; the code when the platform knows none.
    QString displayName() const;

    Case value() const { return case_; }
    int position() const { return static_cast<int>(case_); }

    // Equal when the codes are equal.
    bool operator==(const Language& other) const { return case_ == other.case_; }

private:
    Case case_;
};

// The device's preferred languages, most wanted first ("th-TH", "en-US"): the system's UI
// languages unless tests set their own (std::nullopt restores the system's).
QStringList devicePreferredLanguages();
void setDevicePreferredLanguages(std::optional<QStringList> languages);
// The language code of the device's current locale ("th" for "th-TH", "zh" for "zh-Hant-HK");
// none when the device has no language.
std::optional<QString> deviceLanguageCode();

}  // namespace tarsio

template <>
struct std::hash<tarsio::Language> {
    std::size_t operator()(const tarsio::Language& language) const noexcept {
        return static_cast<std::size_t>(language.position());
    }
};
