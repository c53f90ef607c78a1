#pragma once

#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;

namespace tarsio {

// The outlined text button of the placeholder screens: a pill with a 2-point border and a centred
// caption in one tint colour. Its look is one Configuration; every change of it re-applies it.
class AlertButton : public BaseButton {
    Q_OBJECT

public:
    struct Configuration {
        QColor backgroundColor = Qt::transparent;
        QColor tintColor = BaseButton::DefaultConfiguration::tintColor();
        QString title;
        QFont font = defaultFont();
        bool operator==(const Configuration&) const = default;
        // The system font at 14 points, bold.
        static QFont defaultFont();
    };

    explicit AlertButton(QWidget* parent = nullptr);

    // The look copied into every alert button made afterwards; made once on first use.
    static Configuration defaultConfig();
    static void setDefaultConfig(const Configuration& config);
    static void resetDefaultConfig();

    const Configuration& config() const { return config_; }
    void setConfig(const Configuration& config);
    // Changes fields of the configuration; one re-application of the look.
    void updateConfig(const std::function<void(Configuration&)>& change);

    QLabel* label() const { return label_; }

protected:
    void viewDidLoad() override;
    // Applies the configuration; the corner radius is half the height at this moment.
    virtual void configure();

private:
    Configuration config_;
    QLabel* label_;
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
