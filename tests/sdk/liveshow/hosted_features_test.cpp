#include "live_show_fakes.h"
#include "liveshow_test_support.h"

#include <tarsio/liveshow/live_show_controller.h>

#include <gtest/gtest.h>

#include <QJsonArray>

#include <string>
#include <vector>

namespace tarsio {
namespace {

// A triggered question with answers "1", "2" and "3".
std::shared_ptr<TriggerQuestionTarsioAPIJSONResponse> question(const QString& correct) {
    auto response = std::make_shared<TriggerQuestionTarsioAPIJSONResponse>();
    response->id_ = QStringLiteral("q-7");
    response->text_ = QStringLiteral("Which colour is the autumn scarf?");
    for (const char* id : {"1", "2", "3"}) {
        response->answers_.push_back(std::make_shared<TriggerQuestionAnswerTarsioAPIJSONResponse>(
            QString::fromLatin1(id), QStringLiteral("Answer %1").arg(QString::fromLatin1(id))));
    }
    response->correctAnswerId_ = correct;
    return response;
}

TEST(QuizHosting, EachAnswerIsMarkedCorrectExactlyWhenItsIdIsTheCorrectOne) {
    struct Case {
        const char* correct;
        std::vector<bool> marks;
    };
    for (const Case& c : std::vector<Case>{{"2", {false, true, false}},
                                           {"4", {false, false, false}},
                                           {" 2", {false, false, false}}}) {
        const QJsonObject object = LiveShowController::questionObject(*question(c.correct));
        EXPECT_EQ(object.value("question_id").toString(), "q-7");
        EXPECT_EQ(object.value("question").toString(), "Which colour is the autumn scarf?");
        const QJsonArray choices = object.value("choices").toArray();
        ASSERT_EQ(choices.size(), 3);
        std::vector<bool> marks;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject choice = choices.at(i).toObject();
            EXPECT_EQ(choice.value("choice_id").toString(), QString::number(i + 1));
            EXPECT_EQ(choice.value("answer").toString(), QStringLiteral("Answer %1").arg(i + 1));
            ASSERT_TRUE(choice.value("is_correct_answer").isBool());
            marks.push_back(choice.value("is_correct_answer").toBool());
        }
        EXPECT_EQ(marks, c.marks) << c.correct;
    }
}

TEST(QuizHosting, TheEventReadsTheQuestionAndAnEmptySocketIdWithoutASocketManager) {
    LiveShowController::resetInjectionPoints();
    const auto event = LiveShowController::questionEvent(*question(QStringLiteral("3")));
    ASSERT_TRUE(event && event->question);
    EXPECT_EQ(event->socketId(), "");
    EXPECT_EQ(event->question->questionID, "q-7");
    ASSERT_EQ(event->question->choices.size(), 3u);
    EXPECT_EQ(event->question->choices[2].isCorrentAnswer, true);
}

class RecordingQuizDelegate : public QuizDelegate {
public:
    void didAnswerCorrectlyQuestion(const QString& question, const QString& answer) override {
        calls.push_back("right: " + question.toStdString() + " / " + answer.toStdString());
    }
    void didAnswerIncorrectlyQuestion(const QString& question, const QString& answer) override {
        calls.push_back("wrong: " + question.toStdString() + " / " + answer.toStdString());
    }
    std::vector<std::string> calls;
};

TEST(QuizHosting, TheAnswerReachesTheQuizDelegateOnlyWithQuestionAnswerAndFlag) {
    test::LiveShowFixture ui;
    LiveShowController::resetInjectionPoints();
    LiveShowController screen;
    screen.loadViewIfNeeded();
    RecordingQuizDelegate delegate;
    screen.quizDelegate = &delegate;
    const auto event = LiveShowController::questionEvent(*question(QStringLiteral("2")));
    const auto untitled =
        std::make_shared<QuestionnaireSocketEvent>(std::make_shared<Question>(), "");
    const auto noQuestion = std::make_shared<QuestionnaireSocketEvent>(nullptr, "");

    const auto choice = [](std::optional<QString> answer, std::optional<bool> correct) {
        Choice c;
        c.choiceID = QStringLiteral("2");
        c.answer = std::move(answer);
        c.isCorrentAnswer = correct;
        return c;
    };
    screen.userDidSelectedChoice(1, choice("Red", true), event);
    screen.userDidSelectedChoice(0, choice("Blue", false), event);
    // Dropped: no answer text, no flag, no question title, no question.
    screen.userDidSelectedChoice(0, choice(std::nullopt, true), event);
    screen.userDidSelectedChoice(0, choice("Blue", std::nullopt), event);
    screen.userDidSelectedChoice(0, choice("Blue", false), untitled);
    screen.userDidSelectedChoice(0, choice("Blue", false), noQuestion);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"right: Which colour is the autumn scarf? / Red",
                                        "wrong: Which colour is the autumn scarf? / Blue"}));

    // The delegate is held weakly: once it is gone, nothing is told.
    {
        RecordingQuizDelegate shortLived;
        screen.quizDelegate = &shortLived;
    }
    screen.userDidSelectedChoice(1, choice("Red", true), event);
    EXPECT_EQ(delegate.calls.size(), 2u);
}

}  // namespace
}  // namespace tarsio
