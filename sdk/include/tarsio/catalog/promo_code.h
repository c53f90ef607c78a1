#pragma once

// The promo-code list: the content of the bottom panel that the live show screen opens from its
// promo-code button. The title "Promo codes" above one row per voucher of the show: the voucher's
// description and a COPY button. A tap copies the code to the pasteboard, tells the voucher
// delegate, and shows COPIED on a disabled button for 3 seconds before the row reads COPY again.
//
// The live show screen opens it so:
//
//     auto* promo = PromoCodeViewController::instantiate();   // the interface file "PromoCodeView"
//     promo->showId = showId;
//     promo->voucherDelegate = this;
//     auto* panel = new PopupPanelController();
//     ... panel->panelMinimumHeight, dismissOnTapOutside, onDismiss ...
//     promo->popupPanelController = panel;
//     panel->present(this, promo, nullptr, true);
//
// The container hands the three values to the list it embeds when its view loads, and has the list
// load the show's vouchers each time it comes on screen: a list seen before shows its cached
// vouchers at once and the fresh ones when they come. Each list has a fetch use case (and so a
// cache) of its own. A COPIED row goes back to COPY in the row that shows that voucher then, never
// in a row reused for another voucher. Both hold the voucher delegate weakly. Main thread only.
//
// The panel opens at the height its presenter gives it. Once the rows are laid out, the container
// makes the panel as tall as its title and first rows need when that is more (up to the panel's
// maximum height, past which the list scrolls), and back down to the presenter's height when it
// needs less; the last row scrolls up clear of the home indicator.

#include <tarsio/catalog/clipboard.h>
#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/voucher.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QLabel>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tarsio {

class PopupPanelController;
class ShowVoucherListTableViewController;
class VoucherCodeButton;

class PromoCodePresenter {
public:
    static constexpr auto title = "Promo codes";
    QString getTitle() const { return QString::fromLatin1(title); }
};

class ShowVoucherListPresenter {
public:
    QString getVoucherCallToActionText() const { return QStringLiteral("Copy").toUpper(); }
    QString getVoucherCallToActionTextWithCopiedStatus() const {
        return QStringLiteral("Copied").toUpper();
    }
    QString getVoucherDescription(const Voucher& voucher) const { return voucher.description(); }
};

struct ShowVoucherTableViewCellViewModel {
    QString voucherDescription;
    QString callToActionText;
    bool shouldCallToActionBeDisabled = false;

    bool operator==(const ShowVoucherTableViewCellViewModel&) const = default;
};

namespace Ui {
// The list's prototype row: the voucher icon, the description and the copy button.
struct ShowVoucherTableViewCell {
    platform::View* iconView = nullptr;
    platform::Label* descriptionLabel = nullptr;
    VoucherCodeButton* copyButton = nullptr;
    platform::View* separatorView = nullptr;

    void setupUi(platform::View* root);
    void layout(platform::View* root);
};

// The interface file "PromoCodeView": the title above the embedded list.
struct PromoCodeView {
    platform::TextLabel* titleLabel = nullptr;
    platform::View* listContainerView = nullptr;

    void setupUi(platform::View* root);
    void layout(platform::View* root);
};
}  // namespace Ui

class ShowVoucherTableViewCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static constexpr auto reuseIdentifier = "ShowVoucherTableViewCell";

    explicit ShowVoucherTableViewCell(
        const QString& identifier = QString::fromLatin1(reuseIdentifier),
        QWidget* parent = nullptr);
    ~ShowVoucherTableViewCell() override;

    platform::Label* descriptionLabel() const { return ui_.descriptionLabel; }
    VoucherCodeButton* copyButton() const { return ui_.copyButton; }

    // As wide as `size.width()`, and as tall as the list's row or, for a description that needs
    // more room, as its lines with the row's padding: the row grows so the text shows whole (up
    // to five lines, the last ending in an ellipsis where text is left).
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;

    // Set by the list for every row.
    std::function<void()> copyDidTouchUpInside;
    // The voucher the row shows now; set by the list.
    std::shared_ptr<const Voucher> voucher;

    // The description; the button enabled exactly when the model says so, with the text as the
    // title of the state it is in (the other state's title stays).
    void updateView(const ShowVoucherTableViewCellViewModel& viewModel);
    // The last row of the list has no rule beneath it.
    void setSeparatorHidden(bool hidden);
    // The copy button's action.
    void copyButtonDidTouchUpInside();

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    Ui::ShowVoucherTableViewCell ui_;
};

class ShowVoucherListTableViewController : public platform::ViewController,
                                           public platform::TableViewDataSource {
    Q_OBJECT

public:
    // The rows' height, or more for a row whose description needs it.
    static constexpr double kRowHeight = 72;
    // Seconds a copied row shows COPIED.
    static constexpr double kCopiedDuration = 3.0;

    explicit ShowVoucherListTableViewController(QObject* parent = nullptr);
    ~ShowVoucherListTableViewController() override;

    std::optional<QString> showId;
    WeakDelegate<VoucherDelegate> voucherDelegate;
    QPointer<PopupPanelController> popupPanelController;  // handed on; never read

    platform::TableView* tableView() const;
    // The rows; none until the first list has arrived.
    const std::optional<VoucherList>& vouchers() const { return vouchers_; }

    // (Re)loads the show's vouchers; nothing without a show id.
    void updateView();
    // Runs each time the table has taken a new list of vouchers.
    std::function<void()> onRowsChanged;

    // The height of the first `count` rows (all of them when there are fewer), as the table lays
    // them out `width` points wide.
    [[nodiscard]] double heightOfRows(int count, double width) const;

    int numberOfRows(platform::TableView& table) override;
    platform::TableViewCell* cellForRow(platform::TableView& table, int row) override;

    // Class-level slot; empty until VoucherDependency::inject() fills it.
    static std::shared_ptr<ClipboardFactory> clipboardFactory;
    static void resetSlots() { clipboardFactory.reset(); }

protected:
    void loadView() override;

private:
    void updateView(VoucherList vouchers);
    // The visible row that shows `voucher` now, if any.
    ShowVoucherTableViewCell* cellShowing(const std::shared_ptr<const Voucher>& voucher) const;
    void updateCellWithNormalStatus(ShowVoucherTableViewCell& cell, const Voucher& voucher);
    void updateCellWithCopiedStatus(ShowVoucherTableViewCell& cell, const Voucher& voucher);
    ShowVoucherTableViewCellViewModel makeShowVoucherTableViewCellViewModel(
        const Voucher& voucher) const;
    ShowVoucherTableViewCellViewModel makeShowVoucherTableViewCellViewModelWithCopiedStatus(
        const Voucher& voucher) const;
    void copy(const std::shared_ptr<const Voucher>& voucher);
    void didWinVoucher(const std::shared_ptr<const Voucher>& voucher);

    FetchAllShowVouchers fetchAllShowVouchers_;
    std::optional<VoucherList> vouchers_;
    ShowVoucherListPresenter presenter_;
    std::shared_ptr<ClipboardCopying> clipboard_;
    // The latest copy of each voucher: only its own reset turns the row back.
    std::map<const Voucher*, quint64> copies_;
    quint64 copyCount_ = 0;
    // Measures rows off screen, made on first use.
    mutable std::unique_ptr<ShowVoucherTableViewCell> sizingCell_;
};

// The live show screen holds it as its PromoCodeListing (hosted_features.h), whose `showId`,
// `voucherDelegate` and `popupPanelController` it sets before the view loads.
class PromoCodeViewController : public PromoCodeListing {
    Q_OBJECT

public:
    // The panel shows this many rows whole at most without scrolling, unless its presenter made
    // it taller; below them, the top of the next row shows that the list goes on.
    static constexpr int kRowsShownWhole = 3;
    static constexpr double kNextRowPeek = 28;

    // The interface file's initial controller, with its list embedded.
    static PromoCodeViewController* instantiate();

    explicit PromoCodeViewController(QObject* parent = nullptr);
    ~PromoCodeViewController() override;

    platform::TextLabel* titleLabel() const { return titleLabel_; }
    // Sets the label's text to the title.
    void setTitleLabel(platform::TextLabel* label);

    // The first child, when it is the list.
    ShowVoucherListTableViewController* showVoucherListTableViewController() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The height of the panel's content area that shows the title and the rows the panel opens
    // with whole, `width` points wide: all of them up to kRowsShownWhole, else that many and
    // kNextRowPeek of the next, with the room of the home indicator below; the title alone
    // without rows.
    [[nodiscard]] double fittingContentHeight(double width) const;

protected:
    void loadView() override;

private:
    // Gives the panel the height the rows need, when it is open and the view laid out.
    void fitPanel(double width);

    // The panel the rows last fitted, and its minimum height as its presenter had set it.
    QPointer<PopupPanelController> fittedPanel_;
    double presentedHeight_ = 0;
    PromoCodePresenter presenter_;
    QPointer<platform::TextLabel> titleLabel_;
    Ui::PromoCodeView ui_;
};

}  // namespace tarsio
