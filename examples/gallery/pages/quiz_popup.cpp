// Quiz gallery page: a question popup over the live show, through its countdown to the result.
#include "gallery.h"

#include <tarsio/backend/socket_event_models.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <QDir>
#include <QFileInfo>

namespace {

using namespace tarsio;

std::shared_ptr<QuestionnaireSocketEvent> question() {
    auto q = std::make_shared<Question>();
    q->questionID = QStringLiteral("q1");
    q->title = QStringLiteral("Which city hosts tonight's live show?");
    const std::pair<const char*, bool> answers[] = {
        {"Bangkok", false}, {"Chiang Mai", true}, {"Phuket", false}};
    for (const auto& [text, right] : answers) {
        Choice choice;
        choice.choiceID = QString::fromLatin1(text).toLower();
        choice.answer = QString::fromLatin1(text);
        choice.isCorrentAnswer = right;
        q->choices.push_back(choice);
    }
    return std::make_shared<QuestionnaireSocketEvent>(q, QStringLiteral("gallery-socket"));
}

}  // namespace

TARSIO_GALLERY_PAGE(
    quizPopup, "quiz-popup",
    "The quiz popup at 10, 3 and 0 seconds, and the right answer's result with confetti") {
    // The host's bundle ships the sounds; the answer report has nowhere to go and fails quietly.
    platform::Bundle::registerMain(QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath())
                                       .absoluteFilePath(QStringLiteral("../../host/bundle")));
    TrackAnswerSelectionKorviAPI::resetSlots();

    auto& window = page.window();
    auto* live = new platform::ViewController();
    window.setRootViewController(live);
    live->view()->setBackgroundColor(color(AppColor::blueZodiac));
    PopupController queue;
    auto popup = QuestionViewController::make();
    QPointer<QuestionViewController> shown = popup.get();
    popup->viewModel =
        std::make_shared<QuestionViewModel>(question(), QRectF(), true, true, UserMode::player);
    popup->parentController = live;
    page.show();
    queue.pushPopup(std::move(popup));

    // The first tick ends the 0.3 s show animation.
    page.advance(0.31);
    page.capture(QStringLiteral("10"));
    page.advance(2);
    if (shown) {
        QWidget* row = shown->ui().tableView->cellForRow(1);
        if (row) platform::TouchSimulator(&window).tap(row->mapTo(&window, row->rect().center()));
    }
    page.advance(5.0 + 0.9);  // 3 left, its pulse settled
    page.capture(QStringLiteral("3"));
    page.advance(3.0 - 0.9 + 0.4);  // time is up; the banner has sprung in
    page.capture(QStringLiteral("0"));
    page.advance(5.6 + 1.7);  // the result, icons in and bars growing, confetti falling
    page.capture(QStringLiteral("result"));
    page.advance(6);
    platform::Bundle::resetMain();
}
