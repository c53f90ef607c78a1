/*
 * Setting an equal constant does nothing; a changed one asks the owner, if there is one, for a new
 * layout.
 */
#include <tarsio/foundation/layout_constraint.h>

namespace tarsio {

void LayoutConstraint::setConstant(double constant) {
    if (constant_ == constant) return;
    constant_ = constant;
    if (owner_) owner_->setNeedsLayout();
}

}  // namespace tarsio
