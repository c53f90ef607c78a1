#pragma once

// A record of one answer to a live-quiz question, for the host application: the chosen choice's
// id, the result and the helpers used. The library itself reports answers through the answer
// tracking and the host's quiz delegate; it never makes, stores or reads these records.
//
// Keyed archive: "choiceID" (text, absent when none), "result" (the raw value, absent when none)
// and "helper" (the raw values, in order). Reading never fails: a missing or mistyped choice id
// reads as none, a missing or mistyped result as 0 (missed; an integer that names no result reads
// as none), a missing or mistyped helper list as the empty list, and helper values that name no
// helper are dropped. So a record written without a result reads back as missed.

#include <tarsio/quiz/keyed_coder.h>

#include <QString>

#include <optional>
#include <vector>

namespace tarsio {

enum class AnswerChoice { A = 0, B = 1, C = 2 };
enum class AnswerResult { missed = 0, correct = 1, incorrect = 2 };
enum class AnswerHelper { extraLife = 0, wrongKiller = 1 };

constexpr int rawValue(AnswerChoice value) {
    return static_cast<int>(value);
}
constexpr int rawValue(AnswerResult value) {
    return static_cast<int>(value);
}
constexpr int rawValue(AnswerHelper value) {
    return static_cast<int>(value);
}

// None for a number that names no case.
std::optional<AnswerChoice> answerChoiceFromRawValue(qint64 raw);
std::optional<AnswerResult> answerResultFromRawValue(qint64 raw);
std::optional<AnswerHelper> answerHelperFromRawValue(qint64 raw);

// "A", "B", "C"; "MISSED", "CORRECT", "INCORRECT"; "EXTRA_LIFE", "WRONG_KILLER".
QString name(AnswerChoice value);
QString name(AnswerResult value);
QString name(AnswerHelper value);

class AnswerLog : public KeyedCoding {
public:
    static constexpr auto choiceIDKey = "choiceID";
    static constexpr auto resultKey = "result";
    static constexpr auto helperKey = "helper";

    AnswerLog() = default;
    AnswerLog(std::optional<QString> choiceID, std::optional<AnswerResult> result,
              std::vector<AnswerHelper> helper);
    explicit AnswerLog(const KeyedUnarchiver& coder);

    void encode(KeyedArchiver& coder) const override;

    std::optional<QString> choiceID;
    std::optional<AnswerResult> result;
    std::vector<AnswerHelper> helper;

    bool operator==(const AnswerLog& other) const {
        return choiceID == other.choiceID && result == other.result && helper == other.helper;
    }
};

}  // namespace tarsio
