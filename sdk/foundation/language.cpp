/*
 * Maps each supported language to its app code, server code and image-name suffix through one row
 * table read at the enum case, and reads the device's preferred languages. fromCode and
 * fromServerLanguageCode search the rows in case order, while the accessors read the row at case_.
 * The device list comes from the system locale unless setDevicePreferredLanguages stored an
 * override. deviceLanguageCode and defaultLanguage derive from that list.
 */
#include <tarsio/foundation/language.h>

#include <QLocale>
#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarsio {

namespace {

struct Row {
    const char16_t* code;
    const char16_t* server;
    const char16_t* imageSuffix;
};

// Rows are read with the Case value as the index, so their order has to follow the enum's case
// order.
constexpr Row kRows[] = {
    {u"th", u"th", u""},
    {u"en", u"en", u""},
    {u"zh-Hant-HK", u"zh_HK", u"_Quorra"},
    {u"my", u"my", u""},
    {u"id", u"id", u""},
};

std::optional<QStringList>& deviceLanguages() {
    // An empty optional means no override is set, and the system locale is read instead; the value
    // is shared process-wide.
    static std::optional<QStringList> languages;
    return languages;
}

}  // namespace

std::optional<Language> Language::fromCode(const std::optional<QString>& code) {
    if (!code) return std::nullopt;
    for (const Case c : allCases) {
        if (*code == QString::fromUtf16(kRows[c].code)) return Language(c);
    }
    return std::nullopt;
}

std::optional<Language> Language::fromServerLanguageCode(const std::optional<QString>& code) {
    if (!code) return std::nullopt;
    for (const Case c : allCases) {
        if (*code == QString::fromUtf16(kRows[c].server)) return Language(c);
    }
    return std::nullopt;
}

Language Language::defaultLanguage() {
    const auto device = deviceLanguageCode();
    // Only two letters are matched: a device "th_TH" gives "th" and th, but "zh-Hant-HK" gives
    // "zh", which matches no code and falls back to en.
    if (!device || device->isEmpty()) return en;
    return fromCode(device->left(2)).value_or(en);
}

QString Language::code() const { return QString::fromUtf16(kRows[case_].code); }
QString Language::serverLanguageCode() const { return QString::fromUtf16(kRows[case_].server); }
QString Language::localizedImageSuffix() const {
    return QString::fromUtf16(kRows[case_].imageSuffix);
}

QString Language::displayName() const {
    // ICU names the locale as written ("en" is English); QLocale would first widen "en" to
    // en_US and answer "American English".
    const icu::Locale locale(code().toStdString().c_str());
    icu::UnicodeString name;
    locale.getDisplayName(locale, name);
    // A locale ICU cannot name, or an empty name, answers the bare code.
    if (locale.isBogus() || name.isEmpty()) return code();
    // UnicodeString holds UTF-16 units, so its buffer is read as QChar with the unit count.
    return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}

QStringList devicePreferredLanguages() {
    if (deviceLanguages()) return *deviceLanguages();
    const QLocale system = QLocale::system();
    // The C locale carries no real language, so the empty list is returned and deviceLanguageCode
    // turns it into none.
    if (system.language() == QLocale::C) return {};
    return system.uiLanguages();
}

void setDevicePreferredLanguages(std::optional<QStringList> languages) {
    deviceLanguages() = std::move(languages);
}

std::optional<QString> deviceLanguageCode() {
    const QStringList languages = devicePreferredLanguages();
    if (languages.isEmpty() || languages.first().isEmpty()) return std::nullopt;
    QString first = languages.first();
    // Cuts at the first '-' or '_': "en-US" gives "en", "zh_Hant_HK" gives "zh", and a code with
    // neither is kept whole.
    const qsizetype cut = first.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return cut < 0 ? first : first.left(cut);
}

}  // namespace tarsio
