#pragma once

// Quiz question records read from loosely typed payloads. Every constructor takes any JSON
// value, never fails, and leaves a field empty when its key is missing or holds another kind.

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsio {

struct Choice {
    std::optional<QString> choiceID;
    std::optional<QString> answer;
    std::optional<bool> isCorrentAnswer;
    std::optional<std::int64_t> numberOfRespondents;

    Choice() = default;
    explicit Choice(const QJsonValue& object);

    // The same choice: identifier and answer text count (empty equals empty).
    bool operator==(const Choice& other) const {
        return choiceID == other.choiceID && answer == other.answer;
    }
};

struct SponserQuestion {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> titleTextColorHexString;
    std::optional<QString> titleBackgroundColorHexString;
    // Left empty, like the other fields, when a sponsor object has no text here.
    std::optional<QString> titleImageUrlString;

    SponserQuestion() = default;
    explicit SponserQuestion(const QJsonValue& object);
};

class Question {
public:
    std::optional<QString> questionID;
    std::optional<std::int64_t> questionNo;
    std::optional<QString> title;
    std::vector<Choice> choices;
    std::optional<std::int64_t> totalRespondents;
    std::optional<std::int64_t> extraLifeGiven;
    std::optional<QString> checksum;
    // Present whenever the payload has a "sponsor" key, whatever its value.
    std::optional<SponserQuestion> sponser;

    Question() = default;
    explicit Question(const QJsonValue& object);

    // The same question: identifier and number count (empty equals empty).
    bool operator==(const Question& other) const {
        return questionID == other.questionID && questionNo == other.questionNo;
    }
};

// A whole quiz programme.
struct Quiz {
    std::optional<QString> lastQuizID;
    std::optional<QString> quizID;
    std::optional<QString> quizType;
    std::optional<bool> isSpecial;
    std::optional<QString> prizeType;
    std::optional<double> amount;
    std::optional<QString> serverDate;
    std::optional<QString> standbyDate;
    std::optional<std::int64_t> maxExtraLife;
    std::optional<std::int64_t> extraLifePermitTillQuestion;
    std::optional<std::int64_t> totalQuestions;
    std::optional<QString> hostImageUrlString;
    std::optional<QString> hostName;

    Quiz() = default;
    explicit Quiz(const QJsonValue& object);
};

}  // namespace tarsio
