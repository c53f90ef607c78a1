/*
 * Builds the promo-code panel. `PromoCodeViewController` lays out a title above an embedded
 * `ShowVoucherListTableViewController`, whose `ShowVoucherTableViewCell` rows each show one
 * voucher's description and a copy button. When the panel is about to appear, the list fetches the
 * vouchers for `showId`, reloads, then calls `onRowsChanged`, which asks the root view for a
 * layout. That layout pass measures rows with an off-screen sizing cell and raises the popup
 * panel's minimum height to fit them. Tapping a row's button copies the code, tells the voucher
 * delegate, shows the copied look, and restores the normal look after `kCopiedDuration` unless the
 * voucher was copied again. The parent copies `showId` and its delegates down in `viewDidLoad`, so
 * they must be set before its view loads.
 */
#include <tarsio/catalog/promo_code.h>

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/core/base_view.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>

#include <QLabel>

#include <algorithm>

#include <tarsio/catalog/voucher_code_button.h>
#include "catalog/catalog_style.h"
#include "catalog/layout_root_view.h"

namespace tarsio {

namespace style = catalog_detail::style;

// Static slot filled by the library's wiring. While it is empty, a copy puts nothing on the
// clipboard and logs a missing dependency, but the delegate is still told.
std::shared_ptr<ClipboardFactory> ShowVoucherListTableViewController::clipboardFactory;

namespace {

// The list's layout, in points.
constexpr double kSideInset = 20;
constexpr double kIconDiameter = 40;
constexpr double kIconSpacing = 12;
constexpr double kButtonWidth = 96;
constexpr double kButtonHeight = 36;
constexpr double kButtonSpacing = 12;
constexpr double kTitleTop = 20;
constexpr double kTitleHeight = 26;
constexpr double kListTop = 60;
// Above and below a description that needs more than the row's height.
constexpr double kRowPadding = 14;
// A description takes this many lines at most, the last ending in an ellipsis where text is left:
// the row keeps its copy button in sight with the rest.
constexpr int kDescriptionMaxLines = 5;

}  // namespace

// ---- Ui builders

void Ui::ShowVoucherTableViewCell::setupUi(platform::View* root) {
    root->setBackgroundColor(Qt::white);
    iconView = catalog_detail::makeVoucherIcon(root, kIconDiameter);
    descriptionLabel = new platform::Label(root);
    descriptionLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), 15));
    descriptionLabel->setTextColor(style::heading());
    descriptionLabel->setNumberOfLines(kDescriptionMaxLines);
    copyButton = new VoucherCodeButton(root);
    copyButton->setFontSize(13);
    // Normal is an accent fill with white text. Disabled, which is used while a row shows the
    // copied status, inverts this to a tinted fill with accent text.
    copyButton->setLook({style::accent(), Qt::white}, VoucherCodeButton::State::normal);
    copyButton->setLook({style::accentTint(), style::accent()}, VoucherCodeButton::State::disabled);
    separatorView = new platform::View(root);
    separatorView->setBackgroundColor(style::hairline());
}

namespace {
// The description's column in a row `width` points wide.
QRectF descriptionColumn(double width) {
    // Example for a 375-point row: the text starts at 20+40+12 = 72, the button at 375-20-96 =
    // 259, so the column is 259-12-72 = 175 wide. On rows too narrow for this, the width is
    // clamped to 0.
    const double textX = kSideInset + kIconDiameter + kIconSpacing;
    const double buttonX = width - kSideInset - kButtonWidth;
    return {textX, 0, std::max(0.0, buttonX - kButtonSpacing - textX), 0};
}
}  // namespace

// The icon and button are centred vertically. The description fills the whole row height between
// them, so its lines sit centred. The separator runs from the text column to the right edge along
// the bottom point.
void Ui::ShowVoucherTableViewCell::layout(platform::View* root) {
    const QRectF bounds = root->bounds();
    const double middle = bounds.height() / 2;
    iconView->setFrame({kSideInset, middle - kIconDiameter / 2, kIconDiameter, kIconDiameter});
    const double buttonX = bounds.width() - kSideInset - kButtonWidth;
    copyButton->setFrame({buttonX, middle - kButtonHeight / 2, kButtonWidth, kButtonHeight});
    const QRectF column = descriptionColumn(bounds.width());
    descriptionLabel->setFrame(QRectF(column.left(), 0, column.width(), bounds.height()));
    separatorView->setFrame({column.left(), bounds.height() - 1, bounds.width() - column.left(), 1});
}

void Ui::PromoCodeView::setupUi(platform::View* root) {
    root->setBackgroundColor(Qt::white);
    titleLabel =
        catalog_detail::makeTextLabel(root, QStringLiteral("Circular-Bold"), 20, style::heading());
    listContainerView = new platform::View(root);
}

void Ui::PromoCodeView::layout(platform::View* root) {
    const QRectF bounds = root->bounds();
    // The title is positioned as a widget geometry rounded to whole pixels by `toRect`, unlike the
    // frames set on platform views.
    titleLabel->setGeometry(
        QRectF(kSideInset, kTitleTop, bounds.width() - 2 * kSideInset, kTitleHeight).toRect());
    // The list fills everything below `kListTop`. Its height is clamped at 0 when the root is
    // shorter than 60 points.
    listContainerView->setFrame(
        {0, kListTop, bounds.width(), std::max(0.0, bounds.height() - kListTop)});
}

// ---- ShowVoucherTableViewCell

ShowVoucherTableViewCell::ShowVoucherTableViewCell(const QString& identifier, QWidget* parent)
    : platform::TableViewCell(identifier, parent) {
    ui_.setupUi(this);
    // The button keeps only a guarded pointer, so a tap that arrives after the cell is destroyed
    // does nothing.
    QPointer<ShowVoucherTableViewCell> self(this);
    ui_.copyButton->onTapped = [self] {
        if (self) self->copyButtonDidTouchUpInside();
    };
}

ShowVoucherTableViewCell::~ShowVoucherTableViewCell() = default;

void ShowVoucherTableViewCell::updateView(const ShowVoucherTableViewCellViewModel& viewModel) {
    if (ui_.descriptionLabel) {
        ui_.descriptionLabel->setText(platform::shownText(viewModel.voucherDescription));
    }
    if (!ui_.copyButton) return;
    // The enabled state and the title slot follow the same flag. The copied text is stored as the
    // disabled title, and the button's refresh on enabled change then shows it.
    ui_.copyButton->setEnabled(!viewModel.shouldCallToActionBeDisabled);
    ui_.copyButton->setTitle(viewModel.callToActionText, viewModel.shouldCallToActionBeDisabled
                                                             ? VoucherCodeButton::State::disabled
                                                             : VoucherCodeButton::State::normal);
}

void ShowVoucherTableViewCell::setSeparatorHidden(bool hidden) {
    ui_.separatorView->setHidden(hidden);
}

void ShowVoucherTableViewCell::copyButtonDidTouchUpInside() {
    if (copyDidTouchUpInside) copyDidTouchUpInside();
}

// A reused cell drops the previous row's tap handler and voucher. Until `cellForRow` sets them
// again, `cellShowing` cannot match the cell to a voucher it no longer shows.
void ShowVoucherTableViewCell::prepareForReuse() {
    platform::TableViewCell::prepareForReuse();
    copyDidTouchUpInside = nullptr;
    voucher.reset();
}

// The height is the description's wrapped height in its column plus `kRowPadding` above and below,
// and never less than `kRowHeight`. For example, a description measuring 60 points asks for 88
// unless `kRowHeight` is larger.
QSizeF ShowVoucherTableViewCell::sizeThatFits(const QSizeF& size) const {
    const double text =
        ui_.descriptionLabel->sizeThatFits(QSizeF(descriptionColumn(size.width()).width(), 0))
            .height();
    return {size.width(), std::max(ShowVoucherListTableViewController::kRowHeight,
                                   text + 2 * kRowPadding)};
}

void ShowVoucherTableViewCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    ui_.layout(this);
}

// ---- ShowVoucherListTableViewController

ShowVoucherListTableViewController::ShowVoucherListTableViewController(QObject* parent)
    : platform::ViewController(parent) {}

ShowVoucherListTableViewController::~ShowVoucherListTableViewController() = default;

// The table asks this controller for rows and cells. Rows are sized from each cell's
// `sizeThatFits`.
void ShowVoucherListTableViewController::loadView() {
    auto* table = new platform::TableView();
    table->setBackgroundColor(Qt::white);
    // A description longer than the row shows whole, up to its maximum of lines: its row grows
    // (measured from the cell), the others keep kRowHeight.
    table->setRowHeight(platform::TableView::automaticDimension);
    table->setEstimatedRowHeight(kRowHeight);
    // Rows cannot be selected. A row reacts only through its copy button.
    table->setAllowsSelection(false);
    table->registerCellClass<ShowVoucherTableViewCell>(
        QString::fromLatin1(ShowVoucherTableViewCell::reuseIdentifier));
    table->setDataSource(this);
    setView(table);
}

// Returns null before the view loads, or when the loaded view is not a `TableView`.
platform::TableView* ShowVoucherListTableViewController::tableView() const {
    return qobject_cast<platform::TableView*>(viewIfLoaded());
}

// Without a `showId` nothing is fetched. The callback holds a guarded pointer, so a result
// arriving after the controller is gone is dropped.
void ShowVoucherListTableViewController::updateView() {
    if (!showId) return;
    QPointer<ShowVoucherListTableViewController> self(this);
    fetchAllShowVouchers_.fetchAllShowVouchers(*showId, [self](const ShowVouchersResult& result) {
        // A failure keeps what the table shows.
        if (self && result) self->updateView(*result);
    });
}

// Replaces the rows, reloads the table if it is loaded, then notifies the parent so the panel can
// refit its height.
void ShowVoucherListTableViewController::updateView(VoucherList vouchers) {
    vouchers_ = std::move(vouchers);
    if (platform::TableView* table = tableView()) table->reloadData();
    if (onRowsChanged) onRowsChanged();
}

// Sums the heights of the first `count` rows, or of all rows when there are fewer vouchers. It
// fills one reused sizing cell with each voucher's normal view model and measures it at `width`.
// For example, a `count` of 3 with 2 vouchers measures 2 rows. Before any fetch it returns 0.
double ShowVoucherListTableViewController::heightOfRows(int count, double width) const {
    if (!vouchers_) return 0;
    // Created on first use and kept for later measurements. It is never added to the table.
    if (!sizingCell_) sizingCell_ = std::make_unique<ShowVoucherTableViewCell>();
    const int rows = std::min(count, static_cast<int>(vouchers_->size()));
    double height = 0;
    for (int row = 0; row < rows; ++row) {
        sizingCell_->updateView(
            makeShowVoucherTableViewCellViewModel(*(*vouchers_)[static_cast<std::size_t>(row)]));
        height += sizingCell_->sizeThatFits(QSizeF(width, 0)).height();
    }
    return height;
}

int ShowVoucherListTableViewController::numberOfRows(platform::TableView&) {
    return vouchers_ ? static_cast<int>(vouchers_->size()) : 0;
}

// A cell of another class, or a row outside the list, is returned as dequeued and left unfilled.
platform::TableViewCell* ShowVoucherListTableViewController::cellForRow(platform::TableView& table,
                                                                        int row) {
    auto* dequeued =
        table.dequeueReusableCell(QString::fromLatin1(ShowVoucherTableViewCell::reuseIdentifier));
    auto* cell = qobject_cast<ShowVoucherTableViewCell*>(dequeued);
    if (cell == nullptr || !vouchers_ || row < 0 || row >= static_cast<int>(vouchers_->size())) {
        return dequeued;
    }
    const std::shared_ptr<const Voucher> voucher = (*vouchers_)[static_cast<std::size_t>(row)];
    cell->voucher = voucher;
    // Only the last row hides its separator.
    cell->setSeparatorHidden(row + 1 == static_cast<int>(vouchers_->size()));
    updateCellWithNormalStatus(*cell, *voucher);
    QPointer<ShowVoucherListTableViewController> self(this);
    // The handler captures the voucher itself rather than the row index, so it still copies the
    // right code after a reload moves rows.
    cell->copyDidTouchUpInside = [self, voucher] {
        if (self) self->copy(voucher);
    };
    return cell;
}

// Searches only the visible cells and matches by pointer identity, not by content. Returns null
// when the table is not loaded or the voucher is scrolled off screen.
ShowVoucherTableViewCell* ShowVoucherListTableViewController::cellShowing(
    const std::shared_ptr<const Voucher>& voucher) const {
    const platform::TableView* table = tableView();
    if (table == nullptr) return nullptr;
    for (platform::TableViewCell* visible : table->visibleCells()) {
        auto* cell = qobject_cast<ShowVoucherTableViewCell*>(visible);
        if (cell != nullptr && cell->voucher == voucher) return cell;
    }
    return nullptr;
}

void ShowVoucherListTableViewController::copy(const std::shared_ptr<const Voucher>& voucher) {
    didWinVoucher(voucher);
    if (ShowVoucherTableViewCell* cell = cellShowing(voucher)) {
        updateCellWithCopiedStatus(*cell, *voucher);
    }
    // Each copy gets a new serial, stored under the voucher's address. A timer restores the normal
    // look only if its serial is still the latest. For example, copying a voucher (#1) and again
    // (#2) within `kCopiedDuration` leaves #1's timer doing nothing and lets #2's timer restore
    // the look.
    const quint64 copy = ++copyCount_;
    copies_[voucher.get()] = copy;
    QPointer<ShowVoucherListTableViewController> self(this);
    // The timer holds the voucher's shared pointer, so the address used as the key in `copies_`
    // stays taken until the timer has run.
    platform::Scheduler::main().after(kCopiedDuration, [self, voucher, copy] {
        if (!self) return;
        const auto latest = self->copies_.find(voucher.get());
        if (latest == self->copies_.end() || latest->second != copy) return;  // copied again since
        self->copies_.erase(latest);
        // The row showing that voucher now, wherever the table has put it.
        if (ShowVoucherTableViewCell* cell = self->cellShowing(voucher)) {
            self->updateCellWithNormalStatus(*cell, *voucher);
        }
    });
}

// The clipboard is made from the static factory on the first copy and then kept. A factory set
// later is used only if no clipboard exists yet.
void ShowVoucherListTableViewController::didWinVoucher(
    const std::shared_ptr<const Voucher>& voucher) {
    if (!clipboard_ && clipboardFactory) clipboard_ = clipboardFactory->make();
    if (clipboard_) {
        clipboard_->copy(voucher->code());
    } else {
        MissingDependency{QStringLiteral("ShowVoucherListTableViewController.clipboardFactory")}
            .logOnce();
    }
    if (VoucherDelegate* delegate = voucherDelegate.get()) delegate->didWinVoucher(voucher);
}

void ShowVoucherListTableViewController::updateCellWithNormalStatus(ShowVoucherTableViewCell& cell,
                                                                    const Voucher& voucher) {
    cell.updateView(makeShowVoucherTableViewCellViewModel(voucher));
}

void ShowVoucherListTableViewController::updateCellWithCopiedStatus(ShowVoucherTableViewCell& cell,
                                                                    const Voucher& voucher) {
    cell.updateView(makeShowVoucherTableViewCellViewModelWithCopiedStatus(voucher));
}

// The normal look: the description, the plain call-to-action text, and the button enabled.
ShowVoucherTableViewCellViewModel
ShowVoucherListTableViewController::makeShowVoucherTableViewCellViewModel(
    const Voucher& voucher) const {
    return {presenter_.getVoucherDescription(voucher), presenter_.getVoucherCallToActionText(),
            false};
}

// The copied look: the same description, the copied call-to-action text, and the flag that
// disables the button.
ShowVoucherTableViewCellViewModel
ShowVoucherListTableViewController::makeShowVoucherTableViewCellViewModelWithCopiedStatus(
    const Voucher& voucher) const {
    return {presenter_.getVoucherDescription(voucher),
            presenter_.getVoucherCallToActionTextWithCopiedStatus(), true};
}

// ---- PromoCodeViewController

PromoCodeViewController* PromoCodeViewController::instantiate() {
    // The controller is created without a parent, so the caller owns it.
    return new PromoCodeViewController();
}

PromoCodeViewController::PromoCodeViewController(QObject* parent) : PromoCodeListing(parent) {}

PromoCodeViewController::~PromoCodeViewController() = default;

void PromoCodeViewController::setTitleLabel(platform::TextLabel* label) {
    titleLabel_ = label;
    // A null label is stored and gets no text.
    if (label != nullptr) label->setText(presenter_.getTitle());
}

// The embedded list is taken as the first child controller, as added in `loadView`. Returns null
// if there are no children or the first child is another type.
ShowVoucherListTableViewController* PromoCodeViewController::showVoucherListTableViewController()
    const {
    const QList<platform::ViewController*> all = children();
    return all.isEmpty() ? nullptr : qobject_cast<ShowVoucherListTableViewController*>(all.first());
}

void PromoCodeViewController::loadView() {
    auto* root = new catalog_detail::LayoutRootView();
    ui_.setupUi(root);
    // Every layout pass, including the one `onRowsChanged` requests, both places the title and
    // list container and refits the panel to the current rows.
    root->layout = [this](platform::View& view) {
        ui_.layout(&view);
        fitPanel(view.bounds().width());
    };
    setView(root);
    setTitleLabel(ui_.titleLabel);
    // The embedded list, as the interface file's container holds it.
    auto* list = new ShowVoucherListTableViewController();
    // Containment order: the child is added, then its view is fitted into the container, then it
    // is told it has moved.
    addChild(list);
    core::addSubviewAndFit(ui_.listContainerView, list->view());
    list->didMove(this);
    QPointer<platform::View> laidOut(root);
    list->onRowsChanged = [laidOut] {
        if (laidOut) laidOut->setNeedsLayout();
    };
}

// With no rows, the height is only the title area: 20+26 = 46. Otherwise it is the list top, plus
// the measured height of at most `kRowsShownWhole` rows, plus `kNextRowPeek` when more rows exist
// so part of the next row shows, plus the bottom safe-area inset.
double PromoCodeViewController::fittingContentHeight(double width) const {
    const ShowVoucherListTableViewController* list = showVoucherListTableViewController();
    const int rows = list && list->vouchers() ? static_cast<int>(list->vouchers()->size()) : 0;
    if (rows == 0) return kTitleTop + kTitleHeight;
    const double peek = rows > kRowsShownWhole ? kNextRowPeek : 0;
    return kListTop + list->heightOfRows(kRowsShownWhole, width) + peek +
           platform::Screen::main().safeAreaInsets().bottom;
}

void PromoCodeViewController::fitPanel(double width) {
    // The last row scrolls up clear of the home indicator.
    if (ShowVoucherListTableViewController* list = showVoucherListTableViewController()) {
        if (platform::TableView* table = list->tableView()) {
            const double bottom = platform::Screen::main().safeAreaInsets().bottom;
            // Compared first, so repeated layout passes leave an unchanged inset alone.
            if (table->contentInset().bottom != bottom) table->setContentInset({0, 0, bottom, 0});
        }
    }
    PopupPanelController* panel = popupPanelController;
    // Nothing is fitted until a panel is presented and the view has a width.
    if (panel == nullptr || !panel->isPresented() || width <= 0) return;
    // On the first fit for each panel, its minimum height at that moment becomes the floor. For
    // example, with a floor of 300 and a maximum of 600, content of 420 gives 420, 250 gives 300,
    // and 700 gives 600.
    if (fittedPanel_ != panel) {
        fittedPanel_ = panel;
        presentedHeight_ = panel->panelMinimumHeight;
    }
    const double wanted =
        std::min(std::max(presentedHeight_, PopupPanel::kContentTop + fittingContentHeight(width)),
                 panel->panelMaximumHeight());
    // Animated, and only when the height actually changes.
    if (wanted != panel->panelMinimumHeight) panel->setPanelMinimumHeight(wanted, true);
}

// These values are copied once, so changes made to the parent after its view loads do not reach
// the list.
void PromoCodeViewController::viewDidLoad() {
    PromoCodeListing::viewDidLoad();
    if (auto* list = showVoucherListTableViewController()) {
        list->showId = showId;
        list->voucherDelegate = voucherDelegate;
        list->popupPanelController = popupPanelController;
    }
}

void PromoCodeViewController::viewWillAppear(bool animated) {
    PromoCodeListing::viewWillAppear(animated);
    // Each appearance fetches the vouchers again.
    if (auto* list = showVoucherListTableViewController()) list->updateView();
}

}  // namespace tarsio
