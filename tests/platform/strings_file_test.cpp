/*
 * Checks the reader for key-value string tables: parseStrings takes decoded text, and
 * parseStringsFile takes raw bytes and works out their encoding first. Both return an
 * expected-style result whose error carries a message and the line where the problem lies. A later
 * entry with the same key replaces the earlier one, and empty input or input holding only comments
 * gives a valid empty table.
 */
#include <tarsio/platform/strings_file.h>

#include <QStringEncoder>

#include <gtest/gtest.h>

using tarsio::platform::parseStrings;
using tarsio::platform::parseStringsFile;

namespace {

// Covers both comment kinds, escapes, four- and eight-digit unicode escapes including a surrogate
// pair, loose spacing, an unquoted key, a repeated key and an empty value: eight distinct keys in
// all.
const char* const kTable = R"(/* A block comment
   over two lines with "quotes" = "inside"; */
// a line comment
"plain" = "Plain text";
"escapes" = "say \"hi\"\\ \n\t\'end\'";
"unicode" = "\u0E01\U00e9 \uD83D\uDE00";
"spaced"    =     "a b"   ;   // trailing comment
bare_key = "bare";
"dup" = "first";
"dup" = "second";
"thai" = "ถูกต้อง";
"empty" = "";
)";

TEST(StringsFile, ParsesCommentsEscapesAndUnicode) {
    const auto table = parseStrings(QString::fromUtf8(kTable));
    ASSERT_TRUE(table.has_value()) << table.error().message.toStdString();
    EXPECT_EQ(table->value("plain"), "Plain text");
    EXPECT_EQ(table->value("escapes"), "say \"hi\"\\ \n\t'end'");
    // The escaped surrogate pair must combine into one code point outside the basic plane.
    EXPECT_EQ(table->value("unicode"), QString::fromUtf8("\u0E01\u00E9 \U0001F600"));
    EXPECT_EQ(table->value("spaced"), "a b");
    EXPECT_EQ(table->value("bare_key"), "bare");
    EXPECT_EQ(table->value("dup"), "second");
    EXPECT_EQ(table->value("thai"), QString::fromUtf8("ถูกต้อง"));
    EXPECT_TRUE(table->contains("empty"));
    EXPECT_EQ(table->size(), 8);
}

TEST(StringsFile, ReadsUtf8AndUtf16WithByteOrderMarks) {
    const QString text = QString::fromUtf8(kTable);
    QByteArray utf8 = text.toUtf8();
    QByteArray utf8Bom = QByteArray("\xEF\xBB\xBF") + utf8;
    QByteArray le = QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    QByteArray be = QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    for (const QByteArray* bytes : {&utf8, &utf8Bom, &le, &be}) {
        const auto table = parseStringsFile(*bytes);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->value("thai"), QString::fromUtf8("ถูกต้อง"));
        EXPECT_EQ(table->value("unicode"), QString::fromUtf8("\u0E01\u00E9 \U0001F600"));
    }
    // Bytes that do not decode as text make the whole file fail instead of being parsed around.
    EXPECT_FALSE(parseStringsFile(QByteArray("\"k\" = \"\xFF\xFE\xFD\";")).has_value());
}

// The bytes of a literal, embedded zeros included.
template <std::size_t N>
QByteArray bytesOf(const char (&literal)[N]) {
    // N counts the literal's terminating zero, which is dropped; zeros inside the literal stay,
    // unlike a constructor that stops at the first zero.
    return QByteArray(literal, N - 1);
}

// Qt decodes UTF-16 with an unpaired surrogate without an error; the reader refuses it like any
// other broken encoding. Found by the fuzz target.
TEST(StringsFile, RefusesUtf16WithUnpairedSurrogates) {
    const QByteArray cases[] = {
        bytesOf("\xFF\xFE\"\0k\0\"\0=\0\"\0\x22\xDC\"\0;\0"),  // a low surrogate alone
        bytesOf("\xFE\xFF\0\"\0k\0\"\0=\0\"\xD8\x3D\0\"\0;"),  // a high one before a quote
        bytesOf("\xFF\xFE\"\0k\0\"\0=\0\"\0\"\0;\0\x3D\xD8"),  // a high one at the end
    };
    for (const auto& bytes : cases) {
        // Each case is whole two-byte units, so the failure comes from the surrogate and not from
        // an odd length.
        ASSERT_EQ(bytes.size() % 2, 0);
        const auto table = parseStringsFile(bytes);
        ASSERT_FALSE(table.has_value()) << bytes.toHex().toStdString();
        EXPECT_EQ(table.error().message, "the file is not valid text");
    }
    // The same text with the pair whole reads.
    EXPECT_TRUE(
        parseStringsFile(bytesOf("\xFF\xFE\"\0k\0\"\0=\0\"\0\x3D\xD8\x00\xDE\"\0;\0")).has_value());
}

TEST(StringsFile, ReportsSyntaxErrorsWithTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    // Each error gives the line where its entry starts: an unterminated string or comment reports
    // its opening line, not where the input ends.
    const Case cases[] = {
        {"\"a\" = \"b\"", 1},                 // missing semicolon
        {"\"a\" = \"b\";\n\"c\" \"d\";", 2},  // missing equals
        {"\"a\" = \"unterminated;\n", 1},
        {"/* never closed\n\"a\" = \"b\";", 1},
        {"\"a\" = \"\\uZZZZ\";", 1},
        {"\"a\" = \"\\uD83D\";", 1},  // lone surrogate
        {"\"a\" = ;", 1},
    };
    for (const auto& c : cases) {
        const auto table = parseStrings(QString::fromUtf8(c.text));
        ASSERT_FALSE(table.has_value()) << c.text;
        EXPECT_EQ(table.error().line, c.line) << c.text;
    }
    EXPECT_TRUE(parseStrings("").has_value());
    EXPECT_TRUE(parseStrings("/* only a comment */").has_value());
}

}  // namespace
