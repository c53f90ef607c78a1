#pragma once

#include <tarsio/overlays/panel_drag.h>
#include <tarsio/platform/held.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace tarsio {

namespace platform {
class GestureRecognizer;
class PanGestureRecognizer;
class TapGestureRecognizer;
}  // namespace platform

class PopupPanel;

// The sliding bottom panel: shows a controller's view, or a bare view, in a card (PopupPanel) that
// rises from the bottom edge of a parent controller's root view and stays pinned to that edge.
//
// The card opens at panelMinimumHeight. A one-finger drag on it grows it up to panelMaximumHeight
// (the parent's height less the top safe area and the keyboard), shrinks it back, pushes it down
// to close the panel (released with more than 40 % of it below the edge) or pulls the keyboard
// away; the rules are the state machine of panel_drag.h. When the content is a list
// (`scrollView`), the card's drag and the list's scrolling hand over to each other: a drag on a
// minimized card is the card's, and a maximized card whose list is scrolled away from its top
// does not shrink under a drag that starts below the top 20 points of the content. The card rides
// on the keyboard, and a tap above it hides the keyboard or, with dismissOnTapOutside, closes the
// panel.
//
// One controller serves one sheet: create it, set its properties and callbacks, present it, and
// keep it to close it or to ask isPresented. Presenting makes it (and the content controller) a
// child of the parent; the card is the parent view's last subview while it is open.
//
//     auto* panel = new PopupPanelController();
//     panel->dismissOnTapOutside = true;
//     panel->panelMinimumHeight = 300;
//     panel->onDismiss = [] { ... };
//     panel->present(liveShow, catalog, catalog->tableView(), true);
//     ...
//     panel->dismiss(true);
//
// Dismissal is idempotent: a call while the card slides out waits for it, and once the panel is
// closed a call only runs its completion. onDismiss runs once per presentation; each caller's
// completion runs once, after it. Main thread only.
class PopupPanelController : public platform::ViewController {
    Q_OBJECT

public:
    using PanelState = tarsio::PanelState;
    using PanningState = tarsio::PanningState;

    static constexpr double kDefaultMinimumHeight = 200;
    // Seconds of the slide in and out and of the resize animations.
    static constexpr double kAnimationDuration = 0.15;

    explicit PopupPanelController(QObject* parent = nullptr);
    ~PopupPanelController() override;

    // Runs once the card has left the screen.
    std::function<void()> onDismiss;
    // Run each time a maximize / minimize animation completes.
    std::function<void()> onMaximized;
    std::function<void()> onMinimized;
    // True on every keyboard will-show notice, false on every will-hide notice, while presented.
    std::function<void(bool shown)> onKeyboardAppearanceChanged;

    // The card's height when minimized and at presentation (read when presenting and resizing).
    double panelMinimumHeight = kDefaultMinimumHeight;
    // Sets panelMinimumHeight while the panel is open, for content whose height is known only
    // once it is laid out. A minimized card that no finger holds takes the new height at once
    // (over kAnimationDuration when animated); a maximized or dragged one takes it when it is
    // next minimized.
    void setPanelMinimumHeight(double height, bool animated);
    bool dismissOnTapOutside = false;
    // The card never grows above panelMinimumHeight.
    bool maximizingDisabled = false;

    [[nodiscard]] PanelState panelState() const { return panelState_; }
    [[nodiscard]] PanningState panningState() const { return panningState_; }
    // Storing maximizing while maximizingDisabled stores none.
    void setPanningState(PanningState state);
    // While the controller has a parent: from presenting until the slide-out has completed.
    [[nodiscard]] bool isPresented() const { return parent() != nullptr; }
    // Held by the panel for its whole life.
    [[nodiscard]] platform::ViewController* contentViewController() const { return content_.get(); }
    [[nodiscard]] platform::TableView* managedScrollView() const { return managedScrollView_; }

    // The parent's height less its top safe area and the keyboard; the minimum height before
    // presentation or while maximizing is disabled.
    [[nodiscard]] double panelMaximumHeight() const;
    [[nodiscard]] double keyboardHeight() const { return keyboardHeight_; }
    [[nodiscard]] bool isKeyboardPresented() const { return keyboardHeight_ > 0; }
    // The card's laid-out height and its bottom edge's offset from the parent's bottom edge
    // (minus the keyboard's height); none before presentation.
    [[nodiscard]] std::optional<double> heightConstant() const { return heightConstant_; }
    [[nodiscard]] std::optional<double> bottomConstant() const { return bottomConstant_; }

    // The card, made on first use with the drag recognizer attached.
    PopupPanel* popupPanel();
    platform::PanGestureRecognizer* panGestureRecognizer();
    // On the parent's root view while presented.
    platform::TapGestureRecognizer* tapToHideKeyboardGesture();

    // Makes `content` a child of `parent` and shows its view in the card.
    void present(platform::ViewController* parent, platform::ViewController* content,
                 platform::TableView* scrollView = nullptr, bool animated = true);
    // Shows `view` in the card over `parent`'s root view.
    void present(platform::ViewController* parent, QWidget* view,
                 platform::TableView* scrollView = nullptr, bool animated = true);
    // Slides the card down by panelMinimumHeight (over 0.15 s when animated, in a zero-length
    // animation otherwise), then takes it and this controller away, runs onDismiss and then the
    // completion. The content controller leaves its parent at once. It never dismisses a
    // controller presented from this one.
    void dismiss(bool animated, std::function<void()> completion = {}) override;

    // Puts the tap recognizer on the parent's root view, or takes it away with no parent.
    void willMove(platform::ViewController* parent) override;

private:
    void presentPopupPanel(platform::View* container, bool animated);
    void addPopupPanel(platform::View* container);
    void layoutCard();
    void setupKeyboardObservers();
    void removeKeyboardObservers();
    void handleKeyboardWillShow(const platform::Notification& notification);
    void handleKeyboardWillHide(const platform::Notification& notification);
    void tapToHideKeyboard(platform::GestureRecognizer& recognizer);
    void hideKeyboard();
    // `layOut` false leaves the layout to an enclosing animation (the keyboard's).
    void maximize(bool animated, bool layOut = true);
    void minimize(bool animated);
    void setKeyboardHeight(double height);
    void finishDismissal();

    void becomeDelegate(platform::GestureRecognizer* recognizer);
    void panGestureRecognizerHandler(platform::GestureRecognizer& recognizer);
    [[nodiscard]] panel_drag::Metrics dragMetrics() const;
    void applyMovement(const panel_drag::Movement& movement);
    bool shouldRecognizeSimultaneously(platform::GestureRecognizer& self,
                                       platform::GestureRecognizer& other) const;
    bool shouldBeRequiredToFailBy(platform::GestureRecognizer& self,
                                  platform::GestureRecognizer& other) const;

    QPointer<platform::View> containerView_;
    QPointer<platform::TableView> managedScrollView_;
    QPointer<PopupPanel> popupPanel_;
    QPointer<platform::TapGestureRecognizer> tapToHideKeyboardGesture_;
    QPointer<platform::PanGestureRecognizer> panGestureRecognizer_;
    platform::Held<platform::ViewController> content_;
    QPointer<QObject> containerWatcher_;

    double translationOnGestureBegan_ = 0;
    double translationOnGestureChanged_ = 0;
    std::optional<double> heightConstant_;
    std::optional<double> bottomConstant_;
    double keyboardHeight_ = 0;
    PanelState panelState_ = PanelState::minimized;
    PanningState panningState_ = PanningState::none;

    bool dismissing_ = false;
    std::vector<std::function<void()>> dismissCompletions_;
};

}  // namespace tarsio
