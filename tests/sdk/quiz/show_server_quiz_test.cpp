// The quiz against the local show server, over loopback: a question comes from the socket, the
// locked-in answer is reported to the feature backend, and the server records what arrived.
#include "quiz_test_support.h"
#include "show-server/show_server_fixture.h"

#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/question_view_model.h>
#include <tarsio/quiz/track_answer_selection.h>
#include <tarsio/showserver/show_server.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

namespace tarsio {
namespace {

using showserver::test::waitUntil;

// The question dictionary the live show screen builds from a triggered question.
std::shared_ptr<Question> questionFrom(const TriggeredQuestionGatewayResponse& response) {
    // Each answer becomes a choice, marked correct where its id equals the response's correct
    // answer id.
    QJsonArray choices;
    for (const auto& answer : response.answers()) {
        choices.append(QJsonObject{
            {QStringLiteral("choice_id"), answer->id()},
            {QStringLiteral("answer"), answer->text()},
            {QStringLiteral("is_correct_answer"), answer->id() == response.correctAnswerId()}});
    }
    return std::make_shared<Question>(QJsonObject{{QStringLiteral("question_id"), response.id()},
                                                  {QStringLiteral("question"), response.text()},
                                                  {QStringLiteral("choices"), choices}});
}

// Builds a TRIGGER_QUESTION payload with one answer per id, text "Answer " plus the id, and the
// one correct id in correct_answers.
QJsonObject triggerPayload(const QString& questionId, const QStringList& answerIds,
                           const QString& correct) {
    QJsonArray answers;
    for (const QString& id : answerIds) {
        answers.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("text"), QStringLiteral("Answer ") + id}});
    }
    return {{QStringLiteral("question"),
             QJsonObject{{QStringLiteral("id"), questionId},
                         {QStringLiteral("text"), QStringLiteral("Which one?")},
                         {QStringLiteral("answers"), answers},
                         {QStringLiteral("correct_answers"), QJsonArray{correct}}}}};
}

class ShowServerQuiz : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start stops the test with the server's reason, since every later step needs it.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // Points the core library's REST and socket bases at the loopback server.
        core::CoreEnvironment::setCurrent({server.baseUrl(), server.socketUrl()});
        // As the demo host points the feature backend at its embedded server; the dependency
        // then installs the production environment with that address, as the entry object does.
        ProductionKorviAPIEnvironment::setDefaultHost(server.baseUrl());
        TrackAnswerSelectionDependency().inject();

        // The signed-in core provides the socket whose manager both the trigger API and the
        // popup's event use.
        core = showserver::test::signedInCore(server, QStringLiteral("host-user-7"),
                                              QStringLiteral("Anong"));
        ASSERT_TRUE(core);
        socket = core->socketManager();
        questions = std::make_unique<TriggerQuestionTarsioAPI>(socket);
        // Only successful results are kept; a failed one is dropped, so ask() would time out
        // waiting for it.
        questions->subscribeToTriggeredQuestion([this](const TriggeredQuestionResult& result) {
            if (result) triggered.push_back(*result);
        });
    }

    void TearDown() override {
        // Resetting both globals keeps the loopback addresses from leaking into later tests.
        core::CoreEnvironment::reset();
        ProductionKorviAPIEnvironment::resetDefaultHost();
    }

    // Broadcasts a question and turns what the socket delivered into the popup's event.
    std::shared_ptr<QuestionnaireSocketEvent> ask(const QJsonObject& payload) {
        // Counting from the current size lets one test ask more than once.
        const std::size_t before = triggered.size();
        server.broadcast(QStringLiteral("TRIGGER_QUESTION"), payload);
        // EXPECT rather than ASSERT because this function returns a value; the null return lets
        // the caller ASSERT.
        EXPECT_TRUE(waitUntil([&] { return triggered.size() > before; }));
        if (triggered.size() == before) return nullptr;
        // The event carries the socket's connection id, which the answer report later sends as
        // Socket-Id.
        return std::make_shared<QuestionnaireSocketEvent>(questionFrom(*triggered.back()),
                                                          socket->connectionId());
    }

    QList<showserver::RecordedRequest> answerReports() const {
        // Keeps only requests on the answers route; all other recorded traffic is ignored.
        QList<showserver::RecordedRequest> reports;
        for (const auto& request : server.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/quiz/select-answer/")))
                reports << request;
        }
        return reports;
    }

    // Lets late traffic arrive, so that a second report would be seen.
    void drain() {
        // Runs events for 300 ms in 10 ms slices; the manual clock is not advanced, so only
        // network and queued events run.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Before everything that schedules work: the popup's time runs on it, the network does not.
    platform::ManualClock clock;
    // Members are built in order and destroyed in reverse, so the clock and slot scope outlive the
    // server, core and API declared after them.
    test::TrackingSlotsScope slots;
    showserver::ShowServer server;
    std::unique_ptr<core::TarsioCore> core;
    std::shared_ptr<core::SocketManager> socket;
    std::unique_ptr<TriggerQuestionTarsioAPI> questions;
    // Responses in the order they arrived; ask() reads the newest.
    std::vector<std::shared_ptr<const TriggeredQuestionGatewayResponse>> triggered;
};

TEST_F(ShowServerQuiz, TheLockedInAnswerArrivesOnceWithTheSocketIdAndQuestionId) {
    auto event = ask(triggerPayload(
        QStringLiteral("q-42"), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")},
        QStringLiteral("a2")));
    ASSERT_TRUE(event);
    ASSERT_FALSE(event->socketId().isEmpty());
    // The id must be one the server issued, or the report would be refused as in
    // AReportUnderAnUnknownSocketIsRefused.
    EXPECT_TRUE(server.socketIds().contains(event->socketId()));

    auto model = test::liveViewModel(event);
    ASSERT_EQ(model->numberOfChoices(), 3);
    model->setUserSelectedChoice(QStringLiteral("a2"));
    // The index is set along with the id; the route below uses the id a2.
    model->setUserSelectedChoiceIndex(1);
    model->trackAnswerSelection();
    // A second call must not send again: exactly one report may reach the server.
    model->trackAnswerSelection();
    ASSERT_TRUE(waitUntil([&] { return !answerReports().isEmpty(); }));
    // Waits for late traffic so a duplicate report would show up in the count.
    drain();

    const auto reports = answerReports();
    ASSERT_EQ(reports.size(), 1);
    const showserver::RecordedRequest& report = reports.first();
    EXPECT_EQ(report.method, QStringLiteral("POST"));
    EXPECT_EQ(report.path, QStringLiteral("/v1/quiz/select-answer/a2"));
    EXPECT_EQ(report.header("Socket-Id"), event->socketId().toUtf8());
    EXPECT_EQ(report.jsonBody(),
              (QJsonObject{{QStringLiteral("questionId"), QStringLiteral("q-42")}}));
    EXPECT_EQ(report.status, 200);
    // a2 is the correct id in the payload, so the model judges the pick right.
    EXPECT_TRUE(model->isUserCorrect());
}

TEST_F(ShowServerQuiz, AnAnswerIdWithPathCharactersReachesTheAnswersRouteAsOneSegment) {
    auto event = ask(triggerPayload(
        QStringLiteral("q-7"), {QStringLiteral("../../user/profile?x=1#y"), QStringLiteral("b")},
        QStringLiteral("b")));
    ASSERT_TRUE(event);
    auto model = test::liveViewModel(event);
    // The id holds slashes, dot segments, a query and a fragment.
    model->setUserSelectedChoice(QStringLiteral("../../user/profile?x=1#y"));
    model->trackAnswerSelection();
    ASSERT_TRUE(waitUntil([&] { return !answerReports().isEmpty(); }));
    const auto report = answerReports().first();
    // The recorded path holds the whole id after the route prefix, with no query or fragment split
    // off.
    EXPECT_EQ(report.path, QStringLiteral("/v1/quiz/select-answer/../../user/profile?x=1#y"));
    // Routed as the answer's own path, whose reply names the whole id.
    EXPECT_EQ(report.status, 200);
}

TEST_F(ShowServerQuiz, AReportUnderAnUnknownSocketIsRefused) {
    auto event = ask(triggerPayload(
        QStringLiteral("q-9"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a")));
    ASSERT_TRUE(event);
    // The same question under a socket id the server never issued.
    auto stranger =
        std::make_shared<QuestionnaireSocketEvent>(event->question, QStringLiteral("not-a-socket"));
    auto model = test::liveViewModel(stranger);
    model->setUserSelectedChoice(QStringLiteral("a"));
    model->trackAnswerSelection();
    ASSERT_TRUE(waitUntil([&] { return !answerReports().isEmpty(); }));
    // The model still sends the report, and the server answers it with 401.
    EXPECT_EQ(answerReports().first().status, 401);
}

// Records each delegate callback so the test can check it fired once with the tapped row.
class Reports : public QuestionViewControllerDelegate {
public:
    void userDidSelectedChoice(int choiceIndex, const Choice& choice,
                               const std::shared_ptr<QuestionnaireSocketEvent>& event) override {
        // A choice with no id is recorded as an empty string.
        reports.push_back({choiceIndex, choice.choiceID.value_or(QString()), event->socketId()});
    }
    struct Report {
        int index;
        QString choiceId;
        QString socketId;
    };
    std::vector<Report> reports;
};

TEST_F(ShowServerQuiz, APopupOnTheLiveScreenReportsTheTappedAnswerOnce) {
    test::DemoHostBundleScope hostBundle;
    platform::Window window;
    auto* screen = new platform::ViewController();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    PopupController queue;
    Reports delegate;

    auto event = ask(triggerPayload(QStringLiteral("q-77"),
                                    {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
                                    QStringLiteral("z")));
    ASSERT_TRUE(event);
    auto popup = QuestionViewController::make();
    // The QPointer becomes null if the popup is deleted, which the ASSERT after the first advance
    // checks.
    QPointer<QuestionViewController> shown = popup.get();
    popup->viewModel = test::liveViewModel(event);
    popup->parentController = screen;
    popup->setDelegate(&delegate);
    // The queue takes ownership; only the QPointer still reaches the popup.
    queue.pushPopup(std::move(popup));
    // Runs work already scheduled on the manual clock so the queue presents the popup.
    clock.flush();

    clock.advance(4);
    ASSERT_TRUE(shown);
    // Row 2 is the third answer, z, which the payload marks correct.
    QWidget* row = shown->ui().tableView->cellForRow(2);
    ASSERT_TRUE(row);
    // The tap lands at the row's centre, mapped into window coordinates.
    platform::TouchSimulator(&window).tap(row->mapTo(&window, row->rect().center()));
    // The answer goes out on this advance, not when the row is tapped.
    clock.advance(6.31);  // time is up: the answer goes out
    ASSERT_TRUE(waitUntil([&] { return !answerReports().isEmpty(); }));
    clock.advance(12);  // the result, then closing
    drain();

    const auto reports = answerReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().path, QStringLiteral("/v1/quiz/select-answer/z"));
    EXPECT_EQ(reports.first().header("Socket-Id"), socket->connectionId().toUtf8());
    EXPECT_EQ(reports.first().jsonBody().value(QStringLiteral("questionId")),
              QStringLiteral("q-77"));
    EXPECT_EQ(reports.first().status, 200);
    // The delegate hears the tap once, with index 2, id z and the live socket id.
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0].index, 2);
    EXPECT_EQ(delegate.reports[0].choiceId, QStringLiteral("z"));
    EXPECT_EQ(delegate.reports[0].socketId, socket->connectionId());
    // After the result and closing, the queue shows no popup.
    EXPECT_EQ(queue.displayingPopupView(), nullptr);
}

}  // namespace
}  // namespace tarsio
