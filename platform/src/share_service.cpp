/*
 * Shares a list of strings through a sheet that slides up over the phone window. The sheet has a
 * preview of the joined text, Copy (to the pasteboard), Open (the first http or https address
 * among the items) and Cancel. A presenter given to ShareService replaces the sheet entirely, and
 * a link opener given to ShareSheet replaces the desktop URL handler. The sheet holds the caller's
 * completion until the dismiss animation ends, calls it with the chosen outcome and then deletes
 * itself. A sheet destroyed before that reports cancelled from its destructor.
 */
#include <tarsio/platform/share_service.h>

#include "logging.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/pasteboard.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>

#include <QDebug>
#include <QDesktopServices>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tarsio::platform {

namespace {

// The sheet's look, in points and the phone's system colours.
namespace look {
constexpr double kMargin = 16;
constexpr double kTopPadding = 20;
constexpr double kGap = 12;
constexpr double kCardRadius = 16;
constexpr double kGroupRadius = 12;
constexpr double kRowHeight = 54;
constexpr double kTextPadding = 16;
constexpr int kMaxTextLines = 4;
constexpr double kTextSize = 15;
constexpr double kActionSize = 17;
constexpr double kSeparator = 0.5;
constexpr double kPresentDuration = 0.3;
constexpr double kDismissDuration = 0.25;
const QColor kCardColour(242, 242, 247);
const QColor kGroupColour(Qt::white);
const QColor kPressedColour(229, 229, 234);
const QColor kSeparatorColour(198, 198, 200);
const QColor kTextColour(28, 28, 30);
const QColor kActionColour(0, 122, 255);
const QColor kDisabledColour(60, 60, 67, 76);
const QColor kBackdropColour(0, 0, 0, 102);
}  // namespace look

// A function-local static shared by every sheet; while it is empty, Open goes to QDesktopServices.
std::function<bool(const QUrl&)>& linkOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// The first http or https address among the items.
QUrl findLink(const QStringList& items) {
    // Compiled once. A match stops at white space, angle brackets or a double quote, so an address
    // inside quotes or markup ends there.
    static const QRegularExpression pattern(QStringLiteral(R"(https?://[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const auto& item : items) {
        const auto match = pattern.match(item);
        if (!match.hasMatch()) continue;
        // Only the first match in each item is tried. One that doesn't parse strictly, has no host
        // or has another scheme sends the search on to the next item.
        const QUrl url(match.captured(0), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            return url;
    }
    // An empty QUrl is invalid, which is what disables the Open row.
    return {};
}

enum class Glyph { none, copy, open };

// Two overlapping rounded squares, or an arrow leaving a box, drawn in `rect` with `pen`.
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& rect, const QPen& pen) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Every coordinate is a fraction of the width, so the glyph assumes a square rect.
    const double s = rect.width();
    const QPointF o = rect.topLeft();
    switch (glyph) {
        case Glyph::none:
            return;
        case Glyph::copy: {
            // Back and front are each 0.7 of the side, one shifted right and one shifted down, so
            // they overlap in the middle.
            const QRectF back(o + QPointF(0.3 * s, 0), QSizeF(0.7 * s, 0.7 * s));
            const QRectF front(o + QPointF(0, 0.3 * s), QSizeF(0.7 * s, 0.7 * s));
            // The back sheet shows only where the front one does not cover it.
            const double gap = pen.widthF() * 1.5;
            // With odd-even filling, the enlarged outer rect minus the enlarged front rect leaves
            // only the area around the front sheet. The back outline therefore stops a gap short
            // of the front one; with the rows' 1.6 pen that gap is 2.4.
            QPainterPath uncovered;
            uncovered.setFillRule(Qt::OddEvenFill);
            uncovered.addRect(rect.adjusted(-gap, -gap, gap, gap));
            uncovered.addRect(front.adjusted(-gap, -gap, gap, gap));
            painter.save();
            painter.setClipPath(uncovered);
            painter.drawRoundedRect(back, 0.14 * s, 0.14 * s);
            painter.restore();
            painter.drawRoundedRect(front, 0.14 * s, 0.14 * s);
            return;
        }
        case Glyph::open: {
            QPainterPath box;
            // The box is left open at its top-right corner: the path runs from 0.42 along the top,
            // round the left, bottom and right sides, and up to 0.58, leaving room for the arrow
            // to leave.
            box.moveTo(o + QPointF(0.42 * s, 0.1 * s));
            box.lineTo(o + QPointF(0.1 * s, 0.1 * s));
            box.lineTo(o + QPointF(0.1 * s, 0.9 * s));
            box.lineTo(o + QPointF(0.9 * s, 0.9 * s));
            box.lineTo(o + QPointF(0.9 * s, 0.58 * s));
            painter.drawPath(box);
            // The shaft runs from inside the box to the top-right corner, and the polyline draws
            // the head's two strokes meeting at that corner.
            painter.drawLine(o + QPointF(0.45 * s, 0.55 * s), o + QPointF(0.95 * s, 0.05 * s));
            painter.drawPolyline(QPolygonF{o + QPointF(0.62 * s, 0.05 * s),
                                           o + QPointF(0.95 * s, 0.05 * s),
                                           o + QPointF(0.95 * s, 0.38 * s)});
            return;
        }
    }
}

// One row of the sheet: a title (left with a glyph on the right, or centred) that darkens its
// background while a touch is held on it.
class ActionRow : public Control {
public:
    // Emphasised rows draw their title demi-bold; the sheet uses this only for Cancel.
    ActionRow(QString title, Glyph glyph, bool emphasised, QWidget* parent)
        : Control(parent), title_(std::move(title)), glyph_(glyph), emphasised_(emphasised) {}

    QString title() const { return title_; }

protected:
    void draw(QPainter& painter) override {
        const QRectF box(QPointF(0, 0), QSizeF(size()));
        // The pressed fill shows only while a touch is inside the row. The mouse handlers below
        // repaint so that it follows the touch in and out.
        if (isTouchInside()) painter.fillRect(box, look::kPressedColour);
        const QColor colour = isEnabled() ? look::kActionColour : look::kDisabledColour;
        painter.setPen(colour);
        const QFont font =
            Fonts::systemFont(look::kActionSize, emphasised_ ? QFont::DemiBold : QFont::Normal);
        // With a glyph, the title leaves a padding on the left, and on the right the glyph plus a
        // padding on each side of it: 16 + 20 + 16 = 52 points.
        constexpr double kGlyph = 20;
        // One line, ended with an ellipsis short of the glyph.
        const QRectF textBox =
            glyph_ == Glyph::none
                ? box
                : box.adjusted(look::kTextPadding, 0, -(2 * look::kTextPadding + kGlyph), 0);
        // Limited to a single line. Rows without a glyph centre the title in the whole row; rows
        // with one align it vertically only.
        drawTextLines(painter,
                      layOutText(title_, font, textBox.size(), 1,
                                 glyph_ == Glyph::none ? Qt::AlignCenter : Qt::AlignVCenter),
                      textBox.topLeft());
        if (glyph_ == Glyph::none) return;
        // A 20-point square whose right edge sits one text padding in from the row's right edge,
        // centred vertically.
        const QRectF glyphBox(box.right() - look::kTextPadding - kGlyph,
                              box.center().y() - kGlyph / 2, kGlyph, kGlyph);
        QPen pen(colour, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        drawGlyph(painter, glyph_, glyphBox, pen);
    }
    // The pressed look follows the touch.
    void mousePressEvent(QMouseEvent* event) override {
        // The base handler runs first, so the touch state is updated before the repaint reads it.
        Control::mousePressEvent(event);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Control::mouseMoveEvent(event);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Control::mouseReleaseEvent(event);
        update();
    }

private:
    QString title_;
    Glyph glyph_;
    bool emphasised_;
};

// Clipping cuts the rows' pressed fill to the group's rounded corners.
View* roundedGroup(QWidget* parent) {
    auto* group = new View(parent);
    group->setBackgroundColor(look::kGroupColour);
    group->setCornerRadius(look::kGroupRadius);
    group->setClipsToBounds(true);
    return group;
}

// The view a sheet over `parent` covers: the phone window holding it (also one inside a host's
// own widgets), else the key window.
View* sheetHost(QWidget* parent) {
    // Either lookup may find no view; presentSheet checks for that.
    if (parent != nullptr) return containingWindow(parent);
    return Window::keyWindow();
}

void presentSheet(const QStringList& items, QWidget* parent, ShareService::Completion done) {
    View* host = sheetHost(parent);
    // With nowhere to show the sheet, the completion still runs, with cancelled, so the caller
    // hears back.
    if (host == nullptr) {
        qCWarning(lcPlatform,
                  "ShareService: no window to show the share sheet in; nothing was shared");
        done(ShareOutcome::cancelled);
        return;
    }
    // The sheet has no parent until present() adds it to the host. It deletes itself after
    // dismissal.
    auto* sheet = new ShareSheet(items);
    sheet->present(host, std::move(done));
}

}  // namespace

ShareService& ShareService::shared() {
    static ShareService service;
    return service;
}

void ShareService::share(const QStringList& items, QWidget* parent, Completion completion) {
    // An empty completion is replaced by a no-op, so neither a presenter nor the sheet has to
    // check it before calling.
    if (!completion) completion = [](ShareOutcome) {};
    // A presenter set through setPresenter takes the whole request; no sheet is built.
    if (presenter_) {
        presenter_(items, parent, std::move(completion));
    } else {
        presentSheet(items, parent, std::move(completion));
    }
}

void ShareService::setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

void ShareSheet::setLinkOpener(std::function<bool(const QUrl&)> opener) {
    // Stored in the shared static, so it applies to every sheet, including ones already shown.
    linkOpener() = std::move(opener);
}

ShareSheet::ShareSheet(const QStringList& items, QWidget* parent)
    : View(parent), text_(items.join(QLatin1Char('\n'))), link_(findLink(items)) {
    auto* backdrop = new Control(this);
    backdrop->setBackgroundColor(look::kBackdropColour);
    // A tap on the dimmed area around the card cancels.
    backdrop->onTouchUpInside = [this] { dismiss(ShareOutcome::cancelled); };
    backdrop_ = backdrop;

    card_ = new View(this);
    card_->setBackgroundColor(look::kCardColour);
    card_->setCornerRadius(look::kCardRadius);

    preview_ = roundedGroup(card_);
    // Plain text (shared texts come from the backend), up to its whole lines that fit.
    label_ = new Label(text_.isEmpty() ? tr("Nothing to share") : text_, preview_);
    label_->setNumberOfLines(look::kMaxTextLines);
    label_->setFont(Fonts::systemFont(look::kTextSize));
    label_->setTextColor(look::kTextColour);

    actions_ = roundedGroup(card_);
    copy_ = new ActionRow(tr("Copy"), Glyph::copy, false, actions_);
    separator_ = new View(actions_);
    separator_->setBackgroundColor(look::kSeparatorColour);
    open_ = new ActionRow(tr("Open"), Glyph::open, false, actions_);
    copy_->setEnabled(!text_.isEmpty());
    open_->setEnabled(link_.isValid());

    cancelGroup_ = roundedGroup(card_);
    cancel_ = new ActionRow(tr("Cancel"), Glyph::none, true, cancelGroup_);

    copy_->onTouchUpInside = [this] {
        Pasteboard::general().setString(text_);
        dismiss(ShareOutcome::copied);
    };
    open_->onTouchUpInside = [this] {
        // Does nothing without a link. When the opener, or the desktop handler, reports failure,
        // the outcome is cancelled rather than opened.
        if (!link_.isValid()) return;
        const auto& opener = linkOpener();
        const bool ok = opener ? opener(link_) : QDesktopServices::openUrl(link_);
        dismiss(ok ? ShareOutcome::opened : ShareOutcome::cancelled);
    };
    cancel_->onTouchUpInside = [this] { dismiss(ShareOutcome::cancelled); };
}

// Exchanging done_ for an empty function means the completion can run at most once. After
// dismiss() has called it, nothing is reported here.
ShareSheet::~ShareSheet() {
    // Taken down with its window before it was done: nothing was shared.
    if (auto done = std::exchange(done_, {})) done(ShareOutcome::cancelled);
}

// Stacks the card's parts from the top: padding, preview, gap, the two action rows with a
// separator, gap, Cancel, then the bottom margin or the safe-area bottom inset, whichever is
// larger. For a 20-point text with insets of 34 at the bottom: 20 + 52 + 12 + 108.5 + 12 + 54 + 34
// = 292.5.
void ShareSheet::layoutSubviews() {
    const QRectF area = bounds();
    const double width = area.width() - 2 * look::kMargin;
    backdrop_->setFrame(area);

    // The text, at most kMaxTextLines whole lines, each as tall as the fonts that set it (a Thai
    // line is taller than a Latin one); the last ends in an ellipsis where text is left.
    const double textWidth = width - 2 * look::kTextPadding;
    // A zero height asks only for the height the label needs at this width; the label's line limit
    // caps it.
    const double textHeight = label_->sizeThatFits(QSizeF(textWidth, 0)).height();
    const double previewHeight = textHeight + 2 * look::kTextPadding;

    double y = look::kTopPadding;
    preview_->setFrame(QRectF(look::kMargin, y, width, previewHeight));
    label_->setGeometry(
        QRectF(look::kTextPadding, look::kTextPadding, textWidth, textHeight).toAlignedRect());
    y += previewHeight + look::kGap;

    actions_->setFrame(QRectF(look::kMargin, y, width, 2 * look::kRowHeight + look::kSeparator));
    copy_->setFrame(QRectF(0, 0, width, look::kRowHeight));
    // Starts one text padding in from the left and runs to the right edge, between the two rows.
    separator_->setFrame(
        QRectF(look::kTextPadding, look::kRowHeight, width - look::kTextPadding, look::kSeparator));
    open_->setFrame(QRectF(0, look::kRowHeight + look::kSeparator, width, look::kRowHeight));
    y += actions_->frame().height() + look::kGap;

    cancelGroup_->setFrame(QRectF(look::kMargin, y, width, look::kRowHeight));
    cancel_->setFrame(QRectF(0, 0, width, look::kRowHeight));
    y += look::kRowHeight + std::max(look::kMargin, Screen::main().safeAreaInsets().bottom);

    // Kept so that cardFrame() can place the card both shown and hidden without another layout
    // pass.
    cardHeight_ = y;
    card_->setFrame(cardFrame());
}

QRectF ShareSheet::cardFrame() const {
    // The card reaches a corner radius below the edge, so only its top corners show.
    const QRectF area = bounds();
    // Shown, the card's body ends at the bottom edge; hidden, its top sits at the bottom edge,
    // just out of view. The extra corner radius of height keeps the bottom rounded corners below
    // the edge.
    const double top = shown_ ? area.height() - cardHeight_ : area.height();
    return {0, top, area.width(), cardHeight_ + look::kCardRadius};
}

void ShareSheet::present(View* host, Completion done) {
    done_ = std::move(done);
    // Sets the starting state without animation: card below the edge, backdrop clear, sheet
    // covering the host. layoutIfNeeded computes cardHeight_, which the animation's cardFrame()
    // call depends on.
    performWithoutAnimation([&] {
        shown_ = false;
        backdrop_->setAlpha(0);
        setFrame(host->bounds());
        host->addSubview(this);
        setNeedsLayout();
        layoutIfNeeded();
    });
    // Slides the card up and fades the backdrop in together.
    animate(look::kPresentDuration, 0, AnimationOption::curveEaseOut, [&] {
        shown_ = true;
        backdrop_->setAlpha(1);
        card_->setFrame(cardFrame());
    });
}

void ShareSheet::dismiss(ShareOutcome outcome) {
    // The flag ignores a second tap or a backdrop tap during the dismissal, and disabling
    // interaction stops further touches reaching the rows.
    if (dismissing_) return;
    dismissing_ = true;
    outcome_ = outcome;
    setUserInteractionEnabled(false);
    // The sheet may be destroyed with its window before the animation ends. The guarded pointer
    // turns the completion into a no-op, and the destructor reports cancelled instead.
    QPointer<ShareSheet> self(this);
    animate(
        look::kDismissDuration, 0, AnimationOption::curveEaseIn,
        [&] {
            shown_ = false;
            backdrop_->setAlpha(0);
            card_->setFrame(cardFrame());
        },
        [self](bool) {
            if (!self) return;
            // A sheet that was presented goes with its outcome.
            if (auto done = std::exchange(self->done_, {})) {
                done(self->outcome_);
                self->deleteLater();
            }
        });
}

}  // namespace tarsio::platform
