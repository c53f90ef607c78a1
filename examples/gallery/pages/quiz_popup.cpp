// Quiz gallery page: a question popup over the live show, through its countdown to the result.
#include "content.h"
#include "gallery.h"

#include <tarsio/backend/socket_event_models.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <QDir>
#include <QFileInfo>

namespace {

using namespace tarsio;

// Builds one question with three choices and wraps it in a socket event; longTexts swaps in the
// long title and answers, and in both sets the second answer is the only one marked right.
std::shared_ptr<QuestionnaireSocketEvent> question(bool longTexts = false) {
    auto q = std::make_shared<Question>();
    q->questionID = QStringLiteral("q1");
    q->title = gallery::shown(
        longTexts ? QStringLiteral("Our designer sketched tonight's jacket on a train, "
                                   "then sewed the first one by hand. Where is her "
                                   "studio?")
                  : QStringLiteral("Which city hosts tonight's live show?"));
    const std::pair<const char*, bool> shortAnswers[] = {
        {"Bangkok", false}, {"Chiang Mai", true}, {"Phuket", false}};
    const std::pair<const char*, bool> longAnswers[] = {
        {"In the old riverside exhibition hall at Pier Nine", false},
        {"Above the night market on Lantern Street", true},
        {"Next to the ferry terminal", false}};
    // Both arrays have the same type, three pairs each, so the conditional yields that array type
    // itself and the range-for visits all three entries of whichever set was picked.
    const auto& answers = longTexts ? longAnswers : shortAnswers;
    for (const auto& [text, right] : answers) {
        Choice choice;
        // The choice ID is the answer text lowercased, e.g. "Chiang Mai" becomes "chiang mai".
        choice.choiceID = QString::fromLatin1(text).toLower();
        choice.answer = gallery::shown(QString::fromLatin1(text));
        choice.isCorrentAnswer = right;
        q->choices.push_back(choice);
    }
    return std::make_shared<QuestionnaireSocketEvent>(q, QStringLiteral("gallery-socket"));
}

// The live show screen's part: a dark screen in the page's window with the question queued over
// it. The host's bundle ships the sounds; the answer report has nowhere to go and fails quietly.
platform::ViewController* ask(gallery::Page& page, PopupController& queue,
                              std::shared_ptr<QuestionnaireSocketEvent> event,
                              QPointer<QuestionViewController>* shown = nullptr) {
    // The bundle path is resolved from this source file's own directory through __FILE__, so it
    // depends on where the source sat when built; each page undoes it with resetMain at its end.
    platform::Bundle::registerMain(QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath())
                                       .absoluteFilePath(QStringLiteral("../../host/bundle")));
    // Runs on every ask, so each page begins with the answer tracker's slots reset.
    TrackAnswerSelectionKorviAPI::resetSlots();
    auto* live = new platform::ViewController();
    page.window().setRootViewController(live);
    live->view()->setBackgroundColor(color(AppColor::blueZodiac));
    auto popup = QuestionViewController::make();
    // The guarded pointer is taken before popup is moved into the queue, because after the move
    // the local no longer holds it; QPointer later tells the page whether the popup still exists.
    if (shown != nullptr) *shown = popup.get();
    popup->viewModel = std::make_shared<QuestionViewModel>(std::move(event), QRectF(), true, true,
                                                           UserMode::player);
    popup->parentController = live;
    page.show();
    // From here the queue holds the popup and decides when it shows.
    queue.pushPopup(std::move(popup));
    return live;
}

}  // namespace

TARSIO_GALLERY_PAGE(
    quizPopup, "quiz-popup",
    "The quiz popup at 10, 3 and 0 seconds, and the right answer's result with confetti") {
    auto& window = page.window();
    PopupController queue;
    QPointer<QuestionViewController> shown;
    // Timeline: capture "10" at 0.31 s, tap at 2.31 s, "3" at 8.21 s, "0" at 10.71 s, "result" at
    // 18.01 s, then run on to 24.01 s.
    ask(page, queue, question(), &shown);

    // The first tick ends the 0.3 s show animation.
    page.advance(0.31);
    page.capture(QStringLiteral("10"));
    page.advance(2);
    // The popup may already be gone, so it and its row are both checked before tapping.
    if (shown) {
        // Row 1 is the second choice, the one question() marks as right, so the result shown is
        // the right answer's.
        QWidget* row = shown->ui().tableView->cellForRow(1);
        // The row's centre is mapped into window coordinates because the touch simulator works on
        // the window.
        if (row) platform::TouchSimulator(&window).tap(row->mapTo(&window, row->rect().center()));
    }
    page.advance(5.0 + 0.9);  // 3 left, its pulse settled
    page.capture(QStringLiteral("3"));
    page.advance(3.0 - 0.9 + 0.4);  // time is up; the banner has sprung in
    page.capture(QStringLiteral("0"));
    page.advance(5.6 + 1.7);  // the result, icons in and bars growing, confetti falling
    page.capture(QStringLiteral("result"));
    page.advance(6);
    // Undoes the bundle registration made in ask.
    platform::Bundle::resetMain();
}

TARSIO_GALLERY_PAGE(quizPopupLongTexts, "quiz-popup-long-texts",
                    "The quiz popup with a four-line question and answers of two lines, during "
                    "the countdown and at time-up; the connection-error card over it") {
    PopupController queue;
    // No pointer is asked for and nothing is tapped, so no answer is chosen; captures fall at 0.31
    // s and 10.71 s.
    platform::ViewController* live = ask(page, queue, question(true));
    page.advance(0.31);
    page.capture(QStringLiteral("10"));
    page.advance(10.4);
    page.capture(QStringLiteral("0"));
    // The error card is presented over the live screen after time-up and captured 0.1 s later.
    NetworkErrorController::presentPopup(live, false);
    page.advance(0.1);
    page.capture(QStringLiteral("connection-error"));
    page.advance(14);
    platform::Bundle::resetMain();
}
