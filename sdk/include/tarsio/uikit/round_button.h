#pragma once

#include <tarsio/foundation/configurable.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/stack_view.h>
#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarsio {

namespace core {
class ImageView;
}

// The look of a RoundButton (RoundButton::Configuration).
struct RoundButtonConfiguration {
    QColor backgroundColor = BaseButton::DefaultConfiguration::backgroungColor();
    QColor tintColor = BaseButton::DefaultConfiguration::tintColor();
    std::optional<platform::Image> image;
    std::optional<QUrl> imageURL;
    double imageSize = 20;  // points, the image view's width and height
    std::optional<QString> text;
    bool operator==(const RoundButtonConfiguration&) const = default;
};

// The round icon button: a circle filled with a background colour, a tinted template icon and an
// optional short caption below it. Its whole look is one Configuration; every change of it
// re-applies the look at once.
class RoundButton : public BaseButton, public Configurable<RoundButtonConfiguration> {
    Q_OBJECT

public:
    explicit RoundButton(QWidget* parent = nullptr);
    ~RoundButton() override;

    core::ImageView* imageView() const { return imageView_; }
    platform::TextLabel* label() const { return label_; }
    platform::StackView* stack() const { return stack_; }

    // Where the stack sits, given the button's bounds and the stack's fitting size.
    using StackPlacement = std::function<QRectF(const QRectF& bounds, const QSizeF& stackSize)>;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    // Applies the configuration.
    void configure() override;
    // Places the stack: centred in the button by default. A subclass may install its own
    // placement here instead.
    virtual void setupImageLayouts();
    void setStackPlacement(StackPlacement placement);

private:
    core::ImageView* imageView_;
    platform::TextLabel* label_;
    platform::StackView* stack_;
    StackPlacement placement_;
};

// The live show screen's ready-made round buttons: a translucent circle with the bundle's icon
// and, except for the chat button, a fixed caption.
class CartButton : public RoundButton {
    Q_OBJECT
public:
    using RoundButton::RoundButton;

protected:
    void viewDidLoad() override;
};

class ChatButton : public RoundButton {
    Q_OBJECT
public:
    using RoundButton::RoundButton;

protected:
    void viewDidLoad() override;
};

class PromoCodeButton : public RoundButton {
    Q_OBJECT
public:
    using RoundButton::RoundButton;

protected:
    void viewDidLoad() override;
};

class ShareButton : public RoundButton {
    Q_OBJECT
public:
    using RoundButton::RoundButton;

protected:
    void viewDidLoad() override;
};

}  // namespace tarsio
