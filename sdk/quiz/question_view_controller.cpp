#include <tarsio/quiz/question_view_controller.h>

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/brand_style.h>
#include <tarsio/foundation/color_scheme.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/haptics.h>
#include <tarsio/platform/label.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/uikit/circular_progress.h>

#include "quiz_view_helpers.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarsio {

namespace {

// The card's layout, in points. The card is as wide as kCardWidth where the screen has room,
// else the screen's width less kScreenMargin on either side; it is as high as its content: the
// ring, the question (as many lines as it takes, while the screen has room for them and the
// result banner's band), the answers (each as tall as its answer takes, in fewer lines where the
// question would not have its own otherwise) and, from time-up on, the band of the result banner.
constexpr double kCardWidth = 342;
constexpr double kScreenMargin = 14;
constexpr double kCardCornerRadius = 20;
constexpr double kCardPadding = 16;
constexpr double kTitleInset = 4;  // the question's extra inset beside the card's padding
constexpr double kRingTop = 24;
constexpr double kRingSize = 96;
constexpr double kFillSize = 58;
constexpr double kTitleTop = 132;
constexpr double kTitleGap = 10;  // between the question and the answers
constexpr double kBannerGap = 12;
constexpr double kBannerWidth = 220;
constexpr double kBannerHeight = 36;
constexpr double kCardBottomPadding = 18;
// The ring's arc and track, as shares of its size.
constexpr double kRingProgressThickness = 0.2;
constexpr double kRingTrackThickness = 0.1;
constexpr double kRingStartAngle = -90;  // 12 o'clock
// The highest count that still has the resting colour.
constexpr double kRestingColourMaxCount = 100;

QString countText(double count) {
    return QString::number(static_cast<int>(std::max(0.0, count)));
}

// The count reads white on the coloured fills and dark on the pale one of time-up.
QColor countColour(const Color& fill) {
    constexpr double kPaleFill = 0.85;  // relative luminance above which white text fades out
    const double luminance = 0.2126 * fill.red + 0.7152 * fill.green + 0.0722 * fill.blue;
    return luminance > kPaleFill ? QColor(palette::darkGray())
                                 : QColor(typography::liveQuestionCountdownText().textColor);
}

}  // namespace

void Ui::ZenaroQuestion::setupUi(platform::View* root) {
    overlayView = new platform::View(root);
    overlayView->setObjectName(QStringLiteral("overlayView"));
    overlayView->setBackgroundColor(Qt::black);

    containerView = new platform::View(root);
    containerView->setObjectName(QStringLiteral("containerView"));
    containerView->setBackgroundColor(Qt::white);
    containerView->setCornerRadius(kCardCornerRadius);
    // The confetti of a right answer falls inside the rounded card (the dimmed show behind it
    // would hide a shadow anyway).
    containerView->setClipsToBounds(true);

    appLogoImageView = new core::ImageView(containerView);
    appLogoImageView->setObjectName(QStringLiteral("appLogoImageView"));

    timerProgressBar = new ZelCircularProgress(containerView);
    timerProgressBar->setObjectName(QStringLiteral("timerProgressBar"));
    timerProgressBar->setStartAngle(kRingStartAngle);

    timerProgressFillView = new platform::View(containerView);
    timerProgressFillView->setObjectName(QStringLiteral("timerProgressFillView"));
    timerProgressFillView->setCornerRadius(kFillSize / 2);

    timerProgressLabelView = new platform::View(containerView);
    timerProgressLabelView->setUserInteractionEnabled(false);
    timerProgressLabel = new platform::TabularFiguresLabel(timerProgressLabelView);
    timerProgressLabel->setObjectName(QStringLiteral("timerProgressLabel"));
    timerProgressLabel->setTextFormat(Qt::PlainText);
    timerProgressLabel->setAlignment(Qt::AlignCenter);
    setBrandStyle(timerProgressLabel, typography::liveQuestionCountdownText());
    QFont countFont = timerProgressLabel->font();
    countFont.setWeight(QFont::DemiBold);
    timerProgressLabel->setFont(countFont);

    // A QLabel would cut a long question through the middle of its last visible line.
    titleLabel = new platform::Label(containerView);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setNumberOfLines(0);  // the card's room bounds it
    titleLabel->setTextAlignment(Qt::AlignHCenter);
    const BrandStyle& titleStyle = typography::liveQuestionText();
    QFont titleFont = titleStyle.customFont();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleLabel->setTextColor(titleStyle.textColor.toQColor());

    tableView = new platform::TableView(containerView);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setScrollEnabled(false);
    tableView->registerCellClass<tarsio::ChoiceTableViewCell>(
        QString::fromLatin1(tarsio::ChoiceTableViewCell::kReuseIdentifier));

    resultContainerView = new tarsio::ResultIndicatorView(containerView);
    resultContainerView->setObjectName(QStringLiteral("resultContainerView"));
    resultContainerView->setFrame(QRectF(0, 0, kBannerWidth, kBannerHeight));
    Ui::ResultIndicatorView banner;
    banner.setupUi(resultContainerView);

    timerProgressLineConstraint = std::make_unique<LayoutConstraint>(root, 0);
    tableViewHeightConstraint =
        std::make_unique<LayoutConstraint>(root, tarsio::QuestionViewController::kTableHeight);
    containerViewConterVerticalConstraint = std::make_unique<LayoutConstraint>(root, 0);
}

namespace {
double cardWidthOn(double width) {
    return std::max(0.0, std::min(kCardWidth, width - 2 * kScreenMargin));
}
}  // namespace

double Ui::ZenaroQuestion::tableWidth(double width) {
    return std::max(0.0, cardWidthOn(width) - 2 * kCardPadding);
}

double Ui::ZenaroQuestion::titleWidth(double width) {
    return std::max(0.0, cardWidthOn(width) - 2 * (kCardPadding + kTitleInset));
}

double Ui::ZenaroQuestion::textRoom(double height) {
    const double band = kBannerGap + kBannerHeight;
    const double fixed = kTitleTop + kTitleGap + kCardBottomPadding;
    return std::max(0.0, height - 2 * kScreenMargin - fixed - band);
}

void Ui::ZenaroQuestion::layout(platform::View* root) {
    const QRectF bounds = root->bounds();
    overlayView->setFrame(bounds);
    const double cardWidth = cardWidthOn(bounds.width());
    const double titleWidth = Ui::ZenaroQuestion::titleWidth(bounds.width());
    const double tableHeight = tableViewHeightConstraint->constant();
    const double band = kBannerGap + kBannerHeight;
    const double fixed = kTitleTop + kTitleGap + tableHeight + kCardBottomPadding;
    // The question gives up lines before the card outgrows the screen, with the band of the
    // result banner that it grows by from time-up on: so the question reads the same on the
    // result card as it did while it counted down. The answers have given up theirs first.
    const double titleRoom = std::max(0.0, textRoom(bounds.height()) - tableHeight);
    const double titleHeight =
        std::min(titleRoom, titleLabel->sizeThatFits(QSizeF(titleWidth, 0)).height());
    const double tableTop = kTitleTop + titleHeight + kTitleGap;
    const double bannerTop = tableTop + tableHeight + kBannerGap;
    const double cardHeight = fixed + titleHeight + (showsResultBanner ? band : 0);
    const QRectF card(
        (bounds.width() - cardWidth) / 2,
        (bounds.height() - cardHeight) / 2 + containerViewConterVerticalConstraint->constant(),
        cardWidth, cardHeight);
    // The card's own transform animates around its centre; its frame stays put meanwhile.
    if (containerView->frame().size() != card.size() ||
        containerView->frame().topLeft() != card.topLeft()) {
        containerView->setFrame(card);
    }
    const QRectF ring((cardWidth - kRingSize) / 2, kRingTop, kRingSize, kRingSize);
    timerProgressBar->setFrame(ring);
    timerProgressLabelView->setFrame(ring);
    timerProgressLabel->setGeometry(
        QRect(0, 0, static_cast<int>(kRingSize), static_cast<int>(kRingSize)));
    timerProgressFillView->setFrame(QRectF(ring.center() - QPointF(kFillSize / 2, kFillSize / 2),
                                           QSizeF(kFillSize, kFillSize)));
    appLogoImageView->setFrame(ring);
    titleLabel->setFrame(
        QRectF(kCardPadding + kTitleInset, kTitleTop, titleWidth, std::ceil(titleHeight)));
    tableView->setFrame(QRectF(kCardPadding, tableTop, tableWidth(bounds.width()), tableHeight));
    if (resultContainerView) {
        // Wider for a title that needs it, within the card's padding.
        const double bannerWidth =
            std::min(std::max(kBannerWidth, resultContainerView->sizeThatFits({}).width()),
                     std::max(kBannerWidth, cardWidth - 2 * kCardPadding));
        resultContainerView->setFrame(
            QRectF((cardWidth - bannerWidth) / 2, bannerTop, bannerWidth, kBannerHeight));
        resultContainerView->setHidden(!showsResultBanner);
    }
}

std::shared_ptr<QuestionViewController> QuestionViewController::make() {
    auto* popup = new QuestionViewController();
    // The parent controller deletes a popup that has left it; the last reference deletes one that
    // never got that far.
    return std::shared_ptr<QuestionViewController>(
        popup, [guard = QPointer<QuestionViewController>(popup)](QuestionViewController*) {
            if (guard) guard->deleteLater();
        });
}

QuestionViewController::QuestionViewController(QObject* parent) : PopUpViewController(parent) {}

QuestionViewController::~QuestionViewController() = default;

QuestionViewControllerDelegate* QuestionViewController::delegate() const {
    return delegate_.get();
}

void QuestionViewController::setDelegate(QuestionViewControllerDelegate* delegate) {
    delegate_ = delegate;
}

Color QuestionViewController::progressColor() const {
    using enum ColorScheme;
    const double count = timerCurrentCount_;
    if (count == 1) return color(timerProgressBarProgress1);
    if (count == 2) return color(timerProgressBarProgress2);
    if (count == 3) return color(timerProgressBarProgress3);
    if (count >= 4 && count <= kRestingColourMaxCount) return color(timerProgressBarProgress4);
    return color(timerProgressBarProgress0);
}

double QuestionViewController::currentAngle() const {
    const double share = (timerMaxCount - timerCurrentCount_) / (timerMaxCount - 1);
    return share > 1 ? 360 : share * 360;
}

void QuestionViewController::display(std::function<void()> completion) {
    displayCompletion_ = std::move(completion);
    platform::ViewController* parent = parentController;
    if (!parent) {
        // Nothing to show in: the queue must not wait for a popup that never comes.
        completeDisplay();
        return;
    }
    platform::View* host = parent->view();
    view()->setFrame(host->bounds());
    parent->addChild(this);
    const QList<QWidget*> subviews = host->subviews();
    if (!subviews.isEmpty() && qobject_cast<PopupPanel*>(subviews.last())) {
        host->insertSubview(view(), static_cast<int>(subviews.size()) - 1);
    } else {
        host->addSubview(view());
    }
    didMove(parent);
}

void QuestionViewController::closePopup() {
    if (closing_ || !parent()) return;
    closing_ = true;
    willMove(nullptr);
    if (platform::View* own = viewIfLoaded()) own->removeFromSuperview();
    removeFromParent();
    // Also when the popup was not on screen (its parent covered), so no disappearance came.
    finish();
}

void QuestionViewController::finish() {
    timer_.cancel();
    deallocateAudioPlayers();
    completeDisplay();
}

void QuestionViewController::dismiss() {
    closePopup();
}

void QuestionViewController::completeDisplay() {
    if (displayCompleted_) return;
    displayCompleted_ = true;
    if (auto completion = std::move(displayCompletion_)) completion();
}

void QuestionViewController::viewDidLoad() {
    ui_.setupUi(view());
    setContainerView(ui_.containerView);
    setOverlayView(ui_.overlayView);
    PopUpViewController::viewDidLoad();
    ui_.tableView->setDataSource(this);
    ui_.tableView->setDelegate(this);
    addKeyboardWillShowNotification();
    addKeyboardWillHideNotification();
}

void QuestionViewController::viewDidLayoutSubviews() {
    PopUpViewController::viewDidLayoutSubviews();
    fitRowsTo(view()->bounds().size());
    ui_.layout(view());
}

void QuestionViewController::fitRowsTo(const QSizeF& screen) {
    if (!viewModel || screen == rowsFittedTo_) return;
    rowsFittedTo_ = screen;
    const double width = Ui::ZenaroQuestion::tableWidth(screen.width());
    QStringList answers;
    for (int row = 0; row < kRowCount; ++row) {
        const auto model = viewModel->getChoiceViewModel(row);
        answers << (model ? model->answer().value_or(QString()) : QString());
    }
    // The question is what the user reads first: where it and the answers in all their lines
    // would outgrow the card's room, the answers give up lines, the longest first (each then ends
    // in an ellipsis), before the question gives up any.
    const double room = Ui::ZenaroQuestion::textRoom(screen.height());
    const double question = std::ceil(
        ui_.titleLabel->sizeThatFits(QSizeF(Ui::ZenaroQuestion::titleWidth(screen.width()), 0))
            .height());
    std::array<double, kRowCount> heights{};
    for (int lines = ChoiceTableViewCell::kTitleMaximumLines; lines >= 1; --lines) {
        for (int row = 0; row < kRowCount; ++row) {
            heights[std::size_t(row)] = ChoiceTableViewCell::rowHeight(answers[row], width, lines);
        }
        if (question + std::accumulate(heights.begin(), heights.end(), 0.0) <= room) break;
    }
    if (heights == rowHeights_) return;
    rowHeights_ = heights;
    double table = 0;
    for (const double height : heights) table += height;
    ui_.tableViewHeightConstraint->setConstant(table);
    ui_.tableView->reloadData();
}

void QuestionViewController::viewWillAppear(bool animated) {
    PopUpViewController::viewWillAppear(animated);
    // Shown again after a pushed screen covered it: the countdown goes on where it is.
    if (interfaceSetUp_) return;
    interfaceSetUp_ = true;
    setupInterface();
    setTimerCurrentCount();
}

void QuestionViewController::viewDidAppear(bool animated) {
    if (countdownStarted_) {
        platform::ViewController::viewDidAppear(animated);
        return;
    }
    PopUpViewController::viewDidAppear(animated, [this] { shouldStartTimer(); });
    showResultView(animationDuration());
}

void QuestionViewController::viewDidDisappear(bool animated) {
    PopUpViewController::viewDidDisappear(animated);
    deallocateAudioPlayers();
    // Covered by a pushed screen, the popup stays the parent's child and its countdown runs on;
    // removed from the parent, it is done.
    if (closing_ || parent() == nullptr) finish();
}

void QuestionViewController::setupInterface() {
    view()->setBackgroundColor(Color::platformClear());
    ui_.titleLabel->setText(viewModel->questionTitle().value_or(QString()));
    if (const int choices = viewModel->numberOfChoices(); choices > kRowCount) {
        qCWarning(lcQuiz).noquote() << QStringLiteral(
                                           "The question has %1 choices; the card shows the "
                                           "first %2.")
                                           .arg(choices)
                                           .arg(kRowCount);
    }
    rowsFittedTo_.reset();  // the rows are measured for these texts on the next layout
    if (ZelCircularProgress* ring = ui_.timerProgressBar) {
        ring->setAngle(0);
        ring->setProgressThickness(kRingProgressThickness);
        ring->setProgressColors({progressColor()});
        ring->setTrackThickness(kRingTrackThickness);
        ring->setTrackColor(color(ColorScheme::timerProgressBarTrackColor));
    }
    if (ui_.timerProgressFillView) ui_.timerProgressFillView->setBackgroundColor(progressColor());
    if (ui_.appLogoImageView) ui_.appLogoImageView->setHidden(true);
    if (ui_.timerProgressLabel) {
        ui_.timerProgressLabel->setText(QStringLiteral(" "));
        // Above its siblings.
        if (ui_.timerProgressLabelView) ui_.timerProgressLabelView->raise();
    }
    ui_.tableView->setEstimatedRowHeight(kRowHeight);
    ui_.tableView->setRowHeight(platform::TableView::automaticDimension);
    ui_.tableView->reloadData();
    view()->setNeedsLayout();
}

void QuestionViewController::setTimerCurrentCount() {
    timerCurrentCount_ = timerMaxCount;
    if (ui_.timerProgressBar) ui_.timerProgressBar->setAngle(currentAngle());
    updateTimerProgressBarColor();
}

bool QuestionViewController::shouldStartTimer() {
    if (countdownStarted_) return false;
    countdownStarted_ = true;
    timerDidSchedule();
    startTimer();
    return true;
}

void QuestionViewController::startTimer() {
    if (timerCurrentCount_ <= 0) return;
    timer_ = platform::Scheduler::main().every(kTickInterval, [this] { timerDidSchedule(); }, this);
}

void QuestionViewController::timerDidSchedule() {
    timerCurrentCount_ -= 1;
    if (timerCurrentCount_ <= 0) {
        timer_.cancel();
        timer_ = {};
        showResultBannerBand();
        disabledSelectableCells();
        viewModel->trackAnswerSelection();
        const QPointer<QuestionViewController> self(this);
        showResultView(animationDuration(), [self](bool) {
            if (self) self->reportSelectedChoice();
        });
    } else if (ui_.timerProgressBar) {
        ui_.timerProgressBar->animate(currentAngle(), kTickInterval, true);
    }
    const CountdownSound sound = countdownSound();
    playSoundEffect(sound.url, sound.numberOfLoop);
    if (ui_.timerProgressBar) {
        updateTimerIndicatorAnimation();
        updateTimerProgressBarColor();
    } else {
        updateTimerLabel();
        updateTimerProgressLine();
    }
}

void QuestionViewController::showResultBannerBand() {
    if (ui_.showsResultBanner || !isViewLoaded()) return;
    ui_.showsResultBanner = true;
    // The card grows by the banner's band as the banner comes.
    const QPointer<platform::View> root(view());
    Animator::Parameters grow;
    grow.duration = animationDuration();
    grow.owner = this;
    Animator::shared().animate(grow, {}, [root] {
        if (!root) return;
        root->setNeedsLayout();
        root->layoutIfNeeded();
    });
}

void QuestionViewController::reportSelectedChoice() {
    if (choiceReported_) return;
    const auto& index = viewModel->userSelectedChoiceIndex();
    if (!index) return;
    const auto row = viewModel->getChoiceViewModel(*index);
    if (!row || !row->choice()) return;
    choiceReported_ = true;
    if (QuestionViewControllerDelegate* target = delegate()) {
        target->userDidSelectedChoice(*index, *row->choice(), viewModel->event());
    }
}

void QuestionViewController::updateTimerIndicatorAnimation() {
    if (ui_.timerProgressLabel) ui_.timerProgressLabel->setText(countText(timerCurrentCount_));
    const QList<QPointer<platform::View>> pulsing{ui_.timerProgressFillView, ui_.timerProgressBar,
                                                  ui_.timerProgressLabelView};
    const auto scaleAll = [pulsing](const platform::Transform& transform) {
        for (const auto& view : pulsing) {
            if (view) view->setTransform(transform);
        }
    };
    Animator::Parameters pulse;
    pulse.isEnabled = timerCurrentCount_ <= kPulseFromCount;
    pulse.duration = kPulseDuration;
    pulse.owner = this;
    Animator::shared().animate(
        pulse, [scaleAll] { scaleAll(platform::Transform::scale(kPulseScale)); },
        [scaleAll] { scaleAll(platform::Transform::identity()); });
}

void QuestionViewController::updateTimerProgressBarColor() {
    const Color colour = progressColor();
    if (ui_.timerProgressBar) ui_.timerProgressBar->setProgressColors({colour});
    if (ui_.timerProgressLabel)
        quizviews::setTextColour(ui_.timerProgressLabel, countColour(colour));
    const QPointer<platform::View> fill(ui_.timerProgressFillView);
    Animator::Parameters fade;
    fade.duration = animationDuration();
    fade.owner = this;
    Animator::shared().animate(fade, {}, [fill, colour] {
        if (fill) fill->setBackgroundColor(colour);
    });
}

void QuestionViewController::updateTimerLabel() {
    if (!ui_.timerProgressLabel) return;
    const int count = static_cast<int>(std::max(0.0, timerCurrentCount_));
    ui_.timerProgressLabel->setText(QStringLiteral("%1:00").arg(count, 2, 10, QLatin1Char('0')));
}

void QuestionViewController::updateTimerProgressLine() {
    if (!ui_.containerView || !ui_.timerProgressLineConstraint) return;
    const double width = ui_.containerView->frame().width();
    ui_.timerProgressLineConstraint->setConstant(width -
                                                 width * (std::trunc(timerCurrentCount_) / 10));
    const QPointer<platform::View> root(view());
    platform::animate(animationDuration(), [root] {
        if (root) root->layoutIfNeeded();
    });
}

void QuestionViewController::vibrateDevice() {
    platform::Haptics::vibrate();
}

int QuestionViewController::numberOfRows(platform::TableView&) {
    return kRowCount;
}

std::optional<double> QuestionViewController::heightForRow(platform::TableView&, int row) {
    if (row < 0 || row >= kRowCount || rowHeights_[std::size_t(row)] <= 0) return kRowHeight;
    return rowHeights_[std::size_t(row)];
}

platform::TableViewCell* QuestionViewController::cellForRow(platform::TableView& table, int row) {
    return getChoiceTableViewCell(table, row);
}

platform::TableViewCell* QuestionViewController::getChoiceTableViewCell(platform::TableView& table,
                                                                        int row) {
    auto* cell = qobject_cast<ChoiceTableViewCell*>(
        table.dequeueReusableCell(QString::fromLatin1(ChoiceTableViewCell::kReuseIdentifier)));
    auto model = viewModel->getChoiceViewModel(row);
    if (!cell || !model) {
        delete cell;
        return new platform::TableViewCell();
    }
    model->setResultPerspective(viewModel->isResultPerspective());
    // The locked-in row shows a full bar. A choice without an id is never the locked-in one, also
    // when none was locked in.
    const std::optional<QString>& chosen = viewModel->userSelectedChoiceId();
    const bool locked = chosen && model->choice() && model->choice()->choiceID == chosen;
    model->setNumberOfRespondents(locked ? 1 : 0);
    cell->setProperties(model, this);
    return cell;
}

void QuestionViewController::didSelectTableViewCell(BaseTableViewCell* cell) {
    if (!cell || cell->row() < 0) return;
    handleSelectingChoice(cell, cell->row());
}

void QuestionViewController::handleSelectingChoice(BaseTableViewCell* cell, int row) {
    if (!viewModel->isQuestionPerspective()) return;
    auto* choiceRow = qobject_cast<ChoiceTableViewCell*>(cell);
    if (!choiceRow || !choiceRow->viewModel()) return;
    switch (choiceRow->state()) {
        case ChoiceTableViewCellState::selectable: {
            const auto& choice = choiceRow->viewModel()->choice();
            if (!choice || !choice->choiceID) return;
            viewModel->setUserSelectedChoice(*choice->choiceID);
            viewModel->setUserSelectedChoiceIndex(row);
            ui_.tableView->reloadData();
            break;
        }
        case ChoiceTableViewCellState::unselected:
            choiceRow->shakeDisabledChoiceTableViewCell();
            vibrateDevice();
            break;
        default:
            break;
    }
}

void QuestionViewController::disabledSelectableCells() {
    for (platform::TableViewCell* cell : ui_.tableView->visibleCells()) {
        if (auto* row = qobject_cast<ChoiceTableViewCell*>(cell)) row->disabledSelectable();
    }
}

void QuestionViewController::keyboardWillShow(const QRectF& frame) {
    KeyboardNotificationSupport::keyboardWillShow(frame);
    viewModel->setKeyboardFrame(frame);
}

void QuestionViewController::keyboardWillHide(const QRectF& frame) {
    KeyboardNotificationSupport::keyboardWillHide(frame);
    viewModel->setKeyboardFrame(QRectF());
}

}  // namespace tarsio
