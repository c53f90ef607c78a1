#pragma once

// Text a backend may send in any field the user reads: markup that a rich-text label would act
// on, direction overrides, invisible and combining runs, a megabyte on one line, and what is left
// of bytes that were not UTF-8. A screen must show each as the plain characters it is (or, past
// the length a label lays out, the start of it), and stay usable.

#include <tarsio/platform/label.h>

#include <QString>

#include <string>
#include <vector>

namespace tarsio::test {

struct HostileText {
    std::string name;
    QString text;
};

inline std::vector<HostileText> hostileTexts() {
    const auto repeat = [](const QString& piece, int times) { return piece.repeated(times); };
    return {
        {"html",
         QStringLiteral("<b>Win</b> <a href=\"https://evil.example/\">tap</a>"
                        "<img src=\"x\" onerror=\"alert(1)\"><script>alert(2)</script>&amp;")},
        {"rich text", QStringLiteral("<html><body style=\"font-size:200px\"><h1>Big</h1>"
                                     "<table><tr><td>cell</td></tr></table></body></html>")},
        {"direction overrides",
         QStringLiteral("price \u202E99.0 BHT\u202C \u202Dleft\u2067isolate\u2066 \u200F")},
        {"zero-width run", repeat(QStringLiteral("a\u200B\u200C\u200D\u2060\uFEFF"), 2000)},
        {"combining run",
         QStringLiteral("Z") + repeat(QStringLiteral("\u0301\u0336\u0489"), 20000)},
        {"megabyte line", repeat(QStringLiteral("W"), 1 << 20)},
        {"megabyte of words", repeat(QStringLiteral("word "), (1 << 20) / 5)},
        // Bytes that are not UTF-8, as a lenient decoder hands them on (replacement characters),
        // and lone surrogates, which a JSON "\ud800" escape yields.
        {"invalid UTF-8", QString::fromUtf8("a\xff\xfe b \xc3\x28 c \xed\xa0\x80 d \xf8\x88\x80")},
        {"lone surrogates", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") +
                                QChar(0xDC00) + QChar(0xDC00) + QChar(0xD83D)},
    };
}

// Whether `shown` is `sent` as plain characters: the whole text when a label lays it all out,
// else its start, cut before the bound and ending in an ellipsis.
inline bool showsAsPlainText(const QString& shown, const QString& sent) {
    if (sent.size() <= platform::kMaxShownTextLength) return shown == sent;
    return shown.size() <= platform::kMaxShownTextLength + 1 && shown.endsWith(QChar(0x2026)) &&
           shown.size() > 1 && sent.startsWith(shown.chopped(1));
}

}  // namespace tarsio::test
