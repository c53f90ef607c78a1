/*
 * Checks that the quiz and socket-event models read a JSON value defensively: a field is filled
 * only when its key holds the expected JSON kind, anything else leaves it empty, and non-object
 * inputs yield models with empty fields. Every input is built through parse and handed straight to
 * the model's constructor, with no network or event loop involved. The tests also fix which fields
 * equality compares, how renamed keys map to fields, which objects are always present, and how
 * AppLinkModel::transformURL rewrites profile addresses.
 */
#include <gtest/gtest.h>

#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/socket_event_models.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace tarsio;

namespace {

// Wraps the text in brackets so that QJsonDocument, which parses only an object or array at the
// top level, can also read a bare string, number or null. The single element is then taken back
// out of the array: "42" becomes "[42]" and returns the number 42.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

TEST(Question, NonDictionariesGiveDefaults) {
    // A string, a number, an array and null are each tried, and each must leave the checked
    // optionals empty, the choice list empty and no sponser.
    for (const char* json : {R"("text")", "42", "[1, 2]", "null"}) {
        const Question question(parse(json));
        EXPECT_FALSE(question.questionID || question.questionNo || question.title) << json;
        EXPECT_TRUE(question.choices.empty());
        EXPECT_FALSE(question.sponser);
    }
}

// A key is read only when its JSON kind matches. The text "3" in question_number is dropped, and
// 2.5 is refused for a whole count. A non-object element in choices still takes a slot as an empty
// Choice, so a three-element array gives three choices.
TEST(Question, ReadsEachKeyOnlyWithItsKind) {
    const Question question(parse(R"({
        "question_id": "q1", "question_number": "3", "question": "สีไหน?",
        "choices": [{"choice_id": "a", "answer": "แดง", "is_correct_answer": true},
                    {"choice_id": "b", "answer": "ฟ้า", "is_correct_answer": "true", "number_of_respondents": 12},
                    "not a choice"],
        "total_respondents": 1500, "extra_life_given": 2.5, "checksum": null})"));
    EXPECT_EQ(question.questionID, QStringLiteral("q1"));
    EXPECT_FALSE(question.questionNo);  // a number sent as text
    EXPECT_EQ(question.title, QStringLiteral("สีไหน?"));
    ASSERT_EQ(question.choices.size(), 3u);  // a non-object element still yields a choice
    EXPECT_EQ(question.choices[0].isCorrentAnswer, true);
    // The text "true" is not a JSON boolean, so isCorrentAnswer stays empty, while the number
    // beside it is still read.
    EXPECT_FALSE(question.choices[1].isCorrentAnswer);
    EXPECT_EQ(question.choices[1].numberOfRespondents, 12);
    EXPECT_FALSE(question.choices[2].choiceID || question.choices[2].answer);
    EXPECT_EQ(question.totalRespondents, 1500);
    EXPECT_FALSE(question.extraLifeGiven);  // not a whole number
    EXPECT_FALSE(question.checksum);

    // A single object where an array is expected gives no choices at all, and a numeric
    // question_id gives no questionID.
    EXPECT_TRUE(Question(parse(R"({"choices": {"choice_id": "a"}})")).choices.empty());
    EXPECT_FALSE(Question(parse(R"({"question_id": 5})")).questionID);
}

// sponser is present whenever the key exists, whatever its value: a string or null still yields a
// sponsor with empty fields, and only a missing key leaves it absent.
TEST(Question, SponsorIsPresentWheneverItsKeyIs) {
    const Question textSponsor(parse(R"({"sponsor": "Acme"})"));
    ASSERT_TRUE(textSponsor.sponser);
    EXPECT_FALSE(textSponsor.sponser->title);
    EXPECT_TRUE(Question(parse(R"({"sponsor": null})")).sponser.has_value());
    EXPECT_FALSE(Question(parse(R"({})")).sponser);
    const Question sponsored(parse(R"({"sponsor": {"title": "Acme", "title_bg_color_hex": "FF0000"}})"));
    ASSERT_TRUE(sponsored.sponser);
    EXPECT_EQ(sponsored.sponser->title, QStringLiteral("Acme"));
    EXPECT_EQ(sponsored.sponser->titleBackgroundColorHexString, QStringLiteral("FF0000"));
    // titleImageUrlString stays empty because the sponsor object has no key for it.
    EXPECT_FALSE(sponsored.sponser->titleImageUrlString);
}

// Question equality compares questionID and questionNo: a and b differ in title and choices yet
// are equal, while c adds a questionNo of 1 and so differs. Choice equality ignores
// isCorrentAnswer but not answer, and a default Choice equals one built from a non-object.
TEST(Question, EqualityUsesIdAndNumberOnly) {
    const Question a(parse(R"({"question_id": "q1", "question": "A", "choices": [{}]})"));
    const Question b(parse(R"({"question_id": "q1", "question": "B"})"));
    const Question c(parse(R"({"question_id": "q1", "question_number": 1})"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    const Choice right(parse(R"({"choice_id": "a", "answer": "Red", "is_correct_answer": true})"));
    const Choice wrong(parse(R"({"choice_id": "a", "answer": "Red", "is_correct_answer": false})"));
    EXPECT_EQ(right, wrong);
    EXPECT_NE(right, Choice(parse(R"({"choice_id": "a"})")));
    EXPECT_EQ(Choice(), Choice(parse("7")));
}

// Quiz reads keys whose names differ from its fields: prize_code into prizeType, server_time into
// serverDate and standby_at into standbyDate. Date-like values are kept as raw text, so "soon"
// passes through unchanged.
TEST(Quiz, RenamedKeysFillTheirFields) {
    const Quiz quiz(parse(R"({"prize_code": "CASH", "server_time": "2026-12-14T10:00:00Z",
                              "standby_at": "soon", "amount": 5000, "is_special": true, "total_questions": 10})"));
    EXPECT_EQ(quiz.prizeType, QStringLiteral("CASH"));
    EXPECT_EQ(quiz.serverDate, QStringLiteral("2026-12-14T10:00:00Z"));
    EXPECT_EQ(quiz.standbyDate, QStringLiteral("soon"));
    EXPECT_EQ(quiz.amount, 5000);
    EXPECT_EQ(quiz.isSpecial, true);
    EXPECT_EQ(quiz.totalQuestions, 10);
}

// EXPECT_EQ on shared pointers compares identity, so the event must hold the very Question it was
// given; an empty connection id stays empty.
TEST(QuestionnaireSocketEvent, KeepsTheQuestionAndConnectionId) {
    auto question = std::make_shared<Question>(parse(R"({"question_id": "q1"})"));
    const QuestionSocketEvent event(question, QString());
    EXPECT_EQ(event.question, question);
    EXPECT_TRUE(event.socketId().isEmpty());
}

// serverDateString is filled only from a text server_time inside an object. A string, a number, an
// array or a numeric server_time all leave it empty.
TEST(SocketEvents, ServerTimeIsReadOnlyAsTextOfADictionary) {
    for (const char* json : {R"("x")", "1", "[]", R"({"server_time": 5})"})
        EXPECT_FALSE(SocketEvent(parse(json)).serverDateString) << json;
    EXPECT_EQ(SocketEvent(parse(R"({"server_time": "t"})")).serverDateString, QStringLiteral("t"));
}

// Both events always hold their inner object, even when built from an array or a string; the inner
// fields are then empty.
TEST(SocketEvents, ResultAndSurveyAreAlwaysPresent) {
    const ProgramResultSocketEvent fromList(parse("[1]"));
    ASSERT_TRUE(fromList.result);
    EXPECT_FALSE(fromList.result->quizID);
    EXPECT_TRUE(fromList.result->winners.empty());
    const SurveySocketEvent fromText(parse(R"("x")"));
    ASSERT_TRUE(fromText.survey);
    EXPECT_FALSE(fromText.survey->surveyQuestion);
}

// A prize given as the text "100" leaves totalPrize empty, while prize_each accepts the fraction
// 12.5 and final_question_number maps to lastQuestionNo. The number 3 in winners still becomes a
// second, empty winner, but a winners object instead of an array gives none.
TEST(SocketEvents, ProgramResultAndWinners) {
    const ProgramResult result(parse(R"({"quiz_id": "z", "prize": "100", "prize_each": 12.5,
        "final_question_number": 10, "winners": [{"name": "Ploy", "value": "x", "level": "gold"}, 3]})"));
    EXPECT_EQ(result.quizID, QStringLiteral("z"));
    EXPECT_FALSE(result.totalPrize);
    EXPECT_EQ(result.prizeEach, 12.5);
    EXPECT_EQ(result.lastQuestionNo, 10);
    ASSERT_EQ(result.winners.size(), 2u);
    EXPECT_EQ(result.winners[0].name, QStringLiteral("Ploy"));
    EXPECT_FALSE(result.winners[0].value);
    EXPECT_EQ(result.winners[0].level, QStringLiteral("gold"));
    EXPECT_FALSE(result.winners[1].name);
    EXPECT_TRUE(ProgramResult(parse(R"({"winners": {"name": "x"}})")).winners.empty());
}

// surveyQuestion comes from the first element of asks when asks is non-empty. When asks is missing
// or empty, the survey object itself is read as the question, so ask_id "self" becomes its
// questionID.
TEST(SocketEvents, SurveyTakesTheFirstAskOrItself) {
    const Survey withAsks(parse(R"({"survey_id": "s", "asks": [{"ask_id": "a1"}, {"ask_id": "a2"}]})"));
    ASSERT_TRUE(withAsks.surveyQuestion);
    EXPECT_EQ(withAsks.surveyQuestion->questionID, QStringLiteral("a1"));
    for (const char* json : {R"({"survey_id": "s", "ask_id": "self"})",
                             R"({"survey_id": "s", "ask_id": "self", "asks": []})"}) {
        const Survey survey(parse(json));
        ASSERT_TRUE(survey.surveyQuestion) << json;
        EXPECT_EQ(survey.surveyQuestion->questionID, QStringLiteral("self"));
    }
    // A non-object choice still takes a slot, and the text "yes" is not a boolean, so
    // isShuffleChoice stays empty.
    const SurveyQuestion question(parse(R"({"choices": [{"choice_id": "c"}, "x"], "is_shuffle": "yes"})"));
    ASSERT_EQ(question.choices.size(), 2u);
    EXPECT_FALSE(question.choices[1].choiceID);
    EXPECT_FALSE(question.isShuffleChoice);

    // Raw values are upper-case and matched exactly, so lower-case "majority" gives no type;
    // rawValue maps a type back to that upper-case text.
    EXPECT_EQ(surveyTypeFromRawValue(QStringLiteral("NONE")), SurveyType::none);
    EXPECT_FALSE(surveyTypeFromRawValue(QStringLiteral("majority")));
    EXPECT_EQ(rawValue(SurveyType::minority), QStringLiteral("MINORITY"));
}

// Only the object elements of a top-level array become app links. The 5 is skipped, so "two" lands
// at index 1. A lone object outside an array gives no links, and an event built from an array has
// no serverDateString.
TEST(SocketEvents, AppLinksFromAListOfDictionaries) {
    const ShowApplinkSocketEvent event(parse(R"([{"name": "one"}, 5, {"name": "two"}])"));
    ASSERT_EQ(event.appLinks.size(), 2u);
    EXPECT_EQ(event.appLinks[1].name, QStringLiteral("two"));
    EXPECT_FALSE(event.serverDateString);
    EXPECT_TRUE(ShowApplinkSocketEvent(parse(R"({"name": "one"})")).appLinks.empty());
}

TEST(SocketEvents, ProfileAddressesOfTheSocialNetworkOpenItsApp) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"https://www.facebook.com/tarsioshop/", "fb://profile/tarsioshop"},
        {"https://www.facebook.com/tarsioshop?ref=live", "fb://profile/tarsioshop?ref=live"},
        {"https://www.facebook.com/", "fb://profile/www.facebook.com"},
        {"facebook", "facebook"},
        {"https://www.Facebook.com/tarsioshop", "https://www.Facebook.com/tarsioshop"},
        {"https://shop.example.test/a", "https://shop.example.test/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLinkModel::transformURL(QString::fromUtf8(c.url)), QString::fromUtf8(c.expected)) << c.url;
    // A missing URL gives no value back.
    EXPECT_FALSE(AppLinkModel::transformURL(std::nullopt));
}

}  // namespace
