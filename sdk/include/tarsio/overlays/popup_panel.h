#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/platform/view.h>

#include <QPointF>

namespace tarsio {

class PopupPanel;

namespace Ui {
// The interface file "PopupPanel": a white card with rounded top corners that clips its content,
// a grab handle at the top, and below it the area that receives the panel's content.
struct PopupPanel {
    platform::View* roundView = nullptr;
    platform::View* contentView = nullptr;
    platform::View* handleView = nullptr;

    void setupUi(platform::View* root);
};
}  // namespace Ui

// The card of the sliding bottom panel. The view itself is clear and casts the shadow (it does not
// clip); its `roundView` is the rounded body, which clips; `contentView` receives the content.
// PopupPanelController makes one per panel and attaches its drag to it; the quiz popup looks for a
// PopupPanel as the last subview of its screen and slides in beneath it.
class PopupPanel : public core::BaseXibView {
    Q_OBJECT

public:
    static constexpr double kCornerRadius = 10;
    static constexpr double kShadowRadius = 20;
    static constexpr double kShadowOpacity = 0.2;
    static constexpr QPointF kShadowOffset{0, -3};  // the shadow falls above the card
    // The content area's top edge in the card, under the strip that holds the grab handle.
    static constexpr double kContentTop = 16;

    explicit PopupPanel(QWidget* parent = nullptr);
    ~PopupPanel() override;

    // The outlets; the interface file connects both (built when the view loads).
    platform::View* roundView() const { return ui_.roundView; }
    platform::View* contentView() const { return ui_.contentView; }

    // Adds `view` to the content area, filling it exactly (no inset) as the area is resized.
    void setContentView(QWidget* view);

protected:
    bool buildXib(platform::View* content) override;
    void viewDidLoad() override;

private:
    Ui::PopupPanel ui_;
};

// A backdrop that lets every touch through to what lies beneath it, except where one of its own
// direct subviews that is shown and interactive takes the point (by its own pointInside). Its
// bounds, colour and alpha play no part. The feedback toast is built on it, so a toast over a
// screen never blocks the screen.
class BackgroundPopupView : public platform::View {
    Q_OBJECT

public:
    explicit BackgroundPopupView(QWidget* parent = nullptr);
    ~BackgroundPopupView() override;

    [[nodiscard]] bool pointInside(const QPointF& point) const override;
};

}  // namespace tarsio
