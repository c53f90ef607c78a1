/*
 * Builds the quiz, question, choice and sponsor models from loosely typed JSON: each constructor
 * reads its members by key through LooseObject, so a member that is missing or of another kind
 * leaves that field empty instead of failing. Question nests its choices and an optional sponsor,
 * built by the same kind of constructors.
 */
#include <tarsio/backend/quiz_models.h>

#include "backend/loose_json.h"

namespace tarsio {

Choice::Choice(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    choiceID = dict.text(u"choice_id");
    answer = dict.text(u"answer");
    isCorrentAnswer = dict.flag(u"is_correct_answer");
    numberOfRespondents = dict.integer(u"number_of_respondents");
}

SponserQuestion::SponserQuestion(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    title = dict.text(u"title");
    subtitle = dict.text(u"subtitle");
    titleTextColorHexString = dict.text(u"title_text_color_hex");
    titleBackgroundColorHexString = dict.text(u"title_bg_color_hex");
    titleImageUrlString = dict.text(u"title_image_url");
}

Question::Question(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    questionID = dict.text(u"question_id");
    questionNo = dict.integer(u"question_number");
    title = dict.text(u"question");
    // Every element becomes a choice, even one that is not an object (its fields stay empty).
    choices = dict.each<Choice>(u"choices");
    totalRespondents = dict.integer(u"total_respondents");
    extraLifeGiven = dict.integer(u"extra_life_given");
    checksum = dict.text(u"checksum");
    // The sponsor is built whenever the key is present, even when its value is null or not an
    // object, which gives a sponsor with every field empty; without the key the field is not
    // assigned here.
    if (dict.contains(u"sponsor")) sponser = SponserQuestion(dict.value(u"sponsor"));
}

Quiz::Quiz(const QJsonValue& object) {
    const detail::LooseObject dict(object);
    lastQuizID = dict.text(u"last_quiz_id");
    quizID = dict.text(u"quiz_id");
    quizType = dict.text(u"quiz_type");
    isSpecial = dict.flag(u"is_special");
    // The prize type is read from the member named prize_code.
    prizeType = dict.text(u"prize_code");
    amount = dict.number(u"amount");
    serverDate = dict.text(u"server_time");
    standbyDate = dict.text(u"standby_at");
    maxExtraLife = dict.integer(u"max_extra_life");
    extraLifePermitTillQuestion = dict.integer(u"extra_life_permit_till");
    totalQuestions = dict.integer(u"total_questions");
    hostImageUrlString = dict.text(u"host_image_url");
    hostName = dict.text(u"host_name");
}

}  // namespace tarsio
