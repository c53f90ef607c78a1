#pragma once

#include <tarsio/core/base_view.h>

namespace tarsio::uikit_detail {

// The buttons' icon view: the icon is drawn at its own size, centred, never scaled, so a square
// of `imageSize` points only places it. What lies beyond the view's bounds is cut off.
class CentredImageView : public core::ImageView {
public:
    using core::ImageView::ImageView;

protected:
    void draw(QPainter& painter) override;
};

}  // namespace tarsio::uikit_detail
