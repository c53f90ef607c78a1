#pragma once

#include <tarsio/platform/label.h>
#include <tarsio/uikit/base_button.h>

#include <QColor>
#include <QString>

namespace tarsio {

// The pill-shaped button that copies a voucher's code: a filled capsule with a centred caption.
// Like a toolkit button it keeps a caption and colours per state (enabled, disabled) and shows
// those of the state it is in; a caption set for one state stays until that state's is set again.
// A disabled button takes no touches.
class VoucherCodeButton : public BaseButton {
    Q_OBJECT

public:
    enum class State { normal, disabled };

    struct Look {
        QColor fill;
        QColor ink;
    };

    explicit VoucherCodeButton(QWidget* parent = nullptr);

    void setTitle(const QString& title, State state);
    [[nodiscard]] QString title(State state) const;
    void setLook(const Look& look, State state);
    void setFontSize(double points);
    // The caption shown now.
    [[nodiscard]] QString currentTitle() const;
    platform::TextLabel* label() const { return label_; }

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    void changeEvent(QEvent* event) override;

private:
    State state() const { return isEnabled() ? State::normal : State::disabled; }
    void refresh();

    platform::TextLabel* label_;
    QString titles_[2];
    Look looks_[2];
};

}  // namespace tarsio
