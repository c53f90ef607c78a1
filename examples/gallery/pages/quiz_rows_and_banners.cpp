// Quiz gallery pages: the choice row in each of its eight states, and the result banner in each of
// its kinds.
#include "gallery.h"

#include <tarsio/backend/socket_event_models.h>
#include <tarsio/foundation/color.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/quiz/result_indicator_view.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace {

using namespace tarsio;
using gallery::add;
using State = ChoiceTableViewCellState;

// The demo host's bundle ships the heart of the extra-life row and the click sound.
void useDemoHostBundle() {
    // Same bundle path as the popup pages, resolved from this source file's directory.
    platform::Bundle::registerMain(QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath())
                                       .absoluteFilePath(QStringLiteral("../../host/bundle")));
}

// Every caption here is 12-point Circular-Medium in medium grey.
QLabel* caption(platform::View& parent, const QString& value, const QRectF& frame) {
    return gallery::text(&parent, value, QStringLiteral("Circular-Medium"), 12, palette::medGray(),
                         frame);
}

// A white card with 20-point corners, added to parent at frame.
platform::View* card(platform::View& parent, const QRectF& frame) {
    auto* view = add(parent, new platform::View(), frame);
    view->setBackgroundColor(Qt::white);
    view->setCornerRadius(20);
    return view;
}

// One row to draw: its caption, its cell state, whether the model is put in result perspective,
// and its respondent count.
struct RowCase {
    const char* label;
    State state;
    bool result;
    int respondents;
};

// A row model for one answer of a question whose right answer is "b".
std::shared_ptr<ChoiceViewModel> rowModel(const RowCase& c,
                                          const std::shared_ptr<QuestionnaireSocketEvent>& event,
                                          const Choice& choice) {
    // Every row shares the same event; only state, perspective and respondents vary per case.
    auto model =
        std::make_shared<ChoiceViewModel>(event, choice, 20, c.state, false, std::nullopt, true);
    model->setResultPerspective(c.result);
    model->setNumberOfRespondents(c.respondents);
    return model;
}

}  // namespace

TARSIO_GALLERY_PAGE(quizChoiceRows, "quiz-choice-rows",
                    "The quiz's choice row in each of its eight states") {
    // Registered before any row is built, since the rows load the heart image and click sound from
    // it.
    useDemoHostBundle();
    auto& window = page.window();
    window.setBackgroundColor(color(AppColor::grayBackground));

    auto question = std::make_shared<Question>();
    Choice right;
    right.choiceID = QStringLiteral("b");
    right.answer = QStringLiteral("Chiang Mai");
    right.isCorrentAnswer = true;
    // The question holds only the right choice, ID "b".
    question->choices = {right};
    auto event = std::make_shared<QuestionnaireSocketEvent>(question, QStringLiteral("s1"));

    // Nine cases for eight states: unselected appears twice, once from the question's side and
    // once from the result's.
    const RowCase cases[] = {
        {"selectable", State::selectable, false, 0},
        {"selected", State::selected, false, 0},
        {"unselected (question)", State::unselected, false, 0},
        {"selectedRight", State::selectedRight, true, 1},
        {"selectedWrong", State::selectedWrong, true, 1},
        {"unselectedRight", State::unselectedRight, true, 0},
        {"unselectedWrong", State::unselectedWrong, true, 0},
        {"unselected (result)", State::unselected, true, 0},
        {"disabled", State::disabled, false, 0},
    };
    const double width = gallery::screenBounds().width() - 32;
    // The card is screen width less 32, and 40 plus 78 per case tall; nine cases give 742 points.
    auto* sheet = card(window, QRectF(16, 56, width, 40 + 78 * static_cast<int>(std::size(cases))));
    // Each case takes 78 points: an 18-point caption, a 2-point gap, a 52-point row, and 6 points
    // of space.
    double y = 20;
    for (const RowCase& c : cases) {
        caption(*sheet, QString::fromLatin1(c.label), QRectF(24, y, width - 48, 18));
        auto* row = add(*sheet, new ChoiceTableViewCell(), QRectF(16, y + 20, width - 32, 52));
        // A copy of the right choice, left marked correct except in the two wrong states, where it
        // is marked not correct.
        Choice shown = right;
        shown.isCorrentAnswer =
            c.state != State::selectedWrong && c.state != State::unselectedWrong;
        row->setProperties(rowModel(c, event, shown), nullptr);
        y += 78;
    }
    page.show();
    // Icons pop in by 0.9 s, bars have grown by 2.0 s.
    page.advance(2.1);
    page.capture();
}

TARSIO_GALLERY_PAGE(quizResultBanners, "quiz-result-banners",
                    "The quiz's result banner in each of its kinds") {
    auto& window = page.window();
    window.setBackgroundColor(color(AppColor::grayBackground));
    const std::pair<const char*, ResultIndicatorType> kinds[] = {
        {"correct", ResultIndicatorType::correct},
        {"incorrect", ResultIndicatorType::incorrect},
        {"missed", ResultIndicatorType::missed},
        {"extraLife", ResultIndicatorType::extraLife},
        {"disabled", ResultIndicatorType::disabled},
        {"timesUp", ResultIndicatorType::timesUp},
        {"watchOnly", ResultIndicatorType::watchOnly},
        {"notAllowed", ResultIndicatorType::notAllowed},
        {"none", ResultIndicatorType::none},
        {"consensus (message)", ResultIndicatorType::consensus},
        {"noneConsensus", ResultIndicatorType::noneConsensus},
    };
    const double width = gallery::screenBounds().width() - 32;
    // As many kinds on a card as the phone shows whole; a short phone gets a second picture.
    const int count = static_cast<int>(std::size(kinds));
    // Cards hold (height − 112) / 64 kinds, truncated and clamped to 1..11; a 667-point screen
    // gives 555 / 64 = 8, so 8 kinds then 3 on a second card, while 844 points gives 11 and one
    // card.
    const int perCard =
        std::clamp(static_cast<int>((gallery::screenBounds().height() - 112) / 64), 1, count);
    for (int first = 0; first < count; first += perCard) {
        const int shown = std::min(perCard, count - first);
        // Each card is 40 points plus 64 per kind it holds.
        auto* sheet = card(window, QRectF(16, 56, width, 40 + 64 * shown));
        double y = 20;
        for (int i = first; i < first + shown; ++i) {
            const auto& [label, kind] = kinds[i];
            caption(*sheet, QString::fromLatin1(label), QRectF(24, y, width - 48, 18));
            // Each banner is 200 by 34, centred on the card 22 points below its caption.
            auto* banner =
                add(*sheet, new ResultIndicatorView(), QRectF((width - 200) / 2, y + 22, 200, 34));
            // setupUi builds the banner's child widgets; they are parented to the banner, so the
            // local Ui holder can go out of scope.
            Ui::ResultIndicatorView ui;
            ui.setupUi(banner);
            banner->animateResultViewPrestationAnimation(kind, false,
                                                         QStringLiteral("7 of 10 agreed"));
            y += 64;
        }
        // The page is shown once; later cards are added to the already shown window.
        if (first == 0) page.show();
        page.advance(0.3);
        // The first picture gets the page's default name, any later one "more".
        page.capture(first == 0 ? QString() : QStringLiteral("more"));
        // The card just captured is hidden so the next one, at the same frame, stands alone.
        sheet->setHidden(true);
    }
}
