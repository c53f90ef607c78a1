/*
 * Parses the text of a strings file into a StringTable of keys and values. Entries take the form
 * key = value; or key; alone, with quoted or bare strings, escapes, and block or line comments
 * between tokens. The first error stops the parse and is returned with the line it was found on.
 * parseStringsFile picks the encoding from a byte-order mark, UTF-8 otherwise, and rejects text
 * that doesn't decode cleanly before parsing.
 */
#include <tarsio/platform/strings_file.h>

#include <QStringDecoder>

#include <optional>

namespace tarsio::platform {

namespace {

class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    // Each turn skips blanks and comments, reads a key, then either ends at ';' or reads '=', a
    // value and ';'. Any failure returns the error stored in error_.
    std::expected<StringTable, StringsFileError> run() {
        StringTable table;
        while (true) {
            if (!skipBlank()) return std::unexpected(error_);
            // Empty text, or text with only comments, gives an empty table.
            if (atEnd()) break;
            auto key = readString();
            if (!key) return std::unexpected(error_);
            if (!skipBlank()) return std::unexpected(error_);
            if (peek() == u';') {  // "key"; stands for "key" = "key";
                ++i_;
                table.insert(*key, *key);
                continue;
            }
            if (peek() != u'=') return fail(QStringLiteral("expected '=' after the key"));
            ++i_;
            if (!skipBlank()) return std::unexpected(error_);
            auto value = readString();
            if (!value) return std::unexpected(error_);
            if (!skipBlank()) return std::unexpected(error_);
            if (peek() != u';') return fail(QStringLiteral("expected ';' after the value"));
            ++i_;
            table.insert(*key, *value);
        }
        return table;
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    // At the end of the text this returns a null QChar, so checks for ';' or '=' fail there
    // without a separate bounds check.
    QChar peek() const { return atEnd() ? QChar() : s_[i_]; }

    std::unexpected<StringsFileError> fail(const QString& message) {
        // The error is tied to the current line.
        error_ = {line_, message};
        return std::unexpected(error_);
    }

    // Only steps made through here count lines. A line comment stops before its newline, so that
    // newline is counted when the whitespace loop reaches it.
    void advance() {
        if (s_[i_] == u'\n') ++line_;
        ++i_;
    }

    // Skips white space and comments; false on an unterminated block comment.
    bool skipBlank() {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                advance();
            } else if (c == u'/' && i_ + 1 < s_.size() && s_[i_ + 1] == u'*') {
                // An unterminated comment is reported on the line where it opened, not the last
                // line.
                const int start = line_;
                i_ += 2;
                while (!atEnd() && !(peek() == u'*' && i_ + 1 < s_.size() && s_[i_ + 1] == u'/'))
                    advance();
                if (atEnd()) {
                    error_ = {start, QStringLiteral("unterminated comment")};
                    return false;
                }
                i_ += 2;
            } else if (c == u'/' && i_ + 1 < s_.size() && s_[i_ + 1] == u'/') {
                while (!atEnd() && peek() != u'\n') ++i_;
            } else {
                break;
            }
        }
        return true;
    }

    // Characters allowed in unquoted keys and values, so that for example a.b-c or x:y/z need no
    // quotes.
    static bool isBareChar(QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-' || c == u':' ||
               c == u'/' || c == u'$';
    }

    std::optional<QString> readString() {
        if (atEnd()) {
            fail(QStringLiteral("unexpected end of file"));
            return std::nullopt;
        }
        if (peek() != u'"') {
            QString bare;
            while (!atEnd() && isBareChar(peek())) bare += s_[i_++];
            if (bare.isEmpty()) {
                // A character that can't start a string, such as a stray '=', is quoted in the
                // message.
                fail(QStringLiteral("unexpected character '%1'").arg(peek()));
                return std::nullopt;
            }
            return bare;
        }
        // An unterminated string is likewise reported on the line of its opening quote.
        const int start = line_;
        ++i_;
        QString out;
        while (true) {
            if (atEnd()) {
                error_ = {start, QStringLiteral("unterminated string")};
                return std::nullopt;
            }
            const QChar c = s_[i_];
            if (c == u'"') {
                ++i_;
                return out;
            }
            if (c != u'\\') {
                out += c;
                advance();
                continue;
            }
            ++i_;
            // A backslash at the very end falls through to the end check and is reported as an
            // unterminated string.
            if (atEnd()) continue;  // reported as unterminated on the next turn
            const QChar e = s_[i_++];
            switch (e.unicode()) {
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case '0': out += QChar(0); break;
                case 'u':
                case 'U': {
                    auto unit = readHex4();
                    if (!unit) return std::nullopt;
                    char16_t code = *unit;
                    // A high surrogate is joined with the \u escape that follows it.
                    if (QChar::isHighSurrogate(code) && i_ + 1 < s_.size() && s_[i_] == u'\\' &&
                        (s_[i_ + 1] == u'u' || s_[i_ + 1] == u'U')) {
                        const qsizetype save = i_;
                        i_ += 2;
                        auto low = readHex4();
                        if (low && QChar::isLowSurrogate(*low)) {
                            out += QChar(code);
                            out += QChar(*low);
                            break;
                        }
                        i_ = save;
                    }
                    if (QChar::isSurrogate(code)) {
                        fail(QStringLiteral("unpaired surrogate in \\u escape"));
                        return std::nullopt;
                    }
                    out += QChar(code);
                    break;
                }
                default:
                    // \" \\ \' and any other escaped character stand for themselves.
                    if (e == u'\n') ++line_;
                    out += e;
            }
        }
    }

    std::optional<char16_t> readHex4() {
        // Exactly four characters must remain after the u; they must all parse as one hexadecimal
        // number.
        if (i_ + 4 > s_.size()) {
            fail(QStringLiteral("short \\u escape"));
            return std::nullopt;
        }
        bool ok = false;
        const uint value = s_.mid(i_, 4).toUInt(&ok, 16);
        if (!ok) {
            fail(QStringLiteral("bad \\u escape"));
            return std::nullopt;
        }
        i_ += 4;
        // Four hex digits fit in one UTF-16 unit, so the cast loses nothing.
        return static_cast<char16_t>(value);
    }

    // A reference: the text must outlive the parser, which parseStrings ensures by parsing within
    // one expression.
    const QString& s_;
    qsizetype i_ = 0;
    int line_ = 1;
    StringsFileError error_;
};

// Qt's UTF-16 decoder lets an unpaired surrogate through; it is no more text than a broken UTF-8
// sequence.
bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid pair is stepped over as a unit; any other surrogate is unpaired.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::expected<StringTable, StringsFileError> parseStrings(const QString& text) {
    return Parser(text).run();
}

std::expected<StringTable, StringsFileError> parseStringsFile(const QByteArray& bytes) {
    // The UTF-16 marks, little- then big-endian, pick the decoder; a UTF-8 mark is only skipped.
    // Without any mark the bytes are read as UTF-8.
    auto encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    }
    // Decoded in one stateless pass, so hasError() covers the whole input, including a sequence
    // cut off at the end.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (decoder.hasError() || hasUnpairedSurrogate(text)) {
        return std::unexpected(StringsFileError{0, QStringLiteral("the file is not valid text")});
    }
    return parseStrings(text);
}

}  // namespace tarsio::platform
