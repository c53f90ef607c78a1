// The bytes of a string-table file, read by the platform's reader as a bundle reads them. Besides
// not crashing or hanging, a table the reader accepts must survive being written out again, every
// character escaped, and read back: the escapes it understands mean what they say.

#include <tarsio/platform/strings_file.h>

#include "require.h"

#include <cstddef>
#include <cstdint>

using tarsio::fuzz::require;
using tarsio::platform::parseStrings;
using tarsio::platform::parseStringsFile;
using tarsio::platform::StringTable;

namespace {

// A quoted string with every character outside printable ASCII as \uXXXX (a pair of them for a
// character beyond the basic plane).
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    out.reserve(text.size() * 6 + 2);
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out += c;
        } else {
            constexpr char16_t kHex[] = u"0123456789abcdef";
            const char16_t unit = c.unicode();
            const char16_t escape[] = {u'\\',
                                       u'u',
                                       kHex[unit >> 12],
                                       kHex[(unit >> 8) & 0xF],
                                       kHex[(unit >> 4) & 0xF],
                                       kHex[unit & 0xF]};
            out.append(reinterpret_cast<const QChar*>(escape), 6);
        }
    }
    return out + u'"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = parseStringsFile(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!table) {
        require(!table.error().message.isEmpty(), "a refusal that says nothing");
        return 0;
    }
    QString written;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        written +=
            quoted(it.key()) + QStringLiteral(" = ") + quoted(it.value()) + QStringLiteral(";\n");
    }
    const auto again = parseStrings(written);
    require(again && *again == *table, "the table does not read back", written);
    return 0;
}
