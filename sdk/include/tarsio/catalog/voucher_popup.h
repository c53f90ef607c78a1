#pragma once

// The won-voucher card. When the signed-in user wins a voucher during a show, a card with the
// voucher's title and description and a copy button comes up over the live show screen, in turn
// with the quiz questions of the screen's popup queue. Copying puts the code on the pasteboard,
// closes the card and tells the voucher delegate (the live show screen); a tap outside the card
// closes it without copying.
//
// The live show screen makes one controller, when the "VoucherPopupFeature" switch is on, with its
// popup queue, makes itself the delegate, and starts it once its view has loaded:
//
//     voucherPopups_ = new VoucherPopupController(popupController(), this);
//     voucherPopups_->setVoucherDelegate(this);
//     ...
//     voucherPopups_->parentViewDidLoad(this);   // the last step of viewDidLoad
//
// Each card carries its own voucher: copying from a card copies that card's code and reports that
// card's voucher, even when later vouchers have arrived since (their cards wait in the queue).
// The controller holds its parent and its delegate weakly, and its subscription ends with it.
// Its factories are class-level slots that VoucherDependency fills. Main thread only.

#include <tarsio/catalog/clipboard.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/overlays/popup_view_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarsio {

namespace platform {
class GestureRecognizer;
}
class VoucherCodeButton;

// What a card shows.
struct VoucherPopupViewModel {
    QString title;
    QString description;
    QString voucherCode;

    bool operator==(const VoucherPopupViewModel&) const = default;
};

// The card as its controller drives it.
class VoucherPopupViewInterface {
public:
    virtual ~VoucherPopupViewInterface() = default;
    // Shows the card's view model.
    virtual void updateView() = 0;
    // Closes the card, animated.
    virtual void closePopup() = 0;
};

// A card: shown by the popup queue, driven by its controller.
class VoucherPopupDisplaying : public PopupView, public VoucherPopupViewInterface {};

// The card's reports to its controller, each naming the card it comes from.
class VoucherPopupControlling : public virtual WeaklyReferenced {
public:
    virtual void voucherPopupViewAppear(VoucherPopupViewInterface& popup) = 0;
    virtual void didTapOnCopyButton(VoucherPopupViewInterface& popup) = 0;
    virtual void didTapOutsideOfVoucherPopup(VoucherPopupViewInterface& popup) = 0;
};

// What the live show screen uses of the controller.
class VoucherPopupParentControlling {
public:
    virtual ~VoucherPopupParentControlling() = default;
    virtual VoucherDelegate* voucherDelegate() const = 0;
    virtual void setVoucherDelegate(VoucherDelegate* delegate) = 0;
    // Keeps the parent (weakly) and subscribes to won vouchers, once.
    virtual void parentViewDidLoad(platform::ViewController* parentView) = 0;
};

class VoucherPopupRouting {
public:
    virtual ~VoucherPopupRouting() = default;
    // A card for the view model, presented by `parent` when its turn comes.
    virtual std::shared_ptr<VoucherPopupDisplaying> makeVoucherPopup(
        platform::ViewController* parent, VoucherPopupControlling* controller,
        const VoucherPopupViewModel& viewModel) = 0;
};

class VoucherPopupRouterFactory {
public:
    virtual ~VoucherPopupRouterFactory() = default;
    virtual std::shared_ptr<VoucherPopupRouting> make() = 0;
};

class VoucherPopupPresenter {
public:
    QString getTitle(const Voucher& voucher) const { return voucher.title(); }
    QString getDescription(const Voucher& voucher) const { return voucher.description(); }
    QString getVoucherCode(const Voucher& voucher) const { return voucher.code(); }
};

// The live show screen holds it as its WonVoucherPopups (hosted_features.h).
class VoucherPopupController : public QObject,
                               public VoucherPopupParentControlling,
                               public VoucherPopupControlling,
                               public WonVoucherPopups {
    Q_OBJECT

public:
    explicit VoucherPopupController(std::shared_ptr<PopupControlling> popupController,
                                    QObject* parent = nullptr);
    ~VoucherPopupController() override;

    VoucherDelegate* voucherDelegate() const override { return voucherDelegate_.get(); }
    void setVoucherDelegate(VoucherDelegate* delegate) override { voucherDelegate_ = delegate; }
    void parentViewDidLoad(platform::ViewController* parentView) override;
    void parentViewDidLoad(LiveShowController* parentView) override;

    void voucherPopupViewAppear(VoucherPopupViewInterface& popup) override;
    void didTapOnCopyButton(VoucherPopupViewInterface& popup) override;
    void didTapOutsideOfVoucherPopup(VoucherPopupViewInterface& popup) override;

    // The voucher that arrived last, and its view model; none before the first.
    const std::shared_ptr<const Voucher>& voucher() const { return voucher_; }
    const VoucherPopupViewModel& voucherPopupViewModel() const { return voucherPopupViewModel_; }
    const std::shared_ptr<PopupControlling>& popupController() const { return popupController_; }

    // Class-level slots; empty until VoucherDependency::inject() fills them.
    static std::shared_ptr<UserWinningVoucherSubscribingFactory>
        userWinningVoucherSubscriberFactory;
    static std::shared_ptr<ClipboardFactory> clipboardFactory;
    static std::shared_ptr<VoucherPopupRouterFactory> voucherPopupRouterFactory;
    static void resetSlots();

private:
    struct Card {
        std::weak_ptr<VoucherPopupDisplaying> popup;
        std::shared_ptr<const Voucher> voucher;
        VoucherPopupViewModel viewModel;
    };

    void displayVoucherPopup(const std::shared_ptr<const Voucher>& voucher);
    void updateVoucherPopupViewModel(const std::shared_ptr<const Voucher>& voucher);
    void presentVoucherPopup();
    // The card's record while it lives.
    const Card* cardOf(const VoucherPopupViewInterface& popup);
    void copyToClipboard(const QString& code);
    void callbackSDKClient(const std::shared_ptr<const Voucher>& voucher);

    WeakDelegate<VoucherDelegate> voucherDelegate_;
    std::shared_ptr<UserWinningVoucherSubscribing> userWinningVoucherSubscriber_;
    std::shared_ptr<ClipboardCopying> clipboard_;
    std::shared_ptr<VoucherPopupRouting> voucherPopupRouter_;
    VoucherPopupPresenter voucherPopupPresenter_;
    QPointer<platform::ViewController> parentView_;
    std::shared_ptr<PopupControlling> popupController_;
    std::shared_ptr<const Voucher> voucher_;
    VoucherPopupViewModel voucherPopupViewModel_;
    std::vector<Card> cards_;
    // The vouchers already won here (by id, else by code): a won voucher is shown once, however
    // often the socket delivers it.
    QSet<QString> wonVouchers_;
};

namespace Ui {
// The interface file "VoucherPopupView": a dimming overlay over the whole screen and, centred, the
// card with the voucher icon, a caption, the title, the description and the copy button.
struct VoucherPopupView {
    platform::View* overlayView = nullptr;
    platform::View* voucherPopupView = nullptr;
    platform::View* iconView = nullptr;
    platform::TextLabel* captionLabel = nullptr;
    platform::TextLabel* titleLabel = nullptr;
    platform::TextLabel* descriptionLabel = nullptr;
    VoucherCodeButton* copyButton = nullptr;

    void setupUi(platform::View* root);
    // Places the card and its content for the root's size.
    void layout(platform::View* root);
};
}  // namespace Ui

// The card. It is presented by its parent controller over the current context, cross-dissolving,
// and tells the popup queue it has gone from its view-did-disappear step.
class VoucherPopupViewController : public PopUpViewController, public VoucherPopupDisplaying {
    Q_OBJECT

public:
    static constexpr auto copyButtonTitle = "COPY CODE";
    static constexpr auto captionText = "YOU WON A VOUCHER";

    // A card held the way its queue holds it: the last reference deletes it later, unless the
    // controller presenting it already did.
    static std::shared_ptr<VoucherPopupViewController> make();

    explicit VoucherPopupViewController(QObject* parent = nullptr);
    ~VoucherPopupViewController() override;

    platform::TextLabel* titleLabel() const { return ui_.titleLabel; }
    platform::TextLabel* descriptionLabel() const { return ui_.descriptionLabel; }
    platform::View* voucherPopupView() const { return ui_.voucherPopupView; }
    VoucherCodeButton* copyButton() const { return ui_.copyButton; }

    // Set by the router before the card is queued.
    WeakDelegate<VoucherPopupControlling> controller;
    VoucherPopupViewModel viewModel;
    QPointer<platform::ViewController> parentController;

    // PopupView: keeps the completion and has the parent present the card. Without a parent to
    // present it, or when the parent cannot present now, the card is skipped: the completion runs
    // at once, so the queue never waits for a card that will not come.
    void display(std::function<void()> completion) override;
    void updateView() override;
    void closePopup() override;

    // The copy button's action.
    void didTapOnCopyButton();
    // A touch ended at `point` (root view coordinates): outside the card, the card closes.
    void touchEnded(const QPointF& point);
    // Whether a touch at `point` lands on something that is not the card or inside it.
    [[nodiscard]] bool isOutsideOfVoucherPopup(const QPointF& point) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Outside taps count from the end of the show animation on.
    using PopUpViewController::viewDidAppear;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    void loadView() override;

private:
    Ui::VoucherPopupView ui_;
    QPointer<platform::TapGestureRecognizer> outsideTap_;
    std::function<void()> displayCompletion_;
    bool closing_ = false;
};

class VoucherPopupRouter : public VoucherPopupRouting {
public:
    std::shared_ptr<VoucherPopupDisplaying> makeVoucherPopup(
        platform::ViewController* parent, VoucherPopupControlling* controller,
        const VoucherPopupViewModel& viewModel) override;
};

class DefaultVoucherPopupRouterFactory : public VoucherPopupRouterFactory {
public:
    std::shared_ptr<VoucherPopupRouting> make() override;
};

}  // namespace tarsio
