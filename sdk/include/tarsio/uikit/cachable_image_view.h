#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/platform/image.h>

#include <QUrl>

#include <optional>

namespace tarsio {

// An image view that shows a remote image by its address (http or https), with a placeholder
// while it loads. Downloads and the cache are the shared ImageLoader's; a new address cancels the
// view's load still under way, so a reused view never shows the picture it was loading before.
class CachableImageView : public core::ImageView {
    Q_OBJECT

public:
    explicit CachableImageView(QWidget* parent = nullptr);
    ~CachableImageView() override;

    // The default placeholder: the host bundle's "user_profile_empty", read once on first use
    // (none when the host has no such image); replaceable.
    static std::optional<platform::Image> defaultDisplayImage();
    static void setDefaultDisplayImage(const std::optional<platform::Image>& image);
    // Forgets the value so that the next read looks it up again (tests).
    static void resetDefaultDisplayImage();

    // Shows the image at `url`. With `forceLoad` the placeholder shows at once and the image is
    // fetched (from the cache when it holds it). Without it, an image already in the cache shows at
    // once; otherwise it loads as with `forceLoad`. No address: the placeholder, and the view's
    // pending load is cancelled. Without a placeholder argument, defaultDisplayImage() at the
    // moment of the call.
    void setImage(const std::optional<QUrl>& url, bool forceLoad = false);
    void setImage(const std::optional<QUrl>& url, bool forceLoad,
                  const std::optional<platform::Image>& placeholder);
    using core::ImageView::setImage;

    // The address of the load under way; empty when none.
    QUrl pendingUrl() const;

private:
    bool loadCachedImage(const std::optional<QUrl>& url);
    void loadImage(const std::optional<QUrl>& url,
                   const std::optional<platform::Image>& placeholder);
};

}  // namespace tarsio
