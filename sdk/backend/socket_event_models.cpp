/*
 * Builds the socket event models from loosely typed JSON through LooseObject, leaving a field
 * empty when its member is missing or of another kind. Each event type reads server_time through
 * its SocketEvent base and then its own payload: a program result with its winners, a survey with
 * one question, or a list of app links. Survey types convert to and from their upper-case wire
 * strings.
 */
#include <tarsio/backend/socket_event_models.h>

#include <QJsonArray>

#include "backend/loose_json.h"

namespace tarsio {

Winner::Winner(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    profileUrl = dict.text(u"profile_url");
    value = dict.number(u"value");
    userID = dict.text(u"user_id");
    name = dict.text(u"name");
    level = dict.text(u"level");
}

ProgramResult::ProgramResult(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    quizID = dict.text(u"quiz_id");
    message = dict.text(u"message");
    lastQuestionNo = dict.integer(u"final_question_number");
    totalPrize = dict.number(u"prize");
    prizeEach = dict.number(u"prize_each");
    winners = dict.each<Winner>(u"winners");
}

// Matching is exact and case-sensitive: "majority" gives nullopt.
std::optional<SurveyType> surveyTypeFromRawValue(const QString& text) {
    if (text == QLatin1String("MAJORITY")) return SurveyType::majority;
    if (text == QLatin1String("MINORITY")) return SurveyType::minority;
    if (text == QLatin1String("NONE")) return SurveyType::none;
    return std::nullopt;
}

QString rawValue(SurveyType type) {
    switch (type) {
        case SurveyType::majority:
            return QStringLiteral("MAJORITY");
        case SurveyType::minority:
            return QStringLiteral("MINORITY");
        case SurveyType::none:
            return QStringLiteral("NONE");
    }
    // Reached only for a value outside the three enumerators, which gets an empty string.
    return {};
}

SurveyChoice::SurveyChoice(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    choiceID = dict.text(u"choice_id");
    title = dict.text(u"answer");
    numberRespondents = dict.integer(u"number_of_respondents");
}

SurveyQuestion::SurveyQuestion(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    questionID = dict.text(u"ask_id");
    questionNumber = dict.integer(u"ask_number");
    surveyType = dict.text(u"survey_type");
    title = dict.text(u"topic");
    extraLifeGiven = dict.integer(u"extra_life_given");
    totalRespondents = dict.integer(u"total_respondents");
    outOfConsensus = dict.integer(u"out_of_x_consensus");
    isShuffleChoice = dict.flag(u"is_shuffle");
    choices = dict.each<SurveyChoice>(u"choices");
}

Survey::Survey(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    // A payload that is not an object leaves every field, the survey question included, as
    // default-constructed.
    if (!dict.isObject()) return;
    surveyDateString = dict.text(u"survey_at");
    surveyID = dict.text(u"survey_id");
    const auto asks = dict.list(u"asks");
    // Only the first element of asks is used; with no asks or an empty list the question is read
    // from the survey object itself, so {"ask_id":"a"} gives a questionID of "a".
    surveyQuestion = SurveyQuestion(asks && !asks->isEmpty() ? asks->first() : object);
}

AppLinkModel::AppLinkModel(const QJsonObject& dict) {
    const detail::LooseObject object(dict);
    buttonBackgroundColorHex = object.text(u"button_background_color_hex");
    buttonFontColorHex = object.text(u"button_font_color_hex");
    buttonText = object.text(u"button_text");
    descText = object.text(u"desc_text");
    name = object.text(u"name");
    textBackgroundColorHex = object.text(u"text_background_color_hex");
    textFontColorHex = object.text(u"text_font_color_hex");
    url = transformURL(object.text(u"url"));
}

std::optional<QString> AppLinkModel::transformURL(const std::optional<QString>& url) {
    if (!url) return std::nullopt;
    // The text is returned unchanged unless it holds both the case-sensitive substring facebook,
    // anywhere, and a slash.
    if (!url->contains(QLatin1String("facebook")) || !url->contains(u'/')) return url;
    const QStringList pieces = url->split(u'/', Qt::SkipEmptyParts);
    return QStringLiteral("fb://profile/") + pieces.last();
}

SocketEvent::SocketEvent(const QJsonValue& object) {
    // Read from the top level only; for an array payload, as app links take, this stays empty.
    serverDateString = detail::LooseObject(object).text(u"server_time");
}

ProgramResultSocketEvent::ProgramResultSocketEvent(const QJsonValue& object)
    : SocketEvent(object), result(ProgramResult(object)) {}

SurveySocketEvent::SurveySocketEvent(const QJsonValue& object)
    : SocketEvent(object), survey(Survey(object)) {}

ShowApplinkSocketEvent::ShowApplinkSocketEvent(const QJsonValue& object) : SocketEvent(object) {
    // Only a top-level array yields links, and elements that are not objects are skipped, unlike
    // question choices, which keep every element.
    if (!object.isArray()) return;
    for (const QJsonValue& element : object.toArray()) {
        if (element.isObject()) appLinks.emplace_back(element.toObject());
    }
}

}  // namespace tarsio
