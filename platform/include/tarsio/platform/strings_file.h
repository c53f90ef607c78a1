#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>

namespace tarsio::platform {

// Reader of string-table files ("Localizable.strings"): lines of
//     "key" = "value";
// with /* block */ and // line comments, the escapes \" \\ \n \r \t \' \0 \uXXXX (surrogate
// pairs joined) and \UXXXX, and unquoted keys or values made of letters, digits and _ . - : /.
// The bytes are UTF-8, or UTF-16 in either byte order when they start with a byte-order mark
// (a UTF-8 mark is skipped too). A later entry for the same key wins.
struct StringsFileError {
    int line = 0;
    QString message;
    bool operator==(const StringsFileError&) const = default;
};

using StringTable = QHash<QString, QString>;

std::expected<StringTable, StringsFileError> parseStringsFile(const QByteArray& bytes);
std::expected<StringTable, StringsFileError> parseStrings(const QString& text);

}  // namespace tarsio::platform
