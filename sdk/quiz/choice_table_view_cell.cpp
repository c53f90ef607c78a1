/*
 * A table row that shows one quiz answer as a rounded card. The card holds a radio button, the
 * answer text, the respondents' count, a result icon and a bar whose width follows the share of
 * respondents. setupUi builds the widgets and ends with awakeFromNib, which sets the base look.
 * setProperties then takes a view model and applies text, colours, result images, the icon's
 * pop-in and a delayed bar update, in that order. layoutSubviews places everything from fixed
 * constants, and rowHeight predicts the row's height from the same constants. A press on the
 * transparent button plays a click and tells the delegate.
 */
#include <tarsio/quiz/choice_table_view_cell.h>

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/brand_style.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/quiz/result_phase.h>

#include "quiz_view_helpers.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tarsio {

namespace {

// The card inside the row, and what sits in it.
constexpr double kCardInsetY = 5;
constexpr double kTitleInsetY = 4;  // between the card's edge and the answer's lines
constexpr double kCardCornerRadius = 12;
constexpr double kRadioSize = 22;
constexpr double kRadioLeft = 14;
constexpr double kTitleLeft = 46;
constexpr double kIconSize = 20;
constexpr double kIconRight = 12;
constexpr double kIconGap = 6;   // between the answer and the result icon
constexpr double kCountGap = 4;  // on either side of the respondents' count
constexpr double kRespondentsWidth = 36;
constexpr double kTitleFontSize = 14;
// The phone toolkit's standard light grey, which the card's border has until it is configured.
constexpr Color kToolkitLightGray{2.0 / 3, 2.0 / 3, 2.0 / 3};

// The bold face is used for picked choices and by rowHeight, so height is measured with the wider
// of the two faces.
QFont titleFont(bool bold) {
    return platform::Fonts::font(
        bold ? QStringLiteral("Circular-Bold") : QStringLiteral("Circular-Regular"),
        kTitleFontSize);
}

// Where the respondents' count stands in a card `cardWidth` points wide, and the right edge of
// the answer beside it: with the count shown, or without it.
double iconLeft(double cardWidth) {
    // For a card 300 points wide the icon starts at 300 - 12 - 20 = 268.
    return cardWidth - kIconRight - kIconSize;
}
// For a card 300 points wide the count starts at 268 - 4 - 36 = 228.
double respondentsLeft(double cardWidth) {
    return iconLeft(cardWidth) - kCountGap - kRespondentsWidth;
}
double titleRight(double cardWidth, bool counts) {
    // For a card 300 points wide the answer ends at 224 with the count shown, or at 268 - 6 = 262
    // without it.
    return counts ? respondentsLeft(cardWidth) - kCountGap : iconLeft(cardWidth) - kIconGap;
}

}  // namespace

// Builds all the widgets, then calls awakeFromNib, which needs every widget to exist.
void Ui::ChoiceTableViewCell::setupUi(tarsio::ChoiceTableViewCell* root) {
    containerView = new platform::View(root);
    containerView->setObjectName(QStringLiteral("containerView"));
    containerView->setCornerRadius(kCardCornerRadius);
    containerView->setClipsToBounds(true);
    // The card takes no touches, so a press reaches the transparent button instead.
    containerView->setUserInteractionEnabled(false);

    highlightView = new platform::View(containerView);
    highlightView->setObjectName(QStringLiteral("highlightView"));

    radioButton = new RadioButton(containerView);
    radioButton->setObjectName(QStringLiteral("radioButton"));
    // Grey ring when not selected, white ring when selected.
    radioButton->setRingColor(palette::medGray(), RadioButton::ControlState::normal);
    radioButton->setRingColor(Qt::white, RadioButton::ControlState::selected);

    // Answers of a few words take more lines rather than being cut.
    titleLabel =
        quizviews::makeLinesLabel(tarsio::ChoiceTableViewCell::kTitleMaximumLines, containerView);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    numberOfRespondentsLabel = new platform::TextLabel(containerView);
    numberOfRespondentsLabel->setObjectName(QStringLiteral("numberOfRespondentsLabel"));
    numberOfRespondentsLabel->setTextFormat(Qt::PlainText);
    numberOfRespondentsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    resultIndicatorImageView = new core::ImageView(containerView);
    resultIndicatorImageView->setObjectName(QStringLiteral("resultIndicatorImageView"));

    // Over the whole row, so a press anywhere on it is the row's press.
    transparentButton = new platform::Control(root);
    // Created after the card as a sibling, so it stacks above the card and covers the whole row.
    transparentButton->setObjectName(QStringLiteral("transparentButton"));

    // The bar starts zero wide; its constant is read back by layoutSubviews and changed by
    // setHighlightViewWidthConstraint.
    highlightViewWidthConstraint = std::make_unique<LayoutConstraint>(root, 0);
    root->awakeFromNib();
}

ChoiceTableViewCell::ChoiceTableViewCell(QString reuseIdentifier, QWidget* parent)
    : BaseTableViewCell(TableViewCellStyle::defaultStyle, std::move(reuseIdentifier), parent) {
    ui_.setupUi(this);
    // Any release inside the button counts as a press on the row, which plays the click and then
    // notifies the delegate.
    ui_.transparentButton->onTouchUpInside = [this] { cellDidPress(); };
}

ChoiceTableViewCell::~ChoiceTableViewCell() = default;

void ChoiceTableViewCell::awakeFromNib() {
    setInterface();
}

// Each widget is checked before use except the title label, which setupUi always creates.
void ChoiceTableViewCell::setInterface() {
    if (ui_.containerView) {
        // Light grey one-point border until setHighlightSelectedChoice gives the state's colour.
        ui_.containerView->setBorderColor(kToolkitLightGray);
        ui_.containerView->setBorderWidth(1);
    }
    if (ui_.highlightViewWidthConstraint) ui_.highlightViewWidthConstraint->setConstant(0);
    if (ui_.highlightView) ui_.highlightView->setCornerRadius(0);
    setBrandStyle(ui_.titleLabel, typography::liveChoiceText());
    if (ui_.numberOfRespondentsLabel)
        setBrandStyle(ui_.numberOfRespondentsLabel, typography::liveResultPeopleText());
}

void ChoiceTableViewCell::layoutSubviews() {
    BaseTableViewCell::layoutSubviews();
    const QRectF row = bounds();
    // The card is placed when the row's size changes only: a shake moves it meanwhile.
    if (ui_.containerView && row.size() != laidOutSize_) {
        // Remembering the size means later layout passes at the same size leave the card where a
        // running shake has put it.
        laidOutSize_ = row.size();
        // The card spans the row's width and leaves kCardInsetY above and below it.
        ui_.containerView->setFrame(
            QRectF(0, kCardInsetY, row.width(), row.height() - 2 * kCardInsetY));
    }
    if (ui_.transparentButton) ui_.transparentButton->setFrame(row);
    if (!ui_.containerView) return;
    const QRectF card = ui_.containerView->bounds();
    if (ui_.highlightView) {
        // The bar's width comes from the constraint's constant, so an animated change of that
        // constant widens the bar on the next layout.
        const double width =
            ui_.highlightViewWidthConstraint ? ui_.highlightViewWidthConstraint->constant() : 0;
        ui_.highlightView->setFrame(QRectF(0, 0, width, card.height()));
    }
    if (ui_.radioButton) {
        ui_.radioButton->setFrame(
            QRectF(kRadioLeft, (card.height() - kRadioSize) / 2, kRadioSize, kRadioSize));
    }
    const double iconX = iconLeft(card.width());
    if (ui_.resultIndicatorImageView) {
        ui_.resultIndicatorImageView->setFrame(
            QRectF(iconX, (card.height() - kIconSize) / 2, kIconSize, kIconSize));
    }
    const double respondentsX = respondentsLeft(card.width());
    // The respondents' count takes room from the answer only when it says something.
    const bool counts =
        ui_.numberOfRespondentsLabel && !ui_.numberOfRespondentsLabel->text().isEmpty();
    if (ui_.numberOfRespondentsLabel) {
        ui_.numberOfRespondentsLabel->setGeometry(
            QRectF(respondentsX, 0, kRespondentsWidth, card.height()).toRect());
    }
    // Without a count shown the answer gains the count's width plus one gap: 262 rather than 224
    // in a 300-point card.
    const double right = titleRight(card.width(), counts);
    // Clamped at zero, so a card narrower than the fixed parts gives the answer no width rather
    // than a negative one.
    ui_.titleLabel->setGeometry(
        QRectF(kTitleLeft, 0, std::max(0.0, right - kTitleLeft), card.height()).toRect());
}

double ChoiceTableViewCell::rowHeight(const QString& answer, double rowWidth, int maxLines) {
    // Always measured as if the count were shown, the narrower case, so the row never comes out
    // shorter than the text needs.
    const double width = std::max(1.0, titleRight(rowWidth, true) - kTitleLeft);
    // A request outside 1 to kTitleMaximumLines is clamped into that range; 0 lines becomes 1.
    const int lines = std::clamp(maxLines, 1, kTitleMaximumLines);
    const double text = platform::layOutText(platform::shownText(answer), titleFont(true),
                                             QSizeF(width, 0), lines, Qt::AlignLeft)
                            .size()
                            .height();
    // Text 36.4 points tall gives 36.4 + 2 × (5 + 4) = 54.4, rounded up to 55, unless
    // kMinimumRowHeight is larger.
    return std::max(kMinimumRowHeight, std::ceil(text + 2 * (kCardInsetY + kTitleInsetY)));
}

void ChoiceTableViewCell::setProperties(std::shared_ptr<ChoiceViewModel> viewModel,
                                        BaseTableViewCellDelegate* delegate) {
    // The steps below run in order: the icon's pop-in checks the image that
    // setResultIndicatorImageView has just set.
    viewModel_ = std::move(viewModel);
    setDelegate(delegate);
    setContent();
    setHighlightSelectedChoice();
    setResultIndicatorImageView();
    animateResultIndicatorImageView();
    updateHighlightViewWidht();
}

ChoiceTableViewCell::State ChoiceTableViewCell::state() const {
    // Debug builds stop here without a view model; release builds treat the row as disabled.
    Q_ASSERT(viewModel_);
    return viewModel_ ? viewModel_->state() : State::disabled;
}

void ChoiceTableViewCell::disabledSelectable() {
    // Only a selectable row changes; rows in any other state, or rows without a view model, are
    // left as they are.
    if (!viewModel_ || state() != State::selectable) return;
    viewModel_->setState(State::unselected);
    setHighlightSelectedChoice();
}

void ChoiceTableViewCell::setContent() {
    // A missing answer shows as empty text. A new layout is requested because whether the count is
    // empty decides the answer's width.
    ui_.titleLabel->setText(platform::shownText(viewModel_->answer().value_or(QString())));
    if (ui_.numberOfRespondentsLabel)
        ui_.numberOfRespondentsLabel->setText(viewModel_->numberOfRespondentsString());
    setNeedsLayout();
}

void ChoiceTableViewCell::setHighlightSelectedChoice() {
    // Colours and the answer's weight both follow the state: picked states get a filled radio and
    // bold text.
    const State current = state();
    const ChoiceHighlightColors colors = getHighlightSelectedChoiceColor(
        current, viewModel_->isResultPerspective(), viewModel_->isUserUseExtraLife(),
        viewModel_->isAllowedUsingExtraLife());
    if (ui_.containerView) {
        ui_.containerView->setBorderColor(colors.containerViewBorderColor);
        ui_.containerView->setBackgroundColor(colors.containerViewBackgroundColor);
    }
    if (ui_.highlightView)
        ui_.highlightView->setBackgroundColor(colors.highlightViewBackgroundColor);
    // The count's colour is the same as the title's, since roles passes one colour for both.
    quizviews::setTextColour(ui_.titleLabel, colors.titleLabelTextColor);
    if (ui_.radioButton) ui_.radioButton->setSelected(isRadioSelected(current));
    if (ui_.numberOfRespondentsLabel)
        quizviews::setTextColour(ui_.numberOfRespondentsLabel,
                                 colors.numberOfRespondentsLabelTextColor);
    ui_.titleLabel->setFont(titleFont(isRadioSelected(current)));
}

void ChoiceTableViewCell::setResultIndicatorImageView() {
    // The right and wrong images come from the SDK's bundle; the heart below comes from the main
    // bundle.
    const platform::Bundle library = currentSDKBundle();
    const platform::Image wrong = library.image(QStringLiteral("radio_button_wrong"));
    const platform::Image correct = library.image(QStringLiteral("radio_button_correct"));
    RadioButton* radio = ui_.radioButton;
    core::ImageView* icon = ui_.resultIndicatorImageView;
    const auto setRadio = [radio](bool selected, const platform::Image& image,
                                  RadioButton::ControlState state) {
        if (!radio) return;
        radio->setSelected(selected);
        radio->setImage(image, state);
    };
    const auto setIcon = [icon](const platform::Image& image) {
        if (icon) icon->setImage(image);
    };
    // The radio's image is set for the control state it will show: the selected image for picked
    // choices, the normal image for unpicked ones.
    switch (state()) {
        case State::selectedRight:
            setRadio(true, correct, RadioButton::ControlState::selected);
            setIcon(library.image(QStringLiteral("ic_correct")));
            break;
        case State::selectedWrong:
            setRadio(true, wrong, RadioButton::ControlState::selected);
            setIcon(library.image(QStringLiteral("ic_incorrect")));
            break;
        case State::unselectedRight: {
            setRadio(false, correct, RadioButton::ControlState::normal);
            // The heart shows only when the user picked no right answer, used an extra life and
            // extra lives are allowed; otherwise the icon is cleared.
            const bool heart = viewModel_->noSelectedRight() && viewModel_->isUserUseExtraLife() &&
                               viewModel_->isAllowedUsingExtraLife();
            setIcon(heart ? platform::Bundle::main().image(QStringLiteral("ic_heart_s"))
                          : platform::Image());
            break;
        }
        case State::unselectedWrong:
            setRadio(false, wrong, RadioButton::ControlState::normal);
            break;
        // States without a result clear the icon, so the pop-in below does not run for them.
        case State::disabled:
        case State::selectable:
        case State::selected:
        case State::unselected:
            setIcon(platform::Image());
            break;
    }
}

void ChoiceTableViewCell::animateResultIndicatorImageView() {
    core::ImageView* icon = ui_.resultIndicatorImageView;
    // Nothing animates when the icon has no image or the view model turns animations off.
    if (!icon || icon->image().isNull() || !viewModel_->animationEnabled()) return;
    const QPointer<core::ImageView> target(icon);
    Animator::Parameters popIn;
    // The pop-in waits two animation durations; the first closure sets the start, faded out and
    // shrunk, and the second sets the end.
    popIn.delay = 2 * value(Duration::animation);
    popIn.owner = icon;
    // The closures hold a guarded pointer, so an icon deleted before the delay ends is not
    // touched.
    animator().animate(
        popIn,
        [target] {
            if (!target) return;
            target->setAlpha(0);
            target->setTransform(platform::Transform::scale(kIconHiddenScale));
        },
        [target] {
            if (!target) return;
            target->setAlpha(1);
            target->setTransform(platform::Transform::identity());
        });
}

void ChoiceTableViewCell::updateHighlightViewWidht() {
    // One bar update per row: the latest configuration's.
    highlightUpdate_.cancel();
    // Cancelling first means a row reconfigured within kHighlightDelay applies only the latest
    // view model.
    highlightUpdate_ = platform::Scheduler::main().after(
        kHighlightDelay,
        [this] {
            // The bar animates only in the result perspective with animations on; otherwise the
            // new width is applied at once.
            const bool animated =
                viewModel_ && viewModel_->isResultPerspective() && viewModel_->animationEnabled();
            Animator::shared().layout(
                animated, kHighlightDuration, [this] { setHighlightViewWidthConstraint(); }, this);
        },
        this);
}

void ChoiceTableViewCell::setHighlightViewWidthConstraint() {
    if (ui_.highlightViewWidthConstraint && viewModel_) {
        ui_.highlightViewWidthConstraint->setConstant(
            getHighlightWidthConstraint(viewModel_->respondentsRatio()));
    }
}

double ChoiceTableViewCell::getHighlightWidthConstraint(double ratio) const {
    // While the question is open the bar stays zero wide; it also stays zero without a card.
    if (viewModel_->isQuestionPerspective() || !ui_.containerView) return 0;
    const double width = ui_.containerView->frame().width();
    // Ratio 0 gives kHighlightMinimumWidth and ratio 1 gives the card's full width; 0.5 lands
    // halfway between them. The card's frame must already be laid out.
    return kHighlightMinimumWidth + ratio * (width - kHighlightMinimumWidth);
}

void ChoiceTableViewCell::shakeDisabledChoiceTableViewCell() {
    // A shake asked for during another one is dropped.
    if (duringAnimation_ || !ui_.containerView) return;
    // The captured frame is where the card returns, so every step's offset is measured from it.
    const QRectF start = ui_.containerView->frame();
    duringAnimation_ = true;
    const QPointer<ChoiceTableViewCell> self(this);
    const QPointer<platform::View> card(ui_.containerView);
    const auto moveTo = [card](QRectF frame) {
        return [card, frame] {
            if (card) card->setFrame(frame);
        };
    };
    Animator::Parameters step;
    step.duration = kShakeStepDuration;
    step.owner = this;
    Animator::Parameters springBack = step;
    springBack.usingSpringWithDamping = kShakeSpringDamping;
    springBack.initialSpringVelocity = kShakeSpringVelocity;
    // Left by kShakeOffset, then right by kShakeOffset, then a spring back to the start; each step
    // starts from the previous one's completion.
    animator().animate(step, {}, moveTo(start.translated(-kShakeOffset, 0)), [=, this](bool) {
        if (!self) return;
        animator().animate(step, {}, moveTo(start.translated(kShakeOffset, 0)), [=, this](bool) {
            if (!self) return;
            // The flag clears only when the last step ends on a live cell; if the cell is gone,
            // the chain stops there.
            animator().animate(springBack, {}, moveTo(start), [self](bool) {
                if (self) self->duringAnimation_ = false;
            });
        });
    });
}

void ChoiceTableViewCell::cellDidPress() {
    // The click plays even when no delegate is set.
    playSelectingChoiceSoundEffect();
    if (BaseTableViewCellDelegate* target = delegate()) target->didSelectTableViewCell(this);
}

void ChoiceTableViewCell::checkRadioButton() {
    // Fills the radio alone; the state and colours stay as they were.
    if (ui_.radioButton) ui_.radioButton->setSelected(true);
}

void ChoiceTableViewCell::playSelectingChoiceSoundEffect() {
    const auto url = quizsounds::click.url();
    // No sound address leaves the press silent; 0 loops plays it once.
    if (!url) return;
    quizviews::playSound(selectingChoiceAudioPlayer_, *url, 0);
}

}  // namespace tarsio
