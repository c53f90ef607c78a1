// The bytes of an answer record's keyed archive, as a host hands a stored file back to the
// library. Besides not crashing, hanging or taking memory the bytes name, a record that reads must
// survive being archived again and read back unchanged, except that a record without a result (an
// integer naming none was stored) is written without one and so reads back as missed.

#include <tarsio/quiz/answer_log.h>

#include "require.h"

#include <cstddef>
#include <cstdint>

using tarsio::AnswerLog;
using tarsio::archivedData;
using tarsio::fuzz::require;
using tarsio::unarchivedObject;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto log = unarchivedObject<AnswerLog>(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!log) return 0;
    AnswerLog expected = *log;
    if (!expected.result) expected.result = tarsio::AnswerResult::missed;
    const auto again = unarchivedObject<AnswerLog>(archivedData(*log));
    require(again && *again == expected, "the record does not read back",
            log->choiceID.value_or(QString()));
    return 0;
}
