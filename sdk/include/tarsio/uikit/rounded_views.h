#pragma once

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/view.h>

namespace tarsio {

// Views whose corners curve through their corner radius, for interface files. A builder sets the
// attributes by name and calls awakeFromNib() once it has set them.

// Corner radius from the `cornerRadius` attribute; masks its content exactly when it is > 0.
class RoundedView : public platform::View {
    Q_OBJECT

public:
    explicit RoundedView(QWidget* parent = nullptr);
    explicit RoundedView(const QRectF& frame, QWidget* parent = nullptr);
    // The masking follows the radius, also when set through a View*.
    void setCornerRadius(double radius) override;

protected:
    virtual void configure();
};

// A button with `cornerRadius`, or half its shorter side when `cornerBasedOnHeight` is switched
// on (measured at that moment, not on later layouts).
class RoundedButton : public platform::Control {
    Q_OBJECT

public:
    explicit RoundedButton(QWidget* parent = nullptr);

    void setCornerRadius(double radius) override;
    bool cornerBasedOnHeight() const { return cornerBasedOnHeight_; }
    void setCornerBasedOnHeight(bool based);

protected:
    virtual void configure();

private:
    bool cornerBasedOnHeight_ = false;
};

// Corner radius 10 and clipping, set when awoken from an interface file.
class RoundRectsView : public platform::View {
    Q_OBJECT

public:
    explicit RoundRectsView(QWidget* parent = nullptr);
    explicit RoundRectsView(const QRectF& frame, QWidget* parent = nullptr);
    void awakeFromNib();
};

// A circle (half the shorter side of its frame, measured when awoken) with clipping.
class CircularView : public platform::View {
    Q_OBJECT

public:
    explicit CircularView(QWidget* parent = nullptr);
    explicit CircularView(const QRectF& frame, QWidget* parent = nullptr);
    void awakeFromNib();
};

}  // namespace tarsio
