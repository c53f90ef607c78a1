#pragma once

#include <tarsio/platform/view.h>

#include <functional>

namespace tarsio::catalog_detail {

// A view whose subviews are placed by a function on every layout pass: the interface-file
// builders of the voucher screens describe their layout as frames computed from the bounds.
class LayoutRootView : public platform::View {
public:
    using platform::View::View;
    std::function<void(platform::View& view)> layout;

protected:
    void layoutSubviews() override {
        platform::View::layoutSubviews();
        if (layout) layout(*this);
    }
};

}  // namespace tarsio::catalog_detail
