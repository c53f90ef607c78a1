#pragma once

// The constant of one layout rule of an interface file (a width, a height, an offset). Changing
// it asks the view that applies the rule for a layout pass; that view reads the constant in
// layoutSubviews.

#include <tarsio/platform/view.h>

#include <QPointer>

namespace tarsio {

class LayoutConstraint {
public:
    explicit LayoutConstraint(platform::View* layoutOwner = nullptr, double constant = 0)
        : owner_(layoutOwner), constant_(constant) {}

    double constant() const { return constant_; }
    // A new value asks the owner (while it lives) for a layout; the same value asks nothing.
    void setConstant(double constant);

private:
    QPointer<platform::View> owner_;
    double constant_;
};

}  // namespace tarsio
