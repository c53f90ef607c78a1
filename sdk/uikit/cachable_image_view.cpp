/*
 * CachableImageView shows an image fetched from a URL through the shared ImageLoader. An image
 * already in the loader's cache is shown at once; otherwise a placeholder is shown until a load
 * succeeds. Loads are registered with the view as their key. They are cancelled on a cache hit, on
 * a missing or empty URL, and when the view is destroyed, so an older load cannot overwrite a
 * newer image. The default placeholder is one bundle image, looked up once for the whole process,
 * and it can be replaced or reset.
 */
#include "tarsio/uikit/cachable_image_view.h"

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/image_loader.h>

#include <QPointer>

namespace tarsio {

namespace {
// read records that the bundle lookup was done, so a missing image is not looked up again and
// image simply stays empty.
struct DefaultImageSlot {
    bool read = false;
    std::optional<platform::Image> image;
};
DefaultImageSlot& defaultSlot() {
    static DefaultImageSlot slot;
    return slot;
}
}  // namespace

std::optional<platform::Image> CachableImageView::defaultDisplayImage() {
    DefaultImageSlot& slot = defaultSlot();
    if (!slot.read) {
        slot.read = true;
        const platform::Image image =
            platform::Bundle::main().image(QStringLiteral("user_profile_empty"));
        if (!image.isNull()) slot.image = image;
    }
    return slot.image;
}

void CachableImageView::setDefaultDisplayImage(const std::optional<platform::Image>& image) {
    // Marking the slot as read stops a later bundle lookup from overwriting the value set here, an
    // explicit nullopt included.
    defaultSlot().read = true;
    defaultSlot().image = image;
}

// Back to unread: the next request for the default reads the bundle again.
void CachableImageView::resetDefaultDisplayImage() { defaultSlot() = DefaultImageSlot(); }

CachableImageView::CachableImageView(QWidget* parent) : core::ImageView(parent) {}

CachableImageView::~CachableImageView() { platform::ImageLoader::shared().cancel(this); }

void CachableImageView::setImage(const std::optional<QUrl>& url, bool forceLoad) {
    setImage(url, forceLoad, defaultDisplayImage());
}

void CachableImageView::setImage(const std::optional<QUrl>& url, bool forceLoad,
                                 const std::optional<platform::Image>& placeholder) {
    // forceLoad skips the cache and always starts a load, with the placeholder shown in the
    // meantime.
    if (!forceLoad && loadCachedImage(url)) return;
    loadImage(url, placeholder);
}

QUrl CachableImageView::pendingUrl() const {
    return platform::ImageLoader::shared().pendingUrl(this);
}

bool CachableImageView::loadCachedImage(const std::optional<QUrl>& url) {
    if (!url || url->isEmpty()) return false;
    const auto cached = platform::ImageLoader::shared().cachedImage(*url);
    if (!cached) return false;
    platform::ImageLoader::shared().cancel(this);  // an older load must not replace it
    core::ImageView::setImage(platform::Image::fromImage(*cached));
    return true;
}

void CachableImageView::loadImage(const std::optional<QUrl>& url,
                                  const std::optional<platform::Image>& placeholder) {
    // The placeholder is shown first, also when there is no URL; without a placeholder the view is
    // set to an empty image.
    core::ImageView::setImage(placeholder.value_or(platform::Image()));
    if (!url || url->isEmpty()) {
        // A missing URL still cancels the earlier load, so that load cannot replace the
        // placeholder.
        platform::ImageLoader::shared().cancel(this);
        return;
    }
    QPointer<CachableImageView> self(this);
    platform::ImageLoader::shared().load(
        *url,
        [self](const platform::ImageLoadResult& result) {
            // A failed load leaves the placeholder.
            if (self && result) self->core::ImageView::setImage(platform::Image::fromImage(*result));
        },
        this);
}

}  // namespace tarsio
