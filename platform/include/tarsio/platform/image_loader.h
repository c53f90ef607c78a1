#pragma once

#include <tarsio/platform/image.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tarsio::platform {

struct ImageLoadError {
    enum class Kind {
        unsupportedScheme,  // only http and https are fetched
        network,            // the connection failed or timed out
        httpStatus,         // a status outside 2xx
        tooLarge,           // the body exceeded the size limit
        decode,             // the body is no image
        cancelled,          // cancelled, or replaced by a newer load into the same target
    };
    Kind kind = Kind::network;
    QString message;
    int httpStatus = 0;
    bool operator==(const ImageLoadError&) const = default;
};

using ImageLoadResult = std::expected<QImage, ImageLoadError>;

// Downloads images over http and https (nothing else: a file:, qrc: or data: address is refused
// with an error) and keeps the decoded images in an in-memory cache by address. Completions run
// on the main thread, once per load; a cached image and a refusal are answered at once, inside
// the `load` call. Loads of the same address share one download.
//
// A load may be bound to a target (typically the image view that will show it): a new load for
// the same target cancels the older one, which then never completes, so a reused row never shows
// the picture of the row it was before. A load also ends silently when its target is destroyed.
class ImageLoader {
public:
    using Completion = std::function<void(const ImageLoadResult&)>;
    using LoadId = std::uint64_t;

    // A loader on its own network manager (made on first use) or on the one given.
    explicit ImageLoader(QNetworkAccessManager* network = nullptr);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    static ImageLoader& shared();

    // Loads `url`; `completion` runs once unless the load is cancelled.
    LoadId load(const QUrl& url, Completion completion, const QObject* target = nullptr);
    void cancel(LoadId id);
    // Cancels the target's current load, if any (e.g. when a row is reused for nothing).
    void cancel(const QObject* target);
    // Cancels the loads of `root` and of every object inside it (a reused row and its image views).
    void cancelWithin(const QObject* root);
    // The address of the target's current load; invalid when it has none.
    QUrl pendingUrl(const QObject* target) const;

    std::optional<QImage> cachedImage(const QUrl& url) const;
    void clearCache();
    // Cache size in bytes of decoded pixels (64 MiB by default); older images go first.
    void setCacheLimit(qint64 bytes);
    // Largest body accepted (16 MiB by default).
    void setMaximumBodySize(qint64 bytes);
    // Transfer timeout in seconds (30 by default).
    void setTimeout(double seconds);

    int pendingCount() const;
    // Number of downloads started (cache misses that reached the network).
    int downloadCount() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

}  // namespace tarsio::platform
