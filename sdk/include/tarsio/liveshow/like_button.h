#pragma once

#include <tarsio/foundation/configurable.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/label.h>
#include <tarsio/uikit/base_button.h>
#include <tarsio/uikit/round_button.h>

#include <QColor>
#include <QFont>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

class LayoutConstraint;

// The like button of the live show screen: a round button with the pink heart above the like
// count in short form (950, 1.2K, 3M). It neither counts taps nor sends anything: the screen sets
// the count and hears taps through onTappedDown and onTapped.
class NewLikeButton : public RoundButton {
    Q_OBJECT

public:
    explicit NewLikeButton(QWidget* parent = nullptr);
    ~NewLikeButton() override;

    std::int64_t value() const { return value_; }
    // Shows the count as the caption (through the configuration's text).
    virtual void setValue(std::int64_t value);
    // Nothing when the count is already shown; with `animated`, the new caption is pushed in
    // from the top over 0.15 s.
    virtual void setValue(std::int64_t value, bool animated);

protected:
    void viewDidLoad() override;

private:
    std::int64_t value_ = 0;
};

class LikeButton;

namespace Ui {
// The interface file "LikeButton": the heart, centred above the count caption.
struct LikeButton {
    core::ImageView* imageView = nullptr;
    std::unique_ptr<LayoutConstraint> imageViewHeightConstraint;
    std::unique_ptr<LayoutConstraint> imageViewWidthConstraint;
    platform::TextLabel* label = nullptr;

    void setupUi(tarsio::LikeButton* owner, platform::View* content);
    void layout(const QRectF& bounds) const;
};
}  // namespace Ui

// The look of a LikeButton (LikeButton::Configuration).
struct LikeButtonConfiguration {
    QColor backgroundColor = defaultBackgroundColor();
    QColor tintColor = BaseButton::DefaultConfiguration::tintColor();  // the caption
    std::optional<platform::Image> image = defaultImage();             // "heart_floating"
    std::optional<QUrl> imageURL;
    double imageSize = 20;
    std::optional<QFont> font = defaultFont();  // "Circular-Regular" at 14 points

    bool operator==(const LikeButtonConfiguration&) const = default;
    static QColor defaultBackgroundColor();
    static std::optional<platform::Image> defaultImage();
    static std::optional<QFont> defaultFont();
};

// An older like button for interface files, with its own look: the heart above the caption in a
// circle. The library itself uses NewLikeButton.
class LikeButton : public BaseButton, public Configurable<LikeButtonConfiguration> {
    Q_OBJECT

public:
    explicit LikeButton(QWidget* parent = nullptr);
    ~LikeButton() override;

    std::int64_t value() const { return value_; }
    virtual void setValue(std::int64_t value);
    virtual void setValue(std::int64_t value, bool animated);

    core::ImageView* imageView() const { return ui_.imageView; }
    LayoutConstraint* imageViewHeightConstraint() const {
        return ui_.imageViewHeightConstraint.get();
    }
    LayoutConstraint* imageViewWidthConstraint() const {
        return ui_.imageViewWidthConstraint.get();
    }
    platform::TextLabel* label() const { return ui_.label; }

protected:
    bool buildXib(platform::View* content) override;
    void viewDidLoad() override;
    void layoutSubviews() override;
    void configure() override;

private:
    std::int64_t value_ = 0;
    Ui::LikeButton ui_;
};

}  // namespace tarsio
