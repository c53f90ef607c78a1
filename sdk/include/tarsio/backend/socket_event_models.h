#pragma once

// Records of events that reach the library over its socket. QuestionnaireSocketEvent pairs a
// triggered quiz question with the socket connection id; the SocketEvent family and its records
// read older payload shapes. Payload constructors take any JSON value and never fail; a missing
// key or a value of another kind leaves the field empty, and nothing is converted between kinds.

#include <tarsio/backend/quiz_models.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

class QuestionnaireSocketEvent {
public:
    QuestionnaireSocketEvent(std::shared_ptr<Question> question, QString socketId)
        : question(std::move(question)), socketId_(std::move(socketId)) {}
    virtual ~QuestionnaireSocketEvent() = default;

    std::shared_ptr<Question> question;
    const QString& socketId() const { return socketId_; }

private:
    QString socketId_;
};

class QuestionSocketEvent : public QuestionnaireSocketEvent {
public:
    using QuestionnaireSocketEvent::QuestionnaireSocketEvent;
};

class ResultSocketEvent : public QuestionnaireSocketEvent {
public:
    using QuestionnaireSocketEvent::QuestionnaireSocketEvent;
};

struct Winner {
    std::optional<QString> profileUrl;
    std::optional<double> value;
    std::optional<QString> userID;
    std::optional<QString> name;
    std::optional<QString> level;

    Winner() = default;
    explicit Winner(const QJsonValue& object);
};

struct ProgramResult {
    std::optional<QString> quizID;
    std::optional<QString> message;
    std::optional<std::int64_t> lastQuestionNo;
    std::optional<double> totalPrize;
    std::optional<double> prizeEach;
    std::vector<Winner> winners;

    ProgramResult() = default;
    explicit ProgramResult(const QJsonValue& object);
};

enum class SurveyType { majority, minority, none };
// "MAJORITY", "MINORITY", "NONE", matched exactly; other text gives nothing.
std::optional<SurveyType> surveyTypeFromRawValue(const QString& text);
QString rawValue(SurveyType type);

struct SurveyChoice {
    std::optional<QString> choiceID;
    std::optional<QString> title;
    std::optional<std::int64_t> numberRespondents;

    SurveyChoice() = default;
    explicit SurveyChoice(const QJsonValue& object);
};

struct SurveyQuestion {
    std::optional<QString> questionID;
    std::optional<std::int64_t> questionNumber;
    std::optional<QString> surveyType;  // the text as sent
    std::optional<QString> title;
    std::optional<std::int64_t> extraLifeGiven;
    std::optional<std::int64_t> totalRespondents;
    std::optional<std::int64_t> outOfConsensus;
    std::optional<bool> isShuffleChoice;
    std::vector<SurveyChoice> choices;

    SurveyQuestion() = default;
    explicit SurveyQuestion(const QJsonValue& object);
};

struct Survey {
    std::optional<QString> surveyID;
    std::optional<QString> surveyDateString;
    // The first of "asks" or, without a non-empty "asks" list, the survey object itself.
    std::optional<SurveyQuestion> surveyQuestion;

    Survey() = default;
    explicit Survey(const QJsonValue& object);
};

struct AppLinkModel {
    std::optional<QString> buttonBackgroundColorHex;
    std::optional<QString> buttonFontColorHex;
    std::optional<QString> buttonText;
    std::optional<QString> descText;
    std::optional<QString> name;
    std::optional<QString> textBackgroundColorHex;
    std::optional<QString> textFontColorHex;
    // A social network profile address is turned into a link that opens the network's app.
    std::optional<QString> url;

    explicit AppLinkModel(const QJsonObject& dict);
    static std::optional<QString> transformURL(const std::optional<QString>& url);
};

class SocketEvent {
public:
    explicit SocketEvent(const QJsonValue& object);
    virtual ~SocketEvent() = default;

    std::optional<QString> serverDateString;
};

class ProgramResultSocketEvent : public SocketEvent {
public:
    explicit ProgramResultSocketEvent(const QJsonValue& object);
    std::optional<ProgramResult> result;
};

class SurveySocketEvent : public SocketEvent {
public:
    explicit SurveySocketEvent(const QJsonValue& object);
    std::optional<Survey> survey;
};

class SurveyQuestionSocketEvent : public SurveySocketEvent {
public:
    using SurveySocketEvent::SurveySocketEvent;
};

class SurveyResultSocketEvent : public SurveySocketEvent {
public:
    using SurveySocketEvent::SurveySocketEvent;
};

class ProgramFinishedSocketEvent : public SocketEvent {
public:
    using SocketEvent::SocketEvent;
};

class DismissalSocketEvent : public SocketEvent {
public:
    using SocketEvent::SocketEvent;
};

class ShowApplinkSocketEvent : public SocketEvent {
public:
    explicit ShowApplinkSocketEvent(const QJsonValue& object);
    std::vector<AppLinkModel> appLinks;
};

}  // namespace tarsio
