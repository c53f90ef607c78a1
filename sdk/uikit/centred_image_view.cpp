/*
 * Paints the view's image at its natural size, centred in the bounds and tinted with the view's
 * tint when it is a template image; a null or zero-size image paints nothing.
 */
#include "centred_image_view.h"

namespace tarsio::uikit_detail {

void CentredImageView::draw(QPainter& painter) {
    const platform::Image& shown = image();
    if (shown.isNull()) return;
    const QSizeF natural = shown.size();
    if (natural.isEmpty()) return;
    const QRectF area = bounds();
    const QRectF target(area.center().x() - natural.width() / 2.0,
                        area.center().y() - natural.height() / 2.0, natural.width(),
                        natural.height());
    (shown.isTemplate() ? shown.withTint(tintColor()) : shown).paint(&painter, target);
}

}  // namespace tarsio::uikit_detail
