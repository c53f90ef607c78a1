#pragma once

#include <tarsio/platform/label.h>
#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tarsio {

// The filled caption button of a product row: corners rounded to 8 points, a dark fill and a
// centred bold caption, "ADD TO BAG" by default.
class ViewItemButton : public BaseButton {
    Q_OBJECT

public:
    struct Configuration {
        QColor backgroundColor = Qt::black;
        QColor tintColor = Qt::white;
        QString title = QStringLiteral("ADD TO BAG");
        bool operator==(const Configuration&) const = default;
    };

    explicit ViewItemButton(QWidget* parent = nullptr);

    const Configuration& config() const { return config_; }
    void setConfig(const Configuration& config);
    void updateConfig(const std::function<void(Configuration&)>& change);

    // The caption on view; writing it bypasses the configuration until its next change.
    std::optional<QString> title() const;
    void setTitle(const std::optional<QString>& title);

    platform::TextLabel* label() const { return label_; }

protected:
    void viewDidLoad() override;
    virtual void configure();

private:
    platform::TextLabel* label_;
    Configuration config_;
};

}  // namespace tarsio
