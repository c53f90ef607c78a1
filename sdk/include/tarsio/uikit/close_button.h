#pragma once

#include <tarsio/platform/image.h>
#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarsio {

namespace core {
class ImageView;
}

// The close control of the screens: a tinted icon centred in the button, with no fill or border
// of its own.
class CloseButton : public BaseButton {
    Q_OBJECT

public:
    struct Configuration {
        // The bundle's "close_button", looked up each time a configuration is made.
        std::optional<platform::Image> image = defaultImage();
        std::optional<QUrl> imageURL;
        double imageSize = 20;
        QColor tintColor = Qt::black;
        bool operator==(const Configuration&) const = default;
        static std::optional<platform::Image> defaultImage();
    };

    explicit CloseButton(QWidget* parent = nullptr);
    ~CloseButton() override;

    const Configuration& config() const { return config_; }
    void setConfig(const Configuration& config);
    void updateConfig(const std::function<void(Configuration&)>& change);

    core::ImageView* imageView() const { return imageView_; }

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    virtual void configure();

private:
    Configuration config_;
    core::ImageView* imageView_;
};

}  // namespace tarsio
