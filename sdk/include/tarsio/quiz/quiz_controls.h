#pragma once

// A small piece the quiz's interface files use: a radio button with an image per control state.
// Their layout constraints are foundation's LayoutConstraint.

#include <tarsio/foundation/layout_constraint.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/image.h>

#include <QPointer>

#include <functional>
#include <optional>

namespace tarsio {

// A round radio control. Without images of its own it draws an empty ring (normal) or a ring with
// a dot (selected), in the colour of the state (the tint colour unless one is set). An image set
// for a state replaces that drawing in the state; a selected radio without a selected image shows
// its normal image, as buttons do.
class RadioButton : public platform::Control {
    Q_OBJECT

public:
    enum class ControlState { normal, selected };

    explicit RadioButton(QWidget* parent = nullptr);
    ~RadioButton() override;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // An invalid colour stands for the tint colour.
    void setRingColor(const QColor& color, ControlState state);

    void setImage(const platform::Image& image, ControlState state);
    // The image set for the state (null when none).
    platform::Image image(ControlState state) const;
    // What the radio shows now: the state's image, else the normal one; null while it draws its
    // own ring.
    platform::Image currentImage() const;

protected:
    void draw(QPainter& painter) override;

private:
    bool selected_ = false;
    QColor normalRing_;
    QColor selectedRing_;
    platform::Image normalImage_;
    platform::Image selectedImage_;
};

}  // namespace tarsio
