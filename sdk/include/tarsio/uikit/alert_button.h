#pragma once

#include <tarsio/foundation/configurable.h>
#include <tarsio/platform/label.h>
#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace tarsio {

// The look of an AlertButton (AlertButton::Configuration).
struct AlertButtonConfiguration {
    QColor backgroundColor = Qt::transparent;
    QColor tintColor = BaseButton::DefaultConfiguration::tintColor();
    QString title;
    QFont font = defaultFont();
    bool operator==(const AlertButtonConfiguration&) const = default;
    // The system font at 14 points, bold.
    static QFont defaultFont();
};

// The outlined text button of the placeholder screens: a pill with a 2-point border and a centred
// caption in one tint colour. Its look is one Configuration; every change of it re-applies it.
class AlertButton : public BaseButton, public Configurable<AlertButtonConfiguration> {
    Q_OBJECT

public:
    explicit AlertButton(QWidget* parent = nullptr);

    platform::TextLabel* label() const { return label_; }

protected:
    void viewDidLoad() override;
    // Applies the configuration; the corner radius is half the height at this moment.
    void configure() override;

private:
    platform::TextLabel* label_;
};

// The back button of the no-live-show screen: caption BACK.
class BackAlertButton : public AlertButton {
    Q_OBJECT

public:
    explicit BackAlertButton(QWidget* parent = nullptr);
    // "Back" in upper case, made once on first use; replaceable.
    static QString defaultButtonTitle();
    static void setDefaultButtonTitle(const QString& title);

protected:
    void viewDidLoad() override;
};

// The retry button of the network error screen: caption RETRY.
class RetryAlertButton : public AlertButton {
    Q_OBJECT

public:
    explicit RetryAlertButton(QWidget* parent = nullptr);
    static QString defaultButtonTitle();
    static void setDefaultButtonTitle(const QString& title);

protected:
    void viewDidLoad() override;
};

}  // namespace tarsio
